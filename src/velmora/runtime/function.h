// Module functions, each written once: one Function row gives its name,
// where its failures show, its parameters and docstring, and how the load
// makes it known; from the row and its body come its one entry, its method
// table row and the name of its module global.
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

// One module function. `site.function` is its name: its Python name, the
// name in its binding messages and traceback entries, and the name of the
// module global that holds it.
struct Function {
    TracebackSite site;
    Binding binding;
    Convention convention;
    Parameters parameters;
    const char* doc;
    int line;  // the line that declares the function: where a failed binding points
    IntResult intResult = IntResult::none;

    constexpr const char* name() const noexcept { return site.function; }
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

// The entry of a function with the positional-or-keyword convention. A failed
// binding adds the function's entry at the line that declares it; a failed
// argument type test adds none; the body is the function's level.
template <auto Body, const Function& F>
PyObject* keywordsEntry(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    static_assert(arityOf(Body) == F.parameters.total, "one argument per parameter");
    Arguments values;
    if (bindArguments(args, kwds, F.name(), F.parameters, values) < 0) {
        addTraceback(F.site, F.line);
        return nullptr;
    }
    if constexpr (hasClasses(F.parameters)) {
        if (testClasses(F.parameters, values) < 0) return nullptr;
    }
    return give<F>(runWith<Body>(F.site, values, std::make_index_sequence<arityOf(Body)>()));
}

// The entry of a function with the one-argument convention, whose call the
// interpreter has checked.
template <auto Body, const Function& F>
PyObject* oneArgumentEntry(PyObject* /*self*/, PyObject* argument) noexcept {
    static_assert(arityOf(Body) == 1, "one argument");
    return give<F>(runLevel<Body>(F.site, argument));
}

template <auto Body, const Function& F>
PyMethodDef methodRowOf() noexcept {
    if constexpr (F.convention == Convention::oneArgument) {
        return {F.name(), &oneArgumentEntry<Body, F>, METH_O, F.doc};
    } else {
        auto* entry = &keywordsEntry<Body, F>;
        return {F.name(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry)),
                METH_VARARGS | METH_KEYWORDS, F.doc};
    }
}

}  // namespace detail

// The method table row of the function F with the body Body: one object per
// function, which the built-in function made from it points at.
template <auto Body, const Function& F>
inline PyMethodDef methodRow = detail::methodRowOf<Body, F>();

// The interned name of F's module global, made at load.
template <const Function& F>
inline PyObject* globalName = nullptr;

// A module function as the load sees it: its row, its method table row and
// the slot of its global's name.
struct ModuleFunction {
    const Function* function;
    PyMethodDef* method;
    PyObject** name;
};

template <auto Body, const Function& F>
constexpr ModuleFunction moduleFunction() noexcept {
    return {&F, &methodRow<Body, F>, &globalName<F>};
}

// global(a, b), where `global` is the module global that holds the function F
// unless Python code has replaced it; 0 or F's truth, or -1. While it still
// holds our own function, the body runs directly as F's level, under the
// recursion limit, without an argument tuple or a result object; otherwise
// the global is called and its result read as F's.
template <auto Body, const Function& F>
[[nodiscard]] int callGlobal(PyObject* global, PyObject* a, PyObject* b) noexcept {
    if (isOwnFunction(global, &methodRow<Body, F>)) {
        return asCall(-1, [&]() noexcept { return runLevel<Body>(F.site, a, b); });
    }
    Ref result = call2(global, a, b);
    if (!result) return -1;
    if constexpr (F.intResult == IntResult::truth) return isTrue(result.get());
    return 0;
}

}  // namespace velmora::runtime
