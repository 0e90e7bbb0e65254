// The native method table of PatternTree, and the Python-level methods made
// from the same list.
//
// The table is published in PatternTree.__dict__['__pyx_vtable__'] as a
// capsule without a name. Each entry takes the instance first and a final
// skipDispatch flag. With skipDispatch == 0 on an instance of a Python
// subclass, the entry looks the method up on the instance by name; unless
// that yields this module's own built-in method bound to the same instance,
// the override is called and its result returned unchanged. The
// Python-level methods run the native code directly.
#pragma once

#include <Python.h>

#include <cstddef>

namespace velmora::standin {

struct PatternTreeObject;

// Entries 3, 6, 8 and 11 are fixed by the modules that bind to the table.
struct PatternTreeMethods {
    PyObject* (*getNext)(PatternTreeObject* self, int skipDispatch);
    PyObject* (*isMatch)(PatternTreeObject* self, PyObject* node, int skipDispatch);
    PyObject* (*gather)(PatternTreeObject* self, PyObject* node, int skipDispatch);
    PyObject* (*getChildren)(PatternTreeObject* self, int skipDispatch);
    PyObject* (*disconnect)(PatternTreeObject* self, int skipDispatch);
    PyObject* (*getParent)(PatternTreeObject* self, int skipDispatch);
    PyObject* (*addChild)(PatternTreeObject* self, PyObject* child, int skipDispatch);
    PyObject* (*removeChild)(PatternTreeObject* self, PyObject* child, int skipDispatch);
    PyObject* (*replaceChild)(PatternTreeObject* self, PyObject* newChild, PyObject* oldChild,
                              int skipDispatch);
    PyObject* (*getNextSibling)(PatternTreeObject* self, int skipDispatch);
    PyObject* (*getValue)(PatternTreeObject* self, int skipDispatch);
    PyObject* (*detach)(PatternTreeObject* self, int skipDispatch);
};

static_assert(sizeof(PatternTreeMethods) == 12 * sizeof(void*), "12 table entries");
static_assert(offsetof(PatternTreeMethods, getChildren) == 3 * sizeof(void*), "entry 3");
static_assert(offsetof(PatternTreeMethods, addChild) == 6 * sizeof(void*), "entry 6");
static_assert(offsetof(PatternTreeMethods, replaceChild) == 8 * sizeof(void*), "entry 8");
static_assert(offsetof(PatternTreeMethods, detach) == 11 * sizeof(void*), "entry 11");

// The table that every node's word 2 points at, filled by fillMethodTable.
extern PatternTreeMethods methodTable;

// The Python-level methods of PatternTree, for its tp_methods.
extern PyMethodDef patternTreeMethods[];

// The entries that the walks of isMatch and gather call for each pattern
// child.
PyObject* entryIsMatch(PatternTreeObject* self, PyObject* node, int skipDispatch) noexcept;
PyObject* entryGather(PatternTreeObject* self, PyObject* node, int skipDispatch) noexcept;

// The method names, interned; made once. 0, or -1.
int internMethodNames() noexcept;

// Fills methodTable, before the class's first PyType_Ready.
void fillMethodTable() noexcept;

// Publishes the table in the dictionary of the ready class `type`. 0, or -1.
int publishMethodTable(PyTypeObject* type) noexcept;

}  // namespace velmora::standin
