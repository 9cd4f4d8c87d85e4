// What the editor knows of the plug-in: the one interface its layout and controls talk through,
// and the constants the two share (control tags, editor size, window sizes; the accent colours
// come with AccentColours.h).
// Editor code includes this header and framework headers, never Alvemorne.h. Everything here
// runs on the UI thread unless a function says otherwise; none of it on the audio thread.
#pragma once

#include "AccentColours.h"
#include "AnalysisSnapshot.h"
#include "BandTables.h"
#include "CurveSnapshot.h"
#include "DisplayReading.h"
#include "IColor.h"
#include "IEditorDelegate.h"
#include "PresetFile.h"
#include "ReferenceStatus.h"
#include "TargetFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostravelle::updates {
class UpdateCheck;
}

namespace alvemorne::plugin {

// --- Control tags: the controls the idle work and the meters address; every other control is
// attached with -1 ---
inline constexpr int kCtrlTagTitle = 0;
inline constexpr int kCtrlTagStatus = 1;
inline constexpr int kCtrlTagInputMeter = 2;
inline constexpr int kCtrlTagOutputMeter = 3;
inline constexpr int kCtrlTagPresetBar = 4;

// --- Editor size: base 720 x 532 units, scaled by the draw scale ---
inline constexpr int kEditorBaseWidth = 720;
inline constexpr int kEditorBaseHeight = 532;
inline constexpr float kEditorAspect = float(kEditorBaseWidth) / float(kEditorBaseHeight); // 1.3533834

// The window sizes the kebab menu offers.
struct WindowScale {
    const char* label;
    float factor;
};
inline constexpr WindowScale kWindowScales[5] = {
    {"Window 0.75x", 0.75f}, {"Window 1x", 1.0f}, {"Window 1.25x", 1.25f}, {"Window 1.5x", 1.5f}, {"Window 2x", 2.0f},
};

class EditorModel {
public:
    virtual ~EditorModel() = default;

    // --- Parameters: through the framework's editor delegate (GetParam, the host gestures
    // BeginInformHostOfParamChange, SendParameterValueFromUI, EndInformHostOfParamChange, and
    // SendCurrentParamValuesFromDelegate) ---
    virtual iplug::IEditorDelegate& GetDelegate() = 0;
    virtual const iplug::IEditorDelegate& GetDelegate() const = 0;

    // --- What the audio thread and the reference worker publish; never blocks ---
    // The last block's analysis, whole (a few tries; should the audio thread keep the box busy
    // throughout, the last try's values).
    virtual PublishedAnalysis GetAnalysis() const = 0;
    // The tone display's frame: fills reading in place (its strings keep their room, so a frame
    // allocates nothing once they are long enough). The analysis comes whole from one block; a
    // busy box leaves the reading's previous analysis. The error line is "COULD NOT LEARN: " and
    // the reason while the last reference learning failed and its reason is still stored.
    virtual void MakeDisplayReading(DisplayReading& reading) const = 0;
    // One try at the published target (both curves and present); false when a writer was inside,
    // which the caller takes as "ask again next frame".
    virtual bool TryReadPublishedTarget(CurveSnapshot::Curves& out) const = 0;
    // One try: the published target's present flag; false also when a writer was inside.
    virtual bool HasLearnedTarget() const = 0;
    // kReferenceIdle, kReferenceRunning or kReferenceFailed. Any thread.
    virtual int32_t GetReferenceStatus() const = 0;
    // Why the last reference learning failed.
    virtual std::string GetReferenceError() const = 0;
    // What the target was learned from or loaded as; empty for the input or no target.
    virtual std::string GetTargetSource() const = 0;
    // The host's sample rate; 0 until processing was set up.
    virtual double GetHostSampleRate() const = 0;

    // --- Learning ---
    // Clears the last learning error, then asks the audio thread to learn from the input.
    virtual void RequestLearnFromInput() = 0;
    virtual void RequestCancelLearning() = 0;
    // Empties the target source and the learning error, then asks the audio thread to drop the
    // target (the balanced target is used).
    virtual void RequestClearTarget() = 0;
    // Starts the reference worker on the file unless one is running.
    virtual void StartReferenceLearning(const std::string& utf8Path) = 0;

    // --- Presets (the preset bar); no flow throws, failures end in a message ---
    virtual std::vector<std::string> FactoryPresetNames() const = 0;
    // The user presets' folder as a sorted list; empty when it cannot be read.
    virtual std::vector<offline::SavedPreset> ListUserPresets() const = 0;
    virtual std::string GetCurrentPresetName() const = 0;
    virtual bool IsCurrentPresetFactory() const = 0;
    // The preset bar's "*": the state differs from the preset loaded or saved last.
    virtual bool IsPresetModified() const = 0;
    virtual void LoadFactoryPreset(const std::string& name) = 0;
    virtual void LoadUserPreset(const offline::SavedPreset& entry) = 0;
    // The first user preset of that name in the list order (none: nothing happens).
    virtual void LoadUserPresetNamed(const std::string& name) = 0;
    // Saves at once, or queues the save for the idle tick when the replace question is needed.
    virtual void RequestPresetSave(const std::string& name) = 0;
    virtual void DeletePreset(const offline::SavedPreset& entry) = 0;
    virtual void DeleteUserPresetNamed(const std::string& name) = 0;

    // --- Targets (the learn pill); no flow throws ---
    virtual std::vector<offline::SavedTarget> FactoryTargets() const = 0;
    virtual std::vector<offline::SavedTarget> ListUserTargets() const = 0;
    virtual void LoadTarget(const offline::SavedTarget& target) = 0;
    // Queued: the next idle tick saves it (a newer name replaces a queued one).
    virtual void RequestTargetSave(const std::string& name) = 0;
    virtual void DeleteTarget(const offline::SavedTarget& target) = 0;
    virtual std::string SuggestedTargetName() const = 0;

    // --- Update check: the plug-in's shared pointer outlives every editor, so the update pill
    // may keep the plain pointer (get()) ---
    virtual const std::shared_ptr<ostravelle::updates::UpdateCheck>& GetUpdateCheck() const = 0;

    // --- Window size and accent colour ---
    // The editor's width over 720: its width times the draw scale while open, else the stored
    // size over the screen scale, else 1.
    virtual float GetWindowScale() const = 0;
    // Resizes an open editor to 720 x 532 times scale, kept to the size limits and the aspect.
    virtual void SetWindowScale(float scale) = 0;
    virtual int32_t GetAccentIndex() const = 0;
    // An index outside 0..5 becomes 0; a change makes the next idle tick rebuild the editor.
    virtual void SetAccentIndex(int32_t index) = 0;
    virtual iplug::igraphics::IColor GetAccentColour(int alpha) const = 0;

    // --- Texts ---
    // "#3: Vocals" from the host track; empty without one (the editor then shows "ALVEMORNE").
    virtual std::string GetTitle() const = 0;
    // "0.9.22".
    virtual std::string GetVersionText() const = 0;
};

} // namespace alvemorne::plugin
