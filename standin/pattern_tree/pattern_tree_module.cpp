// A stand-in for the host application's velmora.pattern_tree module, for tests
// and benchmarks only. It provides PatternTree, GatherResult and MatchResult
// with the instance layout and the native method table that velmora.database
// and velmora.parser bind to at load, plus the small behaviour those modules
// rely on. It is not product code; of src/ it uses only the owning reference
// type.
//
// Tree semantics
// --------------
// * A node holds its children in `childList`, an exact list. getChildren()
//   returns that live list itself; Python code may mutate it, and other
//   modules may store a new list in its place.
// * Word 4 of a node is a hint: the node's index in its parent's list. Every
//   operation of this module keeps it current. Before use it is checked
//   (index in range and parent.childList[index] is the node); when stale, the
//   parent's list is scanned and the hints of all its children are repaired.
//   getNextSibling() and getNext() are therefore O(1) in the normal case.
// * addChild(child): None is ignored. A child that is not a PatternTree is a
//   TypeError. Adding a node to itself or to one of its descendants is a
//   ValueError. A child that already has a parent is first removed from that
//   parent's list (a move), then appended; its parent becomes this node.
// * removeChild(child): the child must be in this node's list (by identity),
//   else ValueError. It is removed; its parent becomes None and the index
//   hints of the later siblings are updated.
// * replaceChild(newChild, oldChild): oldChild must be in this node's list
//   (ValueError), newChild must be a PatternTree (TypeError); the same node
//   twice is a no-op. The cycle rule of addChild applies to newChild. If
//   newChild has a parent it is removed from it first (when that parent is
//   this node, oldChild's position is looked up again afterwards). newChild
//   then takes oldChild's place; oldChild's parent becomes None.
// * detach() and disconnect() are the same: remove the node from its parent's
//   list, if it has a parent, and set its parent to None.
// * getNextSibling(): the item after this node in its parent's list, or None
//   (also None when the node has no parent or is missing from that list).
//   getNext(): pre-order successor: the first child if any, else the next
//   sibling of this node or of its nearest ancestor that has one, else None.
// * List items are returned as they are, even when Python code has stored
//   something that is not a PatternTree in a list.
//
// Pattern semantics
// -----------------
// The kind of a pattern node is its nodeType: 0 variable, 1 categories,
// 2 XML element, 3 literal text, 4 wildcard literal. The node argument of
// isMatch() and gather() must be None or a PatternTree (else TypeError).
// * isMatch(node) returns MatchResult(match, next); next is node's next
//   sibling on a match and None otherwise. node None never matches.
//   - 0 and 4 match any node.
//   - 1 matches when some element of the pattern's `categories` is contained
//     in the node's `categories`; None on either side does not match.
//   - 2 matches a node of type 2 with an equal value whose children are
//     matched in sequence by the pattern's children: each pattern child is
//     asked (through the method table, so overrides are honoured) to match the
//     current node, starting at the first child (None when there is none) and
//     moving on to the result's `next`; the walk must end at None.
//   - 3 matches a node of type 3 with an equal value.
//   - Any other kind matches nothing.
// * gather(node) returns GatherResult(nextNode, gatheredNodes,
//   consumedNodes), with nextNode (node's next sibling) taken before anything
//   else runs. node None gives (None, [], []). Kinds 0, 1 and 4 gather
//   [node]; kind 3 consumes [node]; kind 2 gathers the concatenation of the
//   gathers of its pattern children over node's children, in sequence, and
//   consumes [node]; other kinds gather and consume nothing.
//
// Method table and dispatch
// -------------------------
// The table is published in PatternTree.__dict__['__pyx_vtable__'] as a
// capsule without a name. Each entry takes the instance first and a final
// skipDispatch flag. With skipDispatch == 0 on an instance of a Python
// subclass, the entry looks the method up on the instance by name; unless
// that yields this module's own built-in method bound to the same instance,
// the override is called and its result returned unchanged. The Python-level
// methods run the native code directly.
//
// Instance dictionaries
// ---------------------
// Compiled classes with a __dict__ slot make each instance's dictionary
// when the instance is made, and so does this module by default: every node
// carries an empty dictionary from birth, the shape of the host's module.
// With VELMORA_STANDIN_DICT=lazy in the environment when the module loads,
// a node gets its dictionary only when something asks for it (the other
// shape, kept for comparison); "eager" or nothing is the default. The
// module's INSTANCE_DICT tells which shape it was loaded with.
//
// Attribute lookup
// ----------------
// GatherResult and MatchResult have no dictionary slot. Compiled classes of
// that kind have an attribute lookup of their own, which does what the
// interpreter's generic lookup does for an instance without a dictionary
// and never looks for one; so do these two by default (the "own" lookup,
// the shape of the host's module). With VELMORA_STANDIN_LOOKUP=generic in
// the environment when the module loads they take the interpreter's
// PyObject_GenericGetAttr instead (the other shape, kept for comparison);
// "own" or nothing is the default. The module's ATTRIBUTE_LOOKUP tells which
// lookup it was loaded with. PatternTree has a dictionary slot and the
// generic lookup in both.
//
// Reference rules: every object word of a live instance holds a reference;
// owned references are held across every call that can run Python code, and
// no Python code runs between a structural check and the change it guards.

#include <Python.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "velmora/runtime/ref.h"

