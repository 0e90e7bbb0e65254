/*
 * Settles comparisons by identity or bytes where that is enough and leaves the others to the
 * interpreter, with richCompare as the common fallback that turns a result object into 1, 0 or -1.
 */
#include "velmora/runtime/truth.h"

#include <cstring>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

int richCompare(PyObject* a, PyObject* b, int op) noexcept {
    Ref result = Ref::steal(PyObject_RichCompare(a, b, op));
    if (!result) return -1;
    return isTrue(result.get());
}

int richEquals(PyObject* a, PyObject* b, int op) noexcept {
    const int equal = textEquality(a, b);
    // A negative value means the text comparison did not settle it; it is not an error.
    if (equal < 0) return richCompare(a, b, op);
    if (comparisonLevel() < 0) return -1;
    // With unequal texts and Py_NE, 0 == false gives 1.
    return equal == (op == Py_EQ);
}

int stringEquals(PyObject* a, PyObject* b, int op) noexcept {
    const bool wantEqual = op == Py_EQ;
    if (a == b) return wantEqual;
    if (PyString_CheckExact(a) && PyString_CheckExact(b)) {
        const Py_ssize_t size = PyString_GET_SIZE(a);
        const bool equal = size == PyString_GET_SIZE(b) &&
                           memcmp(PyString_AS_STRING(a), PyString_AS_STRING(b), size) == 0;
        return equal == wantEqual;
    }
    // The operands are known to differ here, so Py_NE gives 1 and Py_EQ gives 0.
    if ((a == Py_None && PyString_CheckExact(b)) || (b == Py_None && PyString_CheckExact(a))) {
        return !wantEqual;
    }
    return richEquals(a, b, op);
}

int contains(PyObject* container, PyObject* item) noexcept {
    if (!PyList_CheckExact(container)) return PySequence_Contains(container, item);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
        PyObject* element = PyList_GET_ITEM(container, i);
        if (element == item) return 1;
        // Held: the comparison may run Python code that changes the list.
        Ref held = Ref::borrow(element);
        const int equal = richEquals(item, element, Py_EQ);
        // Both a match (1) and a failed comparison (-1) end the walk.
        if (equal != 0) return equal;
    }
    return 0;
}

}  // namespace velmora::runtime
