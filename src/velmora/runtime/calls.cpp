#include "velmora/runtime/calls.h"

#include "velmora/runtime/state.h"

namespace velmora::runtime {

namespace {

// The built-in method of a method descriptor found on `type`, or null.
PyMethodDef* methodOf(PyObject* descriptor, PyTypeObject* type) noexcept {
    PyTypeObject* descriptorType = state().methodDescriptorType;
    if (descriptor == nullptr || descriptorType == nullptr ||
        Py_TYPE(descriptor) != descriptorType) {
        return nullptr;
    }
    auto* method = reinterpret_cast<PyMethodDescrObject*>(descriptor);
    return PyType_IsSubtype(type, method->d_type) ? method->d_method : nullptr;
}

// The get-set definition of a get-set descriptor with a getter found on
// `type`, or null.
PyGetSetDef* getsetOf(PyObject* descriptor, PyTypeObject* type) noexcept {
    if (descriptor == nullptr || Py_TYPE(descriptor) != &PyGetSetDescr_Type) return nullptr;
    auto* getset = reinterpret_cast<PyGetSetDescrObject*>(descriptor);
    if (getset->d_getset->get == nullptr || !PyType_IsSubtype(type, getset->d_type)) {
        return nullptr;
    }
    return getset->d_getset;
}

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
                              : methodOf(_PyType_Lookup(type, *attribute.name), type);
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

Ref call0(PyObject* callable) noexcept {
    return Ref::steal(PyObject_Call(callable, state().emptyTuple, nullptr));
}

Ref call1(PyObject* callable, PyObject* a) noexcept {
    Ref args = Ref::steal(PyTuple_Pack(1, a));
    if (!args) return {};
    return Ref::steal(PyObject_Call(callable, args.get(), nullptr));
}

Ref call2(PyObject* callable, PyObject* a, PyObject* b) noexcept {
    Ref args = Ref::steal(PyTuple_Pack(2, a, b));
    if (!args) return {};
    return Ref::steal(PyObject_Call(callable, args.get(), nullptr));
}

// A get-set descriptor found on a type with generic lookup is a data
// descriptor, which comes before any instance attribute: the lookup gives
// what its getter gives.
Ref getAttr(PyObject* object, PyObject* name) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (type->tp_getattro == PyObject_GenericGetAttr) {
        if (PyGetSetDef* getset = getsetOf(_PyType_Lookup(type, name), type)) {
            return Ref::steal(getset->get(object, getset->closure));
        }
    }
    return Ref::steal(PyObject_GetAttr(object, name));
}

void prepareClassAttribute(ClassAttribute& attribute, PyTypeObject* type) noexcept {
    if (type == nullptr || attribute.type == type) return;
    if (!PyType_HasFeature(type, Py_TPFLAGS_HAVE_VERSION_TAG)) return;
    // The lookup gives the class its version tag when it has none yet.
    PyObject* descriptor = _PyType_Lookup(type, *attribute.name);
    if (descriptor == nullptr || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return;
    Py_INCREF(descriptor);
    attribute.descriptor = descriptor;
    attribute.method = methodOf(descriptor, type);
    attribute.getset = getsetOf(descriptor, type);
    attribute.version = type->tp_version_tag;
    attribute.type = type;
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
