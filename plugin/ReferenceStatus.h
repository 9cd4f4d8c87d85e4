// The state of learning from a reference file, shared by the worker, the UI and our tools.
#pragma once

#include <cstdint>

namespace alvemorne::plugin {

enum EReferenceStatus : int32_t { kReferenceIdle = 0, kReferenceRunning = 1, kReferenceFailed = 2 };

} // namespace alvemorne::plugin
