// Small enums shared by the framework and a plug-in: where a parameter change comes from,
// which side of the processor a channel belongs to, and the tags of editor messages.
#pragma once

namespace iplug {

// Who changed a parameter; handed to the change hooks.
enum EParamSource {
    kReset,
    kHost,
    kPresetRecall,
    kUI,
    kDelegate,
    kUnknown,
};

enum ERoute {
    kInput = 0,
    kOutput = 1,
};

// A control or message without a tag.
inline constexpr int kNoTag = -1;
// Message tag of the data that senders deliver to their controls.
inline constexpr int kUpdateMessage = 0;

} // namespace iplug
