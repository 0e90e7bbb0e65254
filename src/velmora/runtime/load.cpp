#include "velmora/runtime/load.h"

#include "velmora/pattern_tree/pattern_tree.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/traceback.h"

namespace velmora::runtime {

namespace {

namespace pt = velmora::pattern_tree;

// Version check: the build-time "2.7" against the first three characters of
// the running interpreter's version, compared at the major and minor digit.
int versionCheck(const char* shortName) noexcept {
    char built[16];
    PyOS_snprintf(built, sizeof built, "%d.%d", PY_MAJOR_VERSION, PY_MINOR_VERSION);
    char running[4] = {};
    PyOS_snprintf(running, sizeof running, "%.3s", Py_GetVersion());
    if (built[0] == running[0] && built[2] == running[2]) return 0;
    char message[200];
    PyOS_snprintf(message, sizeof message,
                  "compiletime version %s of module '%.100s' does not match runtime version %s",
                  built, shortName, running);
    return PyErr_WarnEx(nullptr, message, 1);
}

PyObject* makeString(const ConstantString& entry) noexcept {
    return entry.identifier ? PyString_InternFromString(entry.text)
                            : PyString_FromString(entry.text);
}

// Fills an empty slot; a slot filled by an earlier (failed) load keeps its
// object, which is equal and, for identifiers, the same interned string.
int makeStrings(const ConstantString* strings, size_t count) noexcept {
    for (size_t i = 0; i < count; ++i) {
        if (*strings[i].slot != nullptr) continue;
        *strings[i].slot = makeString(strings[i]);
        if (*strings[i].slot == nullptr) return -1;
    }
    return 0;
}

// The class `className` of the pattern tree module, checked to be a type
// whose instances have exactly `size` bytes.
PyTypeObject* importType(const char* className, Py_ssize_t size) noexcept {
    Ref moduleName = Ref::steal(PyString_FromString(pt::kModuleName));
    if (!moduleName) return nullptr;
    Ref module = Ref::steal(PyImport_Import(moduleName.get()));
    if (!module) return nullptr;
    Ref object = Ref::steal(PyObject_GetAttrString(module.get(), className));
    if (!object) return nullptr;
    if (!PyType_Check(object.get())) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", pt::kModuleName,
                     className);
        return nullptr;
    }
    auto* type = reinterpret_cast<PyTypeObject*>(object.get());
    if (type->tp_basicsize != size) {
        PyErr_Format(PyExc_ValueError, "%.200s.%.200s has the wrong size, try recompiling",
                     pt::kModuleName, className);
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(object.release());
}

pt::PatternTreeMethods* importMethodTable(PyTypeObject* type) noexcept {
    Ref capsule = Ref::steal(PyObject_GetItem(type->tp_dict, state().vtableName));
    if (!capsule) return nullptr;
    void* table = PyCapsule_GetPointer(capsule.get(), nullptr);
    if (table == nullptr && !PyErr_Occurred()) {
        PyErr_SetString(PyExc_RuntimeError, "invalid vtable found for imported type");
    }
    return static_cast<pt::PatternTreeMethods*>(table);
}

// Binds the three classes and the method table. A later load replaces a class
// bound by an earlier one and keeps the earlier reference: a function of the
// half-made module may still be running with it.
int importClasses(const TracebackSite& site) noexcept {
    RuntimeState& st = state();
    PyTypeObject* type = importType(pt::kPatternTreeName, sizeof(pt::PatternTreeObject));
    if (type == nullptr) return VELMORA_FAIL(site);
    st.patternTreeType = type;
    pt::PatternTreeMethods* methods = importMethodTable(type);
    if (methods == nullptr) return VELMORA_FAIL(site);
    st.patternTreeMethods = methods;
    type = importType(pt::kGatherResultName, sizeof(pt::GatherResultObject));
    if (type == nullptr) return VELMORA_FAIL(site);
    st.gatherResultType = type;
    type = importType(pt::kMatchResultName, sizeof(pt::MatchResultObject));
    if (type == nullptr) return VELMORA_FAIL(site);
    st.matchResultType = type;
    return 0;
}

// Takes a failed module out of sys.modules, keeping the pending exception.
void forgetModule(PyObject* module) noexcept {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    const char* name = PyModule_GetName(module);
    PyObject* modules = PyImport_GetModuleDict();
    if (name != nullptr && PyDict_GetItemString(modules, name) == module) {
        PyDict_DelItemString(modules, name);
    }
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
}

// A failure before the module exists (version check, the empty tuple and byte
// string, module creation) adds no traceback entry.
void failEarly(const ModuleDefinition& definition) noexcept {
    if (!PyErr_Occurred()) {
        PyErr_Format(PyExc_ImportError, "init %s", definition.shortName);
    }
}

}  // namespace

void loadModule(const ModuleDefinition& definition) noexcept {
    RuntimeState& st = state();
    const TracebackSite& initSite = *definition.initSite;

    if (versionCheck(definition.shortName) < 0) return failEarly(definition);
    if (st.emptyTuple == nullptr && (st.emptyTuple = PyTuple_New(0)) == nullptr) {
        return failEarly(definition);
    }
    if (st.emptyBytes == nullptr &&
        (st.emptyBytes = PyString_FromStringAndSize("", 0)) == nullptr) {
        return failEarly(definition);
    }
    PyObject* module = Py_InitModule4(definition.shortName, definition.methods,
                                      definition.docstring, nullptr, PYTHON_API_VERSION);
    if (module == nullptr) return failEarly(definition);
    Py_INCREF(module);
    st.module = module;

    const int failed = [&]() noexcept -> int {
        PyObject* dict = PyModule_GetDict(module);
        if (dict == nullptr) return VELMORA_FAIL(initSite);
        if (st.moduleDict != dict) {
            // A load after a failed one has a new module; the failed
            // module's dictionary is no longer ours to keep.
            PyObject* old = st.moduleDict;
            Py_INCREF(dict);
            st.moduleDict = dict;
            Py_XDECREF(old);
        }
        if (st.builtins == nullptr) {
            PyObject* builtins = PyImport_AddModule("__builtin__");
            if (builtins == nullptr) return VELMORA_FAIL(initSite);
            Py_INCREF(builtins);
            st.builtins = builtins;
        }
        if (PyObject_SetAttrString(module, "__builtins__", st.builtins) < 0) {
            return VELMORA_FAIL(initSite);
        }
        const ConstantString runtimeStrings[] = {
            {&st.importName, "__import__", true},
            {&st.vtableName, "__pyx_vtable__", true},
        };
        if (makeStrings(runtimeStrings, sizeof runtimeStrings / sizeof runtimeStrings[0]) < 0 ||
            makeStrings(definition.strings, definition.stringCount) < 0) {
            return VELMORA_FAIL(initSite);
        }
        if (st.methodDescriptorType == nullptr) {
            // Taken from a method of a built-in type; without it every
            // method call goes through a bound method.
            if (PyObject* append = PyDict_GetItemString(PyList_Type.tp_dict, "append")) {
                st.methodDescriptorType = Py_TYPE(append);
            }
        }
        if (definition.makeConstants() < 0) return -1;
        if (importClasses(*definition.classSite) < 0) return -1;
        if (definition.prepareClassAttributes != nullptr) definition.prepareClassAttributes();
        return definition.loadStatements();
    }();
    if (failed == 0) return;
    forgetModule(module);
    st.module = nullptr;
    Py_DECREF(module);
}

}  // namespace velmora::runtime
