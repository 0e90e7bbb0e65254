// The recursion levels that the interpreter enters for a call and for a
// comparison, entered as it enters them where the modules make the call or
// settle the comparison themselves.
#pragma once

#include <Python.h>

#include "velmora/runtime/hints.h"

namespace velmora::runtime {

// Runs `body` as the generic call protocol runs a call, under the
// interpreter's recursion limit; `failure` when the limit is reached. The
// count is the calling thread's, whose state stays the same object for the
// whole call, so it is taken once.
template <typename Result, typename Body>
[[nodiscard]] VELMORA_INLINE Result asCall(Result failure, Body&& body) noexcept {
#ifdef USE_STACKCHECK
    if (Py_EnterRecursiveCall(" while calling a Python object")) return failure;
    Result result = body();
    Py_LeaveRecursiveCall();
#else
    PyThreadState* thread = PyThreadState_GET();
    if (++thread->recursion_depth > _Py_CheckRecursionLimit &&
        _Py_CheckRecursiveCall(const_cast<char*>(" while calling a Python object"))) {
        return failure;
    }
    Result result = body();
    --thread->recursion_depth;
#endif
    return result;
}

// The recursion level " in cmp" that the interpreter's rich comparison enters
// and leaves, for a comparison settled here without it: 0, or -1 with the
// interpreter's RuntimeError at the recursion limit.
[[nodiscard]] VELMORA_INLINE int comparisonLevel() noexcept {
#ifdef USE_STACKCHECK
    if (Py_EnterRecursiveCall(" in cmp")) return -1;
    Py_LeaveRecursiveCall();
#else
    // Entered and left at once: only a level past the checked limit needs
    // the interpreter's check, which raises, or takes the limit anew.
    PyThreadState* thread = PyThreadState_GET();
    if (thread->recursion_depth + 1 > _Py_CheckRecursionLimit) {
        ++thread->recursion_depth;
        if (_Py_CheckRecursiveCall(const_cast<char*>(" in cmp"))) return -1;
        --thread->recursion_depth;
    }
#endif
    return 0;
}

}  // namespace velmora::runtime
