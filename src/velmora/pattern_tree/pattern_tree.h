// Declarations of the classes of velmora.pattern_tree that both modules bind
// to at load: the instance layout of PatternTree, GatherResult and
// MatchResult, the native method table of PatternTree, and how instance words
// are read and replaced.
//
// The module itself belongs to the host application. Only the words and table
// entries that our code reads or calls are named; the others keep their place.
#pragma once

#include <Python.h>

#include <cstddef>

namespace velmora::pattern_tree {

struct PatternTreeObject;

// Every entry takes the instance first and a final flag; 0 means that a
// Python-level override in a subclass is honoured. Each returns a new
// reference, or null with an exception set.
struct PatternTreeMethods {
    void* entry0;
    void* entry1;
    void* entry2;
    PyObject* (*getChildren)(PatternTreeObject* self, int skipDispatch);
    void* entry4;
    void* entry5;
    PyObject* (*addChild)(PatternTreeObject* self, PyObject* child, int skipDispatch);
    void* entry7;
    PyObject* (*replaceChild)(PatternTreeObject* self, PyObject* newChild, PyObject* oldChild,
                              int skipDispatch);
    void* entry9;
    void* entry10;
    PyObject* (*detach)(PatternTreeObject* self, int skipDispatch);
};

struct PatternTreeObject {
    PyObject_HEAD
    PatternTreeMethods* methods;  // word 2
    void* word3;
    void* word4;
    PyObject* parentNode;  // the parent node, or None
    PyObject* childList;   // a list
    int nodeType;          // 0 for a variable node
    PyObject* nodeValue;
    PyObject* extraData;
    PyObject* conveyedFirst;
    PyObject* conveyedSecond;
};

struct GatherResultObject {
    PyObject_HEAD
    PyObject* nextNode;       // where the next pattern child goes on
    PyObject* gatheredNodes;  // iterable of nodes kept by the match
    PyObject* consumedNodes;  // iterable of nodes used up by the match
};

struct MatchResultObject {
    PyObject_HEAD
    PyObject* match;
    PyObject* next;
};

// The module and class names that loading binds to.
inline constexpr const char kModuleName[] = "velmora.pattern_tree";
inline constexpr const char kPatternTreeName[] = "PatternTree";
inline constexpr const char kGatherResultName[] = "GatherResult";
inline constexpr const char kMatchResultName[] = "MatchResult";
// The file that the traceback entries of the class imports show: these
// declarations, which the bound classes are checked against.
inline constexpr const char kDeclarationFile[] = "pattern_tree.h";

// The debug interpreter's object header is two words larger; the words after
// it keep their order.
#ifndef Py_TRACE_REFS
static_assert(sizeof(PatternTreeObject) == 96, "PatternTree instances are 96 bytes");
static_assert(sizeof(GatherResultObject) == 40, "GatherResult instances are 40 bytes");
static_assert(sizeof(MatchResultObject) == 32, "MatchResult instances are 32 bytes");
static_assert(offsetof(PatternTreeObject, methods) == 2 * 8);
static_assert(offsetof(PatternTreeObject, parentNode) == 5 * 8);
static_assert(offsetof(PatternTreeObject, nodeType) == 7 * 8);
static_assert(offsetof(PatternTreeObject, conveyedSecond) == 11 * 8);
static_assert(offsetof(GatherResultObject, consumedNodes) == 4 * 8);
#endif
static_assert(offsetof(PatternTreeMethods, getChildren) == 3 * sizeof(void*));
static_assert(offsetof(PatternTreeMethods, addChild) == 6 * sizeof(void*));
static_assert(offsetof(PatternTreeMethods, replaceChild) == 8 * sizeof(void*));
static_assert(offsetof(PatternTreeMethods, detach) == 11 * sizeof(void*));

// An object word of an instance: a well-made instance holds a reference in
// every object word, but a word that is still empty reads as None.
inline PyObject* wordOrNone(PyObject* word) noexcept { return word != nullptr ? word : Py_None; }

// Replaces an object word of an instance: the new value gets a reference of
// its own, and the old one is released only after the word holds the new one.
inline void storeWord(PyObject*& word, PyObject* value) noexcept {
    PyObject* old = word;
    Py_INCREF(value);
    word = value;
    Py_XDECREF(old);
}

}  // namespace velmora::pattern_tree
