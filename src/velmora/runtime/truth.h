// Truth and comparison, with the interpreter's own semantics: 1, 0, or -1
// with the exception set.
#pragma once

#include <Python.h>

namespace velmora::runtime {

// The truth of `object` as `if` takes it.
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

// The rich comparison of `object` with None, then its truth.
[[nodiscard]] int richCompareWithNone(PyObject* object, int op) noexcept;

// `object op None` (op Py_EQ or Py_NE), then its truth. None itself compares
// by identity, as does a type without comparison of its own.
[[nodiscard]] inline int compareWithNone(PyObject* object, int op) noexcept {
    if (object == Py_None) return op == Py_EQ;
    if (comparesByDefault(Py_TYPE(object))) return op == Py_NE;
    return richCompareWithNone(object, op);
}

// `a == b` (op Py_EQ) or `a != b` (Py_NE) then the truth, where `b` is an
// exact byte string.
[[nodiscard]] int stringEquals(PyObject* a, PyObject* b, int op) noexcept;

// `item in container`.
[[nodiscard]] inline int contains(PyObject* container, PyObject* item) noexcept {
    return PySequence_Contains(container, item);
}

}  // namespace velmora::runtime
