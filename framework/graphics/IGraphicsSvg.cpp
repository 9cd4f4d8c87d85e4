// SVG images: parsed once by librsvg, rasterised at the size they are drawn in pixels (so they
// stay sharp at every scale) and kept as NanoVG images per size.
#include "IGraphics.h"

#include "IGraphicsImpl.h"
#include "nanovg.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug::igraphics {

namespace {

// Rasters kept per image: the sizes a window at a few scales needs.
constexpr size_t kMaxRastersPerSvg = 4;
// Guards against a broken size turning into a huge allocation.
constexpr int kMaxRasterSidePx = 8192;

} // namespace

// Finds the image by name or parses it from the embedded resource. The index in mSvgs becomes the
// id that DrawSVG uses, so loading a name twice shares one handle and its rasters. Every failure
// returns an empty ISVG.
ISVG IGraphics::LoadSVG(const char* fileName, const char* units, float dpi) {
    if (!fileName) return {};
    auto& svgs = mImpl->mSvgs;
    int slot = -1;
    for (size_t i = 0; i < svgs.size(); ++i)
        if (svgs[i].mName == fileName) slot = int(i);
    if (slot < 0) {
        const EmbeddedResource* res = FindEmbeddedResource(fileName);
        if (!res || res->mSize == 0) return {};
        GError* error = nullptr;
        RsvgHandle* h = rsvg_handle_new_from_data(res->mData, res->mSize, &error);
        if (error) g_error_free(error);
        if (!h) return {};
        // Stored after a successful parse, so a failed load leaves no slot behind and a later call
        // tries again.
        svgs.push_back({fileName, h, {}});
        slot = int(svgs.size() - 1);
    }
    RsvgHandle* h = svgs[size_t(slot)].mHandle;
    // Only pixel units are used; the dpi matters for documents sized in physical units.
    (void)units;
    // The handle is shared, so the dpi of the latest load of this name applies to it. Zero or less
    // falls back to 72.
    rsvg_handle_set_dpi(h, dpi > 0.f ? dpi : 72.0);
    double w = 0, hgt = 0;
    // Without a size in pixels, for instance with a percentage width, the viewBox stands in: "0 0
    // 24 24" gives 24 x 24.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt)) {
        gboolean hasW = false, hasH = false, hasViewBox = false;
        RsvgLength lw{}, lh{};
        RsvgRectangle vb{};
        rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasViewBox, &vb);
        if (!hasViewBox) return {};
        w = vb.width;
        hgt = vb.height;
    }
    // Written as a negated test so that NaN is refused along with zero and negative sizes.
    if (!(w > 0) || !(hgt > 0)) return {};
    return ISVG{slot, float(w), float(hgt)};
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds) {
    if (!mVG || !svg.IsValid() || bounds.Empty() || svg.mId >= int(mImpl->mSvgs.size())) return;
    auto& entry = mImpl->mSvgs[size_t(svg.mId)];
    const float s = GetTotalScale();
    IRECT q = bounds;
    q.L = SnapPx(q.L);
    q.T = SnapPx(q.T);
    // Base units become whole pixels: 24 wide at scale 1.5 gives 36. At least one pixel is kept,
    // as cairo and NanoVG need a real image.
    const int wPx = std::clamp(int(std::lround(bounds.W() * s)), 1, kMaxRasterSidePx);
    const int hPx = std::clamp(int(std::lround(bounds.H() * s)), 1, kMaxRasterSidePx);

    int image = 0;
    // Image 0 means not found; it is also what nvgCreateImageRGBA returns on failure.
    for (const auto& r : entry.mRasters)
        if (r.mWidthPx == wPx && r.mHeightPx == hPx) image = r.mImage;
    if (!image) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wPx, hPx);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return;
        }
        cairo_t* cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, double(wPx), double(hPx)};
        GError* error = nullptr;
        rsvg_handle_render_document(entry.mHandle, cr, &viewport, &error);
        if (error) g_error_free(error);
        cairo_destroy(cr);
        // Cairo may hold back drawing until the flush, so it must come before the pixels are read.
        cairo_surface_flush(surface);
        // Cairo keeps premultiplied BGRA in native words; NanoVG takes premultiplied RGBA bytes.
        std::vector<unsigned char> rgba(size_t(wPx) * size_t(hPx) * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < hPx; ++y) {
            for (int x = 0; x < wPx; ++x) {
                uint32_t px;
                // Rows are stride bytes apart, which may be more than wPx * 4. A word 0x80402010
                // is written as the bytes 40 20 10 80: red, green, blue, alpha.
                std::memcpy(&px, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
                unsigned char* o = &rgba[(size_t(y) * size_t(wPx) + size_t(x)) * 4];
                o[0] = (px >> 16) & 0xff;
                o[1] = (px >> 8) & 0xff;
                o[2] = px & 0xff;
                o[3] = (px >> 24) & 0xff;
            }
        }
        cairo_surface_destroy(surface);
        image = nvgCreateImageRGBA(mVG, wPx, hPx, NVG_IMAGE_PREMULTIPLIED, rgba.data());
        if (!image) return;
        // The raster made first goes first, however recently it was drawn. This waits until the
        // new image exists, so a failed creation costs no cached raster.
        if (entry.mRasters.size() >= kMaxRastersPerSvg) {
            nvgDeleteImage(mVG, entry.mRasters.front().mImage);
            entry.mRasters.erase(entry.mRasters.begin());
        }
        entry.mRasters.push_back({wPx, hPx, image});
    }
    // Back from whole pixels to base units, so that one raster pixel covers one screen pixel: 10.3
    // wide at scale 1 is drawn 10 wide, not stretched.
    const float w = float(wPx) / s, h = float(hPx) / s;
    const NVGpaint paint = nvgImagePattern(mVG, q.L, q.T, w, h, 0.f, image, 1.f);
    nvgBeginPath(mVG);
    nvgRect(mVG, q.L, q.T, w, h);
    nvgFillPaint(mVG, paint);
    nvgFill(mVG);
}

// Drops the GPU images but keeps handles and slots: ISVG ids stay valid and DrawSVG makes the
// rasters again when next needed.
void IGraphics::ReleaseImages() {
    ReleaseFramebuffers();
    for (auto& svg : mImpl->mSvgs) {
        for (const auto& r : svg.mRasters)
            if (mVG) nvgDeleteImage(mVG, r.mImage);
        svg.mRasters.clear();
    }
}

// Clearing the list ends the ids too; DrawSVG then returns early on them. The NanoVG images are
// not deleted here, so ReleaseImages must run first, while their ids are still known.
void IGraphics::ReleaseSvgHandles() {
    for (auto& svg : mImpl->mSvgs) {
        if (svg.mHandle) g_object_unref(svg.mHandle);
        svg.mHandle = nullptr;
    }
    mImpl->mSvgs.clear();
}

} // namespace iplug::igraphics
