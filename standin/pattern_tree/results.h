// GatherResult and MatchResult: what gather() and isMatch() give. Both are
// nothing but object words after the header, and neither has a dictionary
// slot; their attribute lookup is the one that the shape chose (shapes.h).
#pragma once

#include <Python.h>

#include <cstddef>

#include "words.h"

namespace velmora::standin {

struct GatherResultObject {
    PyObject_HEAD
    PyObject* nextNode;       // word 2
    PyObject* gatheredNodes;  // word 3
    PyObject* consumedNodes;  // word 4
};

struct MatchResultObject {
    PyObject_HEAD
    PyObject* match;  // word 2
    PyObject* next;   // word 3
};

// The object words of each class, visited, cleared and released alike.
constexpr std::size_t kGatherResultWords = 3;
constexpr std::size_t kMatchResultWords = 2;

static_assert(offsetof(GatherResultObject, nextNode) == wordOffset(2));
static_assert(offsetof(GatherResultObject, gatheredNodes) == wordOffset(3));
static_assert(offsetof(GatherResultObject, consumedNodes) == wordOffset(4));
static_assert(sizeof(GatherResultObject) == wordOffset(2 + kGatherResultWords));
static_assert(offsetof(MatchResultObject, match) == wordOffset(2));
static_assert(offsetof(MatchResultObject, next) == wordOffset(3));
static_assert(sizeof(MatchResultObject) == wordOffset(2 + kMatchResultWords));

extern PyTypeObject GatherResultType;
extern PyTypeObject MatchResultType;

// MatchResult(match, next); None for a null `next`.
PyObject* newMatchResult(bool match, PyObject* next) noexcept;

// GatherResult(nextNode, gathered, consumed), each word taking a reference
// of its own; None for a null `nextNode`.
PyObject* newGatherResult(PyObject* nextNode, PyObject* gathered, PyObject* consumed) noexcept;

// Fills both classes before their first PyType_Ready, with the attribute
// lookup of the shape loaded.
void prepareResultTypes() noexcept;

}  // namespace velmora::standin
