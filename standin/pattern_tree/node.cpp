/*
 * Implements the life cycle and attribute access of the PatternTree class as a static Python 2
 * extension type. prepareNodeType fills the type's slots, which must happen before PyType_Ready
 * first sees it. Construction then runs PatternTree_new, which makes a valid, empty node, and
 * PatternTree_init, which stores the value and hands linking to nativeAddChild. At the other end,
 * PatternTree_clear leaves a node readable while the collector breaks a cycle, whereas
 * PatternTree_free tears it down for good. Attribute access goes through the getset table, mostly
 * by word offset.
 */
#include "node.h"

#include <climits>
#include <cstring>

#include "shapes.h"

namespace velmora::standin {

// Zero-filled until prepareNodeType runs; initModule takes a null tp_name to mean that the classes
// still have to be filled.
PyTypeObject PatternTreeType;
Py_ssize_t liveNodeCount = 0;

namespace {

// The count goes up as soon as the allocation succeeds, because each later failure drops the
// object through PatternTree_dealloc, which lowers it again. The words that are still null at that
// point are skipped by the Py_VISIT and Py_CLEAR macros.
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
    if (g_shapes.eagerInstanceDicts) {
        node->instanceDict = PyDict_New();
        if (!node->instanceDict) {
            Py_DECREF(object);
            return nullptr;
        }
    }
    return object;
}

// Takes a required value and an optional parent. PatternTree("a", p) stores "a" and then appends
// the node to p's children. A parent of None does no unlinking, so calling __init__ again that way
// keeps the current parent. If linking fails, the new value stays stored.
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
    // Held because dropping the old value below can run Python code before the parent is used.
    Ref parentRef = Ref::borrow(parent);
    storeWord(&asNode(self)->nodeValue, value);
    if (parent != Py_None) {
        Ref done = Ref::steal(nativeAddChild(asNode(parent), self));
        if (!done) return -1;
    }
    return 0;
}

// Reports every owned reference; a word left out here would hide cycles through it from the
// collector. The table pointer, index hint and type are not references.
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
    // Becomes null rather than None; PatternTree_getDict makes a fresh dictionary if one is asked
    // for later.
    Py_CLEAR(node->instanceDict);
    node->indexHint = -1;
    clearWord(&node->parentNode);
    clearWord(&node->nodeValue);
    clearWord(&node->extraData);
    clearWord(&node->conveyedFirst);
    clearWord(&node->conveyedSecond);
    // An exact list that is already empty is kept, which spares an allocation during collection.
    if (!isList(node->childList) || PyList_GET_SIZE(node->childList) > 0) {
        if (PyObject* empty = PyList_New(0)) {
            // The new list is in place before the old one is released, since that release can free
            // children and run Python code that reads this node.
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

// Unlike PatternTree_clear, this leaves null words, as the node is about to disappear.
// forgetParent has to run before the memory is returned, because a later object may get the same
// address.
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
    // Untracking comes first so that the collector never visits a half-cleared node; the trashcan
    // also needs an untracked object, as it may queue it through its collector header.
    PyObject_GC_UnTrack(self);
    Py_TRASHCAN_SAFE_BEGIN(self);
    PatternTree_free(self);
    Py_TRASHCAN_SAFE_END(self);
}

// Gives, for a node of type 2 with the value 'x', <PatternTree type=2 value='x'>; the module path
// before the last dot of the type name is dropped.
PyObject* PatternTree_repr(PyObject* self) {
    const char* typeName = Py_TYPE(self)->tp_name;
    if (const char* dot = std::strrchr(typeName, '.')) typeName = dot + 1;
    // Held because the value's own repr can run Python code that replaces nodeValue.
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
    // Consumes valueRepr and sets text to null on failure, hence the test before the closing
    // bracket is added; a null text is returned with the exception set.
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
        // -1 is also a valid number, so only a pending exception marks a failed conversion.
        if (number == -1 && PyErr_Occurred()) return -1;
    } else {
        PyErr_Format(PyExc_TypeError, "type must be an int, not %.200s", Py_TYPE(value)->tp_name);
        return -1;
    }
    // Where long has 64 bits, 2147483648 gets this far and is refused here instead of being cut to
    // fit nodeType.
    if (number < INT_MIN || number > INT_MAX) {
        PyErr_SetString(PyExc_OverflowError, "type does not fit in a C int");
        return -1;
    }
    asNode(self)->nodeType = static_cast<int>(number);
    return 0;
}

// Fills the slot on first use when nodes are made without a dictionary, and returns the live
// dictionary, so changes to it show up as instance attributes.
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
    // The new reference is taken before the old one is dropped, so assigning the same dictionary
    // again cannot free it.
    Py_INCREF(value);
    node->instanceDict = value;
    Py_XDECREF(old);
    return 0;
}

// Rows using getWord and setWord pass the word's byte offset as the closure, so one pair of
// functions serves them all. `parent` has no setter: a plain store would leave the child lists and
// index hints out of step. `type` needs its own functions because it is a C int, not an object
// word.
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

}  // namespace

void prepareNodeType() noexcept {
    initTypeHeader(&PatternTreeType, "velmora.pattern_tree.PatternTree", sizeof(PatternTreeObject),
                   "PatternTree(value, parent=None)");
    // Points the interpreter's generic attribute lookup at the same slot that the __dict__
    // accessors use.
    PatternTreeType.tp_dictoffset = offsetof(PatternTreeObject, instanceDict);
    PatternTreeType.tp_new = PatternTree_new;
    PatternTreeType.tp_init = PatternTree_init;
    PatternTreeType.tp_traverse = PatternTree_traverse;
    PatternTreeType.tp_clear = PatternTree_clear;
    PatternTreeType.tp_dealloc = PatternTree_dealloc;
    PatternTreeType.tp_repr = PatternTree_repr;
    PatternTreeType.tp_methods = patternTreeMethods;
    PatternTreeType.tp_getset = patternTreeGetSets;
}

}  // namespace velmora::standin
