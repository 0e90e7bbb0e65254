/*
 * Comparison helpers that take text equality as a shortcut and otherwise run the interpreter's
 * rich comparison; the list search in contains goes through the same path, element by element.
 */
#include "velmora/runtime/truth.h"

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

int richCompare(PyObject* a, PyObject* b, int op) noexcept {
    Ref result = Ref::steal(PyObject_RichCompare(a, b, op));
    if (!result) return -1;
    return isTrue(result.get());
}

int richEquals(PyObject* a, PyObject* b, int op) noexcept {
    const int equal = textEquality(a, b);
    if (equal < 0) return richCompare(a, b, op);
    if (comparisonLevel() < 0) return -1;
    // With op Py_NE the answer flips: equal 0 gives 0 == 0, so 1.
    return equal == (op == Py_EQ);
}

int contains(PyObject* container, PyObject* item) noexcept {
    if (!searchedByIndex(container)) return PySequence_Contains(container, item);
    // The size is read again each round, since a comparison may shrink the list.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
        PyObject* element = PyList_GET_ITEM(container, i);
        if (element == item) return 1;
        // Held: the comparison may run Python code that changes the list.
        Ref held = Ref::borrow(element);
        const int equal = richEquals(item, element, Py_EQ);
        if (equal != 0) return equal;
    }
    return 0;
}

}  // namespace velmora::runtime
