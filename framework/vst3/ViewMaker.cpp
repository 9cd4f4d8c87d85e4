// The registered view maker: written once while the module loads, before any instance exists.
#include "ViewMaker.h"

#include <atomic>

namespace iplug::vst3 {

namespace {
std::atomic<ViewMaker> gViewMaker{nullptr};
}

void SetViewMaker(ViewMaker maker) { gViewMaker.store(maker); }

ViewMaker GetViewMaker() { return gViewMaker.load(); }

} // namespace iplug::vst3
