// The graphics context: surface and fonts, the controls, and the dispatch of pointer and key
// events with the host gestures of bound parameters. Drawing, overlays and images live in
// IGraphicsDraw.cpp, IGraphicsOverlays.cpp and IGraphicsSvg.cpp.
#include "IGraphics.h"

#include "IControls.h"
#include "IEditorDelegate.h"
#include "IGraphicsImpl.h"
#include "IGraphicsPlatform.h"
#include "NanoVgStrokes.h"
#include "nanovg.h"
#define NANOVG_GL2 1
#include "nanovg_gl.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

// A second press within this distance (window pixels) and the double-click time is a double click.
constexpr float kDoubleClickSlopPx = 4.f;

void* LookUpGl(const char* name, void* user) {
    auto* platform = static_cast<IGraphicsPlatform*>(user);
    if (void* p = platform->GetGLProcAddress(name)) return p;
    return dlsym(RTLD_DEFAULT, name);
}

} // namespace

IGraphics::IGraphics(IEditorDelegate& dlg, int w, int h, int fps, float scale)
    : mImpl(std::make_unique<Impl>()), mDelegate(dlg), mWidth(w), mHeight(h), mFps(fps), mDrawScale(scale) {}

IGraphics::~IGraphics() {
    CloseWindow();
    mImpl->mControls.clear();
    if (mVG && mPlatform && mPlatform->MakeCurrent()) {
        gGl = &mImpl->mGl;
        ReleaseImages();
        nvgDeleteGL2(mVG);
    }
    ReleaseSvgHandles();
    mVG = nullptr;
}

void IGraphics::SetPlatform(std::unique_ptr<IGraphicsPlatform> platform) {
    if (mVG && mPlatform && mPlatform->MakeCurrent()) {
        gGl = &mImpl->mGl;
        ReleaseImages();
        nvgDeleteGL2(mVG);
    }
    mVG = nullptr;
    for (auto& f : mImpl->mFonts) f.mNvgId = -1;
    mPlatform = std::move(platform);
    if (!mPlatform || !mPlatform->MakeCurrent()) return;
    mImpl->mGlReady = LoadGlFunctions(mImpl->mGl, &LookUpGl, mPlatform.get());
    if (!mImpl->mGlReady) return;
    gGl = &mImpl->mGl;
    // Stencil strokes: a translucent curve that crosses itself is still drawn once.
    mVG = nvgCreateGL2(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (!mVG) return;
    InstallStrokeChoice(mVG);
    mImpl->mFramebuffers = FramebuffersUsable(mImpl->mGl);
    ++mImpl->mContextId;
    for (auto& f : mImpl->mFonts) RegisterFont(f.mId.c_str());
    SetAllControlsDirty();
}

bool IGraphics::MakeCurrent() const {
    if (!mVG || !mPlatform || !mPlatform->MakeCurrent()) return false;
    gGl = &mImpl->mGl;
    return true;
}

// --- Fonts ---

bool IGraphics::LoadFont(const char* fontID, const char* fileName) {
    if (!fontID || !fileName) return false;
    for (const auto& f : mImpl->mFonts)
        if (f.mId == fontID) return true; // a rebuilt layout loads them again
    const EmbeddedResource* res = FindEmbeddedResource(fileName);
    if (!res) return false;
    mImpl->mFonts.push_back({fontID, res, -1});
    RegisterFont(fontID);
    return true;
}

void IGraphics::RegisterFont(const char* fontID) {
    if (!mVG) return;
    for (auto& f : mImpl->mFonts) {
        if (f.mId != fontID || f.mNvgId >= 0) continue;
        // NanoVG only reads the data (freeData 0): the resource stays in the module.
        f.mNvgId = nvgCreateFontMem(mVG, f.mId.c_str(), const_cast<unsigned char*>(f.mResource->mData),
                                    int(f.mResource->mSize), 0);
    }
}

int IGraphics::FontFor(const IText& text) const {
    for (const auto& f : mImpl->mFonts)
        if (f.mId == text.mFont && f.mNvgId >= 0) return f.mNvgId;
    // An unknown font id falls back to the first font loaded.
    for (const auto& f : mImpl->mFonts)
        if (f.mNvgId >= 0) return f.mNvgId;
    return -1;
}

// --- Controls ---

void IGraphics::AttachPanelBackground(const IPattern& pattern) {
    auto* bg = new IPanelControl(IRECT(0, 0, float(mWidth), float(mHeight)), pattern);
    bg->SetIgnoreMouse(true);
    AttachControl(bg);
}

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag, const char* group) {
    if (!control) return nullptr;
    mImpl->mControls.emplace_back(control);
    control->mGraphics = this;
    control->mDelegate = &mDelegate;
    control->mTag = ctrlTag;
    control->mGroup = group ? group : "";
    for (int v = 0; v < control->NVals(); ++v)
        if (const IParam* p = control->GetParam(v)) control->SetValue(p->GetNormalized(), v);
    control->OnAttached();
    control->SetDirty(false);
    return control;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const {
    if (ctrlTag == kNoTag) return nullptr;
    for (const auto& c : mImpl->mControls)
        if (c->GetTag() == ctrlTag) return c.get();
    return nullptr;
}

IControl* IGraphics::GetControl(int index) const {
    return index >= 0 && index < NControls() ? mImpl->mControls[size_t(index)].get() : nullptr;
}

int IGraphics::NControls() const { return int(mImpl->mControls.size()); }

void IGraphics::RemoveAllControls() {
    CloseOverlays();
    ReleaseCapture();
    mDelegate.EndAllParamGesturesFromUI();
    mImpl->mOver = nullptr;
    mImpl->mLastPressControl = nullptr;
    mImpl->mLastPressValid = false;
    // Controls may ask the context for things while they are deleted: take them out first.
    auto controls = std::move(mImpl->mControls);
    mImpl->mControls.clear();
    ++mImpl->mRemovals;
    controls.clear();
    mImpl->mOverlayDirty = true;
    mImpl->mFullFrame = true;
}

void IGraphics::SetAllControlsDirty() {
    for (const auto& c : mImpl->mControls) c->SetDirty(false);
    mImpl->mOverlayDirty = true;
    mImpl->mFullFrame = true;
}

void IGraphics::SetParameterValueFromDelegate(int paramIdx, double normalized, IControl* except) {
    if (paramIdx <= kNoParameter) return;
    for (const auto& c : mImpl->mControls) {
        if (c.get() == except) continue;
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == paramIdx) c->SetValueFromDelegate(normalized, v);
    }
}

