// Dictionary searches that run no Python code: a namespace or an instance
// dictionary searched for an interned name, as the interpreter would search
// it, when nothing of the search can run code of a key.
#pragma once

#include <Python.h>

#include "velmora/runtime/state.h"

namespace velmora::runtime {

// Searches the dictionary `dictionary` for the interned name `name` when
// that runs no Python code: it is empty, or it is an exact dictionary that
// has only ever held exact byte-string keys, whose search compares keys by
// identity and bytes. True, with the entry's value (borrowed) or null in
// `value`; false when the search could run Python code, which the caller
// then makes the long way, holding the dictionary.
[[nodiscard]] inline bool searchWithoutCode(PyObject* dictionary, PyObject* name,
                                            PyObject*& value) noexcept {
    value = nullptr;
    if (!PyDict_Check(dictionary)) return false;
    auto* table = reinterpret_cast<PyDictObject*>(dictionary);
    if (table->ma_used == 0) return true;
    if (!PyDict_CheckExact(dictionary) || table->ma_lookup != state().stringKeysLookup) {
        return false;
    }
    const long hash = reinterpret_cast<PyStringObject*>(name)->ob_shash;
    if (hash == -1) return false;
    value = table->ma_lookup(table, name, hash)->me_value;
    return true;
}

// True when the instance dictionary `dictionary` (null when there is none)
// has no entry for the interned name `name`, found without running Python
// code; false when it has the entry or finding out could run Python code.
[[nodiscard]] inline bool lacksEntry(PyObject* dictionary, PyObject* name) noexcept {
    if (dictionary == nullptr) return true;
    PyObject* value;
    return searchWithoutCode(dictionary, name, value) && value == nullptr;
}

}  // namespace velmora::runtime
