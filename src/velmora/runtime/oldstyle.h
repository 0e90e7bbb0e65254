// The call of a method looked up on a global that may be an old-style
// instance, as htmlParser.unescape(text) runs in Python.
#pragma once

#include <Python.h>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// obj.name, looked up for a later call obj.name(arg), with the result of the
// interpreter's own lookup. When obj is an old-style instance whose lookup
// finds a plain Python function on its class (functionOfInstance,
// fastpaths.h), `function` and `self` hold the function and the instance,
// and callLookedUp runs the call of the bound method that the lookup would
// make; otherwise `callable` holds what the lookup gave.
struct LookedUpMethod {
    Ref function;
    Ref self;
    Ref callable;
};

// 0, or -1 with the lookup's exception.
[[nodiscard]] int lookUpMethod(PyObject* object, PyObject* name, LookedUpMethod& method) noexcept;

// method(arg): a Python function found by lookUpMethod is run with the
// instance and `arg` as its arguments, under the two recursion levels of
// the interpreter's call of a bound method (the call of the bound method,
// then its call of the function), without the bound method and the argument
// tuples; anything else is called through the generic call protocol.
[[nodiscard]] Ref callLookedUp(const LookedUpMethod& method, PyObject* arg) noexcept;

}  // namespace velmora::runtime
