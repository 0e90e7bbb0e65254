// Truth and comparison, with the interpreter's own semantics: 1, 0, or -1
// with the exception set.
#pragma once

#include <Python.h>

#include <cstring>

#include "velmora/runtime/state.h"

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

// The interpreter's rich comparison `a op b`, then the truth of its result.
[[nodiscard]] int richCompare(PyObject* a, PyObject* b, int op) noexcept;

// The recursion level " in cmp" that the interpreter's rich comparison enters
// and leaves, for a comparison settled here without it: 0, or -1 with the
// interpreter's RuntimeError at the recursion limit.
[[nodiscard]] inline int comparisonLevel() noexcept {
    if (Py_EnterRecursiveCall(" in cmp")) return -1;
    Py_LeaveRecursiveCall();
    return 0;
}

// `object op None` (op Py_EQ or Py_NE), then its truth. None itself compares
// by identity, as does a type without comparison of its own; that comparison
// still enters and leaves one recursion level, " in cmp", as the
// interpreter's rich comparison does, so it fails at the recursion limit as
// the interpreter's would.
[[nodiscard]] inline int compareWithNone(PyObject* object, int op) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (object != Py_None && type != state().plainComparingClass && !comparesByDefault(type)) {
        return richCompare(object, Py_None, op);
    }
    if (comparisonLevel() < 0) return -1;
    return (object == Py_None) == (op == Py_EQ);
}

// Whether `a == b` holds for an exact unicode or byte string `a` and an exact
// byte string `b`, as the interpreter's comparison settles it without running
// any code of a class or a codec: 1 or 0, or -1 when it is not settled here.
// Two byte strings compare by length and bytes. A unicode string and a byte
// string of ASCII characters compare by length and code units while the
// default encoding is ASCII, which is what decoding the byte string first
// would give; a byte string with other bytes could fail to decode, which the
// interpreter reports with a warning, so it is not settled here.
[[nodiscard]] inline int textEquality(PyObject* a, PyObject* b) noexcept {
    if (!PyString_CheckExact(b)) return -1;
    const Py_ssize_t size = PyString_GET_SIZE(b);
    const char* bytes = PyString_AS_STRING(b);
    if (PyString_CheckExact(a)) {
        return PyString_GET_SIZE(a) == size && std::memcmp(PyString_AS_STRING(a), bytes, size) == 0;
    }
    if (!PyUnicode_CheckExact(a)) return -1;
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return -1;
    }
    const char* encoding = PyUnicode_GetDefaultEncoding();
    if (encoding[0] != 'a' || std::strcmp(encoding, "ascii") != 0) return -1;
    if (PyUnicode_GET_SIZE(a) != size) return 0;
    const Py_UNICODE* units = PyUnicode_AS_UNICODE(a);
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (units[i] != static_cast<Py_UNICODE>(bytes[i])) return 0;
    }
    return 1;
}

// The rich comparison `a == b` (op Py_EQ) or `a != b` (Py_NE), then the
// truth of its result. A comparison that textEquality settles still enters
// and leaves one recursion level, " in cmp", as the interpreter's does, so it
// fails at the recursion limit as the interpreter's would.
[[nodiscard]] int richEquals(PyObject* a, PyObject* b, int op) noexcept;

// `a == b` (op Py_EQ) or `a != b` (Py_NE) then the truth, where `b` is an
// exact byte string: identical objects are equal, two exact byte strings
// compare by length and bytes, None never equals an exact byte string, and
// anything else is the rich comparison.
[[nodiscard]] int stringEquals(PyObject* a, PyObject* b, int op) noexcept;

// `item in container`. An exact list is walked as the interpreter walks it:
// its length read at each step, each element tried by identity first, then
// by the rich comparison of `item` with it.
[[nodiscard]] int contains(PyObject* container, PyObject* item) noexcept;

}  // namespace velmora::runtime
