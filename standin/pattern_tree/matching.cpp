// isMatch and gather: a pattern node against an expression node.
//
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

#include <utility>

#include "node.h"
#include "results.h"

namespace velmora::standin {

namespace {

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

}  // namespace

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

}  // namespace velmora::standin
