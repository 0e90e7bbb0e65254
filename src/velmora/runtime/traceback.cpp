#include "velmora/runtime/traceback.h"

#include <frameobject.h>

#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

namespace {

bool sameSite(const TracebackSite& a, const TracebackSite& b) noexcept {
    return a.module == b.module && a.function == b.function && a.file == b.file &&
           a.implementation == b.implementation;
}

// Borrowed from the cache, or a new reference in `uncached` when the cache is
// full. Returns null with an exception set when no code object can be made.
PyObject* codeFor(const TracebackSite& site, int line, Ref& uncached) noexcept {
    TracebackState& tb = state().traceback;
    for (int i = 0; i < tb.codeCount; ++i) {
        if (tb.codes[i].line == line && sameSite(tb.codes[i].site, site)) return tb.codes[i].code;
    }
    Ref name = Ref::steal(
        site.function != nullptr
            ? PyString_FromFormat("%s.%s (%s:%d)", site.module, site.function, site.implementation,
                                  line)
            : PyString_FromFormat("init %s (%s:%d)", site.module, site.implementation, line));
    if (!name) return nullptr;
    Ref code = Ref::steal(reinterpret_cast<PyObject*>(
        PyCode_NewEmpty(site.file, PyString_AS_STRING(name.get()), line)));
    if (!code) return nullptr;
    if (tb.codeCount < TracebackState::kCodeCacheSize) {
        tb.codes[tb.codeCount++] = {site, line, code.get()};
        return code.release();  // the cache keeps it for the life of the process
    }
    uncached = std::move(code);
    return uncached.get();
}

// Room for one more record; false when there is none to be had, and the
// record is then left out (its entry shows line 0).
bool roomForRecord() noexcept {
    TracebackState& tb = state().traceback;
    if (tb.pendingCount < tb.pendingCapacity) return true;
    const int capacity = tb.pendingCapacity == 0 ? 8 : tb.pendingCapacity * 2;
    void* grown =
        PyMem_Realloc(tb.pending, static_cast<std::size_t>(capacity) * sizeof(PendingLine));
    if (grown == nullptr) return false;
    tb.pending = static_cast<PendingLine*>(grown);
    tb.pendingCapacity = capacity;
    return true;
}

}  // namespace

LevelMark levelMark() noexcept { return state().traceback.recorded; }

Failed failedAt(int line) noexcept {
    TracebackState& tb = state().traceback;
    const LevelMark order = ++tb.recorded;
    if (roomForRecord()) tb.pending[tb.pendingCount++] = {PyThreadState_GET(), order, line};
    return {};
}

int takeFailedLine(LevelMark mark) noexcept {
    TracebackState& tb = state().traceback;
    PyThreadState* thread = PyThreadState_GET();
    int line = 0;
    bool found = false;
    int kept = 0;
    for (int i = 0; i < tb.pendingCount; ++i) {
        const PendingLine& record = tb.pending[i];
        if (record.thread == thread && record.order > mark) {
            if (!found) line = record.line;
            found = true;
            continue;
        }
        tb.pending[kept++] = record;
    }
    tb.pendingCount = kept;
    return line;
}

void addTraceback(const TracebackSite& site, int line) noexcept {
    RuntimeState& st = state();
    if (st.moduleDict == nullptr) return;
    // Making the entry must not disturb the exception it is for.
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    Ref uncached;
    PyObject* code = codeFor(site, line, uncached);
    PyFrameObject* frame = nullptr;
    if (code != nullptr) {
        frame = PyFrame_New(PyThreadState_GET(), reinterpret_cast<PyCodeObject*>(code),
                            st.moduleDict, nullptr);
    }
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    if (frame == nullptr) return;
    frame->f_lineno = line;
    PyTraceBack_Here(frame);
    Py_DECREF(frame);
}

}  // namespace velmora::runtime
