// Writing a frame as a PNG file (screenshots of the offscreen surface). UI thread; allocates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iplug::igraphics {

// RGBA pixels, top row first; false when the size is wrong or the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace iplug::igraphics
