// An editor drawn offscreen and written as a PNG file: a graphics context on the OSMesa surface,
// built by the given layout, drawn and read back. For screenshots of what the plug-in did, on a
// machine without a screen. UI thread; allocates.
#pragma once

#include <functional>
#include <string>

namespace iplug {
class IEditorDelegate;
}

namespace iplug::igraphics {

class IGraphics;

struct EditorScreenshotRequest {
    int baseWidth = 720;
    int baseHeight = 532;
    float scale = 1.f;   // the draw scale, 0.75 to 2
    int frames = 2;      // display ticks before the shot, so live controls show current state
};

// Builds the editor with layout, draws it and writes path. False with error set when the scale
// is out of range, the surface cannot be made or the file cannot be written.
bool WriteEditorScreenshot(IEditorDelegate& delegate, const EditorScreenshotRequest& request,
                           const std::function<void(IGraphics&)>& layout, const std::string& path,
                           std::string& error);

} // namespace iplug::igraphics