namespace {

// ---------------------------------------------------------------------------
// Owned references and object words

using velmora::runtime::Ref;

// Stores a new reference to `value` in `*slot`, then drops the old one.
void storeWord(PyObject** slot, PyObject* value) noexcept {
    PyObject* old = *slot;
    Py_INCREF(value);
    *slot = value;
    Py_XDECREF(old);
}

PyObject* orNone(PyObject* object) noexcept { return object ? object : Py_None; }

PyObject* newNone() noexcept {
    Py_INCREF(Py_None);
    return Py_None;
}

// ---------------------------------------------------------------------------
// Instance layouts

struct PatternTreeObject;

// The native method table; entries 3, 6, 8 and 11 are fixed by the modules
// that bind to it.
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

constexpr std::size_t kWord = 8;
constexpr std::size_t kHead = sizeof(PyObject);

static_assert(sizeof(void*) == kWord, "the binary interface counts 8-byte words");
static_assert(sizeof(Py_ssize_t) == kWord, "the index hint fills one word");
static_assert(sizeof(PatternTreeMethods) == 12 * sizeof(void*), "12 table entries");
static_assert(offsetof(PatternTreeMethods, getChildren) == 3 * sizeof(void*), "entry 3");
static_assert(offsetof(PatternTreeMethods, addChild) == 6 * sizeof(void*), "entry 6");
static_assert(offsetof(PatternTreeMethods, replaceChild) == 8 * sizeof(void*), "entry 8");
static_assert(offsetof(PatternTreeMethods, detach) == 11 * sizeof(void*), "entry 11");

// Words after the object header, valid for both interpreters.
static_assert(offsetof(PatternTreeObject, methods) == kHead, "word 2");
static_assert(offsetof(PatternTreeObject, instanceDict) == kHead + 1 * kWord, "word 3");
static_assert(offsetof(PatternTreeObject, indexHint) == kHead + 2 * kWord, "word 4");
static_assert(offsetof(PatternTreeObject, parentNode) == kHead + 3 * kWord, "word 5");
static_assert(offsetof(PatternTreeObject, childList) == kHead + 4 * kWord, "word 6");
static_assert(offsetof(PatternTreeObject, nodeType) == kHead + 5 * kWord, "word 7");
static_assert(offsetof(PatternTreeObject, nodeValue) == kHead + 6 * kWord, "word 8");
static_assert(offsetof(PatternTreeObject, extraData) == kHead + 7 * kWord, "word 9");
static_assert(offsetof(PatternTreeObject, conveyedFirst) == kHead + 8 * kWord, "word 10");
static_assert(offsetof(PatternTreeObject, conveyedSecond) == kHead + 9 * kWord, "word 11");
static_assert(sizeof(PatternTreeObject) == kHead + 10 * kWord, "PatternTree size");
static_assert(offsetof(GatherResultObject, nextNode) == kHead, "word 2");
static_assert(offsetof(GatherResultObject, gatheredNodes) == kHead + kWord, "word 3");
static_assert(offsetof(GatherResultObject, consumedNodes) == kHead + 2 * kWord, "word 4");
static_assert(sizeof(GatherResultObject) == kHead + 3 * kWord, "GatherResult size");
static_assert(offsetof(MatchResultObject, match) == kHead, "word 2");
static_assert(offsetof(MatchResultObject, next) == kHead + kWord, "word 3");
static_assert(sizeof(MatchResultObject) == kHead + 2 * kWord, "MatchResult size");

#ifndef Py_TRACE_REFS
static_assert(sizeof(PatternTreeObject) == 96, "PatternTree instances are 96 bytes");
static_assert(sizeof(GatherResultObject) == 40, "GatherResult instances are 40 bytes");
static_assert(sizeof(MatchResultObject) == 32, "MatchResult instances are 32 bytes");
static_assert(offsetof(PatternTreeObject, methods) == 2 * 8, "word 2");
static_assert(offsetof(PatternTreeObject, instanceDict) == 3 * 8, "word 3");
static_assert(offsetof(PatternTreeObject, indexHint) == 4 * 8, "word 4");
static_assert(offsetof(PatternTreeObject, parentNode) == 5 * 8, "word 5");
static_assert(offsetof(PatternTreeObject, childList) == 6 * 8, "word 6");
static_assert(offsetof(PatternTreeObject, nodeType) == 7 * 8, "word 7");
static_assert(offsetof(PatternTreeObject, nodeValue) == 8 * 8, "word 8");
static_assert(offsetof(PatternTreeObject, conveyedSecond) == 11 * 8, "word 11");
static_assert(offsetof(GatherResultObject, consumedNodes) == 4 * 8, "word 4");
static_assert(offsetof(MatchResultObject, next) == 3 * 8, "word 3");
#endif

// ---------------------------------------------------------------------------
// Module state

PyTypeObject PatternTreeType;
PyTypeObject GatherResultType;
PyTypeObject MatchResultType;
PatternTreeMethods methodTable;
Py_ssize_t liveNodeCount = 0;
// Whether each node gets its dictionary when it is made, and whether the
// result classes have their own attribute lookup (see the top of the file);
// read once, when the module first loads.
bool eagerInstanceDicts = true;
bool ownResultLookup = true;

// The twelve methods of PatternTree, each named once, in the order of the
// Python-level method table: its name, the native code it runs and its
// docstring. NOARGS methods take no argument, ONE methods one (METH_O), the
// PAIR method two (METH_VARARGS). From the list come the interned names, the
// Python-level methods, the method table entries and the table itself.
#define PATTERN_TREE_METHODS(NOARGS, ONE, PAIR)                                        \
    NOARGS(getChildren, nativeGetChildren, "The live list of children.")               \
    ONE(addChild, nativeAddChild, "Append a child, moving it from its former parent.") \
    PAIR(replaceChild, nativeReplaceChild, "replaceChild(newChild, oldChild)")         \
    NOARGS(detach, nativeDetach, "Remove this node from its parent.")                  \
    NOARGS(disconnect, nativeDetach, "Remove this node from its parent.")              \
    NOARGS(getNext, nativeGetNext, "The next node of a pre-order walk, or None.")      \
    NOARGS(getNextSibling, nativeGetNextSibling, "The next sibling, or None.")         \
    NOARGS(getParent, nativeGetParent, "The parent, or None.")                         \
    NOARGS(getValue, nativeGetValue, "The value.")                                     \
    ONE(removeChild, nativeRemoveChild, "Remove a child of this node.")                \
    ONE(isMatch, nativeIsMatch, "Match this pattern against a node: a MatchResult.")   \
    ONE(gather, nativeGather, "Gather the nodes matched by this pattern: a GatherResult.")

// Interned method names, made at load.
#define METHOD_NAME(name, native, doc) PyObject* name = nullptr;
struct Names {
    PATTERN_TREE_METHODS(METHOD_NAME, METHOD_NAME, METHOD_NAME)
};
#undef METHOD_NAME
Names names;

bool isNode(PyObject* object) noexcept {
    return object != nullptr && PyObject_TypeCheck(object, &PatternTreeType);
}

PatternTreeObject* asNode(PyObject* object) noexcept {
    return reinterpret_cast<PatternTreeObject*>(object);
}

PyObject* asObject(PatternTreeObject* node) noexcept { return reinterpret_cast<PyObject*>(node); }

bool isList(PyObject* object) noexcept { return object != nullptr && PyList_CheckExact(object); }

// The node's child list (borrowed), or null with TypeError set.
PyObject* childListOf(PatternTreeObject* node) noexcept {
    PyObject* list = node->childList;
    if (!isList(list)) {
        PyErr_SetString(PyExc_TypeError, "PatternTree.childList is not a list");
        return nullptr;
    }
    return list;
}

// ---------------------------------------------------------------------------
// Result objects

PyObject* newMatchResult(bool match, PyObject* next) noexcept {
    PyObject* object = MatchResultType.tp_alloc(&MatchResultType, 0);
    if (!object) return nullptr;
    auto* result = reinterpret_cast<MatchResultObject*>(object);
    result->match = match ? Py_True : Py_False;
    Py_INCREF(result->match);
    result->next = orNone(next);
    Py_INCREF(result->next);
    return object;
}

// Takes references to the three values.
PyObject* newGatherResult(PyObject* nextNode, PyObject* gathered, PyObject* consumed) noexcept {
    PyObject* object = GatherResultType.tp_alloc(&GatherResultType, 0);
    if (!object) return nullptr;
    auto* result = reinterpret_cast<GatherResultObject*>(object);
    result->nextNode = orNone(nextNode);
    Py_INCREF(result->nextNode);
    result->gatheredNodes = gathered;
    Py_INCREF(gathered);
    result->consumedNodes = consumed;
    Py_INCREF(consumed);
    return object;
}

// ---------------------------------------------------------------------------
// Child positions and index hints. None of these run Python code.

// Sets the hint of every child of `parent` in `list` from `start` on.
void reindexFrom(PyObject* list, PatternTreeObject* parent, Py_ssize_t start) noexcept {
    const Py_ssize_t size = PyList_GET_SIZE(list);
    for (Py_ssize_t i = start < 0 ? 0 : start; i < size; ++i) {
        PyObject* item = PyList_GET_ITEM(list, i);
        if (isNode(item) && asNode(item)->parentNode == asObject(parent)) {
            asNode(item)->indexHint = i;
        }
    }
}

// The position of `item` in `list` by identity, or -1. For a node the hint
// is tried first; on a miss the list is scanned and the hints of the
// children of `owner` are repaired.
Py_ssize_t positionIn(PyObject* list, PatternTreeObject* owner, PyObject* item) noexcept {
    const Py_ssize_t size = PyList_GET_SIZE(list);
    if (isNode(item)) {
        const Py_ssize_t hint = asNode(item)->indexHint;
        if (hint >= 0 && hint < size && PyList_GET_ITEM(list, hint) == item) return hint;
    }
    Py_ssize_t found = -1;
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (PyList_GET_ITEM(list, i) == item) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        reindexFrom(list, owner, 0);
        if (isNode(item)) asNode(item)->indexHint = found;
    }
    return found;
}

