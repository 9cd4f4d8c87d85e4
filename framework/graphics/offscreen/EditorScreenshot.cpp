// Screenshots of an editor on the offscreen surface.
#include "EditorScreenshot.h"

#include "IGraphics.h"
#include "OffscreenPlatform.h"
#include "PngFile.h"

#include <cmath>
#include <memory>

namespace iplug::igraphics {

// Draws an editor into memory and saves the picture. The request is checked first; then the
// context gets its surface, the layout adds the controls, and the ticks and one full draw run
// before the pixels are read back and written. A failed step sets error and returns false at once.
bool WriteEditorScreenshot(IEditorDelegate& delegate, const EditorScreenshotRequest& request,
                           const std::function<void(IGraphics&)>& layout, const std::string& path,
                           std::string& error) {
    // The editor's own limits; they also keep a typo from asking for a giant surface.
    if (!(request.scale >= 0.75f && request.scale <= 2.f)) {
        // The range test is negated so that a NaN scale, which fails every comparison, is refused
        // too.
        error = "the scale must lie between 0.75 and 2";
        return false;
    }
    if (request.baseWidth <= 0 || request.baseHeight <= 0) {
        error = "the editor has no size";
        return false;
    }
    IGraphics g(delegate, request.baseWidth, request.baseHeight, 60, request.scale);
    auto platform = std::make_unique<OffscreenPlatform>(g.WindowWidth(), g.WindowHeight());
    if (!platform->IsValid()) {
        error = "no offscreen drawing surface (OSMesa)";
        return false;
    }
    // Taken before the move below empties platform; the pixels are read through it later.
    OffscreenPlatform* surface = platform.get();
    g.SetPlatform(std::move(platform));
    if (layout) layout(g);
    g.SetAllControlsDirty();
    // A frames value of 0 or less still gives one tick.
    for (int i = 0; i < std::max(1, request.frames); ++i) g.OnDisplayTick();
    g.DrawFrame();
    int w = 0, h = 0;
    const std::vector<uint8_t> pixels = surface->ReadPixels(w, h);
    if (pixels.empty()) {
        error = "the editor could not be drawn";
        return false;
    }
    if (!WritePng(path, pixels, w, h)) {
        error = "could not write " + path;
        return false;
    }
    return true;
}

} // namespace iplug::igraphics
