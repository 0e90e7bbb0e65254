// Traceback entries for failures inside the modules.
#pragma once

#include <Python.h>

#include <cstddef>

namespace velmora::runtime {

// Where a traceback entry points: the qualified function name ("init
// database", "parser.transform"), the file name the entry shows and the
// implementation source that the entry's name cites.
struct TracebackSite {
    const char* function;
    const char* file;
    const char* implementation;
};

// Appends one entry to the traceback of the pending exception: a frame whose
// code object is named "<function> (<implementation>:<line>)" and carries the
// site's file name. The code object is made at the first failure of a site
// and line and kept. When it, the module dictionary or the frame cannot be
// had, no entry is added and nothing else is reported.
void addTraceback(const TracebackSite& site, int line) noexcept;

// Adds the entry and gives the failure result of an int or object function.
[[nodiscard]] inline int failAt(const TracebackSite& site, int line) noexcept {
    addTraceback(site, line);
    return -1;
}
[[nodiscard]] inline std::nullptr_t failNullAt(const TracebackSite& site, int line) noexcept {
    addTraceback(site, line);
    return nullptr;
}

}  // namespace velmora::runtime

// Every failure path of a function body calls this once, then returns null or
// -1: the entry names the failing line.
#define VELMORA_TRACE(site) ::velmora::runtime::addTraceback((site), __LINE__)
#define VELMORA_FAIL(site) ::velmora::runtime::failAt((site), __LINE__)
#define VELMORA_FAIL_NULL(site) ::velmora::runtime::failNullAt((site), __LINE__)
