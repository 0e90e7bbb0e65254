/*
 * Runs a class call through its slots under asCall, or through PyObject_Call when the metaclass
 * could change what a call does.
 */
#include "velmora/runtime/construct.h"

#include "velmora/runtime/fastpaths.h"
#include "velmora/runtime/recursion.h"

namespace velmora::runtime {

Ref construct(PyTypeObject* type, PyObject* args) noexcept {
    auto* callable = reinterpret_cast<PyObject*>(type);
    if (!callsSlotsDirectly(type)) return Ref::steal(PyObject_Call(callable, args, nullptr));
    return asCall(Ref(), [&]() noexcept {
        Ref made = Ref::steal(type->tp_new(type, args, nullptr));
        if (!made) {
            // A tp_new that returns null without an exception would break the rule that null means
            // an exception is set, so one is raised here.
            if (!PyErr_Occurred()) {
                PyErr_SetString(PyExc_SystemError, "NULL result without error in PyObject_Call");
            }
            return made;
        }
        PyTypeObject* madeType = Py_TYPE(made.get());
        // tp_new may return an object of an unrelated class, which is handed back without running
        // any tp_init.
        if (!PyType_IsSubtype(madeType, type)) return made;
        if (PyType_HasFeature(madeType, Py_TPFLAGS_HAVE_CLASS) && madeType->tp_init != nullptr &&
            madeType->tp_init(made.get(), args, nullptr) < 0) {
            return Ref();
        }
        return made;
    });
}

}  // namespace velmora::runtime
