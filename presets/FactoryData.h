// The built-in presets and targets: texts in the two file formats, read by the same readers as
// user files, so a factory item and a user file of the same content behave the same.
#pragma once

#include "PresetFile.h"
#include "TargetFile.h"

#include <string>
#include <vector>

namespace alvemorne::offline {

// The six target texts, ended by a null entry: Female speech, Female vocals pop, Female vocals
// rock, Male speech, Male vocals pop, Male vocals rock. No "source=" line.
extern const char* const kFactoryTargetTexts[];

// The two preset texts, Audience mics then Live vocals, each holding a version 5 state chunk
// made from the factory preset table and the parameter defaults. Built anew on every call;
// only BuildFactoryPresets needs them. Any thread; allocates.
std::vector<std::string> FactoryPresetTexts();

// Reads FactoryPresetTexts into a new list sorted by name; a text that does not read (none)
// is left out.
std::vector<SavedPreset> BuildFactoryPresets();

// The factory presets, built on the first call and shared by every instance of the process.
// Any thread (thread-safe first use); the records never change and have empty paths.
const std::vector<SavedPreset>& FactoryPresets();

// The names of FactoryPresets in list order.
std::vector<std::string> FactoryPresetNames();

// A new list of the factory targets read from kFactoryTargetTexts, sorted by name, each with
// mFactory set and empty source and path. Any thread; allocates.
std::vector<SavedTarget> FactoryTargets();

} // namespace alvemorne::offline
