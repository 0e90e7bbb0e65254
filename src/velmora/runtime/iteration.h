// Iteration as a for statement does it, and list extension.
#pragma once

#include <Python.h>

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// Walks `iterable`, which the caller holds for the whole walk, calling
// `step(item)` with an owned item for each element; `step` returns 0 to go on, 1 to stop early, or
// -1 to fail. An exact list or tuple is walked by index with its length read before each step;
// anything else through its iterator. 0, or -1 when a step or the iteration failed: the caller
// records where, as for any other operation.
template <typename Step>
[[nodiscard]] int forEach(PyObject* iterable, Step&& step) noexcept {
    if (walksByIndex(iterable)) {
        const bool isList = PyList_CheckExact(iterable);
        for (Py_ssize_t i = 0;; ++i) {
            const Py_ssize_t size = isList ? PyList_GET_SIZE(iterable) : PyTuple_GET_SIZE(iterable);
            if (i >= size) return 0;
            Ref item =
                Ref::borrow(isList ? PyList_GET_ITEM(iterable, i) : PyTuple_GET_ITEM(iterable, i));
            const int done = step(item.get());
            if (done != 0) return done < 0 ? -1 : 0;
        }
    }
    Ref iterator = Ref::steal(PyObject_GetIter(iterable));
    if (!iterator) return -1;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        const int done = step(item.get());
        if (done != 0) return done < 0 ? -1 : 0;
    }
    return PyErr_Occurred() ? -1 : 0;
}

// list.extend(iterable), its result dropped: 0, or -1.
[[nodiscard]] inline int listExtend(PyObject* list, PyObject* iterable) noexcept {
    Ref result = Ref::steal(_PyList_Extend(reinterpret_cast<PyListObject*>(list), iterable));
    return result ? 0 : -1;
}

}  // namespace velmora::runtime
