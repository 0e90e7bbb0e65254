// Module functions as Python calls them: the one entry of each, made from its
// body, and the call of a late-bound module global that may still be one of
// them.
//
// A body is a function `Result body(PyObject* argument...)`, one argument per
// parameter, where Result is Ref (the function's result) or int. The entry
// binds the arguments, runs the body as the function's level and gives Python
// the result; a failure leaves the one traceback entry of that level.
#pragma once

#include <Python.h>

#include <cstddef>
#include <utility>

#include "velmora/runtime/binding.h"
#include "velmora/runtime/calls.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/traceback.h"
#include "velmora/runtime/truth.h"

namespace velmora::runtime {

// What Python gets from a function whose body gives an int: None (the body
// gives 0, or -1), or True or False (1, 0, or -1). A replaced module global
// that is called in the function's place is read back the same way.
enum class IntResult { none, truth };

// One module function: where its failures are reported, its parameters (the
// plain name is its Python name) and its docstring.
struct Function {
    TracebackSite site;
    Parameters parameters;
    const char* doc;
    int line;  // the line that declares the function: where a failed binding points
    IntResult intResult = IntResult::none;
};

namespace detail {

template <typename Result, typename... Arguments>
constexpr int arityOf(Result (*)(Arguments...) noexcept) noexcept {
    return static_cast<int>(sizeof...(Arguments));
}

constexpr bool hasClasses(const Parameters& parameters) noexcept {
    for (int i = 0; i < Parameters::kMax; ++i) {
        if (parameters.classes[i] != nullptr) return true;
    }
    return false;
}

// The argument type test of every parameter with a class, in order. 0, or -1.
inline int testClasses(const Parameters& parameters, const Arguments& values) noexcept {
    for (int i = 0; i < parameters.total; ++i) {
        if (parameters.classes[i] == nullptr) continue;
        if (argumentTypeTest(values[i], state().*parameters.classes[i],
                             PyString_AS_STRING(*parameters.names[i])) < 0) {
            return -1;
        }
    }
    return 0;
}

template <auto Body, std::size_t... Index>
auto runWith(const TracebackSite& site, const Arguments& values,
             std::index_sequence<Index...>) noexcept {
    return runLevel<Body>(site, values[Index]...);
}

// The body's result as the entry gives it to Python.
template <const Function& F>
PyObject* give(Ref result) noexcept {
    return result.release();
}

template <const Function& F>
PyObject* give(int result) noexcept {
    if (result < 0) return nullptr;
    if constexpr (F.intResult == IntResult::truth) return PyBool_FromLong(result);
    Py_RETURN_NONE;
}

}  // namespace detail

// The entry of a function with the positional-or-keyword convention. A failed
// binding adds the function's entry at the line that declares it; a failed
// argument type test adds none; the body is the function's level.
template <auto Body, const Function& F>
PyObject* keywordsEntry(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    static_assert(detail::arityOf(Body) == F.parameters.total, "one argument per parameter");
    Arguments values;
    if (bindArguments(args, kwds, F.parameters, values) < 0) {
        addTraceback(F.site, F.line);
        return nullptr;
    }
    if constexpr (detail::hasClasses(F.parameters)) {
        if (detail::testClasses(F.parameters, values) < 0) return nullptr;
    }
    return detail::give<F>(
        detail::runWith<Body>(F.site, values, std::make_index_sequence<detail::arityOf(Body)>()));
}

// The entry of a function with the one-argument convention, whose call the
// interpreter has checked.
template <auto Body, const Function& F>
PyObject* oneArgumentEntry(PyObject* /*self*/, PyObject* argument) noexcept {
    static_assert(detail::arityOf(Body) == 1, "one argument");
    return detail::give<F>(runLevel<Body>(F.site, argument));
}

// The method table rows of the two conventions.
template <auto Body, const Function& F>
PyMethodDef keywordsMethod() noexcept {
    auto* entry = &keywordsEntry<Body, F>;
    return {F.parameters.plainName,
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry)),
            METH_VARARGS | METH_KEYWORDS, F.doc};
}

template <auto Body, const Function& F>
PyMethodDef oneArgumentMethod() noexcept {
    return {F.parameters.plainName, &oneArgumentEntry<Body, F>, METH_O, F.doc};
}

// global(a, b), where `global` is the module global that holds the function F
// unless Python code has replaced it; 0 or F's truth, or -1. While it still
// holds our own function made from `method`, the body runs directly as F's
// level, under the recursion limit, without an argument tuple or a result
// object; otherwise the global is called and its result read as F's.
template <auto Body, const Function& F>
[[nodiscard]] int callGlobal(PyObject* global, const PyMethodDef& method, PyObject* a,
                             PyObject* b) noexcept {
    if (isOwnFunction(global, &method)) {
        return asCall(-1, [&]() noexcept { return runLevel<Body>(F.site, a, b); });
    }
    Ref result = call2(global, a, b);
    if (!result) return -1;
    if constexpr (F.intResult == IntResult::truth) return isTrue(result.get());
    return 0;
}

}  // namespace velmora::runtime
