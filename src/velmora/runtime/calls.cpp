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

// The attribute `name` of the old-style class `type` or of its bases, depth
// first, as the interpreter's lookup of an instance attribute searches them:
// true with the value found (borrowed) or null; false when a search could
// run Python code or a base is not a class.
bool findOnClass(PyClassObject* type, PyObject* name, PyObject*& value) noexcept {
    if (!searchWithoutCode(type->cl_dict, name, value)) return false;
    if (value != nullptr) return true;
    PyObject* bases = type->cl_bases;
    if (!PyTuple_Check(bases)) return false;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(bases); ++i) {
        PyObject* base = PyTuple_GET_ITEM(bases, i);
        if (!PyClass_Check(base)) return false;
        if (!findOnClass(reinterpret_cast<PyClassObject*>(base), name, value)) return false;
        if (value != nullptr) return true;
    }
    return true;
}

// The Python function that the lookup of `name` on the old-style instance
// `object` binds to it, found without running Python code; null when the
// lookup would give anything else or could run Python code. Names that
// begin with two underscores are the lookup's own business.
PyObject* functionOfInstance(PyObject* object, PyObject* name) noexcept {
    if (Py_TYPE(object) != &PyInstance_Type) return nullptr;
    const char* text = PyString_AS_STRING(name);
    if (text[0] == '_' && text[1] == '_') return nullptr;
    auto* instance = reinterpret_cast<PyInstanceObject*>(object);
    PyObject* value = nullptr;
    if (!searchWithoutCode(instance->in_dict, name, value) || value != nullptr) return nullptr;
    if (!findOnClass(instance->in_class, name, value) || value == nullptr) return nullptr;
    return Py_TYPE(value) == &PyFunction_Type ? value : nullptr;
}

// The call of a Python function with positional arguments as the generic
// call of it runs: its code, globals, defaults and closure.
PyObject* runFunction(PyObject* function, PyObject** args, int count) noexcept {
    PyObject* defaults = PyFunction_GET_DEFAULTS(function);
    PyObject** first = nullptr;
    int defaultCount = 0;
    if (defaults != nullptr && PyTuple_Check(defaults)) {
        first = &PyTuple_GET_ITEM(defaults, 0);
        defaultCount = static_cast<int>(PyTuple_GET_SIZE(defaults));
    }
    PyObject* result =
        PyEval_EvalCodeEx(reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(function)),
                          PyFunction_GET_GLOBALS(function), nullptr, args, count, nullptr, 0, first,
                          defaultCount, PyFunction_GET_CLOSURE(function));
    if (result == nullptr && !PyErr_Occurred()) {
        PyErr_SetString(PyExc_SystemError, "NULL result without error in PyObject_Call");
    }
    return result;
}

}  // namespace

int lookUpMethod(PyObject* object, PyObject* name, LookedUpMethod& method) noexcept {
    if (PyObject* function = functionOfInstance(object, name)) {
        method.function = Ref::borrow(function);
        method.self = Ref::borrow(object);
        return 0;
    }
    method.callable = Ref::steal(PyObject_GetAttr(object, name));
    return method.callable ? 0 : -1;
}

Ref callLookedUp(const LookedUpMethod& method, PyObject* arg) noexcept {
    if (!method.function) return call1(method.callable.get(), arg);
    return asCall(Ref(), [&]() noexcept {
        return asCall(Ref(), [&]() noexcept {
            PyObject* args[] = {method.self.get(), arg};
            return Ref::steal(runFunction(method.function.get(), args, 2));
        });
    });
}

Ref construct(PyTypeObject* type, PyObject* args) noexcept {
    auto* callable = reinterpret_cast<PyObject*>(type);
    if (Py_TYPE(callable) != &PyType_Type || type == &PyType_Type || type->tp_new == nullptr) {
        return Ref::steal(PyObject_Call(callable, args, nullptr));
    }
    return asCall(Ref(), [&]() noexcept {
        Ref made = Ref::steal(type->tp_new(type, args, nullptr));
        if (!made) {
            if (!PyErr_Occurred()) {
                PyErr_SetString(PyExc_SystemError, "NULL result without error in PyObject_Call");
            }
            return made;
        }
        PyTypeObject* madeType = Py_TYPE(made.get());
        if (!PyType_IsSubtype(madeType, type)) return made;
        if (PyType_HasFeature(madeType, Py_TPFLAGS_HAVE_CLASS) && madeType->tp_init != nullptr &&
            madeType->tp_init(made.get(), args, nullptr) < 0) {
            return Ref();
        }
        return made;
    });
}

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

bool heapTypeUnchanged(PyTypeObject* type, const ClassAttribute& attribute) noexcept {
    return type->tp_getattro == PyObject_GenericGetAttr &&
           _PyType_Lookup(type, *attribute.name) == attribute.descriptor;
}

void prepareClassAttribute(ClassAttribute& attribute, PyTypeObject* type) noexcept {
    if (type == nullptr || attribute.type == type) return;
    if (!PyType_HasFeature(type, Py_TPFLAGS_HAVE_VERSION_TAG)) return;
    if (type->tp_getattro != PyObject_GenericGetAttr) return;
    // The lookup gives the class its version tag when it has none yet.
    PyObject* descriptor = _PyType_Lookup(type, *attribute.name);
    if (descriptor == nullptr || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return;
    Py_INCREF(descriptor);
    attribute.descriptor = descriptor;
    attribute.method = methodOf(descriptor, type);
    attribute.getset = getsetOf(descriptor, type);
    attribute.methodFlags =
        attribute.method != nullptr ? attribute.method->ml_flags & ~METH_COEXIST : -1;
    attribute.dictOffset = type->tp_dictoffset;
    attribute.version = type->tp_version_tag;
    attribute.heapType = PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE);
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
