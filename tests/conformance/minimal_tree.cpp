// A second velmora.pattern_tree, for the conformance check's own tests only:
// the fewest classes, words and methods that velmora.database and
// velmora.parser use, written apart from the stand-in (standin/), so that
// velmora_check.py is shown to pass against a module that is not the one
// every other suite runs on. It is never installed nor shipped.
//
// What it does is as plain as it can be: a node holds its children in an
// exact list and owns a reference to its parent (cycles are never freed; a
// check runs briefly); isMatch(node) matches any node and goes on at its
// next sibling; gather(node) gathers the node itself and consumes nothing;
// getNext() walks in pre-order. No override of a Python subclass is looked
// for by the native entries.
//
// Built with MINIMAL_TREE_MISPLACED, `output` is kept in word 9, where the
// parser writes None on a variable node, and `attributes` in word 11: a
// module whose classes have the right sizes and the wrong words, which the
// check must catch.
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

struct Node;

using Entry = void*;

// The native method table: entries 3, 6, 8 and 11 are the ones called.
struct Methods {
    Entry unused0, unused1, unused2;
    PyObject* (*getChildren)(Node*, int);
    Entry unused4, unused5;
    PyObject* (*addChild)(Node*, PyObject*, int);
    Entry unused7;
    PyObject* (*replaceChild)(Node*, PyObject*, PyObject*, int);
    Entry unused9, unused10;
    PyObject* (*detach)(Node*, int);
};

struct Node {
    PyObject_HEAD
    Methods* methods;
    void* spare3;
    void* spare4;
    PyObject* parent;    // word 5
    PyObject* children;  // word 6, an exact list
    int kind;            // word 7
    PyObject* value;     // word 8
    PyObject* word9;
    PyObject* word10;  // categories
    PyObject* word11;
};

struct Gathered {
    PyObject_HEAD
    PyObject* nextNode;
    PyObject* gatheredNodes;
    PyObject* consumedNodes;
};

struct Matched {
    PyObject_HEAD
    PyObject* match;
    PyObject* next;
};

#ifndef Py_TRACE_REFS
static_assert(sizeof(Node) == 96 && sizeof(Gathered) == 40 && sizeof(Matched) == 32);
#endif

PyTypeObject NodeType, GatheredType, MatchedType;
Methods table;

bool isNode(PyObject* object) { return PyObject_TypeCheck(object, &NodeType); }

Node* node(PyObject* object) { return reinterpret_cast<Node*>(object); }

PyObject* none() {
    Py_INCREF(Py_None);
    return Py_None;
}

// Puts a new reference to `value` into `word` and drops the old one.
void put(PyObject*& word, PyObject* value) {
    PyObject* old = word;
    Py_INCREF(value);
    word = value;
    Py_XDECREF(old);
}

// The index of `child` in the list of `parent`, or -1.
Py_ssize_t indexIn(PyObject* parent, PyObject* child) {
    if (!isNode(parent) || !PyList_CheckExact(node(parent)->children)) return -1;
    PyObject* list = node(parent)->children;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
        if (PyList_GET_ITEM(list, i) == child) return i;
    }
    return -1;
}

// Takes `self` out of its parent's list; its parent becomes None.
PyObject* detach(Node* self, int) {
    PyObject* parent = self->parent;
    Py_ssize_t at = indexIn(parent, reinterpret_cast<PyObject*>(self));
    if (at >= 0 && PyList_SetSlice(node(parent)->children, at, at + 1, nullptr) < 0) {
        return nullptr;
    }
    put(self->parent, Py_None);
    return none();
}

PyObject* getChildren(Node* self, int) {
    Py_INCREF(self->children);
    return self->children;
}

PyObject* addChild(Node* self, PyObject* child, int) {
    if (child == Py_None) return none();
    if (!isNode(child)) {
        PyErr_SetString(PyExc_TypeError, "addChild: not a node");
        return nullptr;
    }
    Py_INCREF(child);
    PyObject* done = detach(node(child), 0);
    if (done != nullptr && PyList_Append(self->children, child) == 0) {
        put(node(child)->parent, reinterpret_cast<PyObject*>(self));
    } else {
        Py_CLEAR(done);
    }
    Py_DECREF(child);
    return done;
}

PyObject* replaceChild(Node* self, PyObject* newChild, PyObject* oldChild, int) {
    if (!isNode(newChild) || !isNode(oldChild)) {
        PyErr_SetString(PyExc_TypeError, "replaceChild: not a node");
        return nullptr;
    }
    Py_INCREF(newChild);
    Py_INCREF(oldChild);
    PyObject* done = detach(node(newChild), 0);
    Py_ssize_t at = indexIn(reinterpret_cast<PyObject*>(self), oldChild);
    if (done != nullptr && at < 0) {
        PyErr_SetString(PyExc_ValueError, "replaceChild: not a child");
        Py_CLEAR(done);
    }
    if (done != nullptr && PyList_SetItem(self->children, at, newChild) == 0) {
        Py_INCREF(newChild);  // the list took one
        put(node(newChild)->parent, reinterpret_cast<PyObject*>(self));
        put(node(oldChild)->parent, Py_None);
    } else {
        Py_CLEAR(done);
    }
    Py_DECREF(oldChild);
    Py_DECREF(newChild);
    return done;
}

