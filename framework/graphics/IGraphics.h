// The editor's graphics context: it owns the controls, dispatches pointer and key events to
// them (opening and closing the host gestures of their bound parameters), redraws what is dirty
// on each display tick with NanoVG, and shows the editor's own menus, text entry and message
// boxes. It draws on whatever GL surface its platform gives it (an X11 child window, or an
// offscreen buffer for tests and screenshots); nothing here includes X11, GLX or OSMesa.
// Everything runs on the UI thread. Coordinates are base units (720 x 532 for the editor) unless
// a name says pixels; the window is base size x draw scale x platform scale pixels.
#pragma once

#include "IControl.h"
#include "IGraphicsStructs.h"
#include "IPopupMenu.h"
#include "MessageBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct NVGcontext;

namespace iplug {
class IEditorDelegate;
}

namespace iplug::igraphics {

class IGraphicsPlatform;

// An SVG image loaded by IGraphics::LoadSVG; empty when it did not load.
struct ISVG {
    int mId = -1;         // the graphics context's image slot
    float mWidth = 0.f;   // in the units it was loaded with
    float mHeight = 0.f;
    bool IsValid() const { return mId >= 0 && mWidth > 0.f && mHeight > 0.f; }
    float W() const { return mWidth; }
    float H() const { return mHeight; }
};

enum class EFileAction { Open, Save };

// Options of PathFill and PathStroke (the editor uses the defaults).
struct IFillOptions {
    bool mEvenOdd = false; // false: non-zero winding
    bool mPreserve = false;
};
enum class ELineJoin { Miter, Round, Bevel };
enum class ELineCap { Butt, Round, Square };
struct IStrokeOptions {
    ELineJoin mJoin = ELineJoin::Miter;
    ELineCap mCap = ELineCap::Butt;
    float mMiterLimit = 10.f;
    bool mPreserve = false;
};

class IGraphics {
public:
    // w, h: base size; fps: display ticks per second; scale: initial draw scale.
    IGraphics(IEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
    virtual ~IGraphics();
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // Connects the surface the context draws on (window or offscreen); the context owns it.
    void SetPlatform(std::unique_ptr<IGraphicsPlatform> platform);
    IGraphicsPlatform* GetPlatform() const { return mPlatform.get(); }

    // --- Resources ---

    // Registers a font under fontID from the module's embedded resource fileName
    // ("Roboto-Regular.ttf"); false when no such resource exists.
    bool LoadFont(const char* fontID, const char* fileName);
    // The embedded SVG resource of that name, sized in units at dpi; an empty ISVG when missing or
    // unreadable.
    ISVG LoadSVG(const char* fileName, const char* units = "px", float dpi = 72.f);

    // --- Controls ---

    void AttachPanelBackground(const IPattern& pattern);
    // Takes ownership; attach order is drawing order and the reverse of hit-test order.
    IControl* AttachControl(IControl* control, int ctrlTag = kNoTag, const char* group = "");
    IControl* GetControlWithTag(int ctrlTag) const;
    IControl* GetControl(int index) const;
    int NControls() const;
    // Closes an open menu, text entry or message box first, ends open gestures, then deletes
    // every control (the background too).
    void RemoveAllControls();
    void SetAllControlsDirty();
    void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
    // When true the layout runs again after every resize; the editor keeps false.
    void SetLayoutOnResize(bool layout) { mLayoutOnResize = layout; }
    bool GetLayoutOnResize() const { return mLayoutOnResize; }

    // --- Size and scale ---

    int Width() const { return mWidth; }   // base units
    int Height() const { return mHeight; } // base units
    float GetDrawScale() const { return mDrawScale; }
    // The platform's content scale (high-density screens), 1 on ordinary ones.
    float GetPlatformWindowScale() const { return mPlatformScale; }
    void SetPlatformWindowScale(float scale);
    float GetTotalScale() const { return mDrawScale * mPlatformScale; }
    // Window size in pixels.
    int WindowWidth() const;
    int WindowHeight() const;
    // New base size and draw scale; with needsPlatformResize the platform asks the host to resize
    // the window. The pointer capture survives (a corner drag goes on).
    void Resize(int w, int h, float scale, bool needsPlatformResize = true);

    // --- Services ---

    // Opens the menu at the anchor; the choice reaches control.OnPopupMenuSelection. The menu
    // stays owned by the control.
    void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx = 0);
    // Opens the one-line text entry over bounds, prefilled with str, limited to the control's
    // text-entry length; Enter or a click outside commits, Escape cancels.
    void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                         int valIdx = 0);
    // The control whose text entry is open, or null.
    IControl* GetControlInTextEntry() const;
    bool IsPopupMenuOpen() const;
    // A modal box drawn in the editor: type kMessageBoxOk or kMessageBoxYesNo; returns
    // kMessageBoxAnswerOk, kMessageBoxYes or kMessageBoxNo once answered (the editor closing
    // answers No or OK). Runs a nested event loop; IsModal() is true meanwhile.
    int ShowMessageBox(const char* text, const char* caption, int type);
    bool IsModal() const { return mModalDepth > 0; }
    // The desktop's file chooser; completion gets the chosen path (empty when cancelled) later,
    // on the UI thread, unless this context is gone by then. extensions: space-separated.
    void PromptForFile(EFileAction action, const char* extensions, std::function<void(const std::string&)> completion);
    // Opens an http or https address in the browser; false for any other address.
    bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                 const char* errMsgOnFailure = nullptr);
    // Returns the cursor shown before.
    ECursor SetMouseCursor(ECursor cursor = ECursor::ARROW);
    ECursor GetMouseCursor() const { return mCursor; }
    // Width of str in the style (base units); bounds gets its box aligned as DrawText would.
    float MeasureText(const IText& text, const char* str, IRECT& bounds) const;

    // --- Drawing, in base units, during Draw only ---

    void FillRect(const IColor& c, const IRECT& r);
    void DrawRect(const IColor& c, const IRECT& r, float thickness = 1.f);
    void FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius);
    void DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float thickness = 1.f);
    void FillEllipse(const IColor& c, const IRECT& r);
    void DrawEllipse(const IColor& c, const IRECT& r, float thickness = 1.f);
    void FillCircle(const IColor& c, float cx, float cy, float r);
    void DrawCircle(const IColor& c, float cx, float cy, float r, float thickness = 1.f);
    void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3);
    void FillConvexPolygon(const IColor& c, const float* x, const float* y, int n);
    void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float thickness = 1.f);
    void DrawDottedLine(const IColor& c, float x1, float y1, float x2, float y2, float thickness = 1.f,
                        float dashLen = 2.f);
    // Angles in degrees, clockwise from 12 o'clock.
    void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, float thickness = 1.f);
    void FillArc(const IColor& c, float cx, float cy, float r, float a1, float a2);
    void PathClear();
    void PathMoveTo(float x, float y);
    void PathLineTo(float x, float y);
    void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2);
    void PathArc(float cx, float cy, float r, float a1, float a2);
    void PathClose();
    void PathFill(const IPattern& pattern, const IFillOptions& options = {});
    void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = {});
    void DrawText(const IText& text, const char* str, const IRECT& bounds);
    void DrawSVG(const ISVG& svg, const IRECT& bounds);
    // The drawing clip (base units), intersected with the control's own rectangle while it draws.
    void PushClip(const IRECT& r);
    void PopClip();

    // --- Layers, during Draw only ---
    //   if (!g.CheckLayer(mLayer)) { g.StartLayer(this, r); ...draw...; mLayer = g.EndLayer(); }
    //   g.DrawLayer(mLayer);
    // What is drawn from StartLayer to EndLayer goes into a new layer over r (base units, whole
    // pixels around it), clipped as the control's drawing is. Without framebuffer objects it is
    // drawn into the frame as usual and EndLayer returns null. Layers do not nest.
    void StartLayer(IControl* control, const IRECT& r);
    ILayerPtr EndLayer();
    // The layer holds pixels that DrawLayer can show now: made in this GL context at the current
    // scale, and not invalidated.
    bool CheckLayer(const ILayerPtr& layer) const;
    // Draws the layer's pixels where they were drawn (nothing when CheckLayer fails). opaque: every
    // pixel of the layer inside the clip is opaque, so they are copied instead of blended (far
    // cheaper on a software renderer; the frame's drawing so far is sent first).
    void DrawLayer(const ILayerPtr& layer, bool opaque = false);

    // --- From the plug-in (UI thread) ---

    // Every control bound to the parameter shows the normalised value (except the one given).
    void SetParameterValueFromDelegate(int paramIdx, double normalized, IControl* except = nullptr);
    // Data for the controls with the tag (meters).
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data);

    // --- What is open, for scripted events and tests ---

    bool IsMessageBoxOpen() const;
    // A button of the open message box (kMessageBoxAnswerOk, kMessageBoxYes or kMessageBoxNo);
    // empty when there is none.
    IRECT GetMessageBoxButtonRect(int answer) const;
    // An item of the open menu's panel at level (0 the menu, 1 its open submenu ...); empty when
    // it is not shown.
    IRECT GetPopupMenuItemRect(int level, int item) const;
    // The text of the open text entry ("" when none).
    std::string GetTextEntryString() const;
    IControl* GetCapturedControl() const;
    IControl* GetMouseOverControl() const;

    // --- Events from the platform or a scripted source; positions in window pixels ---

    // An open message box, menu or text entry takes the press first. Otherwise: the right button
    // alone on a value bound to a parameter (GetValIdxForPos) opens the host's menu for it and
    // goes no further; any other press captures the topmost control hit (reverse attach order,
    // hidden and mouse-ignoring controls skipped), begins the gesture of each of its bound
    // values, then calls OnMouseDown, or OnMouseDblClick for a second left press on the same
    // control within the double-click time and 4 pixels. The gestures end after OnMouseUp, when
    // the capture is lost, or when the controls go away. timeMs: the event's time on a steady
    // millisecond clock.
    void OnMouseDown(float px, float py, const IMouseMod& mod, uint64_t timeMs);
    void OnMouseUp(float px, float py, const IMouseMod& mod);
    // A pointer movement, with or without a button held.
    void OnMouseMove(float px, float py, const IMouseMod& mod);
    // d: notches, positive away from the user. The control under the pointer gets them inside
    // gestures of its bound values (unless a press holds them already).
    void OnMouseWheel(float px, float py, const IMouseMod& mod, float d);
    void OnMouseLeave();
    // The platform lost the pointer grab mid-drag: the drag ends as if released.
    void OnMouseCaptureLost();
    // True when the key was used (by a text entry, menu or message box).
    bool OnKeyDown(const IKeyPress& key);
    // Asks IsDirty of every control (hidden ones too) once and redraws when any answered true or
    // an overlay changed: only the dirty controls' areas (those that meet merged into one) when
    // the surface keeps its pixels (IGraphicsPlatform::KeepsFrame), else the whole frame. Returns
    // whether it drew.
    bool OnDisplayTick();
    // Draws the whole frame now (the platform presents it).
    void DrawFrame();
    // The editor is closing: answers an open message box, drops menus and entries, ends gestures.
    // While IsModal(), the context must outlive the ShowMessageBox call on the stack: close it,
    // and delete it once that call has returned.
    void CloseWindow();

    double GetDoubleClickTimeMs() const { return mDoubleClickMs; }
    void SetDoubleClickTimeMs(double ms) { mDoubleClickMs = ms; }

    IEditorDelegate& GetDelegate() const { return mDelegate; }
    NVGcontext* GetNVGContext() const { return mVG; }

