#include "velmora/runtime/globals.h"

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

Ref builtinGlobal(PyObject* name) noexcept {
    if (PyObject* builtins = state().builtins) {
        if (PyObject* value = PyObject_GetAttr(builtins, name)) return Ref::steal(value);
    }
    PyErr_Format(PyExc_NameError, "name '%.200s' is not defined", PyString_AS_STRING(name));
    return {};
}

Ref lookUpGlobal(PyObject* name) noexcept {
    if (PyObject* namespace_ = state().moduleDict) {
        if (PyObject* value = PyDict_GetItem(namespace_, name)) return Ref::borrow(value);
    }
    return builtinGlobal(name);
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
