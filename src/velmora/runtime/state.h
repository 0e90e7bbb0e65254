// Per-module runtime state: what loading makes once and every call reads.
//
// The runtime is a static library linked into each extension module, so each
// module has its own copy of this state. It is one plain struct of raw
// pointers without a destructor: nothing of it is released, because C++
// static destructors would run after the interpreter is gone.
#pragma once

#include <Python.h>

#include "velmora/pattern_tree/pattern_tree.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

// The code object of one failure site, made at its first failure.
struct CodeCacheEntry {
    const TracebackSite* site;
    int line;
    PyObject* code;
};

struct RuntimeState {
    PyObject* module = nullptr;      // owned; null before creation and after a failed load
    PyObject* moduleDict = nullptr;  // owned
    PyObject* builtins = nullptr;    // owned
    PyObject* emptyTuple = nullptr;
    PyObject* emptyBytes = nullptr;

    // Identifiers that the runtime itself uses, interned at load.
    PyObject* importName = nullptr;  // "__import__"
    PyObject* vtableName = nullptr;  // "__pyx_vtable__"

    // The type of built-in method descriptors, which the API does not name.
    PyTypeObject* methodDescriptorType = nullptr;

    PyTypeObject* patternTreeType = nullptr;
    PyTypeObject* gatherResultType = nullptr;
    PyTypeObject* matchResultType = nullptr;
    pattern_tree::PatternTreeMethods* patternTreeMethods = nullptr;

    static constexpr int kCodeCacheSize = 128;
    CodeCacheEntry codes[kCodeCacheSize] = {};
    int codeCount = 0;
};

// Each module links its own copy (hidden visibility keeps them apart).
extern RuntimeState g_runtimeState;

inline RuntimeState& state() noexcept { return g_runtimeState; }

}  // namespace velmora::runtime
