#include "velmora/runtime/fastpaths.h"

#include "velmora/runtime/state.h"

namespace velmora::runtime {

namespace {

// The attribute `name` of the old-style class `type` or of its bases, depth
// first, as the interpreter's lookup of an instance attribute searches them:
// true with the value found (borrowed) or null; false when a search could
// run Python code or a base is not a class.
bool findOnClass(PyClassObject* type, PyObject* name, PyObject*& value) noexcept {
    // False means "not settled", while true with a null value means "settled, and absent"; callers
    // must keep the two apart. For a class C with bases (A, B) the order is C, A, the bases of A,
    // then B.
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

}  // namespace

void prepareFastPaths(const PreparedAttribute* attributes, std::size_t count) noexcept {
    FastPaths& fast = state().fastPaths;
    if (fast.stringKeysLookup == nullptr) {
        if (PyObject* fresh = PyDict_New()) {
            fast.stringKeysLookup = reinterpret_cast<PyDictObject*>(fresh)->ma_lookup;
            Py_DECREF(fresh);
        } else {
            PyErr_Clear();
        }
    }
    if (fast.methodDescriptorType == nullptr) {
        // Taken from a method of a built-in type; without it every method
        // call goes through a bound method.
        if (PyObject* append = PyDict_GetItemString(PyList_Type.tp_dict, "append")) {
            fast.methodDescriptorType = Py_TYPE(append);
        }
    }
    const RuntimeState& st = state();
    for (std::size_t i = 0; i < count; ++i) {
        prepareClassAttribute(*attributes[i].attribute, st.*attributes[i].type);
    }
    PyTypeObject* tree = st.patternTreeType;
    fast.plainComparingClass =
        !PyType_HasFeature(tree, Py_TPFLAGS_HEAPTYPE) && comparesByDefault(tree) ? tree : nullptr;
}

void prepareClassAttribute(ClassAttribute& attribute, PyTypeObject* type) noexcept {
    // A repeated load with the same class returns here and takes no second reference to the
    // descriptor.
    if (type == nullptr || attribute.type == type) return;
    if (!PyType_HasFeature(type, Py_TPFLAGS_HAVE_VERSION_TAG)) return;
    if (type->tp_getattro != PyObject_GenericGetAttr) return;
    // The lookup gives the class its version tag when it has none yet.
    PyObject* descriptor = _PyType_Lookup(type, *attribute.name);
    // A class without a valid tag even after the lookup gives isPreparedFor nothing to compare, so
    // it stays unprepared.
    if (descriptor == nullptr || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return;
    Py_INCREF(descriptor);
    attribute.descriptor = descriptor;
    attribute.method = builtinMethodOf(descriptor, type);
    attribute.getset = getterOf(descriptor, type);
    // METH_COEXIST concerns how a method is added to its type, not how it is called, so METH_O
    // with it still equals METH_O. The -1 equals neither convention that callers ask for.
    attribute.methodFlags =
        attribute.method != nullptr ? attribute.method->ml_flags & ~METH_COEXIST : -1;
    attribute.dictOffset = type->tp_dictoffset;
    attribute.version = type->tp_version_tag;
    attribute.heapType = PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE);
    attribute.type = type;
}

bool heapTypeUnchanged(PyTypeObject* type, const ClassAttribute& attribute) noexcept {
    // The slot is tested as well because a class given its own __getattribute__ may answer
    // differently although the type still holds the same descriptor.
    return type->tp_getattro == PyObject_GenericGetAttr &&
           _PyType_Lookup(type, *attribute.name) == attribute.descriptor;
}

PyMethodDef* builtinMethodOf(PyObject* descriptor, PyTypeObject* type) noexcept {
    PyTypeObject* descriptorType = state().fastPaths.methodDescriptorType;
    if (descriptor == nullptr || descriptorType == nullptr ||
        Py_TYPE(descriptor) != descriptorType) {
        return nullptr;
    }
    auto* method = reinterpret_cast<PyMethodDescrObject*>(descriptor);
    return PyType_IsSubtype(type, method->d_type) ? method->d_method : nullptr;
}

PyGetSetDef* getterOf(PyObject* descriptor, PyTypeObject* type) noexcept {
    if (descriptor == nullptr || Py_TYPE(descriptor) != &PyGetSetDescr_Type) return nullptr;
    auto* getset = reinterpret_cast<PyGetSetDescrObject*>(descriptor);
    // (Every get-set descriptor that a Python program can reach has a getter.)
    if (getset->d_getset->get == nullptr || !PyType_IsSubtype(type, getset->d_type)) {
        return nullptr;
    }
    return getset->d_getset;
}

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

// The result is borrowed from the class dictionary that holds it, so a caller that runs other code
// must take its own reference.
PyObject* functionOfInstance(PyObject* object, PyObject* name) noexcept {
    if (Py_TYPE(object) != &PyInstance_Type) return nullptr;
    const char* text = PyString_AS_STRING(name);
    if (text[0] == '_' && text[1] == '_') return nullptr;
    auto* instance = reinterpret_cast<PyInstanceObject*>(object);
    PyObject* value = nullptr;
    // A value in the instance dictionary wins over the class and is not bound to the instance, so
    // finding one ends the fast path.
    if (!searchWithoutCode(instance->in_dict, name, value) || value != nullptr) return nullptr;
    if (!findOnClass(instance->in_class, name, value) || value == nullptr) return nullptr;
    // Only an exact Python function is known to bind as a plain method; other values, such as a
    // staticmethod, follow their own rules.
    return Py_TYPE(value) == &PyFunction_Type ? value : nullptr;
}

}  // namespace velmora::runtime
