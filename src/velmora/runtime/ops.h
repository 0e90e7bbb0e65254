// Object operations that the module functions share. Each follows the
// interpreter's own semantics; failures come back as a null Ref or -1 with the
// exception set, and the calling function adds its traceback entry.
#pragma once

#include <Python.h>

#include "velmora/runtime/ref.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

// An attribute of a bound class, looked up once after loading: the
// descriptor that the class's dictionary held, and the class's version tag
// then. While an object's type is that class and its version tag is
// unchanged (the interpreter changes it whenever the class or a base is
// changed), the descriptor is still what a lookup would find.
struct ClassAttribute {
    PyObject* const* name;  // the interned name
    PyTypeObject* type;
    unsigned int version;
    PyObject* descriptor;  // owned for the life of the process
    // What the descriptor is, when it is one of these: a built-in method, or
    // a get-set descriptor (a data descriptor) with a getter.
    PyMethodDef* method;
    PyGetSetDef* getset;
};

// An attribute that nothing has prepared yet.
[[nodiscard]] constexpr ClassAttribute classAttribute(PyObject* const* name) noexcept {
    return {name, nullptr, 0, nullptr, nullptr, nullptr};
}

// The module global `name` (an interned string): the module dictionary first,
// then the builtins module, else NameError. Looked up anew at every use.
[[nodiscard]] Ref getGlobal(PyObject* name) noexcept;

// 0 when `object` (never None here) is an instance of `type` or a subclass;
// -1 with TypeError "Cannot convert ..." otherwise, or SystemError "Missing
// type object" when the class is not bound.
[[nodiscard]] int convertTest(PyObject* object, PyTypeObject* type) noexcept;

// 0 when the class is bound, -1 with SystemError "Missing type object".
[[nodiscard]] int requireType(PyTypeObject* type) noexcept;

// The truth of `object` as `if` takes it: 1, 0, or -1 on error.
[[nodiscard]] inline int isTrue(PyObject* object) noexcept {
    if (object == Py_True) return 1;
    if (object == Py_False || object == Py_None) return 0;
    return PyObject_IsTrue(object);
}

// True when `object == None` is settled by the interpreter's default
// comparison: the type has no rich or three-way comparison of its own, no
// coercion, and is no old-style instance.
[[nodiscard]] inline bool comparesByDefault(PyTypeObject* type) noexcept {
    if (PyType_HasFeature(type, Py_TPFLAGS_HAVE_RICHCOMPARE) && type->tp_richcompare != nullptr) {
        return false;
    }
    if (type->tp_compare != nullptr || type == &PyInstance_Type) return false;
    const PyNumberMethods* number = type->tp_as_number;
    return number == nullptr || number->nb_coerce == nullptr;
}

// The rich comparison of `object` with None, then its truth: 1, 0, or -1.
[[nodiscard]] int richCompareWithNone(PyObject* object, int op) noexcept;

// `object op None` (op Py_EQ or Py_NE), then its truth: 1, 0, or -1. None
// itself compares by identity, as does a type without comparison of its own.
[[nodiscard]] inline int compareWithNone(PyObject* object, int op) noexcept {
    if (object == Py_None) return op == Py_EQ;
    if (comparesByDefault(Py_TYPE(object))) return op == Py_NE;
    return richCompareWithNone(object, op);
}

// `a == b` (op Py_EQ) or `a != b` (Py_NE) then the truth, where `b` is an
// exact byte string: 1, 0, or -1.
[[nodiscard]] int stringEquals(PyObject* a, PyObject* b, int op) noexcept;

// `item in container`: 1, 0, or -1.
[[nodiscard]] inline int contains(PyObject* container, PyObject* item) noexcept {
    return PySequence_Contains(container, item);
}

// list.extend(iterable): 0, or -1.
[[nodiscard]] int listExtend(PyObject* list, PyObject* iterable) noexcept;

// object[start:stop] with sequence slicing, else subscription with the
// prepared slice object `slice` (the same bounds), else TypeError.
[[nodiscard]] Ref sliceRead(PyObject* object, Py_ssize_t start, Py_ssize_t stop,
                            PyObject* slice) noexcept;

// object[:] = value with sequence slice assignment, else item assignment with
// the prepared whole-range slice object `slice`, else TypeError.
[[nodiscard]] int sliceAssign(PyObject* object, PyObject* value, PyObject* slice) noexcept;

// Calls through the generic call protocol with positional arguments only.
[[nodiscard]] Ref call0(PyObject* callable) noexcept;
[[nodiscard]] Ref call1(PyObject* callable, PyObject* a) noexcept;
[[nodiscard]] Ref call2(PyObject* callable, PyObject* a, PyObject* b) noexcept;

// self.name() and self.name(arg): the attribute looked up and called, with
// the result of doing so in Python code. When the attribute would be a
// built-in method of the type (generic attribute lookup, a method descriptor
// found on the type, no instance attribute of that name), the method is
// called without making the bound method object first.
// Runs `body` as the generic call protocol runs a call, under the
// interpreter's recursion limit; `failure` when the limit is reached.
template <typename Result, typename Body>
[[nodiscard]] Result asCall(Result failure, Body&& body) noexcept {
    if (Py_EnterRecursiveCall(" while calling a Python object")) return failure;
    Result result = body();
    Py_LeaveRecursiveCall();
    return result;
}

