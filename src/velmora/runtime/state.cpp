#include "velmora/runtime/state.h"

namespace velmora::runtime {

namespace {
RuntimeState g_state;
}  // namespace

RuntimeState& state() noexcept { return g_state; }

}  // namespace velmora::runtime
