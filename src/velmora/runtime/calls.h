// Calls, attribute reads and method calls through the prepared-attribute
// cache, each with the result that the same code in Python has. Failures come
// back as a null Ref with the exception set.
#pragma once

#include <Python.h>

#include "velmora/runtime/dictionaries.h"
#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// Runs `body` as the generic call protocol runs a call, under the
// interpreter's recursion limit; `failure` when the limit is reached. The
// count is the calling thread's, whose state stays the same object for the
// whole call, so it is taken once.
template <typename Result, typename Body>
[[nodiscard]] Result asCall(Result failure, Body&& body) noexcept {
#ifdef USE_STACKCHECK
    if (Py_EnterRecursiveCall(" while calling a Python object")) return failure;
    Result result = body();
    Py_LeaveRecursiveCall();
#else
    PyThreadState* thread = PyThreadState_GET();
    if (++thread->recursion_depth > _Py_CheckRecursionLimit &&
        _Py_CheckRecursiveCall(const_cast<char*>(" while calling a Python object"))) {
        return failure;
    }
    Result result = body();
    --thread->recursion_depth;
#endif
    return result;
}

// Calls through the generic call protocol with positional arguments only.
[[nodiscard]] Ref call0(PyObject* callable) noexcept;
[[nodiscard]] Ref call1(PyObject* callable, PyObject* a) noexcept;
[[nodiscard]] Ref call2(PyObject* callable, PyObject* a, PyObject* b) noexcept;

// True when `function` is the built-in function made from `method` with no
// bound object: a module global that still holds one of our own functions,
// which its caller may then run directly.
[[nodiscard]] inline bool isOwnFunction(PyObject* function, const PyMethodDef* method) noexcept {
    return PyCFunction_Check(function) &&
           reinterpret_cast<PyCFunctionObject*>(function)->m_ml == method &&
           reinterpret_cast<PyCFunctionObject*>(function)->m_self == nullptr;
}

// getattr(object, name). When the type uses generic attribute lookup and the
// attribute is a get-set descriptor of the type (a data descriptor, which
// comes before any instance attribute), its getter is called straight away,
// as the lookup would call it.
[[nodiscard]] Ref getAttr(PyObject* object, PyObject* name) noexcept;

// An attribute of a bound class, looked up once after loading: the
// descriptor that a lookup on the class found, and the class's version tag
// then, for a class whose attribute lookup is the generic one.
//
// What guards it. The interpreter takes a class's version tag away whenever
// the class or one of its bases changes, and gives it a new one at its next
// lookup. A class that is not a heap type cannot be changed from Python: its
// dictionary, its bases and its slots are out of reach there, so the
// descriptor can change only by C code that changes the class, which must
// tell the interpreter (PyType_Modified), taking the tag away. For such a
// class the version tag check is all that guards the prepared attribute:
// while the tag is valid and the one of the preparation, the descriptor is
// what a lookup finds. That holds unless the type cache was cleared
// (PyType_ClearCache, which sys._clear_type_cache() calls) between a change
// by C code and the class's next tag: clearing starts the numbering again, so
// a tag is not unique for ever, and the class may get its old tag back. Python
// code can change a heap type, and clear the cache too, so a heap type keeps
// a stronger guard: at each use, the class's attribute lookup must still be
// the generic one and a lookup must still find the prepared descriptor (the
// lookup is the interpreter's cached one; the descriptor is held, so its
// address cannot be another object's).
struct ClassAttribute {
    PyObject* const* name;  // the interned name
    PyTypeObject* type;
    unsigned int version;
    bool heapType;
    PyObject* descriptor;  // owned for the life of the process
    // What the descriptor is, when it is one of these: a built-in method, or
    // a get-set descriptor (a data descriptor) with a getter.
    PyMethodDef* method;
    PyGetSetDef* getset;
    // The calling convention of the method (-1 when there is none) and
    // where the class's instances keep their dictionary, which stay what
    // they are for the life of the class.
    int methodFlags;
    Py_ssize_t dictOffset;
};

// An attribute that nothing has prepared yet.
[[nodiscard]] constexpr ClassAttribute classAttribute(PyObject* const* name) noexcept {
    return {name, nullptr, 0, false, nullptr, nullptr, nullptr, -1, 0};
}

// Fills `attribute` for `type` when the class takes part in the
// interpreter's attribute cache; otherwise it stays unprepared.
void prepareClassAttribute(ClassAttribute& attribute, PyTypeObject* type) noexcept;

// The stronger guard of a heap type (see ClassAttribute).
[[nodiscard]] bool heapTypeUnchanged(PyTypeObject* type, const ClassAttribute& attribute) noexcept;

