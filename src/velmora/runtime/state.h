// Per-module state: every object that a module keeps between calls, where it
// lives, who fills it and what a reload does to it.
//
// The runtime is a static library linked into each extension module, so each
// module has its own copy of all of it (hidden visibility keeps them apart).
// None of it is released: there are no destructors, because C++ static
// destructors would run after the interpreter is gone. Everything below
// changes under the interpreter lock and runs no Python code while it does.
//
// The pieces, and who fills them:
//
//   RuntimeState (here)   the module, its dictionary, the builtins module, the
//                         runtime's own strings and constants, the bound
//                         classes and method table, the method table that
//                         creates the module: filled by the load (load.cpp);
//     .fastPaths          what the fast paths read: found by the load once the
//                         classes are bound (prepareFastPaths, fastpaths.cpp);
//     .traceback          the code objects of failure sites and the failing
//                         lines that wait for their level's runner: filled by
//                         failures (traceback.cpp).
//   FunctionState         one per module function, functionState<F>
//                         (function.h): its method table row, which the
//                         built-in function made from it points at, made when
//                         the module is loaded into the process, and the
//                         interned names of its global and its parameters,
//                         made by the load.
//   the module's          its strings and prepared class attributes, g_names
//   constants             and g_attributes (names.h), and its prepared
//                         constants, g_constants, in the module's source: the
//                         strings and constants made by the load, the class
//                         attributes prepared once the classes are bound.
//
// What a reload does. A failed load lets go of its module and keeps everything
// else it made: the strings, the prepared constants, the builtins module, the
// bound classes, the prepared class attributes, the fast paths' method
// descriptor type and string-keys lookup, the names of the functions and of
// their parameters, and the code objects of failure sites. A later load makes only what is still
// missing, so a string or a constant stays the object it first was. What that
// load binds anew it swaps in: the new module's dictionary replaces the failed
// module's, which is released; a class, the method table and a prepared
// attribute of a class are replaced, and the objects they replace are kept,
// because a function of the half-made module may still be running with them;
// the fast paths' plain comparing class is taken anew from the new class.
#pragma once

#include <Python.h>

#include "velmora/pattern_tree/pattern_tree.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

// What the fast paths read (fastpaths.h).
struct FastPaths {
    // The type of built-in method descriptors, which the API does not name.
    PyTypeObject* methodDescriptorType = nullptr;
    // The lookup of a dictionary that has only ever held exact byte-string
    // keys, taken from a new dictionary (the interpreter gives a dictionary
    // another lookup once any other key goes in). A search with it compares
    // keys by identity and by bytes only: it runs no Python code.
    decltype(PyDictObject::ma_lookup) stringKeysLookup = nullptr;
    // The bound PatternTree class when its instances compare with None by
    // the interpreter's default comparison and it is not a heap type, whose
    // slots stay what they are: the comparison is settled by the class alone.
    PyTypeObject* plainComparingClass = nullptr;
};

struct RuntimeState {
    PyObject* module = nullptr;      // owned; null before creation and after a failed load
    PyObject* moduleDict = nullptr;  // owned
    PyObject* builtins = nullptr;    // owned
    PyObject* emptyTuple = nullptr;
    PyObject* emptyBytes = nullptr;

    // Strings that the runtime itself uses, interned at load.
    PyObject* importName = nullptr;  // "__import__"
    PyObject* vtableName = nullptr;  // "__pyx_vtable__"
    PyObject* testName = nullptr;    // "__test__"
    PyObject* shortName = nullptr;   // "database": the module of the functions it binds

    PyTypeObject* patternTreeType = nullptr;
    PyTypeObject* gatherResultType = nullptr;
    PyTypeObject* matchResultType = nullptr;
    pattern_tree::PatternTreeMethods* patternTreeMethods = nullptr;

    // The module's functions that module creation registers: copies of their
    // method table rows, ended by an empty row (function.h).
    static constexpr int kMaxCreatedFunctions = 4;
    PyMethodDef createdFunctions[kMaxCreatedFunctions + 1] = {};

    FastPaths fastPaths;
    TracebackState traceback;
};

extern RuntimeState g_runtimeState;

inline RuntimeState& state() noexcept { return g_runtimeState; }

}  // namespace velmora::runtime
