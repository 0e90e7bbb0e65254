// PatternTree, the node class: its instance layout, its type, and the native
// code of its twelve methods (tree.cpp: the tree's structure; matching.cpp:
// isMatch and gather), which the Python-level methods and the native method
// table both run (method_table.h).
//
// Reference rules: every object word of a live instance holds a reference;
// owned references are held across every call that can run Python code, and
// no Python code runs between a structural check and the change it guards.
#pragma once

#include <Python.h>

#include <cstddef>

#include "method_table.h"
#include "words.h"

namespace velmora::standin {

struct PatternTreeObject {
    PyObject_HEAD
    PatternTreeMethods* methods;  // word 2
    PyObject* instanceDict;       // word 3, null until first used in the lazy shape
    Py_ssize_t indexHint;         // word 4, -1 when unknown
    PyObject* parentNode;         // word 5, a PatternTree or None
    PyObject* childList;          // word 6, an exact list
    int nodeType;                 // word 7, first 4 bytes
    PyObject* nodeValue;          // word 8
    PyObject* extraData;          // word 9, `attributes`
    PyObject* conveyedFirst;      // word 10, `categories`
    PyObject* conveyedSecond;     // word 11, `output`
};

static_assert(offsetof(PatternTreeObject, methods) == wordOffset(2));
static_assert(offsetof(PatternTreeObject, instanceDict) == wordOffset(3));
static_assert(offsetof(PatternTreeObject, indexHint) == wordOffset(4));
static_assert(offsetof(PatternTreeObject, parentNode) == wordOffset(5));
static_assert(offsetof(PatternTreeObject, childList) == wordOffset(6));
static_assert(offsetof(PatternTreeObject, nodeType) == wordOffset(7));
static_assert(offsetof(PatternTreeObject, nodeValue) == wordOffset(8));
static_assert(offsetof(PatternTreeObject, extraData) == wordOffset(9));
static_assert(offsetof(PatternTreeObject, conveyedFirst) == wordOffset(10));
static_assert(offsetof(PatternTreeObject, conveyedSecond) == wordOffset(11));
static_assert(sizeof(PatternTreeObject) == wordOffset(12));

extern PyTypeObject PatternTreeType;

// The number of nodes alive, which the module's liveNodes() tells.
extern Py_ssize_t liveNodeCount;

inline bool isNode(PyObject* object) noexcept {
    return object != nullptr && PyObject_TypeCheck(object, &PatternTreeType);
}

inline PatternTreeObject* asNode(PyObject* object) noexcept {
    return reinterpret_cast<PatternTreeObject*>(object);
}

inline PyObject* asObject(PatternTreeObject* node) noexcept {
    return reinterpret_cast<PyObject*>(node);
}

inline bool isList(PyObject* object) noexcept {
    return object != nullptr && PyList_CheckExact(object);
}

// The node's child list (borrowed), or null with TypeError set.
PyObject* childListOf(PatternTreeObject* node) noexcept;

// The item after `node` in its parent's list (borrowed), or null when there
// is none. Runs no Python code.
PyObject* nextSiblingOf(PatternTreeObject* node) noexcept;

// Forgets a node that is being freed as a possible parent (tree.cpp).
void forgetParent(PyObject* node) noexcept;

// The native code of the methods, without dispatch: a new reference, or
// null with an exception set.
PyObject* nativeGetChildren(PatternTreeObject* self) noexcept;
PyObject* nativeGetParent(PatternTreeObject* self) noexcept;
PyObject* nativeGetValue(PatternTreeObject* self) noexcept;
PyObject* nativeGetNextSibling(PatternTreeObject* self) noexcept;
PyObject* nativeGetNext(PatternTreeObject* self) noexcept;
PyObject* nativeAddChild(PatternTreeObject* self, PyObject* child) noexcept;
PyObject* nativeRemoveChild(PatternTreeObject* self, PyObject* child) noexcept;
PyObject* nativeReplaceChild(PatternTreeObject* self, PyObject* newChild,
                             PyObject* oldChild) noexcept;
PyObject* nativeDetach(PatternTreeObject* self) noexcept;
PyObject* nativeIsMatch(PatternTreeObject* self, PyObject* node) noexcept;
PyObject* nativeGather(PatternTreeObject* self, PyObject* node) noexcept;

// Fills the class before its first PyType_Ready.
void prepareNodeType() noexcept;

}  // namespace velmora::standin
