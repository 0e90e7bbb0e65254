#include "shapes.h"

#include <cstdlib>
#include <cstring>

namespace velmora::standin {

Shapes g_shapes;

namespace {

// A choice between two shapes, read from the environment variable at load
// (the first shape when it is unset or empty) and told by the module
// constant.
struct Switch {
    const char* variable;
    const char* constant;
    const char* first;
    const char* second;
    bool Shapes::*isFirst;
};

const Switch kSwitches[] = {
    {"VELMORA_STANDIN_DICT", "INSTANCE_DICT", "eager", "lazy", &Shapes::eagerInstanceDicts},
    {"VELMORA_STANDIN_LOOKUP", "ATTRIBUTE_LOOKUP", "own", "generic", &Shapes::ownResultLookup},
};

}  // namespace

int readShapes() noexcept {
    for (const Switch& entry : kSwitches) {
        const char* value = std::getenv(entry.variable);
        if (value == nullptr || *value == '\0' || std::strcmp(value, entry.first) == 0) {
            g_shapes.*entry.isFirst = true;
        } else if (std::strcmp(value, entry.second) == 0) {
            g_shapes.*entry.isFirst = false;
        } else {
            PyErr_Format(PyExc_ImportError, "%s is '%.50s', not %s or %s", entry.variable, value,
                         entry.first, entry.second);
            return -1;
        }
    }
    return 0;
}

int addShapeConstants(PyObject* module) noexcept {
    for (const Switch& entry : kSwitches) {
        const char* shape = g_shapes.*entry.isFirst ? entry.first : entry.second;
        if (PyModule_AddStringConstant(module, entry.constant, shape) < 0) return -1;
    }
    return 0;
}

}  // namespace velmora::standin
