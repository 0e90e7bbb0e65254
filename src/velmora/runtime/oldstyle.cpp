/*
 * Splits obj.name(arg) into a lookup and a later call that share a LookedUpMethod. The lookup
 * fills either the function and instance or the callable, and the call chooses its path by whether
 * the function is set. The lookup must have succeeded first, since the call does not check for an
 * empty callable.
 */
#include "velmora/runtime/oldstyle.h"

#include "velmora/runtime/calls.h"
#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/recursion.h"

namespace velmora::runtime {

namespace {

// The call of a Python function with positional arguments as the generic
// call of it runs: its code, globals, defaults and closure.
PyObject* runFunction(PyObject* function, PyObject** args, int count) noexcept {
    PyObject* defaults = PyFunction_GET_DEFAULTS(function);
    PyObject** first = nullptr;
    int defaultCount = 0;
    // Without a defaults tuple, the null pointer and zero count tell the evaluator that there are
    // none.
    if (defaults != nullptr && PyTuple_Check(defaults)) {
        first = &PyTuple_GET_ITEM(defaults, 0);
        defaultCount = static_cast<int>(PyTuple_GET_SIZE(defaults));
    }
    PyObject* result =
        PyEval_EvalCodeEx(reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(function)),
                          PyFunction_GET_GLOBALS(function), nullptr, args, count, nullptr, 0, first,
                          defaultCount, PyFunction_GET_CLOSURE(function));
    // A null result must come with an exception, so a bare null becomes the SystemError that
    // PyObject_Call would raise.
    if (result == nullptr && !PyErr_Occurred()) {
        PyErr_SetString(PyExc_SystemError, "NULL result without error in PyObject_Call");
    }
    return result;
}

}  // namespace

int lookUpMethod(PyObject* object, PyObject* name, LookedUpMethod& method) noexcept {
    if (PyObject* function = functionOfInstance(object, name)) {
        method.function = Ref::borrow(function);
        method.self = Ref::borrow(object);
        return 0;
    }
    method.callable = Ref::steal(PyObject_GetAttr(object, name));
    return method.callable ? 0 : -1;
}

Ref callLookedUp(const LookedUpMethod& method, PyObject* arg) noexcept {
    if (!method.function) return call1(method.callable.get(), arg);
    // Each asCall takes one recursion level, so a deep recursion hits the limit at the same depth
    // as an ordinary bound method call.
    return asCall(Ref(), [&]() noexcept {
        return asCall(Ref(), [&]() noexcept {
            PyObject* args[] = {method.self.get(), arg};
            return Ref::steal(runFunction(method.function.get(), args, 2));
        });
    });
}

}  // namespace velmora::runtime
