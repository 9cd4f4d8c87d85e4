// Messages between our own tools (the offline renderer, the integration tests) and a plug-in,
// carried by IConnectionPoint::notify. Hosts never send this message ID.
#pragma once

namespace iplug {

// IMessage ID; its attributes: int "tag", optional binary "data"; a reply is set as binary "reply".
inline constexpr const char* kToolMessageId = "ovle.tool";

} // namespace iplug
