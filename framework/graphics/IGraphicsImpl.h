// The graphics context's private state, shared by its source files (dispatch, drawing, overlays,
// images). UI thread.
#pragma once

#include "EmbeddedResources.h"
#include "IGraphics.h"
#include "Overlays.h"
#include "nanovg/GlFunctions.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _RsvgHandle RsvgHandle;

namespace iplug::igraphics {

struct IGraphics::Impl {
    std::vector<std::unique_ptr<IControl>> mControls;
    uint64_t mRemovals = 0; // grows whenever controls are deleted

    GlFunctions mGl;
    bool mGlReady = false;

    struct Font {
        std::string mId;
        const EmbeddedResource* mResource = nullptr;
        int mNvgId = -1;
    };
    std::vector<Font> mFonts;

    struct SvgRaster {
        int mWidthPx = 0, mHeightPx = 0;
        int mImage = 0;
    };
    struct Svg {
        std::string mName;
        RsvgHandle* mHandle = nullptr;
        std::vector<SvgRaster> mRasters; // one per pixel size drawn
    };
    std::vector<Svg> mSvgs;

    // Pointer state. Positions of the last event in window pixels.
    IControl* mCaptured = nullptr;
    std::vector<int> mCapturedGestures; // parameters whose gestures the press began
    IControl* mOver = nullptr;
    float mLastPx = 0, mLastPy = 0;
    bool mPointerInside = false;
    // The last press, for double clicks.
    IControl* mLastPressControl = nullptr;
    uint64_t mLastPressMs = 0;
    float mLastPressPx = 0, mLastPressPy = 0;
    bool mLastPressValid = false;
    // A text-entry selection drag.
    bool mEntryDragging = false;
    float mEntryScroll = 0.f; // how far a text longer than its entry is moved left
    bool mMenuPressPending = false;

    // Layers: one texture each; slots are reused. mContextId grows with every GL context.
    struct LayerSlot {
        unsigned mTexture = 0;
        int mImage = 0; // NanoVG's handle of the texture
        bool mUsed = false;
    };
    std::vector<LayerSlot> mLayers;
    uint64_t mContextId = 0;
    bool mFramebuffers = false; // the context can draw into framebuffer objects
    unsigned mLayerFbo = 0, mLayerStencil = 0;
    int mLayerFboW = 0, mLayerFboH = 0;
    struct OpenLayer {
        int slot = -1;
        IRECT bounds;
        int x = 0, y = 0, w = 0, h = 0; // pixels
        std::vector<IRECT> clips;       // the control's clips, back after the layer
    } mOpenLayer;
    bool mLayerOpen = false;
    // The frame's own framebuffer, for surfaces that do not keep their pixels.
    unsigned mFrameFbo = 0, mFrameColour = 0, mFrameStencil = 0;
    int mFrameW = 0, mFrameH = 0;
    bool mFrameKept = false; // mFrameFbo holds the last frame
    bool mFrameFboBroken = false;
    unsigned mTarget = 0; // the framebuffer the frame draws into

    std::vector<IRECT> mClips;
    bool mOverlayDirty = true;
    bool mFullFrame = true;  // the next frame redraws everything
    IRECT mFrameRegion;      // what the region being drawn covers, base units; empty: all
    std::vector<IRECT> mDirtyRegions; // the display tick's areas to draw again; kept between ticks
    bool mInFrame = false;

    std::unique_ptr<MenuOverlay> mMenu;
    std::unique_ptr<TextEntryOverlay> mEntry;
    std::vector<MessageBoxOverlay*> mBoxes; // innermost last; owned by ShowMessageBox's frame

    bool Alive(const IControl* c) const {
        for (const auto& p : mControls)
            if (p.get() == c) return true;
        return false;
    }
};

} // namespace iplug::igraphics
