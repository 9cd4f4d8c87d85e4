// Framebuffer objects: layers (what a control drew once, kept as a texture and drawn again in one
// call) and the frame's own framebuffer on surfaces whose buffer swap drops the pixels, so a
// display tick there too draws only what changed. The software renderer pays per pixel shaded
// and per draw call; a layer costs one textured rectangle.
#include "IGraphics.h"

#include "IGraphicsImpl.h"
#include "IGraphicsPlatform.h"
#include "nanovg.h"
#define NANOVG_GL2 1
#include "nanovg_gl.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

ILayer::~ILayer() {
    if (mGraphics) mGraphics->ReleaseLayer(mSlot, mContext);
}

namespace {

// A colour texture of w x h pixels for a framebuffer; 0 when the driver refuses it.
unsigned MakeTexture(const GlFunctions& gl, int w, int h) {
    GLuint tex = 0;
    gl.glGenTextures(1, &tex);
    if (!tex) return 0;
    gl.glBindTexture(GL_TEXTURE_2D, tex);
    // Drawn back pixel for pixel: no filtering, nothing from beyond the edges.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

// A stencil (with depth, the combination every driver offers) renderbuffer of w x h pixels.
unsigned MakeStencil(const GlFunctions& gl, int w, int h) {
    GLuint rb = 0;
    gl.glGenRenderbuffers(1, &rb);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return rb;
}

void AttachStencil(const GlFunctions& gl, unsigned rb) {
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
}

} // namespace

// --- Layers ---

bool IGraphics::CheckLayer(const ILayerPtr& layer) const {
    return layer && !layer->mInvalid && layer->mContext == mImpl->mContextId && layer->mScale == GetTotalScale() &&
           mImpl->mFramebuffers;
}

void IGraphics::ResumeFrame() {
    const float s = GetTotalScale();
    nvgBeginFrame(mVG, float(WindowWidth()), float(WindowHeight()), 1.f);
    nvgScale(mVG, s, s);
    nvgSave(mVG);
    ScissorToClip();
}

void IGraphics::StartLayer(IControl*, const IRECT& r) {
    auto& m = *mImpl;
    if (!m.mInFrame || !mVG || !m.mFramebuffers || m.mLayerOpen || r.Empty()) return;
    auto& gl = m.mGl;
    const float s = GetTotalScale();
    auto& L = m.mOpenLayer;
    L.x = int(std::floor(r.L * s));
    L.y = int(std::floor(r.T * s));
    L.w = std::max(1, int(std::ceil(r.R * s)) - L.x);
    L.h = std::max(1, int(std::ceil(r.B * s)) - L.y);
    L.bounds = r;

    // What the frame drew so far goes out before the target changes.
    nvgEndFrame(mVG);
    const unsigned tex = MakeTexture(gl, L.w, L.h);
    if (!tex) {
        ResumeFrame();
        return;
    }
    if (!m.mLayerFbo) gl.glGenFramebuffers(1, &m.mLayerFbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m.mLayerFbo);
    if (L.w > m.mLayerFboW || L.h > m.mLayerFboH) {
        if (m.mLayerStencil) gl.glDeleteRenderbuffers(1, &m.mLayerStencil);
        m.mLayerFboW = std::max(L.w, m.mLayerFboW);
        m.mLayerFboH = std::max(L.h, m.mLayerFboH);
        m.mLayerStencil = MakeStencil(gl, m.mLayerFboW, m.mLayerFboH);
        AttachStencil(gl, m.mLayerStencil);
    }
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // This driver cannot: no layers from now on, the drawing goes to the frame.
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m.mTarget);
        GLuint t = tex;
        gl.glDeleteTextures(1, &t);
        m.mFramebuffers = false;
        gl.glViewport(0, 0, WindowWidth(), WindowHeight());
        ResumeFrame();
        return;
    }
    L.slot = -1;
    for (size_t i = 0; i < m.mLayers.size() && L.slot < 0; ++i)
        if (!m.mLayers[i].mUsed) L.slot = int(i);
    if (L.slot < 0) {
        L.slot = int(m.mLayers.size());
        m.mLayers.emplace_back();
    }
    m.mLayers[size_t(L.slot)] = {tex, 0, true};
    L.clips = m.mClips;
    m.mLayerOpen = true;

    // The layer is drawn whole, in its own pixels: the frame's scissor waits.
    gl.keepScissor = false;
    gl.realDisable(GL_SCISSOR_TEST);
    gl.glViewport(0, 0, L.w, L.h);
    gl.glClearColor(0.f, 0.f, 0.f, 0.f);
    gl.glClearStencil(0);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    nvgBeginFrame(mVG, float(L.w), float(L.h), 1.f);
    // Whole pixels apart from the frame: the same pixels as drawn there.
    nvgTranslate(mVG, float(-L.x), float(-L.y));
    nvgScale(mVG, s, s);
    ScissorToClip();
}

