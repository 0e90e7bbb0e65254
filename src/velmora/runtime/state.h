// Per-module runtime state: what loading makes once and every call reads.
//
// The runtime is a static library linked into each extension module, so each
// module has its own copy of this state. It is one plain struct of raw
// pointers without a destructor: nothing of it is released, because C++
// static destructors would run after the interpreter is gone. The caches of
// the fast paths (fastpaths.h) and of the traceback entries (traceback.cpp)
// are kept apart, by the code that uses them.
//
// Loading again. A failed load lets go of its module and keeps everything
// else it made: the strings and prepared constants, the builtins module, the
// bound classes, the prepared class attributes and the code objects of
// failure sites. A later load makes only what is still missing, so a string
// or a constant stays the object it first was. What that load binds anew it
// swaps in: the new module's dictionary replaces the failed module's, which is
// released; a class, the method table and a prepared attribute of a class are
// replaced, and the objects they replace are kept, because a function of the
// half-made module may still be running with them.
#pragma once

#include <Python.h>

#include "velmora/pattern_tree/pattern_tree.h"

namespace velmora::runtime {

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
};

// Each module links its own copy (hidden visibility keeps them apart).
extern RuntimeState g_runtimeState;

inline RuntimeState& state() noexcept { return g_runtimeState; }

}  // namespace velmora::runtime
