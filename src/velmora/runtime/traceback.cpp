#include "velmora/runtime/traceback.h"

#include <frameobject.h>

#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

namespace {

// Borrowed from the cache, or a new reference in `uncached` when the cache is
// full. Returns null with an exception set when no code object can be made.
PyObject* codeFor(const TracebackSite& site, int line, Ref& uncached) noexcept {
    RuntimeState& st = state();
    for (int i = 0; i < st.codeCount; ++i) {
        if (st.codes[i].site == &site && st.codes[i].line == line) return st.codes[i].code;
    }
    Ref name =
        Ref::steal(PyString_FromFormat("%s (%s:%d)", site.function, site.implementation, line));
    if (!name) return nullptr;
    Ref code = Ref::steal(reinterpret_cast<PyObject*>(
        PyCode_NewEmpty(site.file, PyString_AS_STRING(name.get()), line)));
    if (!code) return nullptr;
    if (st.codeCount < RuntimeState::kCodeCacheSize) {
        st.codes[st.codeCount++] = {&site, line, code.get()};
        return code.release();  // the cache keeps it for the life of the process
    }
    uncached = std::move(code);
    return uncached.get();
}

}  // namespace

Failed failedAt(int line) noexcept {
    RuntimeState& st = state();
    if (st.failedLine == 0) st.failedLine = line;
    return {};
}

int takeFailedLine() noexcept {
    RuntimeState& st = state();
    const int line = st.failedLine;
    st.failedLine = 0;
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
