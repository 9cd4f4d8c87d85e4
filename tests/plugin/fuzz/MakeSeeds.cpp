// Writes a seed corpus for the fuzz target: chunks of every version, with and without texts, and
// a plain parameter block without the tag.
#include "ChunkWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    int n = 0;
    auto writeBytes = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(n++), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    };
    auto write = [&](const statetest::ChunkFields& f) { return writeBytes(statetest::WriteChunkBytes(f)); };
    for (int version = 1; version <= 7; ++version) {
        statetest::ChunkFields f = statetest::TypicalFields(version);
        if (!write(f)) return 1;
        f.source.clear();
        f.presetName.clear();
        f.hasTarget = 0;
        f.count = 3;
        if (!write(f)) return 1;
    }
    double params[statetest::kNumParams];
    statetest::AwayFromDefaults(params);
    iplug::IByteChunk plain;
    for (double v : params) plain.Put(&v);
    if (!writeBytes({plain.GetData(), plain.GetData() + plain.Size()})) return 1;
    return 0;
}
