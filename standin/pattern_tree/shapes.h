// The shapes of the stand-in: two switches, read from the environment when
// the module first loads, each told by a module constant.
//
// Instance dictionaries. Compiled classes with a __dict__ slot make each
// instance's dictionary when the instance is made, and so does the stand-in
// by default: every node carries an empty dictionary from birth, the shape
// of the host's module. With VELMORA_STANDIN_DICT=lazy a node gets its
// dictionary only when something asks for it (the other shape, kept for
// comparison); "eager" or nothing is the default. INSTANCE_DICT tells which.
//
// Attribute lookup. GatherResult and MatchResult have no dictionary slot.
// Compiled classes of that kind have an attribute lookup of their own, which
// does what the interpreter's generic lookup does for an instance without a
// dictionary and never looks for one; so do these two by default (the "own"
// lookup, the shape of the host's module). With
// VELMORA_STANDIN_LOOKUP=generic they take the interpreter's
// PyObject_GenericGetAttr instead (the other shape, kept for comparison);
// "own" or nothing is the default. ATTRIBUTE_LOOKUP tells which. PatternTree
// has a dictionary slot and the generic lookup in both.
#pragma once

#include <Python.h>

namespace velmora::standin {

struct Shapes {
    bool eagerInstanceDicts = true;
    bool ownResultLookup = true;
};

// Filled by readShapes, once, when the module first loads.
extern Shapes g_shapes;

// Sets each switch from its variable: 0, or -1 with ImportError for a value
// that names neither of its shapes.
int readShapes() noexcept;

// The module constants that tell the shape loaded. 0, or -1.
int addShapeConstants(PyObject* module) noexcept;

}  // namespace velmora::standin
