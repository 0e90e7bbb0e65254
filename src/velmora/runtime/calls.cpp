/*
 * Packs the arguments into a tuple and hands it to PyObject_Call; call0 reuses the empty tuple of
 * the runtime state, which must exist by then.
 */
#include "velmora/runtime/calls.h"

#include "velmora/runtime/state.h"

namespace velmora::runtime {

Ref call0(PyObject* callable) noexcept {
    return Ref::steal(PyObject_Call(callable, state().emptyTuple, nullptr));
}

Ref call1(PyObject* callable, PyObject* a) noexcept {
    // The tuple holds its own reference to the argument until the call returns.
    Ref args = Ref::steal(PyTuple_Pack(1, a));
    if (!args) return {};
    return Ref::steal(PyObject_Call(callable, args.get(), nullptr));
}

Ref call2(PyObject* callable, PyObject* a, PyObject* b) noexcept {
    Ref args = Ref::steal(PyTuple_Pack(2, a, b));
    if (!args) return {};
    return Ref::steal(PyObject_Call(callable, args.get(), nullptr));
}

}  // namespace velmora::runtime
