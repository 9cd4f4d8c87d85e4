// What the plug-in asks of its open editor's graphics context. The module's editor code
// (EditorHooks.cpp) supplies it, so the plug-in library never links the graphics layer: the
// state and flow tests link that library without X11 or OpenGL. UI thread.
#pragma once

#include <string>

namespace iplug::igraphics {
class IGraphics;
}

namespace alvemorne::plugin {

class EditorBridge {
public:
    using IGraphics = iplug::igraphics::IGraphics;

    virtual ~EditorBridge() = default;

    virtual float PlatformScale(const IGraphics& ui) const = 0;
    virtual float DrawScale(const IGraphics& ui) const = 0;
    // A message box or another nested loop is running: idle work waits.
    virtual bool IsModal(const IGraphics& ui) const = 0;
    // Every control removed (menus and boxes closed first), then the layout again.
    virtual void Rebuild(IGraphics& ui) = 0;
    // The text of the text control with the tag; false without one.
    virtual bool SetControlText(IGraphics& ui, int ctrlTag, const std::string& text) = 0;
    virtual void MarkControlDirty(IGraphics& ui, int ctrlTag) = 0;
    virtual void Resize(IGraphics& ui, int baseWidth, int baseHeight, float drawScale, bool resizeWindow) = 0;
    virtual int ShowMessageBox(IGraphics& ui, const std::string& text, const std::string& caption, int type) = 0;
    // The editor as the layout builds it now, drawn offscreen at scale and written as PNG.
    virtual bool WriteScreenshot(const std::string& path, float scale, std::string& error) = 0;
};

} // namespace alvemorne::plugin
