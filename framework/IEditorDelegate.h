// The editor delegate: owner of the parameter objects, the stored editor size, and the calls by
// which an editor reports gestures to the host and the plug-in pushes values and messages to
// the editor. Without an editor (none exists yet) the editor-side calls do nothing.
#pragma once

#include "Constants.h"
#include "IParam.h"

#include <functional>
#include <memory>
#include <vector>

namespace iplug {

namespace igraphics {
class IGraphics;
}

// The open editor as the delegate reaches it. The framework's view fills it in while the editor
// is open, so the delegate itself never links the graphics layer.
struct EditorLink {
    igraphics::IGraphics* ui = nullptr;
    // A bound control shows the value; a control with the tag receives the data.
    void (*paramValueToUI)(igraphics::IGraphics& ui, int paramIdx, double value, bool normalized) = nullptr;
    void (*controlMsgToUI)(igraphics::IGraphics& ui, int ctrlTag, int msgTag, int dataSize, const void* data) = nullptr;
};

class IEditorDelegate {
public:
    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate();
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    // Any thread; null for an index outside 0 .. NParams() - 1.
    IParam* GetParam(int paramIdx);
    const IParam* GetParam(int paramIdx) const;
    int NParams() const { return int(mParams.size()); }

    // --- Gestures towards the host (UI thread) ---

    virtual void BeginInformHostOfParamChange(int /*paramIdx*/) {}
    // Sets the parameter, performs the host edit and informs the plug-in and the editor.
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    virtual void EndInformHostOfParamChange(int /*paramIdx*/) {}

    // The editor's gesture calls. Each parameter has at most one gesture open: a begin while one
    // is open and an end while none is open do nothing, so a control that ends a gesture itself
    // and the graphics context's end after the release send one end for one begin.
    void BeginInformHostOfParamChangeFromUI(int paramIdx);
    void EndInformHostOfParamChangeFromUI(int paramIdx);
    bool IsParamGestureOpen(int paramIdx) const;
    // Ends every open gesture (the editor closes or its controls go away mid-drag).
    void EndAllParamGesturesFromUI();
    // The host's own context menu for a parameter, at a position in window pixels; false when
    // the host offers none.
    virtual bool PopupHostContextMenuForParam(int /*paramIdx*/, int /*x*/, int /*y*/) { return false; }
    // A changed value reached the editor side (also after a host or preset change).
    virtual void OnParamChangeUI(int /*paramIdx*/, EParamSource /*source*/ = kUnknown) {}

    // --- Towards the editor (UI thread) ---

    // A control bound to the parameter shows the value; nothing without an editor.
    virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
    // Data for the control with the tag (meters); dropped without an editor.
    virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* pData = nullptr);
    // Every bound control receives its parameter's value.
    void SendCurrentParamValuesFromDelegate();

    // --- The editor (UI thread) ---

    // Installed by the plug-in; the framework's view calls them when the host opens the editor:
    // the first makes a new graphics context (the view owns it), the second attaches the controls.
    std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
    std::function<void(igraphics::IGraphics*)> mLayoutFunc;

    // The open editor's graphics context, null while no editor is open.
    virtual igraphics::IGraphics* GetUI() { return mEditor.ui; }
    virtual const igraphics::IGraphics* GetUI() const { return mEditor.ui; }
    // The view connects the editor it opened and disconnects it before destroying it.
    void AttachEditor(const EditorLink& link) { mEditor = link; }
    void DetachEditor() { mEditor = {}; }

    // --- Editor window (UI thread; called once an editor exists) ---

    // Clamps a requested editor size in place; true when the request was already valid.
    virtual bool ConstrainEditorResize(int& /*width*/, int& /*height*/) { return true; }
    // The host resized the editor window to this size in pixels.
    virtual void OnParentWindowResize(int /*width*/, int /*height*/) {}
    virtual void OnUIOpen() {}
    virtual void OnUIClose() {}

    // The editor size the host was told last, in pixels (UI thread).
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    void SetEditorSize(int width, int height) {
        mEditorWidth = width;
        mEditorHeight = height;
    }

private:
    std::vector<std::unique_ptr<IParam>> mParams;
    std::vector<bool> mGestureOpen; // per parameter, UI thread only
    int mEditorWidth = 0;
    int mEditorHeight = 0;
    EditorLink mEditor;
};

} // namespace iplug
