// Module functions, each one row: a Function<body> carries its body and gives
// its name, where its failures show, how the load makes it known, its
// parameters (each name written there once) and its docstring. Every use
// names the row alone; from it come the function's one entry, its method
// table row, the interned names of its global and its parameters (its
// FunctionState), and the direct run of its body where its global still
// holds it (callGlobal).
//
// A body is a function `Result body(PyObject* argument...) noexcept`, one
// argument per parameter, where Result is Ref (the function's result) or int.
// The entry binds the arguments, runs the body as the function's level and
// gives Python the result; a failure leaves the one traceback entry of that
// level.
#pragma once

#include <Python.h>

#include <cstddef>
#include <type_traits>
#include <utility>

#include "velmora/runtime/binding.h"
#include "velmora/runtime/calls.h"
#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/recursion.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/traceback.h"
#include "velmora/runtime/truth.h"

namespace velmora::runtime {

// What Python gets from a function whose body gives an int: None (the body
// gives 0, or -1), or True or False (1, 0, or -1). A replaced module global
// that is called in the function's place is read back the same way.
enum class IntResult { none, truth };

// How Python calls the function: with the positional-or-keyword convention,
// or with one argument that the interpreter checks.
enum class Convention { keywords, oneArgument };

// How the load makes the function known: registered in the method table
// that creates the module, or bound to the module global of its name once
// the module's own load statements have run.
enum class Binding { created, late };

// A level of its own that is no module function: where its failures show,
// and its body.
template <auto Body>
struct Level {
    TracebackSite site;

    static constexpr auto body = Body;

    // Runs the body as this level.
    template <typename... Args>
    [[nodiscard]] VELMORA_INLINE auto run(Args... args) const noexcept {
        return runLevel<Body>(site, args...);
    }
};

// A module function's row but its body: what the load reads. `site.function`
// is its name: its Python name, the name in its binding messages and
// traceback entries, and the name of the module global that holds it.
struct FunctionRow {
    TracebackSite site;
    Binding binding;
    Convention convention;
    Parameters parameters;
    const char* doc;
    int line;  // the line that declares the function: where a failed binding points
    IntResult intResult;

    constexpr const char* name() const noexcept { return site.function; }
};

// One module function.
template <auto Body>
struct Function : FunctionRow {
    static constexpr auto body = Body;

    constexpr Function(TracebackSite site, Binding binding, Convention convention,
                       Parameters parameters, const char* doc, int line,
                       IntResult intResult = IntResult::none) noexcept
        : FunctionRow{site, binding, convention, parameters, doc, line, intResult} {}

    // Runs the body as the function's level.
    template <typename... Args>
    [[nodiscard]] VELMORA_INLINE auto run(Args... args) const noexcept {
        return runLevel<Body>(site, args...);
    }
};

// What a module function keeps (state.h): the method table row that the
// built-in function made from it points at, and the interned names of its
// module global and of its parameters, which the load makes.
struct FunctionState {
    PyMethodDef method;
    PyObject* name = nullptr;
    PyObject* parameterNames[Parameters::kMax] = {};
};

namespace detail {

template <typename Result, typename... Arguments>
constexpr int arityOf(Result (*)(Arguments...) noexcept) noexcept {
    return static_cast<int>(sizeof...(Arguments));
}

template <typename Result, typename... Arguments>
constexpr bool givesInt(Result (*)(Arguments...) noexcept) noexcept {
    return std::is_same_v<Result, int>;
}

constexpr bool hasClasses(const Parameters& parameters) noexcept {
    for (int i = 0; i < Parameters::kMax; ++i) {
        if (parameters.classes[i] != nullptr) return true;
    }
    return false;
}

// The argument type test of every parameter with a class, in order. 0, or -1.
inline int testClasses(const Parameters& parameters, const Arguments& values) noexcept {
    for (int i = 0; i < parameters.total(); ++i) {
        if (parameters.classes[i] == nullptr) continue;
        if (argumentTypeTest(values[i], state().*parameters.classes[i], parameters.names[i]) < 0) {
            return -1;
        }
    }
    return 0;
}

template <const auto& F, std::size_t... Index>
auto runWith(const Arguments& values, std::index_sequence<Index...>) noexcept {
    return F.run(values[Index]...);
}

// The body's result as the entry gives it to Python.
template <const auto& F>
PyObject* give(Ref result) noexcept {
    return result.release();
}

template <const auto& F>
PyObject* give(int result) noexcept {
    if (result < 0) return nullptr;
    if constexpr (F.intResult == IntResult::truth) return PyBool_FromLong(result);
    Py_RETURN_NONE;
}

template <const auto& F>
PyMethodDef methodRowOf() noexcept;

}  // namespace detail

// The state of the function F: one object per function.
template <const auto& F>
inline FunctionState functionState = {detail::methodRowOf<F>()};

// The interned name of F's module global, made at load.
template <const auto& F>
[[nodiscard]] VELMORA_INLINE PyObject* globalName() noexcept {
    return functionState<F>.name;
}

namespace detail {

// The entry of a function with the positional-or-keyword convention. A failed
// binding adds the function's entry at the line that declares it; a failed
// argument type test adds none; the body is the function's level.
template <const auto& F>
PyObject* keywordsEntry(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    constexpr int total = F.parameters.total();
    static_assert(arityOf(F.body) == total, "one argument per parameter");
    Arguments values;
    if (bindArguments(args, kwds, total, F.name(), F.parameters, functionState<F>.parameterNames,
                      values) < 0) {
        addTraceback(F.site, F.line);
        return nullptr;
    }
    if constexpr (hasClasses(F.parameters)) {
        if (testClasses(F.parameters, values) < 0) return nullptr;
    }
    return give<F>(runWith<F>(values, std::make_index_sequence<total>()));
}

// The entry of a function with the one-argument convention, whose call the
// interpreter has checked.
template <const auto& F>
PyObject* oneArgumentEntry(PyObject* /*self*/, PyObject* argument) noexcept {
    static_assert(arityOf(F.body) == 1, "one argument");
    return give<F>(F.run(argument));
}

template <const auto& F>
PyMethodDef methodRowOf() noexcept {
    if constexpr (F.convention == Convention::oneArgument) {
        return {F.name(), &oneArgumentEntry<F>, METH_O, F.doc};
    } else {
        auto* entry = &keywordsEntry<F>;
        return {F.name(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry)),
                METH_VARARGS | METH_KEYWORDS, F.doc};
    }
}

}  // namespace detail

// A module function as the load sees it: its row and its state.
struct ModuleFunction {
    const FunctionRow* function;
    FunctionState* state;
};

// The table of the module functions F..., in that order.
template <const auto&... F>
constexpr ModuleFunction functionTable[] = {{&F, &functionState<F>}...};

// global(a, b), where `global` is the module global that holds the function F
// unless Python code has replaced it; 0 or F's truth, or -1. While it still
// holds our own function, the body runs directly as F's level, under the
// recursion limit, without an argument tuple or a result object; otherwise
// the global is called and its result read as F's.
template <const auto& F>
[[nodiscard]] int callGlobal(PyObject* global, PyObject* a, PyObject* b) noexcept {
    static_assert(detail::arityOf(F.body) == 2 && detail::givesInt(F.body),
                  "a function of two arguments whose body gives an int");
    if (isOwnFunction(global, &functionState<F>.method)) {
        return asCall(-1, [&]() noexcept { return F.run(a, b); });
    }
    Ref result = call2(global, a, b);
    if (!result) return -1;
    if constexpr (F.intResult == IntResult::truth) return isTrue(result.get());
    return 0;
}

}  // namespace velmora::runtime