void IGraphics::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) {
    if (ctrlTag == kNoTag) return;
    for (const auto& c : mImpl->mControls)
        if (c->GetTag() == ctrlTag) c->OnMsgFromDelegate(msgTag, dataSize, data);
}

// --- Size ---

int IGraphics::WindowWidth() const { return int(std::lround(mWidth * GetTotalScale())); }
int IGraphics::WindowHeight() const { return int(std::lround(mHeight * GetTotalScale())); }

void IGraphics::SetPlatformWindowScale(float scale) {
    if (!(scale > 0.f)) scale = 1.f; // a broken report must not collapse the window
    mPlatformScale = scale;
    if (mPlatform) mPlatform->ResizeSurface(WindowWidth(), WindowHeight(), false);
    for (const auto& c : mImpl->mControls) c->OnRescale();
    SetAllControlsDirty();
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize) {
    if (w <= 0 || h <= 0 || !(scale > 0.f)) return;
    mWidth = w;
    mHeight = h;
    mDrawScale = scale;
    if (mPlatform) mPlatform->ResizeSurface(WindowWidth(), WindowHeight(), needsPlatformResize);
    for (const auto& c : mImpl->mControls) c->OnRescale();
    // The pointer capture stays: a corner drag goes on resizing under the pointer.
    SetAllControlsDirty();
}

// --- Services ---

bool IGraphics::OpenURL(const char* url, const char*, const char*, const char*) {
    if (!url) return false;
    const std::string u = url;
    const bool web = u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0;
    if (!web || !mPlatform) return false;
    // Only printable ASCII without spaces reaches the browser.
    for (unsigned char ch : u)
        if (ch <= 0x20 || ch >= 0x7f) return false;
    return mPlatform->OpenURL(u);
}

