// Reads of a written chunk and the observation of a plug-in's restorable state.
#include "PluginTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace statetest {

using alvemorne::plugin::AlvemorneTestAccess;

// Decodes integers and doubles from a chunk's raw bytes and gathers what a restore may change in a
// plug-in into one record. A test takes such a record before and after an operation and compares
// the two. Observe changes nothing it reads, and the comparison is exact, with no tolerance.
std::unique_ptr<Alvemorne> MakePlug() { return std::make_unique<Alvemorne>(iplug::InstanceInfo{}); }

int32_t Int32At(const iplug::IByteChunk& c, int offset) {
    EXPECT_LE(offset + 4, c.Size()) << "int32 at " << offset << " lies outside the chunk";
    // The expectation above records a failure but does not stop the function, so this return keeps
    // the loop from reading past the end.
    if (offset + 4 > c.Size()) return 0;
    uint32_t u = 0;
    // Byte i goes to bits 8 * i and up, so 01 02 00 00 reads as 513 whatever the machine's byte
    // order.
    for (int i = 0; i < 4; ++i) u |= uint32_t(c.GetData()[offset + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

double DoubleAt(const iplug::IByteChunk& c, int offset) {
    EXPECT_LE(offset + 8, c.Size()) << "double at " << offset << " lies outside the chunk";
    if (offset + 8 > c.Size()) return 0;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(c.GetData()[offset + i]) << (8 * i);
    double v = 0;
    std::memcpy(&v, &u, 8);
    return v;
}

bool Observed::operator==(const Observed& o) const {
    for (int i = 0; i < kNumParams; ++i)
        if (params[i] != o.params[i]) return false;
    // The curves are compared even when neither side has a target present.
    for (int i = 0; i < kBandCount; ++i)
        if (published.first[i] != o.published.first[i] || published.second[i] != o.published.second[i]) return false;
    return published.present == o.published.present && source == o.source && presetName == o.presetName &&
           factory == o.factory && accent == o.accent && restoredWidth == o.restoredWidth &&
           restoredHeight == o.restoredHeight && editorWidth == o.editorWidth && editorHeight == o.editorHeight &&
           restoredPending == o.restoredPending;
}

Observed Observe(const Alvemorne& p) {
    Observed o;
    for (int i = 0; i < kNumParams; ++i) o.params[i] = p.GetParam(i)->Value();
    EXPECT_TRUE(p.GetPublishedTarget(o.published, 100));
    o.source = p.GetTargetSource();
    o.presetName = p.GetCurrentPresetName();
    o.factory = p.IsCurrentPresetFactory();
    o.accent = p.GetAccentIndex();
    o.restoredWidth = p.GetRestoredEditorWidth();
    o.restoredHeight = p.GetRestoredEditorHeight();
    o.editorWidth = p.GetEditorWidth();
    o.editorHeight = p.GetEditorHeight();
    o.restoredPending = AlvemorneTestAccess::RestoredTargetPending(p);
    return o;
}

} // namespace statetest
