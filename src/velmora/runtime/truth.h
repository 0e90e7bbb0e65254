// Truth and comparison, with the interpreter's own semantics: 1, 0, or -1
// with the exception set.
#pragma once

#include <Python.h>

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/hints.h"
#include "velmora/runtime/recursion.h"

namespace velmora::runtime {

// The truth of `object` as `if` takes it.
[[nodiscard]] VELMORA_INLINE int isTrue(PyObject* object) noexcept {
    if (object == Py_True) return 1;
    if (object == Py_False || object == Py_None) return 0;
    return PyObject_IsTrue(object);
}

// The interpreter's rich comparison `a op b`, then the truth of its result.
[[nodiscard]] int richCompare(PyObject* a, PyObject* b, int op) noexcept;

// `object op None` (op Py_EQ or Py_NE), then its truth. A comparison by
// identity (comparesWithNoneByIdentity) still enters and leaves one
// recursion level, " in cmp", as the interpreter's rich comparison does, so
// it fails at the recursion limit as the interpreter's would.
[[nodiscard]] VELMORA_INLINE int compareWithNone(PyObject* object, int op) noexcept {
    if (!comparesWithNoneByIdentity(object)) return richCompare(object, Py_None, op);
    if (comparisonLevel() < 0) return -1;
    return (object == Py_None) == (op == Py_EQ);
}

// The rich comparison `a == b` (op Py_EQ) or `a != b` (Py_NE), then the
// truth of its result. A comparison that textEquality settles still enters
// and leaves one recursion level, " in cmp", as the interpreter's does, so it
// fails at the recursion limit as the interpreter's would.
[[nodiscard]] int richEquals(PyObject* a, PyObject* b, int op) noexcept;

// `item in container`. An exact list is searched as its own search goes
// (searchedByIndex), each comparison through richEquals.
[[nodiscard]] int contains(PyObject* container, PyObject* item) noexcept;

}  // namespace velmora::runtime
