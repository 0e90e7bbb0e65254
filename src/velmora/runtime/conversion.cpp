/*
 * Checks an object against a class pointer that may be null, setting the exception itself so that
 * callers only pass on the -1.
 */
#include "velmora/runtime/conversion.h"

namespace velmora::runtime {

int requireType(PyTypeObject* type) noexcept {
    if (type != nullptr) return 0;
    PyErr_SetString(PyExc_SystemError, "Missing type object");
    return -1;
}

int convertTest(PyObject* object, PyTypeObject* type) noexcept {
    // The null test comes first because PyObject_TypeCheck and the message both read the type.
    if (requireType(type) < 0) return -1;
    if (PyObject_TypeCheck(object, type)) return 0;
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(object)->tp_name,
                 type->tp_name);
    return -1;
}

}  // namespace velmora::runtime
