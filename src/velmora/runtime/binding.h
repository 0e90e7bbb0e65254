// Binding of call arguments for functions with the positional-or-keyword
// convention, with the interpreter's messages for a wrong call.
#pragma once

#include <Python.h>

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/hints.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

// The parameters of one function, each name written once, in its row: the
// first `required` parameters have no default and the others default to
// None. A parameter with a class takes None or an instance of the class bound
// at load in that member of the runtime state (the argument type test after
// binding). A call binds them by their interned names, made at load.
struct Parameters {
    static constexpr int kMax = 3;
    const char* names[kMax];
    int required;
    PyTypeObject* RuntimeState::*classes[kMax] = {};

    // How many there are: the names given.
    constexpr int total() const noexcept {
        int count = 0;
        while (count < kMax && names[count] != nullptr) ++count;
        return count;
    }
};

// The values bound to the parameters of one call. A value given by position
// is borrowed from the argument tuple, which the caller keeps for the whole
// call and nobody can change; a value taken from the keyword dict is held by
// a reference of its own, so code that runs during the call (a callback that
// clears the caller's dict) cannot free an argument still in use.
struct Arguments {
    PyObject* values[Parameters::kMax] = {};
    Ref held[Parameters::kMax];

    PyObject* operator[](int index) const noexcept { return values[index]; }
};

// The binding of any call that is not the plain one below.
[[nodiscard]] int bindAnyArguments(PyObject* args, PyObject* kwds, const char* function,
                                   const Parameters& parameters, PyObject* const* names,
                                   Arguments& bound) noexcept;

// Binds `args` and `kwds` (null when the call has no keywords) to the `total`
// parameters of `function` (its name, as the messages show it), whose
// interned names are `names`. 0, or -1 with TypeError set.
[[nodiscard]] VELMORA_INLINE int bindArguments(PyObject* args, PyObject* kwds, int total,
                                               const char* function, const Parameters& parameters,
                                               PyObject* const* names, Arguments& bound) noexcept {
    if (isPlainCall(args, kwds, total)) {
        for (int i = 0; i < total; ++i) bound.values[i] = PyTuple_GET_ITEM(args, i);
        return 0;
    }
    return bindAnyArguments(args, kwds, function, parameters, names, bound);
}

// The argument type test: SystemError "Missing type object" when `type` is
// not bound, else None or an instance of `type` passes, else TypeError
// "Argument '...' has incorrect type ...". 0, or -1.
[[nodiscard]] int argumentTypeTest(PyObject* object, PyTypeObject* type,
                                   const char* parameterName) noexcept;

}  // namespace velmora::runtime
