/*
 * One getter and one setter serve many attributes, each word found by the byte offset in the
 * closure.
 */
#include "words.h"

namespace velmora::standin {

namespace {

PyObject** wordAt(PyObject* self, void* closure) noexcept {
    // The offset counts bytes, hence the char pointer: with a 16-byte header, word 5 lies at 40.
    return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) +
                                        reinterpret_cast<std::size_t>(closure));
}

}  // namespace

PyObject* getWord(PyObject* self, void* closure) {
    PyObject* value = orNone(*wordAt(self, closure));
    Py_INCREF(value);
    return value;
}

int setWord(PyObject* self, PyObject* value, void* closure) {
    // Python's `del` arrives here as a null value.
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "this attribute cannot be deleted");
        return -1;
    }
    storeWord(wordAt(self, closure), value);
    return 0;
}

void clearWord(PyObject** slot) noexcept {
    // A null word becomes None too, as storeWord accepts a null old value.
    if (*slot != Py_None) storeWord(slot, Py_None);
}

void initTypeHeader(PyTypeObject* type, const char* name, Py_ssize_t size,
                    const char* doc) noexcept {
    Py_TYPE(type) = &PyType_Type;
    // No allocator sets the count of a static object, so it starts here.
    Py_REFCNT(type) = 1;
    type->tp_name = name;
    type->tp_basicsize = size;
    type->tp_flags = kTypeFlags;
    type->tp_doc = doc;
}

}  // namespace velmora::standin