// The item after `node` in its parent's list (borrowed), or null when there
// is none.
PyObject* nextSiblingOf(PatternTreeObject* node) noexcept {
    PyObject* parent = node->parentNode;
    if (!isNode(parent)) return nullptr;
    PyObject* list = asNode(parent)->childList;
    if (!isList(list)) return nullptr;
    const Py_ssize_t position = positionIn(list, asNode(parent), asObject(node));
    if (position < 0 || position + 1 >= PyList_GET_SIZE(list)) return nullptr;
    return PyList_GET_ITEM(list, position + 1);
}

// The nodes that some node may name as its parent: every node is recorded
// here before a child is linked to it and forgotten when it is freed. Only
// these can be ancestors, so the cycle check climbs the ancestors only when
// the new child is one of them; building a deep tree top-down stays linear.
// Allocated once and never freed, so no destructor runs at exit.
std::unordered_set<const void*>* parentNodes = nullptr;

int markAsParent(PatternTreeObject* node) noexcept {
    try {
        if (!parentNodes) parentNodes = new std::unordered_set<const void*>();
        parentNodes->insert(node);
        return 0;
    } catch (...) {
        PyErr_NoMemory();
        return -1;
    }
}

void forgetParent(PyObject* node) noexcept {
    if (parentNodes && !parentNodes->empty()) parentNodes->erase(node);
}

// True when linking `child` below `parent` would make a cycle: `child` is
// `parent` or one of its ancestors.
bool wouldCycle(PatternTreeObject* parent, PyObject* child) noexcept {
    if (child == asObject(parent)) return true;
    if (!parentNodes || parentNodes->count(child) == 0) return false;
    PyObject* current = asObject(parent);
    while (isNode(current)) {
        if (current == child) return true;
        current = asNode(current)->parentNode;
    }
    return false;
}

// Removes `child` from its parent's list, if it has a parent, and sets its
// parent to None. The former parent is handed to `formerParent`, so that its
// release (which may run Python code) happens when the caller is done. The
// caller holds a reference to `child`. No Python code runs here.
int unlinkFromParent(PatternTreeObject* child, Ref& formerParent) noexcept {
    PyObject* parent = child->parentNode;
    if (isNode(parent)) {
        formerParent = Ref::borrow(parent);
        PyObject* list = asNode(parent)->childList;
        if (isList(list)) {
            const Py_ssize_t position = positionIn(list, asNode(parent), asObject(child));
            if (position >= 0) {
                if (PyList_SetSlice(list, position, position + 1, nullptr) < 0) return -1;
                reindexFrom(list, asNode(parent), position);
            }
        }
    } else if (parent != Py_None) {
        formerParent = Ref::borrow(parent);
    }
    child->indexHint = -1;
    storeWord(&child->parentNode, Py_None);
    return 0;
}

// Appends `child` (which has no parent) to `parent`'s list. No Python code
// runs here.
int linkAsLastChild(PatternTreeObject* parent, PatternTreeObject* child) noexcept {
    PyObject* list = childListOf(parent);
    if (!list) return -1;
    if (PyList_Append(list, asObject(child)) < 0) return -1;
    child->indexHint = PyList_GET_SIZE(list) - 1;
    storeWord(&child->parentNode, asObject(parent));
    return 0;
}

// ---------------------------------------------------------------------------
// Python-level methods and method table entries, made from the method list.

// The Python-level methods: the native code, without dispatch. `Name` keeps
// the methods apart that share their native code.
template <PyObject* Names::*Name, PyObject* (*Native)(PatternTreeObject*)>
PyObject* pyNoArgs(PyObject* self, PyObject*) {
    return Native(asNode(self));
}

template <PyObject* Names::*Name, PyObject* (*Native)(PatternTreeObject*, PyObject*)>
PyObject* pyOne(PyObject* self, PyObject* arg) {
    return Native(asNode(self), arg);
}

template <PyObject* Names::*Name, PyObject* (*Native)(PatternTreeObject*, PyObject*, PyObject*)>
PyObject* pyPair(PyObject* self, PyObject* args) {
    PyObject* first = nullptr;
    PyObject* second = nullptr;
    if (!PyArg_UnpackTuple(args, PyString_AS_STRING(names.*Name), 2, 2, &first, &second)) {
        return nullptr;
    }
    return Native(asNode(self), first, second);
}

// The table entries honour Python-level overrides of subclasses.

// Returns true when an override handled the call, with its result (or null)
// in `*result`; false when the native code is to run.
template <typename... Args>
bool callOverride(PatternTreeObject* self, int skipDispatch, PyObject* name, PyCFunction native,
                  PyObject** result, Args... args) noexcept {
    if (skipDispatch || Py_TYPE(self) == &PatternTreeType) return false;
    Ref method = Ref::steal(PyObject_GetAttr(asObject(self), name));
    if (!method) {
        *result = nullptr;
        return true;
    }
    if (PyCFunction_Check(method.get()) && PyCFunction_GET_FUNCTION(method.get()) == native &&
        PyCFunction_GET_SELF(method.get()) == asObject(self)) {
        return false;
    }
    *result = PyObject_CallFunctionObjArgs(method.get(), orNone(args)...,
                                           static_cast<PyObject*>(nullptr));
    return true;
}

template <PyObject* Names::*Name, PyObject* (*Native)(PatternTreeObject*)>
PyObject* entryNoArgs(PatternTreeObject* self, int skipDispatch) noexcept {
    PyObject* result = nullptr;
    if (callOverride(self, skipDispatch, names.*Name, pyNoArgs<Name, Native>, &result)) {
        return result;
    }
    return Native(self);
}

template <PyObject* Names::*Name, PyObject* (*Native)(PatternTreeObject*, PyObject*)>
PyObject* entryOne(PatternTreeObject* self, PyObject* arg, int skipDispatch) noexcept {
    PyObject* result = nullptr;
    if (callOverride(self, skipDispatch, names.*Name, pyOne<Name, Native>, &result, arg)) {
        return result;
    }
    return Native(self, arg);
}

template <PyObject* Names::*Name, PyObject* (*Native)(PatternTreeObject*, PyObject*, PyObject*)>
PyObject* entryPair(PatternTreeObject* self, PyObject* first, PyObject* second,
                    int skipDispatch) noexcept {
    PyObject* result = nullptr;
    if (callOverride(self, skipDispatch, names.*Name, pyPair<Name, Native>, &result, first,
                     second)) {
        return result;
    }
    return Native(self, first, second);
}

// ---------------------------------------------------------------------------
// Native implementations

PyObject* nativeGetChildren(PatternTreeObject* self) noexcept {
    PyObject* list = childListOf(self);
    if (!list) return nullptr;
    Py_INCREF(list);
    return list;
}

PyObject* nativeGetParent(PatternTreeObject* self) noexcept {
    PyObject* parent = orNone(self->parentNode);
    Py_INCREF(parent);
    return parent;
}

PyObject* nativeGetValue(PatternTreeObject* self) noexcept {
    PyObject* value = orNone(self->nodeValue);
    Py_INCREF(value);
    return value;
}