ILayerPtr IGraphics::EndLayer() {
    auto& m = *mImpl;
    if (!m.mLayerOpen) return nullptr;
    auto& gl = m.mGl;
    auto& L = m.mOpenLayer;
    m.mLayerOpen = false;
    nvgEndFrame(mVG);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m.mTarget);

    // The frame again, as the control had it: scale, its clips, the region's scissor.
    const float s = GetTotalScale();
    gl.glViewport(0, 0, WindowWidth(), WindowHeight());
    SetFrameScissor();
    gl.keepScissor = !m.mFrameRegion.Empty();
    m.mClips = L.clips;
    ResumeFrame();

    auto& slot = m.mLayers[size_t(L.slot)];
    // GL rows run bottom up; the texture stays the layer's (NanoVG must not delete it).
    slot.mImage = nvglCreateImageFromHandleGL2(mVG, slot.mTexture, L.w, L.h,
                                               int(NVG_IMAGE_NODELETE) | NVG_IMAGE_FLIPY | NVG_IMAGE_PREMULTIPLIED |
                                                   NVG_IMAGE_NEAREST);
    const IRECT pixels(float(L.x) / s, float(L.y) / s, float(L.x + L.w) / s, float(L.y + L.h) / s);
    return ILayerPtr(new ILayer(*this, L.slot, pixels, s, m.mContextId));
}

void IGraphics::DrawLayer(const ILayerPtr& layer, bool opaque) {
    if (!mVG || !CheckLayer(layer)) return;
    auto& m = *mImpl;
    const auto& slot = m.mLayers[size_t(layer->mSlot)];
    const IRECT& b = layer->mBounds;
    if (opaque) {
        // Copied, not blended: the renderer copies pixels many times faster than it shades them.
        IRECT part = b;
        if (!m.mClips.empty()) part = part.Intersect(m.mClips.back());
        if (!m.mFrameRegion.Empty()) part = part.Intersect(m.mFrameRegion);
        const float s = GetTotalScale();
        const int x0 = int(std::lround(part.L * s)), y0 = int(std::lround(part.T * s));
        const int x1 = int(std::lround(part.R * s)), y1 = int(std::lround(part.B * s));
        if (x1 <= x0 || y1 <= y0) return;
        const int lx = int(std::lround(b.L * s)), ly = int(std::lround(b.T * s)), lh = int(std::lround(b.B * s)) - ly;
        auto& gl = m.mGl;
        nvgEndFrame(mVG); // what was drawn before goes first
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m.mLayerFbo);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.mTexture, 0);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.mTarget);
        gl.realDisable(GL_SCISSOR_TEST);
        // GL rows run bottom up, in the layer and in the frame.
        const int h = WindowHeight();
        gl.glBlitFramebuffer(x0 - lx, lh - (y1 - ly), x1 - lx, lh - (y0 - ly), x0, h - y1, x1, h - y0, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m.mTarget);
        SetFrameScissor();
        return;
    }
    nvgBeginPath(mVG);
    nvgRect(mVG, b.L, b.T, b.W(), b.H());
    nvgFillPaint(mVG, nvgImagePattern(mVG, b.L, b.T, b.W(), b.H(), 0.f, slot.mImage, 1.f));
    nvgFill(mVG);
}

