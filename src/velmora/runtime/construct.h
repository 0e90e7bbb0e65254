// A call of a class.
#pragma once

#include <Python.h>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// type(*args), as the generic call protocol runs it: under the recursion
// limit, and for a class whose call type_call runs (callsSlotsDirectly), the
// class's tp_new with the arguments, then tp_init of the new object's type
// when the object is an instance of the class; otherwise through the call
// protocol. A new reference, or null.
[[nodiscard]] Ref construct(PyTypeObject* type, PyObject* args) noexcept;

}  // namespace velmora::runtime