PyObject* nativeGetNextSibling(PatternTreeObject* self) noexcept {
    PyObject* sibling = orNone(nextSiblingOf(self));
    Py_INCREF(sibling);
    return sibling;
}

PyObject* nativeGetNext(PatternTreeObject* self) noexcept {
    PyObject* list = childListOf(self);
    if (!list) return nullptr;
    if (PyList_GET_SIZE(list) > 0) {
        PyObject* first = PyList_GET_ITEM(list, 0);
        Py_INCREF(first);
        return first;
    }
    // Nothing below runs Python code, so borrowed pointers stay valid.
    PatternTreeObject* current = self;
    for (;;) {
        if (PyObject* sibling = nextSiblingOf(current)) {
            Py_INCREF(sibling);
            return sibling;
        }
        PyObject* parent = current->parentNode;
        if (!isNode(parent)) return newNone();
        current = asNode(parent);
    }
}

PyObject* nativeAddChild(PatternTreeObject* self, PyObject* child) noexcept {
    if (child == nullptr || child == Py_None) return newNone();
    if (!isNode(child)) {
        PyErr_Format(PyExc_TypeError, "addChild() needs a PatternTree, not %.200s",
                     Py_TYPE(child)->tp_name);
        return nullptr;
    }
    // Held, though not read: the move releases the references that the old
    // place kept (the former parent's list item, the parent word), which may
    // be the last ones to the child or to this node when a caller of the
    // method table lends us its pointers.
    Ref selfRef = Ref::borrow(asObject(self));
    Ref childRef = Ref::borrow(child);
    if (wouldCycle(self, child)) {
        PyErr_SetString(PyExc_ValueError,
                        "addChild(): a node cannot become a child of itself or of a descendant");
        return nullptr;
    }
    if (!childListOf(self) || markAsParent(self) < 0) return nullptr;
    Ref formerParent;
    if (unlinkFromParent(asNode(child), formerParent) < 0) return nullptr;
    if (linkAsLastChild(self, asNode(child)) < 0) return nullptr;
    return newNone();
}

PyObject* nativeRemoveChild(PatternTreeObject* self, PyObject* child) noexcept {
    // Held: the removal releases the list item and the child's parent word,
    // a reference to this node, which may be the last ones.
    Ref selfRef = Ref::borrow(asObject(self));
    Ref childRef = Ref::borrow(orNone(child));
    PyObject* list = childListOf(self);
    if (!list) return nullptr;
    Ref listRef = Ref::borrow(list);
    const Py_ssize_t position = positionIn(list, self, childRef.get());
    if (position < 0) {
        PyErr_SetString(PyExc_ValueError, "removeChild(): not a child of this node");
        return nullptr;
    }
    if (PyList_SetSlice(list, position, position + 1, nullptr) < 0) return nullptr;
    reindexFrom(list, self, position);
    if (isNode(childRef.get()) && asNode(childRef.get())->parentNode == asObject(self)) {
        asNode(childRef.get())->indexHint = -1;
        storeWord(&asNode(childRef.get())->parentNode, Py_None);
    }
    return newNone();
}

PyObject* nativeReplaceChild(PatternTreeObject* self, PyObject* newChild,
                             PyObject* oldChild) noexcept {
    newChild = orNone(newChild);
    oldChild = orNone(oldChild);
    if (!isNode(newChild)) {
        PyErr_Format(PyExc_TypeError, "replaceChild() needs a PatternTree, not %.200s",
                     Py_TYPE(newChild)->tp_name);
        return nullptr;
    }
    // Held, though not read, as in addChild: the exchange releases the
    // references that the old places of both children kept.
    Ref selfRef = Ref::borrow(asObject(self));
    Ref newRef = Ref::borrow(newChild);
    Ref oldRef = Ref::borrow(oldChild);
    PyObject* list = childListOf(self);
    if (!list) return nullptr;
    Ref listRef = Ref::borrow(list);
    if (positionIn(list, self, oldChild) < 0) {
        PyErr_SetString(PyExc_ValueError, "replaceChild(): oldChild is not a child of this node");
        return nullptr;
    }
    if (newChild == oldChild) return newNone();
    if (wouldCycle(self, newChild)) {
        PyErr_SetString(PyExc_ValueError,
                        "replaceChild(): a node cannot become a child of itself or of a "
                        "descendant");
        return nullptr;
    }
    if (markAsParent(self) < 0) return nullptr;
    Ref formerParent;
    if (unlinkFromParent(asNode(newChild), formerParent) < 0) return nullptr;
    // The removal may have shifted oldChild when both had this parent.
    const Py_ssize_t position = positionIn(list, self, oldChild);
    if (position < 0) {
        PyErr_SetString(PyExc_SystemError, "replaceChild(): oldChild vanished");
        return nullptr;
    }
    Py_INCREF(newChild);
    if (PyList_SetItem(list, position, newChild) < 0) return nullptr;
    asNode(newChild)->indexHint = position;
    storeWord(&asNode(newChild)->parentNode, asObject(self));
    if (isNode(oldChild) && asNode(oldChild)->parentNode == asObject(self)) {
        asNode(oldChild)->indexHint = -1;
        storeWord(&asNode(oldChild)->parentNode, Py_None);
    }
    return newNone();
}

PyObject* nativeDetach(PatternTreeObject* self) noexcept {
    // Held, though not read: leaving the parent's list releases what may be
    // the last reference to this node.
    Ref selfRef = Ref::borrow(asObject(self));
    Ref formerParent;
    if (unlinkFromParent(self, formerParent) < 0) return nullptr;
    return newNone();
}

PyObject* nativeIsMatch(PatternTreeObject* self, PyObject* node) noexcept;
PyObject* nativeGather(PatternTreeObject* self, PyObject* node) noexcept;

// The table entries that the walks call for each pattern child.
constexpr auto entryIsMatch = entryOne<&Names::isMatch, nativeIsMatch>;
constexpr auto entryGather = entryOne<&Names::gather, nativeGather>;

int checkNodeArgument(PyObject* node, const char* method) noexcept {
    if (node == Py_None || isNode(node)) return 0;
    PyErr_Format(PyExc_TypeError, "%s() needs a PatternTree or None, not %.200s", method,
                 Py_TYPE(node)->tp_name);
    return -1;
}

// 1 when the values of the two nodes are equal, 0, or -1.
int valuesEqual(PatternTreeObject* a, PatternTreeObject* b) noexcept {
    Ref left = Ref::borrow(orNone(a->nodeValue));
    Ref right = Ref::borrow(orNone(b->nodeValue));
    return PyObject_RichCompareBool(left.get(), right.get(), Py_EQ);
}

// 1 when some element of the pattern's categories is in the node's.
int categoriesOverlap(PatternTreeObject* pattern, PatternTreeObject* node) noexcept {
    Ref mine = Ref::borrow(orNone(pattern->conveyedFirst));
    Ref theirs = Ref::borrow(orNone(node->conveyedFirst));
    if (mine.get() == Py_None || theirs.get() == Py_None) return 0;
    Ref iterator = Ref::steal(PyObject_GetIter(mine.get()));
    if (!iterator) return -1;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        const int contained = PySequence_Contains(theirs.get(), item.get());
        if (contained != 0) return contained;
    }
    return PyErr_Occurred() ? -1 : 0;
}

