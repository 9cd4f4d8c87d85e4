// The module's editor code: what connects the plug-in to the graphics layer. Each instance the
// module makes gets the editor bridge, the layout and the message box; the plug-in library
// itself stays free of the graphics layer. Linked into the module and the editor tests only.
#include "EditorHooks.h"

#include "Alvemorne.h"
#include "DrawingLibraries.h"
#include "EditorLayout.h"
#include "EditorScreenshot.h"
#include "IControls.h"
#include "IGraphics.h"
#include "PlugEntry.h"

#include <algorithm>

namespace alvemorne::plugin {

namespace {

using namespace iplug::igraphics;

// As the module loads: the drawing libraries it brought stay when it goes.
[[maybe_unused]] const bool kDrawingLibrariesKept = (KeepDrawingLibrariesLoaded(), true);

class GraphicsEditorBridge final : public EditorBridge {
public:
    explicit GraphicsEditorBridge(Alvemorne& plugin) : mPlugin(plugin) {}

    float PlatformScale(const IGraphics& ui) const override { return ui.GetPlatformWindowScale(); }
    float DrawScale(const IGraphics& ui) const override { return ui.GetDrawScale(); }
    bool IsModal(const IGraphics& ui) const override { return ui.IsModal(); }

    void Rebuild(IGraphics& ui) override {
        ui.RemoveAllControls();
        mPlugin.LayoutUI(&ui);
    }

    bool SetControlText(IGraphics& ui, int ctrlTag, const std::string& text) override {
        auto* c = ui.GetControlWithTag(ctrlTag);
        auto* t = c ? c->As<ITextControl>() : nullptr;
        if (!t) return false;
        t->SetStr(text.c_str());
        return true;
    }

    void MarkControlDirty(IGraphics& ui, int ctrlTag) override {
        if (IControl* c = ui.GetControlWithTag(ctrlTag)) c->SetDirty(false);
    }

    void Resize(IGraphics& ui, int baseWidth, int baseHeight, float drawScale, bool resizeWindow) override {
        ui.Resize(baseWidth, baseHeight, drawScale, resizeWindow);
    }

    int ShowMessageBox(IGraphics& ui, const std::string& text, const std::string& caption, int type) override {
        return ui.ShowMessageBox(text.c_str(), caption.c_str(), type);
    }

    bool WriteScreenshot(const std::string& path, float scale, std::string& error) override {
        EditorScreenshotRequest request;
        request.baseWidth = kEditorBaseWidth;
        request.baseHeight = kEditorBaseHeight;
        request.scale = scale;
        // The shot has its own graphics context; the plug-in's open editor, if any, stays as it is.
        auto layout = [this](IGraphics& g) {
            mPlugin.LayoutUI(&g);
            // What the idle ticks would have pushed into an open editor.
            std::string status;
            for (int attempt = 0; attempt < 100 && !mPlugin.GetStatusLineText(status); ++attempt) {
            }
            SetControlText(g, kCtrlTagStatus, status);
            const std::string title = mPlugin.GetTitle();
            SetControlText(g, kCtrlTagTitle, title.empty() ? "ALVEMORNE" : title);
            // The meters as they stood at the end of the run: what is still queued, then the last
            // levels, which a new editor would otherwise only see with the next audio.
            mPlugin.TransmitMeters();
            for (int tag : {kCtrlTagInputMeter, kCtrlTagOutputMeter})
                if (const auto levels = mPlugin.LastMeterLevels(tag))
                    g.SendControlMsgFromDelegate(tag, iplug::kUpdateMessage, int(sizeof *levels), &*levels);
        };
        return WriteEditorScreenshot(mPlugin, request, layout, path, error);
    }

private:
    Alvemorne& mPlugin;
};

} // namespace

void Alvemorne::LayoutUI(IGraphics* ui) {
    if (!ui) return;
    LayoutEditor(*ui, *this);
    // The next idle tick pushes the status text into the new line even when it has not changed.
    mStatusText.clear();
}

IGraphics* Alvemorne::MakeGraphicsHook() {
    // A broken screen scale must not turn the size into nothing or infinity.
    const float s = mScreenScale > 0.f ? mScreenScale : 1.f;
    float scale = std::min(float(GetEditorHeight()) / (s * float(kEditorBaseHeight)),
                           float(GetEditorWidth()) / (s * float(kEditorBaseWidth)));
    if (!(scale > 0.f)) scale = 1.f;
    return new IGraphics(*this, kEditorBaseWidth, kEditorBaseHeight, 60, scale);
}

// The hooks the framework's view opens the editor with, the bridge the idle work and sizing
// use, and the message box the flows ask their questions in (no editor: 0, so a question counts
// as No).
void InstallEditor(Alvemorne& plugin) {
    plugin.mMakeGraphicsFunc = [&plugin] { return plugin.MakeGraphicsHook(); };
    plugin.mLayoutFunc = [&plugin](IGraphics* ui) { plugin.LayoutUI(ui); };
    plugin.SetEditorBridge(std::make_unique<GraphicsEditorBridge>(plugin));
    plugin.SetMessageBoxHook([&plugin](const std::string& text, const std::string& caption, int type) {
        EditorBridge* bridge = plugin.GetEditorBridge();
        IGraphics* ui = plugin.GetUI();
        return bridge && ui ? bridge->ShowMessageBox(*ui, text, caption, type) : 0;
    });
}

} // namespace alvemorne::plugin

namespace iplug {

IPlugVST3* MakePlug(const InstanceInfo& info) {
    auto* plugin = new alvemorne::plugin::Alvemorne(info);
    alvemorne::plugin::InstallEditor(*plugin);
    return plugin;
}

} // namespace iplug
