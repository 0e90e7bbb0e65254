#include "results.h"

#include "shapes.h"

namespace velmora::standin {

PyTypeObject GatherResultType;
PyTypeObject MatchResultType;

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

namespace {

// ---------------------------------------------------------------------------
// GatherResult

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
// MatchResult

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
// What both classes share: `Words` object words after the header. The count
// is the class's own, so a Python subclass's extra slots are left to the
// subclass.

PyObject** resultWords(PyObject* self) noexcept {
    return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + sizeof(PyObject));
}

template <std::size_t Words>
int Result_traverse(PyObject* self, visitproc visit, void* arg) {
    PyObject** words = resultWords(self);
    for (std::size_t i = 0; i < Words; ++i) Py_VISIT(words[i]);
    return 0;
}

template <std::size_t Words>
int Result_clear(PyObject* self) {
    PyObject** words = resultWords(self);
    for (std::size_t i = 0; i < Words; ++i) clearWord(&words[i]);
    return 0;
}

template <std::size_t Words>
void Result_free(PyObject* self) {
    PyObject** words = resultWords(self);
    for (std::size_t i = 0; i < Words; ++i) Py_CLEAR(words[i]);
    Py_TYPE(self)->tp_free(self);
}

// The trashcan bounds the C stack when freeing long chains of objects.
template <std::size_t Words>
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

// Fills a result class of `Words` object words, with the attribute lookup of
// the shape loaded.
template <std::size_t Words>
void prepareResultType(PyTypeObject* type, const char* name, Py_ssize_t size, const char* doc,
                       newfunc make, initproc init, PyGetSetDef* getsets) noexcept {
    initTypeHeader(type, name, size, doc);
    type->tp_new = make;
    type->tp_init = init;
    type->tp_traverse = Result_traverse<Words>;
    type->tp_clear = Result_clear<Words>;
    type->tp_dealloc = Result_dealloc<Words>;
    type->tp_getset = getsets;
    // Left empty, the lookup is the one inherited from object: the generic.
    if (g_shapes.ownResultLookup) type->tp_getattro = Result_getattro;
}

}  // namespace

void prepareResultTypes() noexcept {
    prepareResultType<kGatherResultWords>(
        &GatherResultType, "velmora.pattern_tree.GatherResult", sizeof(GatherResultObject),
        "GatherResult(nextNode=None, gatheredNodes=None, consumedNodes=None)", GatherResult_new,
        GatherResult_init, gatherResultGetSets);
    prepareResultType<kMatchResultWords>(&MatchResultType, "velmora.pattern_tree.MatchResult",
                                         sizeof(MatchResultObject),
                                         "MatchResult(match=False, next=None)", MatchResult_new,
                                         MatchResult_init, matchResultGetSets);
}

}  // namespace velmora::standin