// True while `attribute` was prepared for exactly the type of `object` and
// that type has not changed since, as far as its guard tells.
[[nodiscard]] inline bool isPreparedFor(PyObject* object,
                                        const ClassAttribute& attribute) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (type != attribute.type || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG) ||
        type->tp_version_tag != attribute.version) {
        return false;
    }
    return !attribute.heapType || heapTypeUnchanged(type, attribute);
}

// getattr(object, name) through a prepared class attribute: a get-set
// descriptor of the class comes before any instance attribute, so the
// lookup gives what its getter gives.
[[nodiscard]] inline Ref getAttr(PyObject* object, const ClassAttribute& attribute) noexcept {
    if (attribute.getset != nullptr && isPreparedFor(object, attribute)) {
        return Ref::steal(attribute.getset->get(object, attribute.getset->closure));
    }
    return getAttr(object, *attribute.name);
}

// object.name = value through a prepared class attribute. The generic
// attribute assignment gives a get-set descriptor of the class the value
// (the descriptor's check of the object's type passed when it was
// prepared): its setter is called straight away. 0, or -1.
[[nodiscard]] inline int setAttr(PyObject* object, const ClassAttribute& attribute,
                                 PyObject* value) noexcept {
    if (attribute.getset != nullptr && attribute.getset->set != nullptr &&
        isPreparedFor(object, attribute) &&
        Py_TYPE(object)->tp_setattro == PyObject_GenericSetAttr) {
        return attribute.getset->set(object, value, attribute.getset->closure);
    }
    return PyObject_SetAttr(object, *attribute.name, value);
}

// type(*args), a call of a class, as the generic call protocol runs it:
// under the recursion limit, and for a class whose metaclass is `type`, the
// class's tp_new with the arguments, then tp_init of the new object's type
// when the object is an instance of the class; otherwise through the call
// protocol.
[[nodiscard]] Ref construct(PyTypeObject* type, PyObject* args) noexcept;

// obj.name, looked up for a later call obj.name(arg), with the result of the
// interpreter's own lookup. When obj is an old-style instance whose lookup
// finds a plain Python function on its class (nothing of that name in the
// instance dictionary; the class, then its bases, each searched without
// running Python code), `function` and `self` hold the function and the
// instance, and callLookedUp runs the call of the bound method that the
// lookup would make; otherwise `callable` holds what the lookup gave.
struct LookedUpMethod {
    Ref function;
    Ref self;
    Ref callable;
};

// 0, or -1 with the lookup's exception.
[[nodiscard]] int lookUpMethod(PyObject* object, PyObject* name, LookedUpMethod& method) noexcept;

// method(arg): a Python function found by lookUpMethod is run with the
// instance and `arg` as its arguments, under the two recursion levels of
// the interpreter's call of a bound method (the call of the bound method,
// then its call of the function), without the bound method and the argument
// tuples; anything else is called through the generic call protocol.
[[nodiscard]] Ref callLookedUp(const LookedUpMethod& method, PyObject* arg) noexcept;

// The prepared built-in method for self.name when nothing can shadow it: the
// object's instance dictionary, if it has one, has no entry of that name.
// Null sends the call the long way.
[[nodiscard]] inline PyMethodDef* preparedMethod(PyObject* self, const ClassAttribute& attribute,
                                                 int flags) noexcept {
    if (attribute.methodFlags != flags || !isPreparedFor(self, attribute)) return nullptr;
    const Py_ssize_t offset = attribute.dictOffset;
    if (offset < 0) return nullptr;
    if (offset > 0 &&
        !lacksEntry(*reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset),
                    *attribute.name)) {
        return nullptr;
    }
    return attribute.method;
}

// self.name() (arg null) or self.name(arg), the long way: when the attribute
// would be a built-in method of the type (generic attribute lookup, a method
// descriptor found on the type, no instance attribute of that name), the
// method is called without making the bound method object first.
[[nodiscard]] Ref callMethodAny(PyObject* self, const ClassAttribute& method,
                                PyObject* arg) noexcept;

// self.name() and self.name(arg): the prepared method when it applies, else
// the long way.
[[nodiscard]] inline Ref callMethod0(PyObject* self, const ClassAttribute& method) noexcept {
    if (PyMethodDef* plain = preparedMethod(self, method, METH_NOARGS)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(plain->ml_meth(self, nullptr)); });
    }
    return callMethodAny(self, method, nullptr);
}

[[nodiscard]] inline Ref callMethod1(PyObject* self, const ClassAttribute& method,
                                     PyObject* arg) noexcept {
    if (PyMethodDef* plain = preparedMethod(self, method, METH_O)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(plain->ml_meth(self, arg)); });
    }
    return callMethodAny(self, method, arg);
}

}  // namespace velmora::runtime
