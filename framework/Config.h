// The configuration record a plug-in hands to the framework, and the per-instance record the
// factory passes to the plug-in's constructor.
#pragma once

#include <cstdint>
#include <string>

namespace iplug {

enum EPlugType {
    kEffect = 0,
};

struct Config {
    int nParams = 0;
    // One preset slot means no program list and no program parameter; more are not offered.
    int nPresets = 1;
    // Space-separated "inputs-outputs" pairs, e.g. "1-1 2-2"; the widest pair is the default.
    std::string channelIOStr;
    std::string pluginName;
    std::string productName;
    std::string mfrName;
    // 0xMMMMmmbb: major, minor and bug-fix numbers.
    int vendorVersion = 0;
    // Four-character codes, first character in the most significant byte.
    int uniqueID = 0;
    int mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = true;
    EPlugType plugType = kEffect;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    std::string bundleID;
    std::string appGroupID;
    // VST3 class information.
    std::string vst3Subcategory = "Fx";
    std::string vendorUrl;
    std::string vendorEmail;
};

// A four-character code as one integer, first character in the most significant byte.
constexpr int FourCC(const char (&code)[5]) {
    return int((unsigned(uint8_t(code[0])) << 24) | (unsigned(uint8_t(code[1])) << 16) |
               (unsigned(uint8_t(code[2])) << 8) | unsigned(uint8_t(code[3])));
}

// "major.minor.bug" of a 0xMMMMmmbb version, e.g. "0.9.22" for 0x00000916.
inline std::string VersionString(int vendorVersion) {
    return std::to_string((vendorVersion >> 16) & 0xFFFF) + "." + std::to_string((vendorVersion >> 8) & 0xFF) + "." +
           std::to_string(vendorVersion & 0xFF);
}

// Per-instance data from the factory; nothing is needed yet beyond the instance's existence.
struct InstanceInfo {};

} // namespace iplug
