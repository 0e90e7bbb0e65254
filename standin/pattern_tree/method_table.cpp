/*
 * Builds, from one macro list, the two ways into the native PatternTree methods. Calls from Python
 * go through the py wrappers, which run the native code directly; calls from C++ go through the
 * entries, which first let callOverride look for a subclass override and fall back to the native
 * code. The names must be interned before an entry dispatches on a subclass instance, and the
 * table filled before anything calls through it. Publishing puts the table's address in the class
 * dictionary.
 */
#include "method_table.h"

#include "node.h"

namespace velmora::standin {

namespace {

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
// The slots are null until internMethodNames fills them. Dispatch looks attributes up by them and
// pyPair reads its name's text from them, so neither may run earlier.
Names names;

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
    // Exactly two arguments are accepted; otherwise a TypeError naming the method is set. Both
    // pointers are borrowed from `args`, which the caller keeps alive during the call.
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
    // A nonzero skipDispatch runs the native code even when a subclass overrides the method. An
    // exact PatternTree needs no attribute lookup.
    if (skipDispatch || Py_TYPE(self) == &PatternTreeType) return false;
    Ref method = Ref::steal(PyObject_GetAttr(asObject(self), name));
    // A failed lookup counts as handled, so the entry returns null with the exception still set
    // instead of running native code on top of it.
    if (!method) {
        *result = nullptr;
        return true;
    }
    // A subclass that does not override the method yields the built-in wrapper bound to this same
    // node, so the native code can run without a Python call. The self check matters: a wrapper
    // bound to another node must be called, because it acts on that node.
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

// The wrapper given to callOverride must be built from the same Name and Native as the method
// table row, or its pointer comparison would take the inherited method for an override.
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

}  // namespace

// Static storage, because the published capsule holds only this address and does not own the
// table.
PatternTreeMethods methodTable;

// For example, the detach item becomes {"detach", pyNoArgs<&Names::detach, nativeDetach>,
// METH_NOARGS, doc}. The flag has to agree with the wrapper's handling of its second parameter:
// unused, the argument itself, or a tuple.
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

PyObject* entryIsMatch(PatternTreeObject* self, PyObject* node, int skipDispatch) noexcept {
    return entryOne<&Names::isMatch, nativeIsMatch>(self, node, skipDispatch);
}

PyObject* entryGather(PatternTreeObject* self, PyObject* node, int skipDispatch) noexcept {
    return entryOne<&Names::gather, nativeGather>(self, node, skipDispatch);
}

int internMethodNames() noexcept {
    struct Entry {
        PyObject** slot;
        const char* text;
    };
#define NAME_ROW(name, native, doc) {&names.name, #name},
    const Entry entries[] = {PATTERN_TREE_METHODS(NAME_ROW, NAME_ROW, NAME_ROW)};
#undef NAME_ROW
    for (const Entry& entry : entries) {
        // A call repeated after a failure keeps the names already made and interns only the
        // missing ones. Each slot owns its reference.
        if (*entry.slot) continue;
        *entry.slot = PyString_InternFromString(entry.text);
        if (!*entry.slot) return -1;
    }
    return 0;
}

// Entries are assigned by member name, so the order of the list need not follow the layout of
// PatternTreeMethods.
void fillMethodTable() noexcept {
#define NOARGS_ENTRY(name, native, doc) methodTable.name = entryNoArgs<&Names::name, native>;
#define ONE_ENTRY(name, native, doc) methodTable.name = entryOne<&Names::name, native>;
#define PAIR_ENTRY(name, native, doc) methodTable.name = entryPair<&Names::name, native>;
    PATTERN_TREE_METHODS(NOARGS_ENTRY, ONE_ENTRY, PAIR_ENTRY)
#undef NOARGS_ENTRY
#undef ONE_ENTRY
#undef PAIR_ENTRY
}

// The type must already have its dictionary, which PyType_Ready creates.
int publishMethodTable(PyTypeObject* type) noexcept {
    // The capsule has no name, so a reader must pass a null name to PyCapsule_GetPointer.
    Ref capsule = Ref::steal(PyCapsule_New(&methodTable, nullptr, nullptr));
    if (!capsule) return -1;
    if (PyDict_SetItemString(type->tp_dict, "__pyx_vtable__", capsule.get()) < 0) return -1;
    // Writing to tp_dict directly bypasses the type's attribute cache, so cached lookups must be
    // invalidated here.
    PyType_Modified(type);
    return 0;
}

}  // namespace velmora::standin
