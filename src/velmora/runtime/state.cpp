/*
 * Defines the single instance that state() hands out within a module.
 */
#include "velmora/runtime/state.h"

namespace velmora::runtime {

RuntimeState g_runtimeState;

}  // namespace velmora::runtime
