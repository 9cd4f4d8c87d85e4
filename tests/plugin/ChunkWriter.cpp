// Writer of state chunks of every version, from the layouts.
#include "ChunkWriter.h"

#include <algorithm>
#include <cstring>

namespace statetest {

using alvemorne::plugin::ParamKind;
using alvemorne::plugin::ParamTable;

namespace {

class Bytes {
public:
    // Shifting an unsigned copy puts the lowest byte first whatever the machine's own order: -2
    // becomes FE FF FF FF.
    void Int(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) mBytes.push_back(uint8_t(u >> (8 * i)));
    }
    void Double(double v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) mBytes.push_back(uint8_t(u >> (8 * i)));
    }
    // A length other than -2 is written as given while all of the text still follows, so the
    // prefix can disagree with the bytes after it.
    void Text(const std::string& s, int32_t length) {
        Int(length == -2 ? int32_t(s.size()) : length);
        mBytes.insert(mBytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> mBytes;
};

} // namespace

void AwayFromDefaults(double (&params)[kNumParams]) {
    const auto& table = ParamTable();
    for (int i = 0; i < kNumParams; ++i) {
        const auto& s = table[size_t(i)];
        switch (s.kind) {
        case ParamKind::Number:
        case ParamKind::Frequency: {
            // A point 3/8 of the way from the bottom, off the default, not on a step.
            double v = s.minValue + 0.37 * (s.maxValue - s.minValue);
            // With a range of 0 to 100 the value is about 37, or about 61 when 37 is itself the
            // default.
            if (v == s.defaultValue) v = s.minValue + 0.61 * (s.maxValue - s.minValue);
            params[i] = v;
            break;
        }
        case ParamKind::Switch: params[i] = s.defaultValue >= 0.5 ? 0.0 : 1.0; break;
        case ParamKind::List: params[i] = s.defaultValue == 3 ? 4.0 : 3.0; break;
        }
    }
}

ChunkFields TypicalFields(int version) {
    ChunkFields f;
    f.version = version;
    for (int i = 0; i < kBandCount; ++i) {
        // The steps are exact in binary, so values can be compared without rounding. Band 0 gets
        // -3.25 and 1.5, band 1 gets -2.75 and 1.25; the two curves meet at no whole band.
        f.first[i] = -3.25 + 0.5 * i;
        f.second[i] = 1.5 - 0.25 * i;
    }
    AwayFromDefaults(f.params);
    return f;
}

std::vector<uint8_t> WriteChunkBytes(const ChunkFields& f) {
    Bytes b;
    b.Int(0x4D575331); // 'MWS1'
    b.Int(f.version);
    b.Int(f.accent);
    b.Int(f.width);
    b.Int(f.height);
    b.Int(f.hasTarget);
    for (double v : f.first) b.Double(v);
    if (f.version >= 2) b.Text(f.source, f.sourceLength);
    // The first 24 parameters stand here in every version; the rest follow only from version 4 on,
    // after the second curve.
    for (int i = 0; i < 24; ++i) b.Double(f.params[i]);
    if (f.version >= 3)
        for (double v : f.second) b.Double(v);
    if (f.version >= 4) {
        b.Int(f.bypass);
        b.Int(f.count);
        // The count goes out unchanged, but the loop is held to 0 to 32 values: -1 writes none and
        // 40 writes 32, so the index stays below 56.
        const int32_t own = std::min<int32_t>(std::max<int32_t>(f.count, 0), 32);
        for (int i = 24; i < 24 + own; ++i) b.Double(f.params[i]);
        for (double v : f.extraParams) b.Double(v);
    }
    if (f.version >= 5) {
        // Bypass is repeated in the blocks of versions 5 and 6, so a version 6 chunk carries it
        // three times.
        b.Int(f.bypass);
        b.Text(f.presetName, f.presetNameLength);
        b.Int(f.modified);
    }
    if (f.version >= 6) {
        b.Int(f.bypass);
        b.Int(f.factory);
    }
    return b.mBytes;
}

iplug::IByteChunk ToChunk(const std::vector<uint8_t>& bytes) {
    iplug::IByteChunk c;
    c.PutBytes(bytes.data(), int(bytes.size()));
    return c;
}

} // namespace statetest
