// The load sequence that each module's initialisation entry runs.
#pragma once

#include <Python.h>

#include "velmora/runtime/state.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

// One text of a module's constant table, made at load into `*slot`.
// Identifiers are interned; other texts are plain byte strings.
struct ConstantString {
    PyObject** slot;
    const char* text;
    bool identifier;
};

// What a module gives the load sequence.
struct ModuleDefinition {
    const char* shortName;  // "database"
    const char* docstring;
    PyMethodDef* methods;  // the table that module creation registers
    const ConstantString* strings;
    size_t stringCount;
    // Failures once the module exists (its dictionary, builtins, constants)
    // and failures of the module's own statements report this site ("init
    // database" in the module's source file).
    const TracebackSite* initSite;
    // Failures of the class imports report this one: the same function,
    // with the pattern tree declarations as its file.
    const TracebackSite* classSite;
    // Makes the prepared constants. 0, or -1 after its own traceback entry.
    int (*makeConstants)();
    // Looks up what the module reads from the bound classes, once they are
    // bound (null when it reads nothing). It cannot fail: what it cannot
    // prepare is looked up at each use.
    void (*prepareClassAttributes)();
    // The module's own load statements. 0, or -1 after its own traceback
    // entry.
    int (*loadStatements)();
};

// Runs the whole load for the initialisation entry. On failure the exception
// is pending, the runtime holds no module, and the module is taken out of
// sys.modules again, so that a later import runs the load anew.
void loadModule(const ModuleDefinition& definition) noexcept;

// A function with the positional-or-keyword convention, as the method table
// stores it.
template <typename Function>
[[nodiscard]] PyCFunction keywordsFunction(Function* function) noexcept {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace velmora::runtime

// Module initialisation entries are the one export of each module.
#if defined(_WIN32)
#define VELMORA_INIT_ENTRY extern "C" __declspec(dllexport) void
#else
#define VELMORA_INIT_ENTRY extern "C" __attribute__((visibility("default"))) void
#endif
