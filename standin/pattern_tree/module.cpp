// A stand-in for the host application's velmora.pattern_tree module, for tests
// and benchmarks only. It provides PatternTree (node.h), GatherResult and
// MatchResult (results.h) with the instance layout and the native method
// table (method_table.h) that velmora.database and velmora.parser bind to at
// load, plus the small behaviour those modules rely on, in one of four
// shapes (shapes.h). It is not product code; of src/ it uses only the owning
// reference type.
//
// This file is the module: its one function, liveNodes(), the classes and the
// constants of the shape it was loaded with.
#include <Python.h>

#include "method_table.h"
#include "node.h"
#include "results.h"
#include "shapes.h"

namespace velmora::standin {

namespace {

PyObject* pyLiveNodes(PyObject*, PyObject*) { return PyInt_FromSsize_t(liveNodeCount); }

PyMethodDef moduleMethods[] = {
    {"liveNodes", pyLiveNodes, METH_NOARGS, "The number of PatternTree instances alive."},
    {nullptr, nullptr, 0, nullptr},
};

int addType(PyObject* module, const char* name, PyTypeObject* type) {
    Py_INCREF(type);
    return PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type));
}

// The classes are filled once, at the first load, with the shape read then;
// a later load (a reload, another interpreter) takes them as they are.
void prepareTypes() noexcept {
    prepareNodeType();
    prepareResultTypes();
    fillMethodTable();
}

}  // namespace

void initModule() noexcept {
    if (internMethodNames() < 0) return;
    if (!PatternTreeType.tp_name) {
        if (readShapes() < 0) return;
        prepareTypes();
    }
    if (PyType_Ready(&PatternTreeType) < 0) return;
    if (PyType_Ready(&GatherResultType) < 0) return;
    if (PyType_Ready(&MatchResultType) < 0) return;
    if (publishMethodTable(&PatternTreeType) < 0) return;

    PyObject* module = Py_InitModule3("velmora.pattern_tree", moduleMethods,
                                      "A stand-in for the host's pattern tree module.");
    if (!module) return;
    if (addType(module, "PatternTree", &PatternTreeType) < 0) return;
    if (addType(module, "GatherResult", &GatherResultType) < 0) return;
    if (addType(module, "MatchResult", &MatchResultType) < 0) return;
    addShapeConstants(module);
}

}  // namespace velmora::standin

#if defined(_WIN32)
#define VELMORA_STANDIN_EXPORT
#else
#define VELMORA_STANDIN_EXPORT __attribute__((visibility("default")))
#endif

PyMODINIT_FUNC VELMORA_STANDIN_EXPORT initpattern_tree(void) { velmora::standin::initModule(); }
