// The conversion test: an object taken as one of the classes bound at load.
#pragma once

#include <Python.h>

namespace velmora::runtime {

// 0 when the class is bound, -1 with SystemError "Missing type object".
[[nodiscard]] int requireType(PyTypeObject* type) noexcept;

// 0 when `object` (never None here) is an instance of `type` or a subclass;
// -1 with TypeError "Cannot convert ..." otherwise, or SystemError "Missing
// type object" when the class is not bound.
[[nodiscard]] int convertTest(PyObject* object, PyTypeObject* type) noexcept;

}  // namespace velmora::runtime
