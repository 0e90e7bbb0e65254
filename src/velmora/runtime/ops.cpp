/*
 * Carries out attribute, global, comparison, slice and call operations on Python objects, trying a
 * direct route first where one gives the interpreter's result. Attribute calls rest on class
 * attributes prepared at load: while the class's version tag still matches, the stored method is
 * used, otherwise the type is searched again. When a method cannot be called directly, the generic
 * lookup and call take over. Global lookup, descriptor checks and calls without arguments also
 * read the shared runtime state.
 */
#include "velmora/runtime/ops.h"

#include "velmora/runtime/state.h"

namespace velmora::runtime {

Ref getGlobal(PyObject* name) noexcept {
    RuntimeState& st = state();
    if (st.moduleDict != nullptr) {
        // PyDict_GetItem lends its result, so a reference is taken here, while the attribute
        // lookup on builtins below already returns a new one.
        if (PyObject* value = PyDict_GetItem(st.moduleDict, name)) return Ref::borrow(value);
    }
    if (st.builtins != nullptr) {
        if (PyObject* value = PyObject_GetAttr(st.builtins, name)) return Ref::steal(value);
    }
    // This replaces whatever exception the builtins lookup left. The name is read as a byte string
    // without a check, so callers must pass one.
    PyErr_Format(PyExc_NameError, "name '%.200s' is not defined", PyString_AS_STRING(name));
    return {};
}

int requireType(PyTypeObject* type) noexcept {
    if (type != nullptr) return 0;
    PyErr_SetString(PyExc_SystemError, "Missing type object");
    return -1;
}

int convertTest(PyObject* object, PyTypeObject* type) noexcept {
    // An unbound class has to be caught before PyObject_TypeCheck, which would read through the
    // null pointer.
    if (requireType(type) < 0) return -1;
    if (PyObject_TypeCheck(object, type)) return 0;
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(object)->tp_name,
                 type->tp_name);
    return -1;
}

namespace {

// The built-in method of a method descriptor found on `type`, or null.
PyMethodDef* methodOf(PyObject* descriptor, PyTypeObject* type) noexcept {
    // While the runtime state holds no method descriptor type, nothing matches and callers take
    // the generic way.
    PyTypeObject* descriptorType = state().methodDescriptorType;
    if (descriptor == nullptr || descriptorType == nullptr ||
        Py_TYPE(descriptor) != descriptorType) {
        return nullptr;
    }
    auto* method = reinterpret_cast<PyMethodDescrObject*>(descriptor);
    // A class dictionary can hold a descriptor made for an unrelated type. Its C function expects
    // an instance of d_type, so it is accepted only if `type` derives from that.
    return PyType_IsSubtype(type, method->d_type) ? method->d_method : nullptr;
}

// The get-set definition of a get-set descriptor with a getter found on
// `type`, or null.
PyGetSetDef* getsetOf(PyObject* descriptor, PyTypeObject* type) noexcept {
    if (descriptor == nullptr || Py_TYPE(descriptor) != &PyGetSetDescr_Type) return nullptr;
    auto* getset = reinterpret_cast<PyGetSetDescrObject*>(descriptor);
    // Without a getter, reading the attribute must raise AttributeError, which is left to the
    // generic lookup.
    if (getset->d_getset->get == nullptr || !PyType_IsSubtype(type, getset->d_type)) {
        return nullptr;
    }
    return getset->d_getset;
}

// The built-in method that generic attribute lookup would bind for
// self.name, or null when the lookup could give anything else.
PyMethodDef* plainMethod(PyObject* self, const ClassAttribute& attribute, int flags) noexcept {
    PyTypeObject* type = Py_TYPE(self);
    if (type->tp_getattro != PyObject_GenericGetAttr) return nullptr;
    // A valid preparation also settles the negative case: if the prepared descriptor is no
    // built-in method, the stored null ends the attempt without another search.
    PyMethodDef* method = isPreparedFor(self, attribute)
                              ? attribute.method
                              : methodOf(_PyType_Lookup(type, *attribute.name), type);
    // The flags must match exactly apart from METH_COEXIST, which does not affect the calling
    // convention. A METH_VARARGS method, for example, is refused because it expects an argument
    // tuple.
    if (method == nullptr || (method->ml_flags & ~METH_COEXIST) != flags) return nullptr;
    // An instance attribute comes before a method of the type.
    const Py_ssize_t offset = type->tp_dictoffset;
    // A positive offset counts from the start of the object. A negative one, used by
    // variable-sized objects, counts from the end and depends on the item count, so the
    // interpreter works it out. Zero means no instance dictionary.
    PyObject** dictionary =
        offset > 0   ? reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset)
        : offset < 0 ? _PyObject_GetDictPtr(self)
                     : nullptr;
    if (dictionary != nullptr && *dictionary != nullptr) {
        // Held: a key's __eq__ can replace or clear the instance dictionary
        // during the lookup, as in the interpreter's own attribute lookup.
        Ref held = Ref::borrow(*dictionary);
        if (PyDict_GetItem(held.get(), *attribute.name) != nullptr) return nullptr;
    }
    return method;
}

}  // namespace

