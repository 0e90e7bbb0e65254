// Subscription: item reads, slice reads and slice assignment, with the
// interpreter's own semantics. Failures come back as a null Ref or -1 with the
// exception set.
#pragma once

#include <Python.h>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// object[key].
[[nodiscard]] inline Ref getItem(PyObject* object, PyObject* key) noexcept {
    return Ref::steal(PyObject_GetItem(object, key));
}

// object[start:stop] with sequence slicing, else subscription with the
// prepared slice object `slice` (the same bounds), else TypeError.
[[nodiscard]] Ref sliceRead(PyObject* object, Py_ssize_t start, Py_ssize_t stop,
                            PyObject* slice) noexcept;

// object[:] = value with sequence slice assignment, else item assignment with
// the prepared whole-range slice object `slice`, else TypeError. 0, or -1.
[[nodiscard]] int sliceAssign(PyObject* object, PyObject* value, PyObject* slice) noexcept;

}  // namespace velmora::runtime