private:
    friend class ILayer;
    struct Impl;

    bool MakeCurrent() const;
    void RegisterFont(const char* fontID);
    int FontFor(const IText& text) const; // NanoVG font id, -1 without fonts
    void ReleaseImages(); // with the layers and framebuffers
    void ReleaseLayer(int slot, uint64_t context);
    void ReleaseFramebuffers();
    // The frame's framebuffer: a surface that drops its pixels at a swap is drawn through an
    // object of the context's own, which keeps them. False when there is none to draw into.
    bool BindFrameTarget();
    void PresentFrameTarget();
    void ReleaseSvgHandles();
    IControl* HitTest(float x, float y) const;
    void ReleaseCapture();
    void SetOver(IControl* c, float x, float y, const IMouseMod& mod);
    void CloseOverlays();
    void FinishMenu(IPopupMenu* chosen);
    void FinishTextEntry(bool commit);
    size_t TextEntryPosAt(float x) const;
    float TextEntryCaretX(size_t pos) const;
    void ScrollTextEntryToCaret();
    std::vector<std::string> WrapText(const std::string& s, float width) const;
    void DrawOverlays();
    // Draws the controls that meet each region again inside it (all of them when the list is
    // empty or the frame must be whole), then presents once.
    void DrawRegions(const std::vector<IRECT>& regions);
    // Opaque rectangles set by GL directly, outside NanoVG (its batch sent first).
    bool DirectPixels(const IRECT& r, int& l, int& t, int& rr, int& b) const;
    void ClearRect(const IColor& c, const IRECT& r);
    void SetFrameScissor(); // the GL scissor of a partial frame, or none
    // NanoVG's scissor from the innermost clip; none without a clip.
    void ScissorToClip();
    // After a layer (made or not): the frame's NanoVG frame again at the current scale, its state
    // saved under the control's (DrawRegions restores it), the control's clip applied.
    void ResumeFrame();
    void ApplyText(const IText& text) const;
    float SnapPx(float v) const;

    std::unique_ptr<Impl> mImpl;
    IEditorDelegate& mDelegate;
    std::unique_ptr<IGraphicsPlatform> mPlatform;
    NVGcontext* mVG = nullptr;
    int mWidth, mHeight, mFps;
    float mDrawScale, mPlatformScale = 1.f;
    bool mEnableMouseOver = false;
    bool mLayoutOnResize = false;
    int mModalDepth = 0;
    ECursor mCursor = ECursor::ARROW;
    double mDoubleClickMs = 400.0;
};

} // namespace iplug::igraphics