// A get-set descriptor found on a type with generic lookup is a data
// descriptor, which comes before any instance attribute: the lookup gives
// what its getter gives.
Ref getAttr(PyObject* object, PyObject* name) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (type->tp_getattro == PyObject_GenericGetAttr) {
        // Only generic lookup is known to follow the descriptor order; a type with its own
        // tp_getattro may answer differently and goes through PyObject_GetAttr.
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
    // Without a valid tag there is no version to compare later, so the attribute stays as it was
    // and calls go the long way.
    if (descriptor == nullptr || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return;
    // _PyType_Lookup returns a borrowed reference, and the class could drop the descriptor later.
    Py_INCREF(descriptor);
    attribute.descriptor = descriptor;  // an earlier load's stays alive
    attribute.method = methodOf(descriptor, type);
    attribute.getset = getsetOf(descriptor, type);
    attribute.version = type->tp_version_tag;
    attribute.type = type;
}

int richCompareWithNone(PyObject* object, int op) noexcept {
    // A rich comparison may return any object, not just a bool, so its truth is taken separately
    // and can fail too.
    Ref result = Ref::steal(PyObject_RichCompare(object, Py_None, op));
    if (!result) return -1;
    return isTrue(result.get());
}

int stringEquals(PyObject* a, PyObject* b, int op) noexcept {
    const bool wantEqual = op == Py_EQ;
    if (a == b) return wantEqual;
    if (PyString_CheckExact(a) && PyString_CheckExact(b)) {
        const Py_ssize_t size = PyString_GET_SIZE(a);
        // Sizes are compared first, so memcmp never reads past the shorter string. For "ab" and
        // "abc", 2 differs from 3, `equal` is false, and the result is 0 for Py_EQ and 1 for
        // Py_NE.
        const bool equal = size == PyString_GET_SIZE(b) &&
                           memcmp(PyString_AS_STRING(a), PyString_AS_STRING(b), size) == 0;
        return equal == wantEqual;
    }
    // None and an exact byte string are never equal, so no comparison has to run.
    if ((a == Py_None && PyString_CheckExact(b)) || (b == Py_None && PyString_CheckExact(a))) {
        return !wantEqual;
    }
    Ref result = Ref::steal(PyObject_RichCompare(a, b, op));
    if (!result) return -1;
    return isTrue(result.get());
}

int listExtend(PyObject* list, PyObject* iterable) noexcept {
    // _PyList_Extend returns None on success, which the Ref releases. The cast is unchecked, so
    // `list` must really be a list.
    Ref result = Ref::steal(_PyList_Extend(reinterpret_cast<PyListObject*>(list), iterable));
    return result ? 0 : -1;
}

Ref sliceRead(PyObject* object, Py_ssize_t start, Py_ssize_t stop, PyObject* slice) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    PySequenceMethods* sequence = type->tp_as_sequence;
    if (sequence != nullptr && sequence->sq_slice != nullptr) {
        // The sq_slice slot does not count negative bounds from the end, so that is done here,
        // with results below zero clamped. With length 5, a start of -2 becomes 3 and a start of
        // -9 becomes 0.
        if ((start < 0 || stop < 0) && sequence->sq_length != nullptr) {
            const Py_ssize_t length = sequence->sq_length(object);
            if (length >= 0) {
                if (start < 0) start = start + length < 0 ? 0 : start + length;
                if (stop < 0) stop = stop + length < 0 ? 0 : stop + length;
            } else if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
                PyErr_Clear();
            } else {
                return {};
            }
        }
        return Ref::steal(sequence->sq_slice(object, start, stop));
    }
    PyMappingMethods* mapping = type->tp_as_mapping;
    if (mapping != nullptr && mapping->mp_subscript != nullptr) {
        // The slice object carries the original bounds, so negative ones are left for the object
        // to interpret.
        return Ref::steal(mapping->mp_subscript(object, slice));
    }
    PyErr_Format(PyExc_TypeError, "'%.200s' object is unsliceable", type->tp_name);
    return {};
}

