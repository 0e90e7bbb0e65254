// Module globals: their lookup at each use, their binding, and the import
// operation of the load statements.
#pragma once

#include <Python.h>

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/hints.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

// The module global `name` (an interned string) when the module dictionary
// has none of it: the builtins module's, else NameError.
[[nodiscard]] Ref builtinGlobal(PyObject* name) noexcept;

// The module global `name` the long way: the module dictionary, searched
// as the interpreter searches it, then builtinGlobal.
[[nodiscard]] Ref lookUpGlobal(PyObject* name) noexcept;

// The module global `name` (an interned string): the module dictionary first,
// then the builtins module, else NameError. Looked up anew at every use; a
// namespace of string keys is searched inline (searchWithoutCode), once.
[[nodiscard]] VELMORA_INLINE Ref getGlobal(PyObject* name) noexcept {
    PyObject* namespace_ = state().moduleDict;
    PyObject* value;
    if (namespace_ == nullptr || !searchWithoutCode(namespace_, name, value)) {
        return lookUpGlobal(name);
    }
    if (value != nullptr) return Ref::borrow(value);
    return builtinGlobal(name);
}

// Binds the module global `name` to `value`. 0, or -1.
[[nodiscard]] int setGlobal(PyObject* name, PyObject* value) noexcept;

// `__import__(name, globals, {}, fromList or [], level)` through the builtins
// module. A new reference, or null.
[[nodiscard]] Ref importModule(PyObject* name, PyObject* fromList, int level) noexcept;

// The load statement `import name`: the import operation with no from-list
// and level -1, its result bound to the module global of the same name.
[[nodiscard]] int importGlobal(PyObject* name) noexcept;

// Makes a built-in function of `method` whose reported module is `moduleName`
// and binds it to the module global `globalName`. 0, or -1.
[[nodiscard]] int bindFunction(PyMethodDef* method, PyObject* moduleName,
                               PyObject* globalName) noexcept;

}  // namespace velmora::runtime
