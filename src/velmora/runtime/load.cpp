#include "velmora/runtime/load.h"

#include "velmora/pattern_tree/pattern_tree.h"
#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/globals.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

namespace {

namespace pt = velmora::pattern_tree;

// The implementation that the entries of the runtime's own load steps cite.
constexpr char kLoadSource[] = "src/velmora/runtime/load.cpp";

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

// Fills the empty slots, in table order. 0, or -1.
int makeStrings(Table<ConstantString> strings) noexcept {
    for (const ConstantString& entry : strings) {
        if (*entry.slot != nullptr || entry.text == nullptr) continue;
        *entry.slot = makeString(entry);
        if (*entry.slot == nullptr) return -1;
    }
    return 0;
}

// The interned names of a function's global and of its parameters, where
// they are still missing. 0, or -1.
int makeFunctionNames(const FunctionRow& function, FunctionState& state) noexcept {
    const Parameters& parameters = function.parameters;
    const ConstantString names[] = {
        {&state.name, function.name(), true},
        {&state.parameterNames[0], parameters.names[0], true},
        {&state.parameterNames[1], parameters.names[1], true},
        {&state.parameterNames[2], parameters.names[2], true},
    };
    static_assert(Parameters::kMax == 3, "a name for each parameter");
    return makeStrings(names);
}

// The module's namespace, its builtins, and the strings of the runtime, the
// module and its functions.
int takeNamespace(PyObject* module, const ModuleDefinition& definition) noexcept {
    RuntimeState& st = state();
    PyObject* dict = PyModule_GetDict(module);
    if (dict == nullptr) return failedAt(__LINE__);
    if (st.moduleDict != dict) {
        PyObject* old = st.moduleDict;
        Py_INCREF(dict);
        st.moduleDict = dict;
        Py_XDECREF(old);
    }
    if (st.builtins == nullptr) {
        PyObject* builtins = PyImport_AddModule("__builtin__");
        if (builtins == nullptr) return failedAt(__LINE__);
        Py_INCREF(builtins);
        st.builtins = builtins;
    }
    if (PyObject_SetAttrString(module, "__builtins__", st.builtins) < 0) {
        return failedAt(__LINE__);
    }
    const ConstantString runtimeStrings[] = {
        {&st.importName, "__import__", true},
        {&st.vtableName, "__pyx_vtable__", true},
        {&st.testName, "__test__", true},
        {&st.shortName, definition.source.module, true},
    };
    if (makeStrings(runtimeStrings) < 0 || makeStrings(definition.names.strings) < 0) {
        return failedAt(__LINE__);
    }
    for (const ModuleFunction& function : definition.functions) {
        if (makeFunctionNames(*function.function, *function.state) < 0) return failedAt(__LINE__);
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

// Binds the three classes and the method table.
int importClasses() noexcept {
    RuntimeState& st = state();
    PyTypeObject* type = importType(pt::kPatternTreeName, sizeof(pt::PatternTreeObject));
    if (type == nullptr) return failedAt(__LINE__);
    st.patternTreeType = type;
    pt::PatternTreeMethods* methods = importMethodTable(type);
    if (methods == nullptr) return failedAt(__LINE__);
    st.patternTreeMethods = methods;
    type = importType(pt::kGatherResultName, sizeof(pt::GatherResultObject));
    if (type == nullptr) return failedAt(__LINE__);
    st.gatherResultType = type;
    type = importType(pt::kMatchResultName, sizeof(pt::MatchResultObject));
    if (type == nullptr) return failedAt(__LINE__);
    st.matchResultType = type;
    return 0;
}

// The module's functions bound after its load statements, then __test__.
int bindLateFunctions(const ModuleDefinition& definition) noexcept {
    RuntimeState& st = state();
    for (const ModuleFunction& function : definition.functions) {
        if (function.function->binding != Binding::late) continue;
        if (bindFunction(&function.state->method, st.shortName, function.state->name) < 0) {
            return failedAt(__LINE__);
        }
    }
    Ref test = Ref::steal(PyDict_New());
    if (!test || setGlobal(st.testName, test.get()) < 0) return failedAt(__LINE__);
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

// The method table that module creation registers: the rows of the
// functions of the binding `created`, ended by an empty row. 0, or -1.
int registerCreatedFunctions(Table<ModuleFunction> functions) noexcept {
    RuntimeState& st = state();
    int count = 0;
    for (const ModuleFunction& function : functions) {
        if (function.function->binding != Binding::created) continue;
        if (count == RuntimeState::kMaxCreatedFunctions) {
            PyErr_SetString(PyExc_SystemError, "too many functions in the method table");
            return -1;
        }
        st.createdFunctions[count++] = function.state->method;
    }
    st.createdFunctions[count] = {nullptr, nullptr, 0, nullptr};
    return 0;
}

// A failure before the module exists (version check, the empty tuple and byte
// string, module creation) adds no traceback entry.
void failEarly(const ModuleDefinition& definition) noexcept {
    if (!PyErr_Occurred()) {
        PyErr_Format(PyExc_ImportError, "init %s", definition.source.module);
    }
}

}  // namespace

void loadModule(const ModuleDefinition& definition) noexcept {
    RuntimeState& st = state();
    const TracebackSite site = definition.source.site(nullptr);
    const TracebackSite loadSite = {site.module, nullptr, site.file, kLoadSource};
    const TracebackSite classImportSite = {site.module, nullptr, pt::kDeclarationFile, kLoadSource};

    if (versionCheck(site.module) < 0) return failEarly(definition);
    if (st.emptyTuple == nullptr && (st.emptyTuple = PyTuple_New(0)) == nullptr) {
        return failEarly(definition);
    }
    if (st.emptyBytes == nullptr &&
        (st.emptyBytes = PyString_FromStringAndSize("", 0)) == nullptr) {
        return failEarly(definition);
    }
    if (registerCreatedFunctions(definition.functions) < 0) return failEarly(definition);
    PyObject* module = Py_InitModule4(site.module, st.createdFunctions, definition.docstring,
                                      nullptr, PYTHON_API_VERSION);
    if (module == nullptr) return failEarly(definition);
    Py_INCREF(module);
    st.module = module;

    // From here on the load is the module's "init" level: the first step that
    // fails adds its one entry, at the site of the code that runs the step.
    const int failed = [&]() noexcept -> int {
        if (runLevel(loadSite, [&]() noexcept { return takeNamespace(module, definition); }) < 0) {
            return -1;
        }
        if (runLevel(site, definition.makeConstants) < 0) return -1;
        if (runLevel(classImportSite, importClasses) < 0) return -1;
        prepareFastPaths(definition.names.classAttributes.rows,
                         definition.names.classAttributes.count);
        if (runLevel(site, definition.loadStatements) < 0) return -1;
        return runLevel(loadSite, [&]() noexcept { return bindLateFunctions(definition); });
    }();
    if (failed == 0) return;
    forgetModule(module);
    st.module = nullptr;
    Py_DECREF(module);
}

}  // namespace velmora::runtime