// A tuple of the pattern's children, each checked to be a node.
Ref patternChildren(PatternTreeObject* pattern) noexcept {
    PyObject* list = childListOf(pattern);
    if (!list) return Ref();
    Ref children = Ref::steal(PyList_AsTuple(list));
    if (!children) return Ref();
    const Py_ssize_t size = PyTuple_GET_SIZE(children.get());
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (!isNode(PyTuple_GET_ITEM(children.get(), i))) {
            PyErr_Format(PyExc_TypeError, "pattern child %zd is a %.200s, not a PatternTree", i,
                         Py_TYPE(PyTuple_GET_ITEM(children.get(), i))->tp_name);
            return Ref();
        }
    }
    return children;
}

// The node's first child, or None; null with an exception set.
Ref firstChildOf(PatternTreeObject* node) noexcept {
    PyObject* list = childListOf(node);
    if (!list) return Ref();
    return Ref::borrow(PyList_GET_SIZE(list) > 0 ? PyList_GET_ITEM(list, 0) : Py_None);
}

// Asks the pattern children of `pattern`, in order, about the children of
// `node`, starting at its first child: `entry` is called on each pattern child
// with the current node (under the recursion limit) and must give a `type`
// instance; `take(result, next)` reads that result, sets `next` to where the
// following child goes on, and returns 1 to go on, 0 to stop, or -1. The walk
// gives what `take` last returned (1 when every child went on) and leaves
// `current` at the node after the last child.
template <typename Take>
int walkPatternChildren(PatternTreeObject* pattern, PatternTreeObject* node,
                        PyObject* (*entry)(PatternTreeObject*, PyObject*, int), PyTypeObject* type,
                        const char* what, Ref& current, Take take) noexcept {
    Ref children = patternChildren(pattern);
    if (!children) return -1;
    current = firstChildOf(node);
    if (!current) return -1;
    const Py_ssize_t size = PyTuple_GET_SIZE(children.get());
    for (Py_ssize_t i = 0; i < size; ++i) {
        PatternTreeObject* child = asNode(PyTuple_GET_ITEM(children.get(), i));
        if (Py_EnterRecursiveCall(const_cast<char*>(" while walking a pattern"))) return -1;
        Ref result = Ref::steal(entry(child, current.get(), 0));
        Py_LeaveRecursiveCall();
        if (!result) return -1;
        if (!PyObject_TypeCheck(result.get(), type)) {
            PyErr_Format(PyExc_TypeError, "%s() returned %.200s, not a %s", what,
                         Py_TYPE(result.get())->tp_name, type->tp_name);
            return -1;
        }
        Ref next;
        const int step = take(result.get(), next);
        result = Ref();
        if (step <= 0) return step;
        current = std::move(next);
    }
    return 1;
}

int matchElement(PatternTreeObject* pattern, PatternTreeObject* node) noexcept {
    if (node->nodeType != 2) return 0;
    const int equal = valuesEqual(pattern, node);
    if (equal <= 0) return equal;
    Ref current;
    const int walked = walkPatternChildren(pattern, node, entryIsMatch, &MatchResultType, "isMatch",
                                           current, [](PyObject* result, Ref& next) noexcept {
                                               auto* match =
                                                   reinterpret_cast<MatchResultObject*>(result);
                                               Ref flag = Ref::borrow(orNone(match->match));
                                               next = Ref::borrow(orNone(match->next));
                                               return PyObject_IsTrue(flag.get());
                                           });
    if (walked <= 0) return walked;
    return current.get() == Py_None ? 1 : 0;
}

PyObject* nativeIsMatch(PatternTreeObject* self, PyObject* node) noexcept {
    node = orNone(node);
    if (checkNodeArgument(node, "isMatch") < 0) return nullptr;
    if (node == Py_None) return newMatchResult(false, nullptr);
    // Held, though not read: the match runs Python code (comparisons,
    // iteration, overrides of the pattern children) that may drop the other
    // references to this pattern or to the node.
    Ref selfRef = Ref::borrow(asObject(self));
    Ref nodeRef = Ref::borrow(node);
    PatternTreeObject* target = asNode(node);
    int matched = 0;
    switch (self->nodeType) {
        case 0:
        case 4:
            matched = 1;
            break;
        case 1:
            matched = categoriesOverlap(self, target);
            break;
        case 2:
            matched = matchElement(self, target);
            break;
        case 3:
            matched = target->nodeType == 3 ? valuesEqual(self, target) : 0;
            break;
        default:
            matched = 0;
            break;
    }
    if (matched < 0) return nullptr;
    if (!matched) return newMatchResult(false, nullptr);
    return newMatchResult(true, nextSiblingOf(target));
}

// Appends every item of `iterable` to `list`.
int extendList(PyObject* list, PyObject* iterable) noexcept {
    Ref iterator = Ref::steal(PyObject_GetIter(iterable));
    if (!iterator) return -1;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        if (PyList_Append(list, item.get()) < 0) return -1;
    }
    return PyErr_Occurred() ? -1 : 0;
}

int gatherElement(PatternTreeObject* pattern, PatternTreeObject* node,
                  PyObject* gathered) noexcept {
    Ref current;
    const int walked =
        walkPatternChildren(pattern, node, entryGather, &GatherResultType, "gather", current,
                            [gathered](PyObject* result, Ref& next) noexcept {
                                auto* part = reinterpret_cast<GatherResultObject*>(result);
                                Ref nodes = Ref::borrow(orNone(part->gatheredNodes));
                                next = Ref::borrow(orNone(part->nextNode));
                                return extendList(gathered, nodes.get()) < 0 ? -1 : 1;
                            });
    return walked < 0 ? -1 : 0;
}

PyObject* nativeGather(PatternTreeObject* self, PyObject* node) noexcept {
    node = orNone(node);
    if (checkNodeArgument(node, "gather") < 0) return nullptr;
    Ref gathered = Ref::steal(PyList_New(0));
    if (!gathered) return nullptr;
    Ref consumed = Ref::steal(PyList_New(0));
    if (!consumed) return nullptr;
    if (node == Py_None) return newGatherResult(nullptr, gathered.get(), consumed.get());
    // Held, though not read, as in isMatch.
    Ref selfRef = Ref::borrow(asObject(self));
    Ref nodeRef = Ref::borrow(node);
    PatternTreeObject* target = asNode(node);
    Ref next = Ref::borrow(orNone(nextSiblingOf(target)));
    switch (self->nodeType) {
        case 0:
        case 1:
        case 4:
            if (PyList_Append(gathered.get(), node) < 0) return nullptr;
            break;
        case 2:
            if (gatherElement(self, target, gathered.get()) < 0) return nullptr;
            if (PyList_Append(consumed.get(), node) < 0) return nullptr;
            break;
        case 3:
            if (PyList_Append(consumed.get(), node) < 0) return nullptr;
            break;
        default:
            break;
    }
    return newGatherResult(next.get(), gathered.get(), consumed.get());
}

// ---------------------------------------------------------------------------
// Shared attribute access: the closure is the offset of an object word.

PyObject** wordAt(PyObject* self, void* closure) noexcept {
    return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) +
                                        reinterpret_cast<std::size_t>(closure));
}

void* offsetClosure(std::size_t offset) noexcept { return reinterpret_cast<void*>(offset); }

PyObject* getWord(PyObject* self, void* closure) {
    PyObject* value = orNone(*wordAt(self, closure));
    Py_INCREF(value);
    return value;
}

int setWord(PyObject* self, PyObject* value, void* closure) {
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "this attribute cannot be deleted");
        return -1;
    }
    storeWord(wordAt(self, closure), value);
    return 0;
}