// The next sibling of `object` (borrowed), or None.
PyObject* nextSibling(PyObject* object) {
    PyObject* parent = node(object)->parent;
    Py_ssize_t at = indexIn(parent, object);
    if (at < 0 || at + 1 >= PyList_GET_SIZE(node(parent)->children)) return Py_None;
    return PyList_GET_ITEM(node(parent)->children, at + 1);
}

// ---------------------------------------------------------------------------
// Python-level methods

PyObject* pyGetChildren(PyObject* self, PyObject*) { return getChildren(node(self), 0); }
PyObject* pyAddChild(PyObject* self, PyObject* child) { return addChild(node(self), child, 0); }
PyObject* pyDetach(PyObject* self, PyObject*) { return detach(node(self), 0); }

PyObject* pyReplaceChild(PyObject* self, PyObject* args) {
    PyObject *newChild, *oldChild;
    if (!PyArg_ParseTuple(args, "OO:replaceChild", &newChild, &oldChild)) return nullptr;
    return replaceChild(node(self), newChild, oldChild, 0);
}

PyObject* pyGetNext(PyObject* self, PyObject*) {
    PyObject* list = node(self)->children;
    PyObject* next = PyList_GET_SIZE(list) > 0 ? PyList_GET_ITEM(list, 0) : Py_None;
    for (PyObject* at = self; next == Py_None && isNode(at); at = node(at)->parent) {
        next = nextSibling(at);
    }
    Py_INCREF(next);
    return next;
}

PyObject* pyIsMatch(PyObject*, PyObject* candidate) {
    bool matched = candidate != Py_None;
    Matched* result = PyObject_New(Matched, &MatchedType);
    if (result == nullptr) return nullptr;
    result->match = PyBool_FromLong(matched);
    result->next = matched && isNode(candidate) ? nextSibling(candidate) : Py_None;
    Py_INCREF(result->next);
    return reinterpret_cast<PyObject*>(result);
}

PyObject* pyGather(PyObject*, PyObject* candidate) {
    Gathered* result = PyObject_New(Gathered, &GatheredType);
    if (result == nullptr) return nullptr;
    result->nextNode = isNode(candidate) ? nextSibling(candidate) : Py_None;
    Py_INCREF(result->nextNode);
    result->gatheredNodes = candidate == Py_None ? PyList_New(0) : PyList_New(1);
    result->consumedNodes = PyList_New(0);
    if (result->gatheredNodes == nullptr || result->consumedNodes == nullptr) {
        Py_DECREF(result);
        return nullptr;
    }
    if (candidate != Py_None) {
        Py_INCREF(candidate);
        PyList_SET_ITEM(result->gatheredNodes, 0, candidate);
    }
    return reinterpret_cast<PyObject*>(result);
}

PyMethodDef nodeMethods[] = {
    {"getChildren", pyGetChildren, METH_NOARGS, nullptr},
    {"addChild", pyAddChild, METH_O, nullptr},
    {"replaceChild", pyReplaceChild, METH_VARARGS, nullptr},
    {"detach", pyDetach, METH_NOARGS, nullptr},
    {"disconnect", pyDetach, METH_NOARGS, nullptr},
    {"getNext", pyGetNext, METH_NOARGS, nullptr},
    {"isMatch", pyIsMatch, METH_O, nullptr},
    {"gather", pyGather, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------------------
// Members: each an object word, given by its offset.

// The object word at `offset` bytes into `self`.
PyObject*& wordAt(PyObject* self, void* offset) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) +
                                         reinterpret_cast<std::uintptr_t>(offset));
}

PyObject* getWord(PyObject* self, void* offset) {
    Py_INCREF(wordAt(self, offset));
    return wordAt(self, offset);
}

int setWord(PyObject* self, PyObject* value, void* offset) {
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "cannot delete");
        return -1;
    }
    put(wordAt(self, offset), value);
    return 0;
}

PyObject* getKind(PyObject* self, void*) { return PyInt_FromLong(node(self)->kind); }

int setKind(PyObject* self, PyObject* value, void*) {
    long kind = value == nullptr ? -1 : PyInt_AsLong(value);
    if (kind == -1 && (value == nullptr || PyErr_Occurred())) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cannot delete");
        return -1;
    }
    node(self)->kind = static_cast<int>(kind);
    return 0;
}

void* at(std::size_t offset) { return reinterpret_cast<void*>(offset); }

#ifdef MINIMAL_TREE_MISPLACED
constexpr std::size_t kOutput = offsetof(Node, word9), kAttributes = offsetof(Node, word11);
#else
constexpr std::size_t kOutput = offsetof(Node, word11), kAttributes = offsetof(Node, word9);
#endif

