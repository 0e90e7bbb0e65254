// Traceback entries for failures inside the modules.
//
// A function that fails adds exactly one entry for each of its levels: the
// function as Python calls it, and each function that is a level of its own
// (the direct entry of _transformNode, each level of the recursive
// conversion). Only the runner of a level, runLevel below, adds that entry.
// The bodies of levels and their helpers return null or -1 and record the
// failing line in the statement that returns the failure:
//
//     if (!children) return failedAt(__LINE__);
//
// A statement that passes on the failure of a helper, or of one step of a
// walk, may record its own line too: the first line recorded is the one the
// entry shows. The line waits in the module's runtime state until the runner
// takes it (state.h says when it can be the wrong one), so nothing is passed
// along, and the success path records nothing and pays nothing.
#pragma once

#include <Python.h>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// Where a traceback entry points: the qualified function name ("init
// database", "parser.transform"), the file name the entry shows and the
// implementation source that the entry's name cites.
struct TracebackSite {
    const char* function;
    const char* file;
    const char* implementation;
};

// Marks a function that only failure paths call: where the compiler knows
// the attribute, the paths that reach it are laid out and register-allocated
// as the unlikely ones.
#if defined(__GNUC__)
#define VELMORA_FAILURE_PATH [[gnu::cold]]
#else
#define VELMORA_FAILURE_PATH
#endif

// Appends one entry to the traceback of the pending exception: a frame whose
// code object is named "<function> (<implementation>:<line>)" and carries the
// site's file name. The code object is made at the first failure of a site
// and line and kept. When it, the module dictionary or the frame cannot be
// had, no entry is added and nothing else is reported.
VELMORA_FAILURE_PATH void addTraceback(const TracebackSite& site, int line) noexcept;

// The failure result of the function that returns it: -1, or a null Ref.
struct Failed {
    constexpr operator int() const noexcept { return -1; }
    operator Ref() const noexcept { return {}; }
};

// Records `line` as where the running level failed, unless a line is
// recorded already, and gives the failure result.
VELMORA_FAILURE_PATH [[nodiscard]] Failed failedAt(int line) noexcept;

// Takes the recorded line (0 when none was), leaving none recorded.
VELMORA_FAILURE_PATH int takeFailedLine() noexcept;

[[nodiscard]] inline bool isFailure(int result) noexcept { return result < 0; }
[[nodiscard]] inline bool isFailure(const Ref& result) noexcept { return !result; }

// Runs `body()` as one level reported at `site`: when it fails (-1 or a null
// Ref), the level's one traceback entry is added at the recorded line.
template <typename Body>
[[nodiscard]] auto runLevel(const TracebackSite& site, Body&& body) noexcept {
    auto result = body();
    if (isFailure(result)) addTraceback(site, takeFailedLine());
    return result;
}

// The same for a level whose body is the function `Body(args...)`.
template <auto Body, typename... Args>
[[nodiscard]] auto runLevel(const TracebackSite& site, Args... args) noexcept {
    auto result = Body(args...);
    if (isFailure(result)) addTraceback(site, takeFailedLine());
    return result;
}

}  // namespace velmora::runtime