void clearWord(PyObject** slot) noexcept {
    if (*slot != Py_None) storeWord(slot, Py_None);
}

// ---------------------------------------------------------------------------
// PatternTree type

PyObject* PatternTree_new(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* object = type->tp_alloc(type, 0);
    if (!object) return nullptr;
    ++liveNodeCount;
    PatternTreeObject* node = asNode(object);
    node->methods = &methodTable;
    node->instanceDict = nullptr;
    node->indexHint = -1;
    node->nodeType = 0;
    node->parentNode = newNone();
    node->nodeValue = newNone();
    node->extraData = newNone();
    node->conveyedFirst = newNone();
    node->conveyedSecond = newNone();
    node->childList = PyList_New(0);
    if (!node->childList) {
        Py_DECREF(object);
        return nullptr;
    }
    if (eagerInstanceDicts) {
        node->instanceDict = PyDict_New();
        if (!node->instanceDict) {
            Py_DECREF(object);
            return nullptr;
        }
    }
    return object;
}

int PatternTree_init(PyObject* self, PyObject* args, PyObject* kwds) {
    if (kwds && PyDict_Size(kwds) > 0) {
        PyErr_SetString(PyExc_TypeError, "PatternTree() takes no keyword arguments");
        return -1;
    }
    PyObject* value = nullptr;
    PyObject* parent = Py_None;
    if (!PyArg_UnpackTuple(args, "PatternTree", 1, 2, &value, &parent)) return -1;
    if (parent != Py_None && !isNode(parent)) {
        PyErr_Format(PyExc_TypeError,
                     "PatternTree() parent must be a PatternTree or None, not %.200s",
                     Py_TYPE(parent)->tp_name);
        return -1;
    }
    Ref parentRef = Ref::borrow(parent);
    storeWord(&asNode(self)->nodeValue, value);
    if (parent != Py_None) {
        Ref done = Ref::steal(nativeAddChild(asNode(parent), self));
        if (!done) return -1;
    }
    return 0;
}

int PatternTree_traverse(PyObject* self, visitproc visit, void* arg) {
    PatternTreeObject* node = asNode(self);
    Py_VISIT(node->instanceDict);
    Py_VISIT(node->parentNode);
    Py_VISIT(node->childList);
    Py_VISIT(node->nodeValue);
    Py_VISIT(node->extraData);
    Py_VISIT(node->conveyedFirst);
    Py_VISIT(node->conveyedSecond);
    return 0;
}

// Breaks reference cycles. The object words keep holding None and the child
// list is swapped for a new empty list, so the node stays valid for readers.
int PatternTree_clear(PyObject* self) {
    PatternTreeObject* node = asNode(self);
    Py_CLEAR(node->instanceDict);
    node->indexHint = -1;
    clearWord(&node->parentNode);
    clearWord(&node->nodeValue);
    clearWord(&node->extraData);
    clearWord(&node->conveyedFirst);
    clearWord(&node->conveyedSecond);
    if (!isList(node->childList) || PyList_GET_SIZE(node->childList) > 0) {
        if (PyObject* empty = PyList_New(0)) {
            PyObject* old = node->childList;
            node->childList = empty;
            Py_XDECREF(old);
        } else {
            // The old list stays; being collectable itself, it is cleared by
            // the collector in turn.
            PyErr_Clear();
        }
    }
    return 0;
}

void PatternTree_free(PyObject* self) {
    PatternTreeObject* node = asNode(self);
    Py_CLEAR(node->instanceDict);
    Py_CLEAR(node->parentNode);
    Py_CLEAR(node->childList);
    Py_CLEAR(node->nodeValue);
    Py_CLEAR(node->extraData);
    Py_CLEAR(node->conveyedFirst);
    Py_CLEAR(node->conveyedSecond);
    forgetParent(self);
    --liveNodeCount;
    Py_TYPE(self)->tp_free(self);
}

// The trashcan bounds the C stack when freeing long chains of objects.
void PatternTree_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    Py_TRASHCAN_SAFE_BEGIN(self);
    PatternTree_free(self);
    Py_TRASHCAN_SAFE_END(self);
}

PyObject* PatternTree_repr(PyObject* self) {
    const char* typeName = Py_TYPE(self)->tp_name;
    if (const char* dot = std::strrchr(typeName, '.')) typeName = dot + 1;
    Ref valueRef = Ref::borrow(orNone(asNode(self)->nodeValue));
    PyObject* text = PyString_FromFormat("<%s type=%d value=", typeName, asNode(self)->nodeType);
    if (!text) return nullptr;
    PyObject* valueRepr = PyObject_Repr(valueRef.get());
    if (!valueRepr) {
        Py_DECREF(text);
        return nullptr;
    }
    if (!PyString_Check(valueRepr)) {
        Ref bytes = Ref::steal(PyObject_Str(valueRepr));
        Py_DECREF(valueRepr);
        if (!bytes || !PyString_Check(bytes.get())) {
            Py_DECREF(text);
            if (bytes) PyErr_SetString(PyExc_TypeError, "repr of the value is not a str");
            return nullptr;
        }
        valueRepr = bytes.release();
    }
    PyString_ConcatAndDel(&text, valueRepr);
    if (text) PyString_ConcatAndDel(&text, PyString_FromString(">"));
    return text;
}

PyObject* PatternTree_getType(PyObject* self, void*) {
    return PyInt_FromLong(asNode(self)->nodeType);
}

int PatternTree_setType(PyObject* self, PyObject* value, void*) {
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "the type attribute cannot be deleted");
        return -1;
    }
    long number = 0;
    if (PyInt_Check(value)) {
        number = PyInt_AS_LONG(value);
    } else if (PyLong_Check(value)) {
        number = PyLong_AsLong(value);
        if (number == -1 && PyErr_Occurred()) return -1;
    } else {
        PyErr_Format(PyExc_TypeError, "type must be an int, not %.200s", Py_TYPE(value)->tp_name);
        return -1;
    }
    if (number < INT_MIN || number > INT_MAX) {
        PyErr_SetString(PyExc_OverflowError, "type does not fit in a C int");
        return -1;
    }
    asNode(self)->nodeType = static_cast<int>(number);
    return 0;
}

PyObject* PatternTree_getDict(PyObject* self, void*) {
    PatternTreeObject* node = asNode(self);
    if (!node->instanceDict) {
        node->instanceDict = PyDict_New();
        if (!node->instanceDict) return nullptr;
    }
    Py_INCREF(node->instanceDict);
    return node->instanceDict;
}

int PatternTree_setDict(PyObject* self, PyObject* value, void*) {
    if (value == nullptr || !PyDict_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "__dict__ must be set to a dictionary");
        return -1;
    }
    PatternTreeObject* node = asNode(self);
    PyObject* old = node->instanceDict;
    Py_INCREF(value);
    node->instanceDict = value;
    Py_XDECREF(old);
    return 0;
}

#define NOARGS_ROW(name, native, doc) {#name, pyNoArgs<&Names::name, native>, METH_NOARGS, doc},
#define ONE_ROW(name, native, doc) {#name, pyOne<&Names::name, native>, METH_O, doc},
#define PAIR_ROW(name, native, doc) {#name, pyPair<&Names::name, native>, METH_VARARGS, doc},
PyMethodDef patternTreeMethods[] = {
    PATTERN_TREE_METHODS(NOARGS_ROW, ONE_ROW, PAIR_ROW)  // the twelve methods
    {nullptr, nullptr, 0, nullptr},
};
#undef NOARGS_ROW
#undef ONE_ROW
#undef PAIR_ROW

