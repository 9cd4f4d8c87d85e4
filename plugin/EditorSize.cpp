// Editor sizing: the size limits and the 720 : 532 aspect, the host resizing the window, and
// the window-scale menu sizes.
#include "Alvemorne.h"

#include <algorithm>
#include <cmath>

namespace alvemorne::plugin {

bool Alvemorne::ConstrainEditorResize(int& width, int& height) {
    float screen = mScreenScale;
    EditorPlatformScale(screen);
    const iplug::Config& config = GetConfig();
    int maxWidth = config.plugMaxWidth, maxHeight = config.plugMaxHeight;
    // A high-density screen may hold the largest size at its own scale.
    if (screen > 1.0f) {
        maxWidth = int(std::lroundf(screen * float(config.plugMaxWidth)));
        maxHeight = int(std::lroundf(screen * float(config.plugMaxHeight)));
    }
    const bool inRange = width >= config.plugMinWidth && width <= maxWidth && height >= config.plugMinHeight &&
                         height <= maxHeight;
    width = std::clamp(width, config.plugMinWidth, maxWidth);
    height = std::clamp(height, config.plugMinHeight, maxHeight);
    const int clampedWidth = width, clampedHeight = height;
    if (float(width) / float(height) > kEditorAspect)
        width = int(std::lroundf(float(height) * kEditorAspect));
    else
        height = int(std::lroundf(float(width) / kEditorAspect));
    return inRange && width == clampedWidth && height == clampedHeight;
}

void Alvemorne::OnParentWindowResize(int width, int height) {
    float screen = 1.0f;
    if (!EditorPlatformScale(screen)) return;
    mScreenScale = screen;
    ConstrainEditorResize(width, height);
    const float scale = std::min(float(height) / (screen * float(kEditorBaseHeight)),
                                 float(width) / (screen * float(kEditorBaseWidth)));
    // The host already resized its window: only the drawing follows.
    if (std::fabs(scale - EditorDrawScale()) > 0.001f) ResizeEditor(kEditorBaseWidth, kEditorBaseHeight, scale, false);
    SetEditorSize(width, height);
}

WindowScaleRequest Alvemorne::MakeWindowScaleRequest(float scale) {
    // Keeps lround in range; the constrain below brings any size to the limits.
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    scale = std::min(scale, 100.0f);
    WindowScaleRequest r;
    r.width = int(std::lround(double(kEditorBaseWidth) * double(scale)));
    r.height = int(std::lround(double(kEditorBaseHeight) * double(scale)));
    ConstrainEditorResize(r.width, r.height);
    r.drawScale = std::min(float(r.height) / float(kEditorBaseHeight), float(r.width) / float(kEditorBaseWidth));
    return r;
}

void Alvemorne::SetWindowScale(float scale) {
    const WindowScaleRequest r = MakeWindowScaleRequest(scale);
    if (EditorOpen()) ResizeEditor(kEditorBaseWidth, kEditorBaseHeight, r.drawScale, true);
}

} // namespace alvemorne::plugin