// getattr(object, name), as a new reference. When the type uses generic
// attribute lookup and the attribute is a get-set descriptor of the type (a
// data descriptor, which comes before any instance attribute), its getter is
// called straight away, as the lookup would call it.
[[nodiscard]] Ref getAttr(PyObject* object, PyObject* name) noexcept;

// self.name() (arg null) or self.name(arg), when the prepared way below does
// not apply.
[[nodiscard]] Ref callMethodAny(PyObject* self, const ClassAttribute& method,
                                PyObject* arg) noexcept;

// True while `attribute` was prepared for exactly the type of `object` and
// that type has not changed since.
[[nodiscard]] inline bool isPreparedFor(PyObject* object,
                                        const ClassAttribute& attribute) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    return type == attribute.type && PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG) &&
           type->tp_version_tag == attribute.version &&
           type->tp_getattro == PyObject_GenericGetAttr;
}

// The prepared built-in method for self.name when nothing can shadow it: the
// object has no instance dictionary yet. Null sends the call the long way.
[[nodiscard]] inline PyMethodDef* preparedMethod(PyObject* self, const ClassAttribute& attribute,
                                                 int flags) noexcept {
    if (!isPreparedFor(self, attribute)) return nullptr;
    PyMethodDef* method = attribute.method;
    if (method == nullptr || (method->ml_flags & ~METH_COEXIST) != flags) return nullptr;
    const Py_ssize_t offset = Py_TYPE(self)->tp_dictoffset;
    if (offset < 0) return nullptr;
    if (offset > 0 && *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset)) {
        return nullptr;
    }
    return method;
}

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

// getattr(object, name) through a prepared class attribute.
[[nodiscard]] inline Ref getAttr(PyObject* object, const ClassAttribute& attribute) noexcept {
    if (attribute.getset != nullptr && isPreparedFor(object, attribute)) {
        return Ref::steal(attribute.getset->get(object, attribute.getset->closure));
    }
    return getAttr(object, *attribute.name);
}

// True when `function` is the built-in function made from `method` with no
// bound object: a module global that still holds one of our own functions,
// which its caller may then run directly.
[[nodiscard]] inline bool isOwnFunction(PyObject* function, const PyMethodDef* method) noexcept {
    return PyCFunction_Check(function) &&
           reinterpret_cast<PyCFunctionObject*>(function)->m_ml == method &&
           reinterpret_cast<PyCFunctionObject*>(function)->m_self == nullptr;
}

// Fills `attribute` for `type` when the class takes part in the
// interpreter's attribute cache; otherwise it stays unprepared.
void prepareClassAttribute(ClassAttribute& attribute, PyTypeObject* type) noexcept;

// object[key], as a new reference.
[[nodiscard]] inline Ref getItem(PyObject* object, PyObject* key) noexcept {
    return Ref::steal(PyObject_GetItem(object, key));
}

// An object word of an instance: a well-made instance holds a reference in
// every object word, but a word that is still empty reads as None.
inline PyObject* wordOrNone(PyObject* word) noexcept { return word != nullptr ? word : Py_None; }

// Replaces an object word of an instance: the new value gets a reference of
// its own, and the old one is released only after the word holds the new one.
inline void storeWord(PyObject*& word, PyObject* value) noexcept {
    PyObject* old = word;
    Py_INCREF(value);
    word = value;
    Py_XDECREF(old);
}

}  // namespace velmora::runtime

namespace velmora::runtime {

// Walks `iterable` as a for statement does, calling `body(item)` with an
// owned item for each element; `body` returns 0 to go on, 1 to stop early, or
// -1 after adding its own traceback entry. An exact list or tuple is walked by index with its
// length read before each step; anything else through its iterator, whose failures are reported at
// `site` and `line`. 0, or -1.
template <typename Body>
[[nodiscard]] int forEach(PyObject* iterable, const TracebackSite& site, int line,
                          Body&& body) noexcept {
    if (PyList_CheckExact(iterable) || PyTuple_CheckExact(iterable)) {
        Ref sequence = Ref::borrow(iterable);
        const bool isList = PyList_CheckExact(iterable);
        for (Py_ssize_t i = 0;; ++i) {
            const Py_ssize_t size = isList ? PyList_GET_SIZE(iterable) : PyTuple_GET_SIZE(iterable);
            if (i >= size) return 0;
            Ref item =
                Ref::borrow(isList ? PyList_GET_ITEM(iterable, i) : PyTuple_GET_ITEM(iterable, i));
            const int step = body(item.get());
            if (step != 0) return step < 0 ? -1 : 0;
        }
    }
    Ref iterator = Ref::steal(PyObject_GetIter(iterable));
    if (!iterator) return failAt(site, line);
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        const int step = body(item.get());
        if (step != 0) return step < 0 ? -1 : 0;
    }
    if (PyErr_Occurred()) return failAt(site, line);
    return 0;
}

}  // namespace velmora::runtime