PyGetSetDef patternTreeGetSets[] = {
    {const_cast<char*>("value"), getWord, setWord, const_cast<char*>("The node value."),
     offsetClosure(offsetof(PatternTreeObject, nodeValue))},
    {const_cast<char*>("parent"), getWord, nullptr, const_cast<char*>("The parent, or None."),
     offsetClosure(offsetof(PatternTreeObject, parentNode))},
    {const_cast<char*>("type"), PatternTree_getType, PatternTree_setType,
     const_cast<char*>("The node kind, a C int."), nullptr},
    {const_cast<char*>("attributes"), getWord, setWord, const_cast<char*>("Extra data."),
     offsetClosure(offsetof(PatternTreeObject, extraData))},
    {const_cast<char*>("categories"), getWord, setWord, const_cast<char*>("Categories."),
     offsetClosure(offsetof(PatternTreeObject, conveyedFirst))},
    {const_cast<char*>("output"), getWord, setWord, const_cast<char*>("Output."),
     offsetClosure(offsetof(PatternTreeObject, conveyedSecond))},
    {const_cast<char*>("__dict__"), PatternTree_getDict, PatternTree_setDict,
     const_cast<char*>("The instance attributes."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// GatherResult type

PyObject* GatherResult_new(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* object = type->tp_alloc(type, 0);
    if (!object) return nullptr;
    auto* result = reinterpret_cast<GatherResultObject*>(object);
    result->nextNode = newNone();
    result->gatheredNodes = PyList_New(0);
    result->consumedNodes = PyList_New(0);
    if (!result->gatheredNodes || !result->consumedNodes) {
        Py_DECREF(object);
        return nullptr;
    }
    return object;
}

int GatherResult_init(PyObject* self, PyObject* args, PyObject* kwds) {
    static char* keywords[] = {const_cast<char*>("nextNode"), const_cast<char*>("gatheredNodes"),
                               const_cast<char*>("consumedNodes"), nullptr};
    PyObject* nextNode = Py_None;
    PyObject* gathered = Py_None;
    PyObject* consumed = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|OOO:GatherResult", keywords, &nextNode,
                                     &gathered, &consumed)) {
        return -1;
    }
    Ref gatheredRef = gathered == Py_None ? Ref::steal(PyList_New(0)) : Ref::borrow(gathered);
    if (!gatheredRef) return -1;
    Ref consumedRef = consumed == Py_None ? Ref::steal(PyList_New(0)) : Ref::borrow(consumed);
    if (!consumedRef) return -1;
    Ref nextRef = Ref::borrow(nextNode);
    auto* result = reinterpret_cast<GatherResultObject*>(self);
    storeWord(&result->nextNode, nextRef.get());
    storeWord(&result->gatheredNodes, gatheredRef.get());
    storeWord(&result->consumedNodes, consumedRef.get());
    return 0;
}

// GatherResult and MatchResult are nothing but object words after the header:
// `Words` of them, visited, cleared and released alike. The count is the
// class's own, so a Python subclass's extra slots are left to the subclass.
PyObject** resultWords(PyObject* self) noexcept {
    return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + sizeof(PyObject));
}

template <size_t Words>
int Result_traverse(PyObject* self, visitproc visit, void* arg) {
    PyObject** words = resultWords(self);
    for (size_t i = 0; i < Words; ++i) Py_VISIT(words[i]);
    return 0;
}

template <size_t Words>
int Result_clear(PyObject* self) {
    PyObject** words = resultWords(self);
    for (size_t i = 0; i < Words; ++i) clearWord(&words[i]);
    return 0;
}

template <size_t Words>
void Result_free(PyObject* self) {
    PyObject** words = resultWords(self);
    for (size_t i = 0; i < Words; ++i) Py_CLEAR(words[i]);
    Py_TYPE(self)->tp_free(self);
}

// The trashcan bounds the C stack when freeing long chains of objects.
template <size_t Words>
void Result_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    Py_TRASHCAN_SAFE_BEGIN(self);
    Result_free<Words>(self);
    Py_TRASHCAN_SAFE_END(self);
}

// The own attribute lookup of the result classes: what the generic lookup
// gives for an instance without a dictionary. The class's attribute is
// called when it is a descriptor with a getter (data descriptor or not, as
// nothing could come before it), returned as it is otherwise. An instance
// of a subclass that has a dictionary, and a name that is not a str, go to
// the generic lookup, which knows what to do with them.
PyObject* Result_getattro(PyObject* self, PyObject* name) {
    PyTypeObject* type = Py_TYPE(self);
    if (type->tp_dictoffset != 0 || !PyString_Check(name)) {
        return PyObject_GenericGetAttr(self, name);
    }
    if (type->tp_dict == nullptr && PyType_Ready(type) < 0) return nullptr;
    PyObject* descriptor = _PyType_Lookup(type, name);
    if (descriptor == nullptr) {
        PyErr_Format(PyExc_AttributeError, "'%.50s' object has no attribute '%.400s'",
                     type->tp_name, PyString_AS_STRING(name));
        return nullptr;
    }
    PyTypeObject* kind = Py_TYPE(descriptor);
    if (PyType_HasFeature(kind, Py_TPFLAGS_HAVE_CLASS) && kind->tp_descr_get != nullptr) {
        Ref held = Ref::borrow(descriptor);
        return kind->tp_descr_get(descriptor, self, reinterpret_cast<PyObject*>(type));
    }
    Py_INCREF(descriptor);
    return descriptor;
}

constexpr size_t kGatherResultWords = 3;
constexpr size_t kMatchResultWords = 2;
static_assert(sizeof(GatherResultObject) == sizeof(PyObject) + kGatherResultWords * sizeof(void*));
static_assert(sizeof(MatchResultObject) == sizeof(PyObject) + kMatchResultWords * sizeof(void*));

PyGetSetDef gatherResultGetSets[] = {
    {const_cast<char*>("nextNode"), getWord, setWord,
     const_cast<char*>("Where the next pattern child goes on."),
     offsetClosure(offsetof(GatherResultObject, nextNode))},
    {const_cast<char*>("gatheredNodes"), getWord, setWord,
     const_cast<char*>("The nodes kept by the match."),
     offsetClosure(offsetof(GatherResultObject, gatheredNodes))},
    {const_cast<char*>("consumedNodes"), getWord, setWord,
     const_cast<char*>("The nodes used up by the match."),
     offsetClosure(offsetof(GatherResultObject, consumedNodes))},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// MatchResult type

PyObject* MatchResult_new(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* object = type->tp_alloc(type, 0);
    if (!object) return nullptr;
    auto* result = reinterpret_cast<MatchResultObject*>(object);
    Py_INCREF(Py_False);
    result->match = Py_False;
    result->next = newNone();
    return object;
}

int MatchResult_init(PyObject* self, PyObject* args, PyObject* kwds) {
    static char* keywords[] = {const_cast<char*>("match"), const_cast<char*>("next"), nullptr};
    PyObject* match = Py_False;
    PyObject* next = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|OO:MatchResult", keywords, &match, &next)) {
        return -1;
    }
    Ref matchRef = Ref::borrow(match);
    Ref nextRef = Ref::borrow(next);
    auto* result = reinterpret_cast<MatchResultObject*>(self);
    storeWord(&result->match, matchRef.get());
    storeWord(&result->next, nextRef.get());
    return 0;
}

