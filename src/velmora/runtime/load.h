// The load sequence that each module's initialisation entry runs.
#pragma once

#include <Python.h>

#include <cstddef>

#include "velmora/runtime/function.h"
#include "velmora/runtime/names.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

// What a module gives the load sequence: one constant of its own values,
// which its initialisation entry hands to loadModule.
struct ModuleDefinition {
    // Its source as its traceback entries name it. The load is its "init"
    // level: the failures of the module's own steps below show its source
    // file; those of the runtime's own steps show the same function and file,
    // citing the runtime's source; those of the class imports show the
    // pattern tree declarations as their file.
    ModuleSource source;
    const char* docstring;
    // Its functions (function.h). Module creation registers those of the
    // binding `created`; the others are bound after the load statements, in
    // order, with the module's short name as their module; then the global
    // __test__ is set to a new dict.
    Table<ModuleFunction> functions;
    // Its strings and prepared class attributes (names.h).
    ModuleNames names;
    // The prepared constants, made after the strings. 0, or -1.
    int (*makeConstants)() noexcept;
    // The module's own load statements, run after the class imports. 0, or
    // -1.
    int (*loadStatements)() noexcept;
};

// Runs the whole load for the initialisation entry. On failure the exception
// is pending, the runtime holds no module, and the module is taken out of
// sys.modules again, so that a later import runs the load anew.
void loadModule(const ModuleDefinition& definition) noexcept;

}  // namespace velmora::runtime

// Module initialisation entries are the one export of each module.
#if defined(_WIN32)
#define VELMORA_INIT_ENTRY extern "C" __declspec(dllexport) void
#else
#define VELMORA_INIT_ENTRY extern "C" __attribute__((visibility("default"))) void
#endif
