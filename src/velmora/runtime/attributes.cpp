#include "velmora/runtime/attributes.h"

#include "velmora/runtime/calls.h"

namespace velmora::runtime {

namespace {

// What generic attribute lookup gives for self.name when the type's
// attribute of that name is a built-in method with `flags`: the method, or,
// in `shadow`, the instance attribute that comes before it. Null, with
// `shadow` empty, when the lookup could give anything else.
PyMethodDef* plainMethod(PyObject* self, const ClassAttribute& attribute, int flags,
                         Ref& shadow) noexcept {
    PyTypeObject* type = Py_TYPE(self);
    if (type->tp_getattro != PyObject_GenericGetAttr) return nullptr;
    PyMethodDef* method = isPreparedFor(self, attribute)
                              ? attribute.method
                              : builtinMethodOf(_PyType_Lookup(type, *attribute.name), type);
    if (method == nullptr || (method->ml_flags & ~METH_COEXIST) != flags) return nullptr;
    // An instance attribute comes before a method of the type.
    const Py_ssize_t offset = type->tp_dictoffset;
    PyObject** dictionary =
        offset > 0   ? reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset)
        : offset < 0 ? _PyObject_GetDictPtr(self)
                     : nullptr;
    if (dictionary != nullptr && *dictionary != nullptr) {
        // Held: a key's __eq__ can replace or clear the instance dictionary
        // during the lookup, as in the interpreter's own attribute lookup,
        // which searches it once, as here.
        Ref held = Ref::borrow(*dictionary);
        shadow = Ref::borrow(PyDict_GetItem(held.get(), *attribute.name));
        if (shadow) return nullptr;
    }
    return method;
}

}  // namespace

Ref getAttr(PyObject* object, PyObject* name) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (type->tp_getattro == PyObject_GenericGetAttr) {
        if (PyGetSetDef* getset = getterOf(_PyType_Lookup(type, name), type)) {
            return Ref::steal(getset->get(object, getset->closure));
        }
    }
    if (const getattrofunc lookup = readsThroughSlot(object)) {
        return Ref::steal(lookup(object, name));
    }
    return Ref::steal(PyObject_GetAttr(object, name));
}

Ref callMethodAny(PyObject* self, const ClassAttribute& attribute, PyObject* arg) noexcept {
    Ref bound;
    if (PyMethodDef* method =
            plainMethod(self, attribute, arg == nullptr ? METH_NOARGS : METH_O, bound)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(method->ml_meth(self, arg)); });
    }
    if (!bound) bound = Ref::steal(PyObject_GetAttr(self, *attribute.name));
    if (!bound) return {};
    return arg == nullptr ? call0(bound.get()) : call1(bound.get(), arg);
}

}  // namespace velmora::runtime
