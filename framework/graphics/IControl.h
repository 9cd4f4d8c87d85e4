// The base of every editor control: its rectangles, values (each optionally bound to a
// parameter), text style, visibility and the event callbacks the graphics context calls. All
// coordinates are base units; everything runs on the UI thread. Controls are created with new
// and owned by the graphics context from IGraphics::AttachControl on.
#pragma once

#include "IGraphicsStructs.h"
#include "IPopupMenu.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace iplug {
class IEditorDelegate;
class IParam;
} // namespace iplug

namespace iplug::igraphics {

class IGraphics;
class IControl;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

// Called when a control's value changes from the user (SetDirty with triggerAction).
using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action = nullptr);
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // --- Events, in base units. The defaults do what a plain control needs. ---

    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
    // dX, dY: the movement since the last event, in base units.
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    // Default: the value under the pointer returns to its default (SetValueToDefault).
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    // d: +1 or -1 per notch.
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // Default: marks the mouse as over and redraws.
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    // Default: clears the mouse-over flag and redraws.
    virtual void OnMouseOut();
    // menu: the menu or submenu holding the chosen item; null when the menu was dismissed.
    virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx);
    // The committed text of a text entry this control opened (never called on cancel).
    virtual void OnTextEntryCompletion(const char* str, int valIdx);
    // Data from the plug-in for this control's tag (meters).
    virtual void OnMsgFromDelegate(int msgTag, int dataSize, const void* data);
    // The rectangles changed (SetTargetAndDrawRECTs) or the window was rescaled.
    virtual void OnResize() {}
    virtual void OnRescale() {}
    // After AttachControl has given the control its graphics context and tag.
    virtual void OnAttached() {}

    virtual void Draw(IGraphics& g) = 0;
    // Default: the target rectangle contains the point.
    virtual bool IsHit(float x, float y) const;
    // Asked on every display tick; true redraws. Default: the dirty flag.
    virtual bool IsDirty();
    // The value a pointer position addresses: value 0 for a one-value control, else kNoValIdx.
    virtual int GetValIdxForPos(float x, float y) const;

    // --- Values: normalised 0..1 ---

    int NVals() const { return int(mVals.size()); }
    virtual void SetNVals(int nVals);
    double GetValue(int valIdx = 0) const;
    void SetValue(double value, int valIdx = 0);
    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // The bound parameter of a value, null for an unbound one or without a delegate.
    const IParam* GetParam(int valIdx = 0) const;
    // The delegate pushed a parameter's value (host, preset, automation).
    virtual void SetValueFromDelegate(double value, int valIdx = 0);
    // Sets the value and sends it as from the user (SetDirty with triggerAction).
    virtual void SetValueFromUserInput(double value, int valIdx = 0);
    // Marks the control for redraw; with triggerAction every bound value of valIdx (all values for
    // kNoValIdx) is sent to the host through the editor delegate and the action runs.
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
    void SetClean() { mDirty = false; }
    // Values of valIdx (all for kNoValIdx) to their parameters' defaults, sent to the host.
    void SetValueToDefault(int valIdx = kNoValIdx);

    // --- Geometry and state ---

    const IRECT& GetRECT() const { return mRECT; }
    void SetRECT(const IRECT& r) { mRECT = r; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
    void SetTargetAndDrawRECTs(const IRECT& r);
    void Hide(bool hide);
    bool IsHidden() const { return mHide; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    void SetMouseIsOver(bool over) { mMouseIsOver = over; }
    const IText& GetText() const { return mText; }
    virtual void SetText(const IText& text) { mText = text; }
    // Characters a text entry opened by this control accepts.
    void SetTextEntryLength(int length) { mTextEntryLength = length; }
    int GetTextEntryLength() const { return mTextEntryLength; }
    void SetTooltip(const char* str) { mTooltip = str ? str : ""; }
    const std::string& GetTooltip() const { return mTooltip; }
    void SetActionFunction(IActionFunction action) { mActionFunc = std::move(action); }
    int GetTag() const { return mTag; }
    const std::string& GetGroup() const { return mGroup; }

    // The graphics context and the editor delegate; null before AttachControl.
    IGraphics* GetUI() const { return mGraphics; }
    IEditorDelegate* GetDelegate() const { return mDelegate; }

    template <class T>
    T* As() {
        return dynamic_cast<T*>(this);
    }

protected:
    IRECT mRECT;
    IRECT mTargetRECT;
    IText mText;
    bool mMouseIsOver = false;

private:
    friend class IGraphics;

    struct Val {
        int paramIdx = kNoParameter;
        double value = 0.0;
    };

    std::vector<Val> mVals;
    IActionFunction mActionFunc;
    IGraphics* mGraphics = nullptr;
    IEditorDelegate* mDelegate = nullptr;
    int mTag = kNoTag;
    std::string mGroup;
    std::string mTooltip;
    int mTextEntryLength = 256;
    bool mDirty = true;
    bool mHide = false;
    bool mIgnoreMouse = false;
};

} // namespace iplug::igraphics
