// Per-module runtime state: what loading makes once and every call reads.
//
// The runtime is a static library linked into each extension module, so each
// module has its own copy of this state. It is one plain struct of raw
// pointers without a destructor: nothing of it is released, because C++
// static destructors would run after the interpreter is gone.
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

    // Strings that the runtime itself uses, interned at load.
    PyObject* importName = nullptr;  // "__import__"
    PyObject* vtableName = nullptr;  // "__pyx_vtable__"
    PyObject* testName = nullptr;    // "__test__"
    PyObject* shortName = nullptr;   // "database": the module of the functions it binds

    // The failures of the load steps that the runtime runs itself report these
    // sites: the module's "init" function in its source file, or, for the
    // class imports, in the pattern tree declarations.
    TracebackSite loadSite = {};
    TracebackSite classImportSite = {};

    // The type of built-in method descriptors, which the API does not name.
    PyTypeObject* methodDescriptorType = nullptr;
    // The lookup of a dictionary that has only ever held exact byte-string
    // keys, taken from a new dictionary (the interpreter gives a dictionary
    // another lookup once any other key goes in). A search with it compares
    // keys by identity and by bytes only: it runs no Python code.
    decltype(PyDictObject::ma_lookup) stringKeysLookup = nullptr;

    PyTypeObject* patternTreeType = nullptr;
    PyTypeObject* gatherResultType = nullptr;
    PyTypeObject* matchResultType = nullptr;
    pattern_tree::PatternTreeMethods* patternTreeMethods = nullptr;
    // The bound PatternTree class when its instances compare with None by
    // the interpreter's default comparison and it is not a heap type, whose
    // slots stay what they are: the comparison is settled by the class alone.
    PyTypeObject* plainComparingClass = nullptr;

    // Where the running level failed: set by the failing statement, taken by
    // the level's runner for the level's entry (traceback.h), 0 in between.
    // Python code that runs after the failing statement, while the failed
    // call releases its objects, and that itself fails in this module takes
    // the line for its own entry, and the failed call's entry shows line 0:
    // a line can be wrong then, but no entry is missing or doubled.
    int failedLine = 0;

    static constexpr int kCodeCacheSize = 128;
    CodeCacheEntry codes[kCodeCacheSize] = {};
    int codeCount = 0;
};

// Each module links its own copy (hidden visibility keeps them apart).
extern RuntimeState g_runtimeState;

inline RuntimeState& state() noexcept { return g_runtimeState; }

}  // namespace velmora::runtime