void IGraphics::PromptForFile(EFileAction action, const char* extensions,
                              std::function<void(const std::string&)> completion) {
    if (!mPlatform || !completion) return;
    mPlatform->PromptForFile(action == EFileAction::Save, extensions ? extensions : "", std::move(completion));
}

ECursor IGraphics::SetMouseCursor(ECursor cursor) {
    const ECursor previous = mCursor;
    mCursor = cursor;
    if (mPlatform && previous != cursor) mPlatform->SetCursor(cursor);
    return previous;
}

IControl* IGraphics::GetCapturedControl() const { return mImpl->mCaptured; }
IControl* IGraphics::GetMouseOverControl() const { return mImpl->mOver; }

// --- Dispatch ---

IControl* IGraphics::HitTest(float x, float y) const {
    const auto& cs = mImpl->mControls;
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
        IControl* c = it->get();
        if (c->IsHidden() || c->GetIgnoreMouse()) continue;
        if (c->IsHit(x, y)) return c;
    }
    return nullptr;
}

void IGraphics::ReleaseCapture() {
    if (!mImpl->mCaptured) return;
    const auto gestures = std::move(mImpl->mCapturedGestures);
    mImpl->mCapturedGestures.clear();
    mImpl->mCaptured = nullptr;
    // Ends are idempotent: a control that ended a gesture itself gets no second end.
    for (int p : gestures) mDelegate.EndInformHostOfParamChangeFromUI(p);
}

