// The OSMesa surface.
#include "OffscreenPlatform.h"

#include <GL/osmesa.h>

#include <algorithm>

namespace iplug::igraphics {

namespace {

// Keeps a broken size from asking for a huge buffer.
constexpr int kMaxSidePx = 8192;

// A side of 0 or less becomes 1 and 10000 becomes 8192, so the buffer is never empty.
int ClampSide(int v) { return std::clamp(v, 1, kMaxSidePx); }

} // namespace

struct OffscreenPlatform::Mesa {
    OSMesaContext ctx = nullptr;
    decltype(&::glFinish) finish = nullptr;
};

OffscreenPlatform::OffscreenPlatform(int widthPx, int heightPx)
    : mMesa(std::make_unique<Mesa>()), mWidth(ClampSide(widthPx)), mHeight(ClampSide(heightPx)) {
    // RGBA with a stencil buffer (NanoVG fills concave shapes through it); no depth.
    const int attribs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0, OSMESA_STENCIL_BITS, 8,
                           OSMESA_ACCUM_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
    mMesa->ctx = OSMesaCreateContextAttribs(attribs, nullptr);
    // Second try through the call without attributes, asking for the same buffers: no depth, 8
    // stencil bits, no accumulation.
    if (!mMesa->ctx) mMesa->ctx = OSMesaCreateContextExt(OSMESA_RGBA, 0, 8, 0, nullptr);
    mBuffer.assign(size_t(mWidth) * size_t(mHeight) * 4, 0);
    mMesa->finish = reinterpret_cast<decltype(mMesa->finish)>(OSMesaGetProcAddress("glFinish"));
}

OffscreenPlatform::~OffscreenPlatform() {
    if (mMesa->ctx) OSMesaDestroyContext(mMesa->ctx);
}

bool OffscreenPlatform::IsValid() const { return mMesa->ctx != nullptr; }

bool OffscreenPlatform::MakeCurrent() {
    if (!mMesa->ctx) return false;
    // OSMesa draws straight into mBuffer's memory, so the context must be bound again whenever
    // that memory may have moved.
    if (OSMesaMakeCurrent(mMesa->ctx, mBuffer.data(), GL_UNSIGNED_BYTE, mWidth, mHeight) != GL_TRUE) return false;
    // Rows top first, as readers want them: no flip after every frame.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

void* OffscreenPlatform::GetGLProcAddress(const char* name) {
    return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}

void OffscreenPlatform::Present() {
    if (!mMesa->ctx || !mMesa->finish) return;
    // Waits until all drawing has reached mBuffer; only then is the frame complete enough to mark
    // or copy.
    mMesa->finish();
    mPresented = true;
    if (mDropsFrame) {
        // A copy and not a swap, because the context stays bound to mBuffer's memory.
        mShown = mBuffer;
        std::fill(mBuffer.begin(), mBuffer.end(), uint8_t(0x5a));
    }
}

void OffscreenPlatform::ResizeSurface(int widthPx, int heightPx, bool askHost) {
    if (askHost) ++mResizeRequests;
    mWidth = ClampSide(widthPx);
    mHeight = ClampSide(heightPx);
    mBuffer.assign(size_t(mWidth) * size_t(mHeight) * 4, 0);
    // The old frame is gone: both pixel readers report 0 by 0 until the next Present.
    mPresented = false;
    // Has to follow the assign, which may reallocate; the context would otherwise keep drawing
    // into the old block.
    MakeCurrent();
}

bool OffscreenPlatform::RunModalLoop(const std::function<bool()>& done) {
    while (!done()) {
        if (mModalSteps.empty()) return false;
        // Taken off the queue before it runs, so a step can queue more steps or enter this loop
        // again without being run twice.
        auto step = std::move(mModalSteps.front());
        mModalSteps.pop_front();
        step();
    }
    return true;
}

bool OffscreenPlatform::PromptForFile(bool, const std::string& extensions,
                                      std::function<void(const std::string&)> completion) {
    mFileExtensions = extensions;
    mFileCompletion = std::move(completion);
    return true;
}

void OffscreenPlatform::CompleteFileDialog(const std::string& path) {
    auto completion = std::move(mFileCompletion);
    // A moved-from std::function has no specified state, so it is cleared by hand. Doing this
    // before the call lets the completion open another dialog without losing it.
    mFileCompletion = nullptr;
    if (completion) completion(path);
}

bool OffscreenPlatform::OpenURL(const std::string& url) {
    mOpenedURLs.push_back(url);
    return true;
}

const uint8_t* OffscreenPlatform::FramePixels(int& widthPx, int& heightPx) const {
    widthPx = mPresented ? mWidth : 0;
    heightPx = mPresented ? mHeight : 0;
    if (!mPresented) return nullptr;
    // When frames are dropped, mBuffer holds only filler after Present, so the copy is returned.
    // The pointer is to the surface's own storage, which a later Present or ResizeSurface can
    // change.
    return mDropsFrame ? mShown.data() : mBuffer.data();
}

std::vector<uint8_t> OffscreenPlatform::ReadPixels(int& widthPx, int& heightPx) {
    if (!mPresented) {
        widthPx = heightPx = 0;
        return {};
    }
    widthPx = mWidth;
    heightPx = mHeight;
    return mDropsFrame ? mShown : mBuffer;
}

} // namespace iplug::igraphics
