// What the three classes of the stand-in share: their object words (stored,
// read, cleared alike) and the header of their type objects.
//
// A word is numbered as the release interpreter counts it: the object header
// is words 0 and 1, so the first word after it is word 2. The debug
// interpreter's header is two words larger; the words after it keep their
// order and their numbers. Each class states its layout once, in these
// numbers, which holds for both interpreters.
#pragma once

#include <Python.h>

#include <cstddef>

#include "velmora/runtime/ref.h"

namespace velmora::standin {

using velmora::runtime::Ref;

constexpr std::size_t kWord = 8;
#ifdef Py_TRACE_REFS
constexpr std::size_t kHeaderWords = 4;
#else
constexpr std::size_t kHeaderWords = 2;
#endif
static_assert(sizeof(void*) == kWord, "the binary interface counts 8-byte words");
static_assert(sizeof(Py_ssize_t) == kWord, "an index fills one word");
static_assert(sizeof(PyObject) == kHeaderWords * kWord, "the object header");

// Where word `n` (2 or more) of an instance lies.
constexpr std::size_t wordOffset(std::size_t n) noexcept {
    return sizeof(PyObject) + (n - 2) * kWord;
}

// Stores a new reference to `value` in `*slot`, then drops the old one.
inline void storeWord(PyObject** slot, PyObject* value) noexcept {
    PyObject* old = *slot;
    Py_INCREF(value);
    *slot = value;
    Py_XDECREF(old);
}

inline PyObject* orNone(PyObject* object) noexcept { return object ? object : Py_None; }

inline PyObject* newNone() noexcept {
    Py_INCREF(Py_None);
    return Py_None;
}

// Attribute access shared by the classes: the closure of a get-set row is
// the offset of an object word.

inline void* offsetClosure(std::size_t offset) noexcept { return reinterpret_cast<void*>(offset); }

PyObject* getWord(PyObject* self, void* closure);
int setWord(PyObject* self, PyObject* value, void* closure);

// Puts None in a word that holds something else.
void clearWord(PyObject** slot) noexcept;

// Like the types of compiled extension modules in general, the stand-in's
// let the interpreter cache attribute lookups on them (the version tag).
constexpr long kTypeFlags =
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VERSION_TAG | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;

// The header of a static type object of the stand-in: its metatype, name,
// instance size, flags and docstring.
void initTypeHeader(PyTypeObject* type, const char* name, Py_ssize_t size,
                    const char* doc) noexcept;

}  // namespace velmora::standin