void IGraphics::SetOver(IControl* c, float x, float y, const IMouseMod& mod) {
    if (!mEnableMouseOver) c = nullptr;
    IControl* old = mImpl->mOver;
    if (old && old != c) {
        mImpl->mOver = nullptr;
        if (mImpl->Alive(old)) old->OnMouseOut();
    }
    mImpl->mOver = c;
    // Every movement over a control reaches it: a control may react to part of its area only.
    if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseDown(float px, float py, const IMouseMod& mod, uint64_t timeMs) {
    auto& m = *mImpl;
    const float s = GetTotalScale();
    const float x = px / s, y = py / s;
    m.mLastPx = px;
    m.mLastPy = py;
    m.mPointerInside = true;

    if (!m.mBoxes.empty()) {
        m.mBoxes.back()->OnMouseDown(x, y);
        m.mOverlayDirty = true;
        return;
    }
    if (m.mMenu) {
        const auto r = m.mMenu->OnMouseDown(x, y);
        m.mOverlayDirty = true;
        if (r.mClosed) FinishMenu(r.mChosen);
        return;
    }
    if (m.mEntry) {
        if (m.mEntry->Bounds().Contains(x, y)) {
            m.mEntry->PressAt(TextEntryPosAt(x), mod.S);
            ScrollTextEntryToCaret();
            m.mEntryDragging = true;
            m.mOverlayDirty = true;
            return;
        }
        // A click outside commits the entry; the click itself goes no further.
        FinishTextEntry(true);
        return;
    }
    if (m.mCaptured) return; // a second button while one is held

    IControl* c = HitTest(x, y);
    if (!c) {
        m.mLastPressValid = false;
        return;
    }

    // The right button alone on a value bound to a parameter: the host's menu for it.
    if (mod.R && !mod.L) {
        const int valIdx = c->GetValIdxForPos(x, y);
        const int paramIdx = c->GetParamIdx(valIdx);
        if (valIdx > kNoValIdx && paramIdx > kNoParameter && mDelegate.GetParam(paramIdx)) {
            mDelegate.PopupHostContextMenuForParam(paramIdx, int(px), int(py));
            m.mLastPressValid = false;
            return;
        }
    }

    const bool dbl = mod.L && m.mLastPressValid && m.mLastPressControl == c &&
                     double(timeMs - m.mLastPressMs) <= mDoubleClickMs &&
                     std::fabs(px - m.mLastPressPx) <= kDoubleClickSlopPx &&
                     std::fabs(py - m.mLastPressPy) <= kDoubleClickSlopPx;
    // A third press starts counting again.
    m.mLastPressValid = mod.L && !dbl;
    m.mLastPressControl = c;
    m.mLastPressMs = timeMs;
    m.mLastPressPx = px;
    m.mLastPressPy = py;

    if (m.mOver != c) SetOver(c, x, y, mod);
    m.mCaptured = c;
    m.mCapturedGestures.clear();
    for (int v = 0; v < c->NVals(); ++v) {
        const int p = c->GetParamIdx(v);
        if (p <= kNoParameter || !mDelegate.GetParam(p)) continue;
        if (std::find(m.mCapturedGestures.begin(), m.mCapturedGestures.end(), p) != m.mCapturedGestures.end()) continue;
        m.mCapturedGestures.push_back(p);
        mDelegate.BeginInformHostOfParamChangeFromUI(p);
    }
    const uint64_t removals = m.mRemovals;
    if (dbl) {
        c->OnMouseDblClick(x, y, mod);
    } else {
        c->OnMouseDown(x, y, mod);
    }
    // The press may have closed the editor or rebuilt it (a message box ran meanwhile).
    if (m.mRemovals != removals && !m.Alive(c)) ReleaseCapture();
}

void IGraphics::OnMouseUp(float px, float py, const IMouseMod& mod) {
    auto& m = *mImpl;
    const float s = GetTotalScale();
    const float x = px / s, y = py / s;
    m.mLastPx = px;
    m.mLastPy = py;

    if (!m.mBoxes.empty()) {
        m.mBoxes.back()->OnMouseUp(x, y);
        m.mOverlayDirty = true;
        return;
    }
    if (m.mEntryDragging) {
        m.mEntryDragging = false;
        return;
    }
    IControl* c = m.mCaptured;
    if (c) {
        c->OnMouseUp(x, y, mod);
        ReleaseCapture();
    }
    if (m.mMenu) {
        // The press that opened the menu ends here; a release over an item chooses it.
        const auto r = m.mMenu->OnMouseUp(x, y);
        m.mOverlayDirty = true;
        if (r.mClosed) FinishMenu(r.mChosen);
        return;
    }
    if (c && !m.mEntry) SetOver(HitTest(x, y), x, y, mod);
}

void IGraphics::OnMouseMove(float px, float py, const IMouseMod& mod) {
    auto& m = *mImpl;
    const float s = GetTotalScale();
    const float x = px / s, y = py / s;
    const float dX = (px - m.mLastPx) / s, dY = (py - m.mLastPy) / s;
    m.mLastPx = px;
    m.mLastPy = py;
    m.mPointerInside = true;

    if (!m.mBoxes.empty()) {
        m.mBoxes.back()->OnMouseMove(x, y);
        m.mOverlayDirty = true;
        return;
    }
    if (m.mEntryDragging && m.mEntry) {
        m.mEntry->DragTo(TextEntryPosAt(x));
        ScrollTextEntryToCaret();
        m.mOverlayDirty = true;
        return;
    }
    if (m.mCaptured) {
        // Drags are in base units whatever the scale.
        if (dX != 0.f || dY != 0.f) m.mCaptured->OnMouseDrag(x, y, dX, dY, mod);
        if (m.mMenu) {
            m.mMenu->OnMouseMove(x, y);
            m.mOverlayDirty = true;
        }
        return;
    }
    if (m.mMenu) {
        m.mMenu->OnMouseMove(x, y);
        m.mOverlayDirty = true;
        return;
    }
    SetOver(HitTest(x, y), x, y, mod);
}

void IGraphics::OnMouseWheel(float px, float py, const IMouseMod& mod, float d) {
    auto& m = *mImpl;
    const float s = GetTotalScale();
    const float x = px / s, y = py / s;
    if (!m.mBoxes.empty() || m.mEntry) return;
    if (m.mMenu) {
        m.mMenu->OnMouseWheel(x, y, d);
        m.mOverlayDirty = true;
        return;
    }
    IControl* c = m.mCaptured ? m.mCaptured : HitTest(x, y);
    if (!c) return;
    // A notch is a gesture of its own, unless a press holds the parameter's gesture already.
    std::vector<int> opened;
    for (int v = 0; v < c->NVals(); ++v) {
        const int p = c->GetParamIdx(v);
        if (p <= kNoParameter || !mDelegate.GetParam(p) || mDelegate.IsParamGestureOpen(p)) continue;
        mDelegate.BeginInformHostOfParamChangeFromUI(p);
        opened.push_back(p);
    }
    c->OnMouseWheel(x, y, mod, d);
    for (int p : opened) mDelegate.EndInformHostOfParamChangeFromUI(p);
}

void IGraphics::OnMouseLeave() {
    auto& m = *mImpl;
    m.mPointerInside = false;
    if (m.mCaptured || !m.mBoxes.empty()) return;
    if (m.mMenu) {
        m.mMenu->OnMouseMove(-1.f, -1.f);
        m.mOverlayDirty = true;
    }
    SetOver(nullptr, 0, 0, IMouseMod());
}

void IGraphics::OnMouseCaptureLost() {
    auto& m = *mImpl;
    m.mEntryDragging = false;
    IControl* c = m.mCaptured;
    if (!c) return;
    const float s = GetTotalScale();
    c->OnMouseUp(m.mLastPx / s, m.mLastPy / s, IMouseMod());
    ReleaseCapture();
}

bool IGraphics::OnKeyDown(const IKeyPress& key) {
    auto& m = *mImpl;
    if (!m.mBoxes.empty()) {
        m.mOverlayDirty = true;
        return m.mBoxes.back()->OnKey(key);
    }
    if (m.mMenu) {
        const auto r = m.mMenu->OnKey(key);
        m.mOverlayDirty = true;
        if (r.mClosed) FinishMenu(r.mChosen);
        return true;
    }
    if (m.mEntry) {
        const auto outcome = m.mEntry->OnKey(key);
        ScrollTextEntryToCaret();
        m.mOverlayDirty = true;
        if (outcome == TextEntryOverlay::EOutcome::Commit) FinishTextEntry(true);
        if (outcome == TextEntryOverlay::EOutcome::Cancel) FinishTextEntry(false);
        return true;
    }
    return false;
}

namespace {

// More separate areas than this are drawn as the one rectangle around them: each area costs a
// pass over the controls and a batch of its own.
constexpr size_t kMaxDirtyRegions = 8;

// Adds r to the list, merged with every area it meets, so the areas stay apart and each pixel
// is drawn once.
void AddDirtyRegion(std::vector<IRECT>& regions, IRECT r) {
    for (size_t i = 0; i < regions.size();) {
        if (regions[i].Intersects(r)) {
            r = r.Union(regions[i]);
            regions[i] = regions.back();
            regions.pop_back();
            i = 0; // the grown area may meet one already passed
        } else {
            ++i;
        }
    }
    regions.push_back(r);
}

} // namespace

bool IGraphics::OnDisplayTick() {
    auto& m = *mImpl;
    bool dirty = m.mOverlayDirty;
    m.mDirtyRegions.clear();
    // Every control is asked, even after one said yes: some poll their sources here. A hidden
    // one that is dirty has just been hidden: its area is drawn again without it.
    for (size_t i = 0; i < m.mControls.size(); ++i) {
        IControl* c = m.mControls[i].get();
        if (!c->IsDirty()) continue;
        dirty = true;
        if (!c->GetRECT().Empty()) AddDirtyRegion(m.mDirtyRegions, c->GetRECT());
    }
    if (!dirty) return false;
    const bool overlays = m.mMenu || m.mEntry || !m.mBoxes.empty();
    if (m.mOverlayDirty || overlays) {
        DrawFrame();
        return true;
    }
    if (m.mDirtyRegions.empty() && !m.mFullFrame) {
        // Only controls without an area changed: nothing to draw.
        for (const auto& c : m.mControls) c->SetClean();
        return false;
    }
    if (m.mDirtyRegions.size() > kMaxDirtyRegions) {
        IRECT all;
        for (const IRECT& r : m.mDirtyRegions) all = all.Union(r);
        m.mDirtyRegions.assign(1, all);
    }
    DrawRegions(m.mDirtyRegions);
    return true;
}

void IGraphics::CloseWindow() {
    // An open question is answered No (or OK); the nested loop returns.
    for (MessageBoxOverlay* b : mImpl->mBoxes) b->AnswerWithDefault();
    CloseOverlays();
    if (mImpl->mCaptured) ReleaseCapture();
    mDelegate.EndAllParamGesturesFromUI();
    mImpl->mOver = nullptr;
}

} // namespace iplug::igraphics
