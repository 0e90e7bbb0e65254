// The load sequence that each module's initialisation entry runs.
#pragma once

#include <Python.h>

#include <cstddef>

#include "velmora/runtime/function.h"
#include "velmora/runtime/names.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

// The rows of a static table.
template <typename Row>
struct Table {
    const Row* rows = nullptr;
    std::size_t count = 0;

    Table() noexcept = default;
    template <std::size_t N>
    Table(const Row (&table)[N]) noexcept : rows(table), count(N) {}  // NOLINT: a table is one

    const Row* begin() const noexcept { return rows; }
    const Row* end() const noexcept { return rows + count; }
};

// What a module gives the load sequence, filled by name in its
// initialisation entry.
struct ModuleDefinition {
    const char* docstring = nullptr;
    // Its functions (function.h). Module creation registers those of the
    // binding `created`; the others are bound after the load statements, in
    // order, with the module's short name as their module; then the global
    // __test__ is set to a new dict.
    Table<ModuleFunction> functions;
    Table<ConstantString> strings;
    // Prepared once the classes are bound. What cannot be prepared is looked
    // up at each use.
    Table<PreparedAttribute> classAttributes;
    // "init database" in the module's source file (a site without a
    // function; its module is the module's short name, "database"), where the failures of the
    // module's own steps below show. The failures of the runtime's own steps show the same function
    // and file, citing the runtime's source; those of the class imports show the pattern tree
    // declarations as their file.
    TracebackSite site = {};
    // The prepared constants, made after the strings. 0, or -1.
    int (*makeConstants)() noexcept = nullptr;
    // The module's own load statements, run after the class imports. 0, or
    // -1.
    int (*loadStatements)() noexcept = nullptr;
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