PyGetSetDef nodeMembers[] = {
    {const_cast<char*>("value"), getWord, setWord, nullptr, at(offsetof(Node, value))},
    {const_cast<char*>("parent"), getWord, nullptr, nullptr, at(offsetof(Node, parent))},
    {const_cast<char*>("type"), getKind, setKind, nullptr, nullptr},
    {const_cast<char*>("categories"), getWord, setWord, nullptr, at(offsetof(Node, word10))},
    {const_cast<char*>("output"), getWord, setWord, nullptr, at(kOutput)},
    {const_cast<char*>("attributes"), getWord, setWord, nullptr, at(kAttributes)},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef matchedMembers[] = {
    {const_cast<char*>("match"), getWord, nullptr, nullptr, at(offsetof(Matched, match))},
    {const_cast<char*>("next"), getWord, nullptr, nullptr, at(offsetof(Matched, next))},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// Types

PyObject* newNode(PyTypeObject* type, PyObject* args, PyObject* keywords) {
    PyObject *value, *parent = Py_None;
    if (keywords != nullptr && PyDict_Size(keywords) > 0) {
        PyErr_SetString(PyExc_TypeError, "PatternTree() takes no keywords");
        return nullptr;
    }
    if (!PyArg_ParseTuple(args, "O|O:PatternTree", &value, &parent)) return nullptr;
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    Node* made = node(self);
    made->methods = &table;
    made->children = PyList_New(0);
    for (PyObject** word : {&made->parent, &made->word9, &made->word10, &made->word11}) {
        *word = none();
    }
    made->value = value;
    Py_INCREF(value);
    if (made->children == nullptr) {
        Py_DECREF(self);
        return nullptr;
    }
    if (parent != Py_None) {
        PyObject* done = isNode(parent) ? addChild(node(parent), self, 0) : nullptr;
        if (done == nullptr) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "parent: not a node");
            Py_DECREF(self);
            return nullptr;
        }
        Py_DECREF(done);
    }
    return self;
}

void freeNode(PyObject* self) {
    Node* gone = node(self);
    for (PyObject* word :
         {gone->parent, gone->children, gone->value, gone->word9, gone->word10, gone->word11}) {
        Py_XDECREF(word);
    }
    Py_TYPE(self)->tp_free(self);
}

void freeGathered(PyObject* self) {
    Gathered* gone = reinterpret_cast<Gathered*>(self);
    Py_XDECREF(gone->nextNode);
    Py_XDECREF(gone->gatheredNodes);
    Py_XDECREF(gone->consumedNodes);
    Py_TYPE(self)->tp_free(self);
}

void freeMatched(PyObject* self) {
    Matched* gone = reinterpret_cast<Matched*>(self);
    Py_XDECREF(gone->match);
    Py_XDECREF(gone->next);
    Py_TYPE(self)->tp_free(self);
}

void ready(PyTypeObject& type, const char* name, Py_ssize_t size, destructor free) {
    type.tp_name = name;
    type.tp_basicsize = size;
    type.tp_dealloc = free;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
}

}  // namespace

#if defined(_WIN32)
#define MINIMAL_TREE_EXPORT extern "C" __declspec(dllexport) void
#else
#define MINIMAL_TREE_EXPORT extern "C" __attribute__((visibility("default"))) void
#endif

MINIMAL_TREE_EXPORT initpattern_tree() {
    ready(NodeType, "velmora.pattern_tree.PatternTree", sizeof(Node), freeNode);
    NodeType.tp_flags |= Py_TPFLAGS_BASETYPE;
    NodeType.tp_new = newNode;
    NodeType.tp_methods = nodeMethods;
    NodeType.tp_getset = nodeMembers;
    ready(GatheredType, "velmora.pattern_tree.GatherResult", sizeof(Gathered), freeGathered);
    ready(MatchedType, "velmora.pattern_tree.MatchResult", sizeof(Matched), freeMatched);
    MatchedType.tp_getset = matchedMembers;
    table.getChildren = getChildren;
    table.addChild = addChild;
    table.replaceChild = replaceChild;
    table.detach = detach;
    if (PyType_Ready(&NodeType) < 0 || PyType_Ready(&GatheredType) < 0 ||
        PyType_Ready(&MatchedType) < 0) {
        return;
    }
    PyObject* capsule = PyCapsule_New(&table, nullptr, nullptr);
    if (capsule == nullptr) return;
    int stored = PyDict_SetItemString(NodeType.tp_dict, "__pyx_vtable__", capsule);
    Py_DECREF(capsule);
    if (stored < 0) return;
    PyObject* module = Py_InitModule("pattern_tree", nullptr);
    if (module == nullptr) return;
    for (PyTypeObject* type : {&NodeType, &GatheredType, &MatchedType}) {
        Py_INCREF(type);
        const char* name = std::strrchr(type->tp_name, '.') + 1;
        if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) return;
    }
}
