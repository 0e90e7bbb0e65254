// The tree's structure: the methods of PatternTree that read and change
// where a node is.
//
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

#include <new>
#include <unordered_set>

#include "node.h"

namespace velmora::standin {

namespace {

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

}  // namespace

// ---------------------------------------------------------------------------
// What the other files use

PyObject* childListOf(PatternTreeObject* node) noexcept {
    PyObject* list = node->childList;
    if (!isList(list)) {
        PyErr_SetString(PyExc_TypeError, "PatternTree.childList is not a list");
        return nullptr;
    }
    return list;
}

PyObject* nextSiblingOf(PatternTreeObject* node) noexcept {
    PyObject* parent = node->parentNode;
    if (!isNode(parent)) return nullptr;
    PyObject* list = asNode(parent)->childList;
    if (!isList(list)) return nullptr;
    const Py_ssize_t position = positionIn(list, asNode(parent), asObject(node));
    if (position < 0 || position + 1 >= PyList_GET_SIZE(list)) return nullptr;
    return PyList_GET_ITEM(list, position + 1);
}

void forgetParent(PyObject* node) noexcept {
    if (parentNodes && !parentNodes->empty()) parentNodes->erase(node);
}

// ---------------------------------------------------------------------------
// The methods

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

}  // namespace velmora::standin
