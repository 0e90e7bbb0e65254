// Calls through the generic call protocol, with positional arguments only.
// Failures come back as a null Ref with the exception set.
#pragma once

#include <Python.h>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

[[nodiscard]] Ref call0(PyObject* callable) noexcept;
[[nodiscard]] Ref call1(PyObject* callable, PyObject* a) noexcept;
[[nodiscard]] Ref call2(PyObject* callable, PyObject* a, PyObject* b) noexcept;

}  // namespace velmora::runtime
