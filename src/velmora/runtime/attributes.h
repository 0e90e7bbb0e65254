// Attribute reads and stores, and method calls, with the result that the same
// code in Python has; through the prepared attributes of the bound classes
// where their guards allow (fastpaths.h). Failures come back as a null Ref or
// -1 with the exception set.
#pragma once

#include <Python.h>

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/hints.h"
#include "velmora/runtime/recursion.h"
#include "velmora/runtime/ref.h"

namespace velmora::runtime {

// getattr(object, name) for an interned name. When the type uses generic
// attribute lookup and the attribute is a get-set descriptor of the type (a
// data descriptor, which comes before any instance attribute), its getter is
// called straight away, as the lookup would call it.
[[nodiscard]] Ref getAttr(PyObject* object, PyObject* name) noexcept;

// getattr(object, name) through a prepared class attribute. A class with an
// attribute lookup of its own is asked straight away (readsThroughSlot).
[[nodiscard]] VELMORA_INLINE Ref getAttr(PyObject* object,
                                         const ClassAttribute& attribute) noexcept {
    if (PyGetSetDef* getset = preparedGetter(object, attribute)) {
        return Ref::steal(getset->get(object, getset->closure));
    }
    const getattrofunc lookup = readsThroughSlot(object);
    if (lookup != nullptr && lookup != PyObject_GenericGetAttr) {
        return Ref::steal(lookup(object, *attribute.name));
    }
    return getAttr(object, *attribute.name);
}

// object.name = value through a prepared class attribute. 0, or -1.
[[nodiscard]] VELMORA_INLINE int setAttr(PyObject* object, const ClassAttribute& attribute,
                                         PyObject* value) noexcept {
    if (PyGetSetDef* getset = preparedSetter(object, attribute)) {
        return getset->set(object, value, getset->closure);
    }
    return PyObject_SetAttr(object, *attribute.name, value);
}

// self.name() (arg null) or self.name(arg), the long way: when the attribute
// would be a built-in method of the type (generic attribute lookup, a method
// descriptor found on the type, no instance attribute of that name), the
// method is called without making the bound method object first.
[[nodiscard]] Ref callMethodAny(PyObject* self, const ClassAttribute& method,
                                PyObject* arg) noexcept;

// self.name() and self.name(arg): the prepared method when it applies, else
// the long way.
[[nodiscard]] VELMORA_INLINE Ref callMethod0(PyObject* self,
                                             const ClassAttribute& method) noexcept {
    if (PyMethodDef* plain = preparedMethod(self, method, METH_NOARGS)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(plain->ml_meth(self, nullptr)); });
    }
    return callMethodAny(self, method, nullptr);
}

[[nodiscard]] VELMORA_INLINE Ref callMethod1(PyObject* self, const ClassAttribute& method,
                                             PyObject* arg) noexcept {
    if (PyMethodDef* plain = preparedMethod(self, method, METH_O)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(plain->ml_meth(self, arg)); });
    }
    return callMethodAny(self, method, arg);
}

}  // namespace velmora::runtime
