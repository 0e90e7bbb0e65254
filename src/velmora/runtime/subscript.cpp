/*
 * Slices through the type's own slots, trying the sequence slot with plain indices first, then the
 * mapping slot with the prepared slice object, and raising TypeError when the type has neither.
 */
#include "velmora/runtime/subscript.h"

namespace velmora::runtime {

Ref sliceRead(PyObject* object, Py_ssize_t start, Py_ssize_t stop, PyObject* slice) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    PySequenceMethods* sequence = type->tp_as_sequence;
    if (sequence != nullptr && sequence->sq_slice != nullptr) {
        // The slot is given plain indices, so negative bounds are first counted from the end and
        // stopped at 0: with length 5, -2 becomes 3 and -7 becomes 0.
        if ((start < 0 || stop < 0) && sequence->sq_length != nullptr) {
            const Py_ssize_t length = sequence->sq_length(object);
            if (length >= 0) {
                if (start < 0) start = start + length < 0 ? 0 : start + length;
                if (stop < 0) stop = stop + length < 0 ? 0 : stop + length;
            } else if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
                // A length that overflows is forgiven, and the bounds go to the slot still
                // negative; any other error ends the read.
                PyErr_Clear();
            } else {
                return {};
            }
        }
        return Ref::steal(sequence->sq_slice(object, start, stop));
    }
    PyMappingMethods* mapping = type->tp_as_mapping;
    if (mapping != nullptr && mapping->mp_subscript != nullptr) {
        // The mapping slot resolves negative bounds itself, so start and stop are not used here.
        return Ref::steal(mapping->mp_subscript(object, slice));
    }
    PyErr_Format(PyExc_TypeError, "'%.200s' object is unsliceable", type->tp_name);
    return {};
}

int sliceAssign(PyObject* object, PyObject* value, PyObject* slice) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    PySequenceMethods* sequence = type->tp_as_sequence;
    if (sequence != nullptr && sequence->sq_ass_slice != nullptr) {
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

}  // namespace velmora::runtime