void IGraphics::ReleaseLayer(int slot, uint64_t context) {
    auto& m = *mImpl;
    // A layer of a context gone lost its texture with it, and its slot may be another's now.
    if (context != m.mContextId || slot < 0 || size_t(slot) >= m.mLayers.size()) return;
    auto& L = m.mLayers[size_t(slot)];
    if (L.mUsed && L.mTexture && mVG && MakeCurrent()) {
        if (L.mImage) nvgDeleteImage(mVG, L.mImage);
        GLuint t = L.mTexture;
        m.mGl.glDeleteTextures(1, &t);
    }
    L = {};
}

void IGraphics::ReleaseFramebuffers() {
    auto& m = *mImpl;
    auto& gl = m.mGl;
    for (auto& L : m.mLayers) {
        if (L.mUsed && L.mTexture) {
            if (L.mImage) nvgDeleteImage(mVG, L.mImage);
            GLuint t = L.mTexture;
            gl.glDeleteTextures(1, &t);
        }
    }
    m.mLayers.clear();
    if (m.mFramebuffers) {
        for (unsigned* fb : {&m.mLayerFbo, &m.mFrameFbo})
            if (*fb) gl.glDeleteFramebuffers(1, fb);
        for (unsigned* rb : {&m.mLayerStencil, &m.mFrameColour, &m.mFrameStencil})
            if (*rb) gl.glDeleteRenderbuffers(1, rb);
    }
    m.mLayerFbo = m.mLayerStencil = m.mFrameFbo = m.mFrameColour = m.mFrameStencil = 0;
    m.mLayerFboW = m.mLayerFboH = m.mFrameW = m.mFrameH = 0;
    m.mFrameKept = false;
    m.mTarget = 0;
    ++m.mContextId; // layers made so far are stale
}

// --- The frame's framebuffer ---

bool IGraphics::BindFrameTarget() {
    auto& m = *mImpl;
    auto& gl = m.mGl;
    m.mTarget = 0;
    if (mPlatform->KeepsFrame() || !m.mFramebuffers || m.mFrameFboBroken) return false;
    const int w = WindowWidth(), h = WindowHeight();
    if (!m.mFrameFbo || w != m.mFrameW || h != m.mFrameH) {
        if (!m.mFrameFbo) gl.glGenFramebuffers(1, &m.mFrameFbo);
        if (m.mFrameColour) gl.glDeleteRenderbuffers(1, &m.mFrameColour);
        if (m.mFrameStencil) gl.glDeleteRenderbuffers(1, &m.mFrameStencil);
        gl.glGenRenderbuffers(1, &m.mFrameColour);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m.mFrameColour);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        m.mFrameStencil = MakeStencil(gl, w, h);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m.mFrameFbo);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.mFrameColour);
        AttachStencil(gl, m.mFrameStencil);
        m.mFrameW = w;
        m.mFrameH = h;
        m.mFrameKept = false;
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Whole frames straight into the window, as without framebuffer objects.
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            m.mFrameFboBroken = true;
            return false;
        }
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m.mFrameFbo);
    m.mTarget = m.mFrameFbo;
    return true;
}

void IGraphics::PresentFrameTarget() {
    auto& m = *mImpl;
    if (!m.mTarget) return;
    auto& gl = m.mGl;
    // The whole frame to the window's buffer: after a swap it holds nothing worth keeping.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m.mFrameFbo);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.glBlitFramebuffer(0, 0, m.mFrameW, m.mFrameH, 0, 0, m.mFrameW, m.mFrameH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.mFrameKept = true;
    m.mTarget = 0;
}

} // namespace iplug::igraphics
