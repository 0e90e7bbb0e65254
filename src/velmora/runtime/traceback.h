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
// walk, may record its own line too: the first line that the level records
// is the one its entry shows.
//
// Whose line it is. Between the failing statement and the runner, the level
// releases what it holds, and that can run Python code (a __del__) which
// calls a module function that fails too, in this thread or, once that code
// gives up the interpreter lock, in another. A recorded line therefore
// belongs to the thread and to the level that recorded it: each record
// carries its thread and its place in the order of all records, and a runner
// takes only the records of its own thread made since the level began
// (levelMark). The success path records nothing; a runner only reads the
// mark before its body runs.
#pragma once

#include <Python.h>

#include <cstdint>

#include "velmora/runtime/hints.h"
#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// Where a traceback entry points: the entry is named "<module>.<function>",
// or "init <module>" for the load (function null), followed by the
// implementation source and line; it carries the file name `file`.
struct TracebackSite {
    const char* module;          // "parser"
    const char* function;        // "_testMatch", or null
    const char* file;            // "parser.cpp"
    const char* implementation;  // "src/velmora/parser/parser.cpp"
};

// A module's source, as its traceback entries name it: the sites of its
// functions and, with no function, of its load.
struct ModuleSource {
    const char* module;
    const char* file;
    const char* implementation;

    constexpr TracebackSite site(const char* function) const noexcept {
        return {module, function, file, implementation};
    }
};

// Where a level begins in the order of recorded lines.
using LevelMark = std::uint64_t;

// The code object of one site and line, made at its first failure.
struct CodeCacheEntry {
    TracebackSite site;
    int line;
    PyObject* code;  // owned for the life of the process
};

// A recorded line, waiting for the runner of its level.
struct PendingLine {
    PyThreadState* thread;
    LevelMark order;  // the place of the record among all records
    int line;
};

// What only the traceback entries use, part of the runtime state (state.h).
struct TracebackState {
    static constexpr int kCodeCacheSize = 128;
    CodeCacheEntry codes[kCodeCacheSize] = {};
    int codeCount = 0;

    // The number of lines recorded so far: the order of the last record.
    LevelMark recorded = 0;
    // The records of the levels that failed and whose runners have not
    // taken their line yet, oldest first: a few at a time (a level that
    // failed in each thread, and levels whose failure Python code starts
    // while an outer one unwinds).
    PendingLine* pending = nullptr;  // from PyMem_Realloc, kept for the process
    int pendingCount = 0;
    int pendingCapacity = 0;
};

// Appends one entry to the traceback of the pending exception, at `line` of
// the site. The code object of a site and line is made at its first failure
// and kept. When it, the module dictionary or the frame cannot be had, no
// entry is added and nothing else is reported.
VELMORA_FAILURE_PATH void addTraceback(const TracebackSite& site, int line) noexcept;

// The failure result of the function that returns it: -1, or a null Ref.
struct Failed {
    constexpr operator int() const noexcept { return -1; }
    operator Ref() const noexcept { return {}; }
};

// Records `line` as where the running level of the calling thread failed,
// and gives the failure result.
VELMORA_FAILURE_PATH [[nodiscard]] Failed failedAt(int line) noexcept;

// Where the calling thread's next level begins.
[[nodiscard]] LevelMark levelMark() noexcept;

// The first line that the calling thread recorded since `mark` (0 when it
// recorded none), and forgets every line it recorded since then.
VELMORA_FAILURE_PATH int takeFailedLine(LevelMark mark) noexcept;

[[nodiscard]] VELMORA_INLINE bool isFailure(int result) noexcept { return result < 0; }
[[nodiscard]] VELMORA_INLINE bool isFailure(const Ref& result) noexcept { return !result; }

// Runs `body()` as one level reported at `site`: when it fails (-1 or a null
// Ref), the level's one traceback entry is added at the line it recorded.
template <typename Body>
[[nodiscard]] VELMORA_INLINE auto runLevel(const TracebackSite& site, Body&& body) noexcept {
    const LevelMark mark = levelMark();
    auto result = body();
    if (isFailure(result)) addTraceback(site, takeFailedLine(mark));
    return result;
}

// The same for a level whose body is the function `Body(args...)`.
template <auto Body, typename... Args>
[[nodiscard]] VELMORA_INLINE auto runLevel(const TracebackSite& site, Args... args) noexcept {
    const LevelMark mark = levelMark();
    auto result = Body(args...);
    if (isFailure(result)) addTraceback(site, takeFailedLine(mark));
    return result;
}

}  // namespace velmora::runtime