PyGetSetDef matchResultGetSets[] = {
    {const_cast<char*>("match"), getWord, setWord, const_cast<char*>("Whether it matched."),
     offsetClosure(offsetof(MatchResultObject, match))},
    {const_cast<char*>("next"), getWord, setWord,
     const_cast<char*>("Where the next pattern child goes on."),
     offsetClosure(offsetof(MatchResultObject, next))},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// Module

PyObject* pyLiveNodes(PyObject*, PyObject*) { return PyInt_FromSsize_t(liveNodeCount); }

PyMethodDef moduleMethods[] = {
    {"liveNodes", pyLiveNodes, METH_NOARGS, "The number of PatternTree instances alive."},
    {nullptr, nullptr, 0, nullptr},
};

// Like the types of compiled extension modules in general, ours let the
// interpreter cache attribute lookups on them (the version tag).
constexpr long kTypeFlags =
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VERSION_TAG | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;

void initTypeHeader(PyTypeObject* type, const char* name, Py_ssize_t size, const char* doc) {
    Py_TYPE(type) = &PyType_Type;
    Py_REFCNT(type) = 1;
    type->tp_name = name;
    type->tp_basicsize = size;
    type->tp_flags = kTypeFlags;
    type->tp_doc = doc;
}

void prepareTypes() {
    initTypeHeader(&PatternTreeType, "velmora.pattern_tree.PatternTree", sizeof(PatternTreeObject),
                   "PatternTree(value, parent=None)");
    PatternTreeType.tp_dictoffset = offsetof(PatternTreeObject, instanceDict);
    PatternTreeType.tp_new = PatternTree_new;
    PatternTreeType.tp_init = PatternTree_init;
    PatternTreeType.tp_traverse = PatternTree_traverse;
    PatternTreeType.tp_clear = PatternTree_clear;
    PatternTreeType.tp_dealloc = PatternTree_dealloc;
    PatternTreeType.tp_repr = PatternTree_repr;
    PatternTreeType.tp_methods = patternTreeMethods;
    PatternTreeType.tp_getset = patternTreeGetSets;

    initTypeHeader(&GatherResultType, "velmora.pattern_tree.GatherResult",
                   sizeof(GatherResultObject),
                   "GatherResult(nextNode=None, gatheredNodes=None, consumedNodes=None)");
    GatherResultType.tp_new = GatherResult_new;
    GatherResultType.tp_init = GatherResult_init;
    GatherResultType.tp_traverse = Result_traverse<kGatherResultWords>;
    GatherResultType.tp_clear = Result_clear<kGatherResultWords>;
    GatherResultType.tp_dealloc = Result_dealloc<kGatherResultWords>;
    GatherResultType.tp_getset = gatherResultGetSets;

    initTypeHeader(&MatchResultType, "velmora.pattern_tree.MatchResult", sizeof(MatchResultObject),
                   "MatchResult(match=False, next=None)");
    MatchResultType.tp_new = MatchResult_new;
    MatchResultType.tp_init = MatchResult_init;
    MatchResultType.tp_traverse = Result_traverse<kMatchResultWords>;
    MatchResultType.tp_clear = Result_clear<kMatchResultWords>;
    MatchResultType.tp_dealloc = Result_dealloc<kMatchResultWords>;
    MatchResultType.tp_getset = matchResultGetSets;

    // Left empty, the lookup is the one inherited from object: the generic.
    if (ownResultLookup) {
        GatherResultType.tp_getattro = Result_getattro;
        MatchResultType.tp_getattro = Result_getattro;
    }

#define NOARGS_ENTRY(name, native, doc) methodTable.name = entryNoArgs<&Names::name, native>;
#define ONE_ENTRY(name, native, doc) methodTable.name = entryOne<&Names::name, native>;
#define PAIR_ENTRY(name, native, doc) methodTable.name = entryPair<&Names::name, native>;
    PATTERN_TREE_METHODS(NOARGS_ENTRY, ONE_ENTRY, PAIR_ENTRY)
#undef NOARGS_ENTRY
#undef ONE_ENTRY
#undef PAIR_ENTRY
}

int internNames() {
    struct Entry {
        PyObject** slot;
        const char* text;
    };
#define NAME_ROW(name, native, doc) {&names.name, #name},
    const Entry entries[] = {PATTERN_TREE_METHODS(NAME_ROW, NAME_ROW, NAME_ROW)};
#undef NAME_ROW
    for (const Entry& entry : entries) {
        if (*entry.slot) continue;
        *entry.slot = PyString_InternFromString(entry.text);
        if (!*entry.slot) return -1;
    }
    return 0;
}

int addType(PyObject* module, const char* name, PyTypeObject* type) {
    Py_INCREF(type);
    return PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type));
}

// A choice between two shapes, read from the environment variable at load
// (the first shape when it is unset or empty) and told by the module
// constant.
struct Switch {
    const char* variable;
    const char* constant;
    const char* first;
    const char* second;
    bool* isFirst;
};

const Switch kSwitches[] = {
    {"VELMORA_STANDIN_DICT", "INSTANCE_DICT", "eager", "lazy", &eagerInstanceDicts},
    {"VELMORA_STANDIN_LOOKUP", "ATTRIBUTE_LOOKUP", "own", "generic", &ownResultLookup},
};

// Sets each switch from its variable: 0, or -1 with ImportError for a value
// that names neither shape.
int readShapes() {
    for (const Switch& entry : kSwitches) {
        const char* value = std::getenv(entry.variable);
        if (value == nullptr || *value == '\0' || std::strcmp(value, entry.first) == 0) {
            *entry.isFirst = true;
        } else if (std::strcmp(value, entry.second) == 0) {
            *entry.isFirst = false;
        } else {
            PyErr_Format(PyExc_ImportError, "%s is '%.50s', not %s or %s", entry.variable, value,
                         entry.first, entry.second);
            return -1;
        }
    }
    return 0;
}

void initModule() {
    if (internNames() < 0) return;
    if (!PatternTreeType.tp_name) {
        if (readShapes() < 0) return;
        prepareTypes();
    }
    if (PyType_Ready(&PatternTreeType) < 0) return;
    if (PyType_Ready(&GatherResultType) < 0) return;
    if (PyType_Ready(&MatchResultType) < 0) return;

    Ref capsule = Ref::steal(PyCapsule_New(&methodTable, nullptr, nullptr));
    if (!capsule) return;
    if (PyDict_SetItemString(PatternTreeType.tp_dict, "__pyx_vtable__", capsule.get()) < 0) {
        return;
    }
    PyType_Modified(&PatternTreeType);

    PyObject* module = Py_InitModule3("velmora.pattern_tree", moduleMethods,
                                      "A stand-in for the host's pattern tree module.");
    if (!module) return;
    if (addType(module, "PatternTree", &PatternTreeType) < 0) return;
    if (addType(module, "GatherResult", &GatherResultType) < 0) return;
    if (addType(module, "MatchResult", &MatchResultType) < 0) return;
    for (const Switch& entry : kSwitches) {
        const char* shape = *entry.isFirst ? entry.first : entry.second;
        if (PyModule_AddStringConstant(module, entry.constant, shape) < 0) return;
    }
}

}  // namespace

#if defined(_WIN32)
#define VELMORA_STANDIN_EXPORT
#else
#define VELMORA_STANDIN_EXPORT __attribute__((visibility("default")))
#endif

PyMODINIT_FUNC VELMORA_STANDIN_EXPORT initpattern_tree(void) { initModule(); }
