// The user-facing flows' captions and failure texts, and the one way a flow ends in failure:
// the flow's "Could not ..." text followed by the reason, in a box with one OK button.
#pragma once

namespace alvemorne::plugin {

struct Flow {
    const char* caption;  // of every box the flow shows
    const char* couldNot; // what a failure's reason follows
};

inline constexpr Flow kLoadPresetFlow{"Load preset", "Could not load the preset: "};
inline constexpr Flow kSavePresetFlow{"Save preset", "Could not save the preset: "};
inline constexpr Flow kDeletePresetFlow{"Delete preset", "Could not delete the preset: "};
inline constexpr Flow kLoadTargetFlow{"Load target", "Could not load the target: "};
inline constexpr Flow kSaveTargetFlow{"Save target", "Could not save the target: "};
inline constexpr Flow kDeleteTargetFlow{"Delete target", "Could not delete the target: "};

} // namespace alvemorne::plugin
