#include "velmora/runtime/truth.h"

#include <cstring>

#include "velmora/runtime/ref.h"

namespace velmora::runtime {

int richCompareWithNone(PyObject* object, int op) noexcept {
    Ref result = Ref::steal(PyObject_RichCompare(object, Py_None, op));
    if (!result) return -1;
    return isTrue(result.get());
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
    if ((a == Py_None && PyString_CheckExact(b)) || (b == Py_None && PyString_CheckExact(a))) {
        return !wantEqual;
    }
    Ref result = Ref::steal(PyObject_RichCompare(a, b, op));
    if (!result) return -1;
    return isTrue(result.get());
}

}  // namespace velmora::runtime
