/*
 * Resolves names through the module dictionary and then the builtins, and binds imports and
 * built-in functions into that same dictionary through setGlobal. Both namespaces come from the
 * shared runtime state: lookup tolerates either being null, while binding and importing need them
 * set first.
 */
#include "velmora/runtime/globals.h"

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

Ref lookUpGlobal(PyObject* name) noexcept {
    RuntimeState& st = state();
    if (st.moduleDict != nullptr) {
        // A namespace of string keys is searched straight away, as the
        // interpreter's own search would run: without Python code.
        PyObject* value;
        if (!searchWithoutCode(st.moduleDict, name, value)) {
            // Gives a borrowed reference, or null without an exception even if the search fails,
            // so the builtins are tried next.
            value = PyDict_GetItem(st.moduleDict, name);
        }
        if (value != nullptr) return Ref::borrow(value);
    }
    if (st.builtins != nullptr) {
        if (PyObject* value = PyObject_GetAttr(st.builtins, name)) return Ref::steal(value);
    }
    // Replaces whatever exception the failed builtins lookup left pending.
    PyErr_Format(PyExc_NameError, "name '%.200s' is not defined", PyString_AS_STRING(name));
    return {};
}

int setGlobal(PyObject* name, PyObject* value) noexcept {
    return PyDict_SetItem(state().moduleDict, name, value);
}

Ref importModule(PyObject* name, PyObject* fromList, int level) noexcept {
    RuntimeState& st = state();
    Ref import = Ref::steal(PyObject_GetAttr(st.builtins, st.importName));
    if (!import) return {};
    Ref locals = Ref::steal(PyDict_New());
    if (!locals) return {};
    // Declared outside the branch so that a substituted list lives until the tuple holds its own
    // reference.
    Ref emptyList;
    if (fromList == nullptr) {
        emptyList = Ref::steal(PyList_New(0));
        if (!emptyList) return {};
        fromList = emptyList.get();
    }
    Ref levelObject = Ref::steal(PyInt_FromLong(level));
    if (!levelObject) return {};
    Ref args =
        Ref::steal(PyTuple_Pack(5, name, st.moduleDict, locals.get(), fromList, levelObject.get()));
    if (!args) return {};
    return Ref::steal(PyObject_Call(import.get(), args.get(), nullptr));
}

int importGlobal(PyObject* name) noexcept {
    Ref module = importModule(name, nullptr, -1);
    return module ? setGlobal(name, module.get()) : -1;
}

int bindFunction(PyMethodDef* method, PyObject* moduleName, PyObject* globalName) noexcept {
    // The function object keeps this pointer, not a copy, so the row must outlive it.
    Ref function = Ref::steal(PyCFunction_NewEx(method, nullptr, moduleName));
    if (!function) return -1;
    return setGlobal(globalName, function.get());
}

}  // namespace velmora::runtime