int sliceAssign(PyObject* object, PyObject* value, PyObject* slice) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    PySequenceMethods* sequence = type->tp_as_sequence;
    if (sequence != nullptr && sequence->sq_ass_slice != nullptr) {
        // Zero to PY_SSIZE_T_MAX spans the whole sequence without asking for its length. `value`
        // must not be null, since this slot takes null as a deletion.
        return sequence->sq_ass_slice(object, 0, PY_SSIZE_T_MAX, value);
    }
    PyMappingMethods* mapping = type->tp_as_mapping;
    if (mapping != nullptr && mapping->mp_ass_subscript != nullptr) {
        return mapping->mp_ass_subscript(object, slice, value);
    }
    PyErr_Format(PyExc_TypeError, "'%.200s' object does not support slice %.10s", type->tp_name,
                 "assignment");
    return -1;
}

Ref call0(PyObject* callable) noexcept {
    // The shared empty tuple saves building one for each call, and must exist in the runtime state
    // before the first call.
    return Ref::steal(PyObject_Call(callable, state().emptyTuple, nullptr));
}

Ref call1(PyObject* callable, PyObject* a) noexcept {
    // PyTuple_Pack takes its own reference to the argument, so the caller keeps the one it holds.
    Ref args = Ref::steal(PyTuple_Pack(1, a));
    if (!args) return {};
    return Ref::steal(PyObject_Call(callable, args.get(), nullptr));
}

Ref callMethodAny(PyObject* self, const ClassAttribute& attribute, PyObject* arg) noexcept {
    // A null `arg` means a call without arguments and selects METH_NOARGS, whose functions receive
    // null as their second parameter. This also serves objects that already have an instance
    // dictionary, which the inline prepared path turns away.
    if (PyMethodDef* method = plainMethod(self, attribute, arg == nullptr ? METH_NOARGS : METH_O)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(method->ml_meth(self, arg)); });
    }
    // Instance attributes, Python functions and methods with other flags end up here, with the
    // bound object made as usual.
    Ref bound = Ref::steal(PyObject_GetAttr(self, *attribute.name));
    if (!bound) return {};
    return arg == nullptr ? call0(bound.get()) : call1(bound.get(), arg);
}

Ref call2(PyObject* callable, PyObject* a, PyObject* b) noexcept {
    Ref args = Ref::steal(PyTuple_Pack(2, a, b));
    if (!args) return {};
    return Ref::steal(PyObject_Call(callable, args.get(), nullptr));
}

}  // namespace velmora::runtime
