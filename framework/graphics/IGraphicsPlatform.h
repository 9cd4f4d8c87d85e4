// The one seam between the graphics context and the system: a GL surface to draw on (an X11
// child window with GLX, or an OSMesa buffer offscreen), the cursor, the window size, a nested
// event loop for modal boxes, and the desktop services (file chooser, browser). Implementations
// live in platform/ (X11) and framework/graphics/offscreen; tests may provide their own.
#pragma once

#include "IGraphicsStructs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IGraphics;

// The surface's GL context: OpenGL 2 with a stencil buffer of 8 bits (NanoVG fills concave
// shapes through it).
class IGraphicsPlatform {
public:
    virtual ~IGraphicsPlatform() = default;

    // Makes the surface's GL context current (false when there is none).
    virtual bool MakeCurrent() = 0;
    // The surface's own GL entry point of that name (glXGetProcAddressARB, OSMesaGetProcAddress);
    // null lets the graphics context look the name up in the process.
    virtual void* GetGLProcAddress(const char* /*name*/) { return nullptr; }
    // The frame is drawn: show it (swap buffers, or keep the pixels for ReadPixels).
    virtual void Present() = 0;
    // True when the surface still holds the last frame's pixels when the next one starts, so
    // only what changed needs drawing; false (a swapped window buffer) redraws every frame whole.
    virtual bool KeepsFrame() const { return false; }
    // The surface's size in pixels changed (after IGraphics::Resize); with askHost the window asks
    // its host for the new size.
    virtual void ResizeSurface(int widthPx, int heightPx, bool askHost) = 0;
    virtual void SetCursor(ECursor cursor) = 0;
    // Runs the platform's events until done() is true or the window goes away; false when the
    // window went away (the caller then answers No/OK).
    virtual bool RunModalLoop(const std::function<bool()>& done) = 0;
    // Starts the desktop's file chooser without blocking; completion(path) runs later on the UI
    // thread ("" when cancelled). False when no chooser program exists (completion never runs).
    virtual bool PromptForFile(bool save, const std::string& extensions,
                               std::function<void(const std::string&)> completion) = 0;
    // Opens an address already checked to be http or https.
    virtual bool OpenURL(const std::string& url) = 0;
    // Milliseconds on a steady clock.
    virtual uint64_t NowMs() const = 0;
    // RGBA pixels of the last presented frame, top row first (offscreen surfaces); empty when the
    // surface cannot read back.
    virtual std::vector<uint8_t> ReadPixels(int& widthPx, int& heightPx) { widthPx = heightPx = 0; return {}; }
};

} // namespace iplug::igraphics
