/*
 * Reads attributes and calls methods by trying the shortest path whose guard allows it, then
 * falling back to generic lookup and call.
 */
#include "velmora/runtime/attributes.h"

#include "velmora/runtime/calls.h"

namespace velmora::runtime {

Ref getAttr(PyObject* object, PyObject* name) noexcept {
    if (PyGetSetDef* getset = lookedUpGetter(object, name)) {
        return Ref::steal(getset->get(object, getset->closure));
    }
    if (const getattrofunc lookup = readsThroughSlot(object)) {
        return Ref::steal(lookup(object, name));
    }
    return Ref::steal(PyObject_GetAttr(object, name));
}

Ref callMethodAny(PyObject* self, const ClassAttribute& attribute, PyObject* arg) noexcept {
    Ref bound;
    if (PyMethodDef* method =
            plainMethod(self, attribute, arg == nullptr ? METH_NOARGS : METH_O, bound)) {
        return asCall(Ref(), [&]() noexcept { return Ref::steal(method->ml_meth(self, arg)); });
    }
    // When an instance attribute shadows the method, plainMethod has already put it in `bound`, so
    // the instance dictionary is not searched a second time.
    if (!bound) bound = Ref::steal(PyObject_GetAttr(self, *attribute.name));
    if (!bound) return {};
    return arg == nullptr ? call0(bound.get()) : call1(bound.get(), arg);
}

}  // namespace velmora::runtime
