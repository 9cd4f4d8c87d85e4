// A drawing surface without a window: an OSMesa buffer in memory, rendered by Mesa's software
// renderer. Used for tests and screenshots. Its modal loop runs the steps queued with
// QueueModalStep (scripted answers); its file chooser and browser only record what was asked.
// UI thread.
#pragma once

#include "IGraphicsPlatform.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class OffscreenPlatform : public IGraphicsPlatform {
public:
    OffscreenPlatform(int widthPx, int heightPx);
    ~OffscreenPlatform() override;

    // False when Mesa could not make a context (the surface then draws nothing).
    bool IsValid() const;

    bool MakeCurrent() override;
    void* GetGLProcAddress(const char* name) override;
    void Present() override;
    bool KeepsFrame() const override { return !mDropsFrame; }
    void ResizeSurface(int widthPx, int heightPx, bool askHost) override;
    void SetCursor(ECursor cursor) override { mCursor = cursor; }
    // Runs queued steps until done() holds; false when they run out first (as if the window
    // had gone away).
    bool RunModalLoop(const std::function<bool()>& done) override;
    bool PromptForFile(bool save, const std::string& extensions,
                       std::function<void(const std::string&)> completion) override;
    bool OpenURL(const std::string& url) override;
    uint64_t NowMs() const override { return mNowMs; }
    std::vector<uint8_t> ReadPixels(int& widthPx, int& heightPx) override;
    // The last presented frame without a copy (RGBA, top row first); null before the first.
    const uint8_t* FramePixels(int& widthPx, int& heightPx) const;

    // --- For scripts and tests ---

    // Acts as a window whose buffer swap drops the pixels: KeepsFrame is false, and after each
    // present the buffer is scribbled over (the presented frame stays readable).
    void SetDropsFrame(bool drops) { mDropsFrame = drops; }

    void QueueModalStep(std::function<void()> step) { mModalSteps.push_back(std::move(step)); }
    size_t PendingModalSteps() const { return mModalSteps.size(); }
    void SetNowMs(uint64_t ms) { mNowMs = ms; }
    ECursor GetCursor() const { return mCursor; }
    int ResizeRequests() const { return mResizeRequests; } // ResizeSurface calls that asked the host
    const std::vector<std::string>& OpenedURLs() const { return mOpenedURLs; }
    // The last file dialog: what it was asked for, and finishing it with a path ("" cancels).
    bool HasPendingFileDialog() const { return bool(mFileCompletion); }
    const std::string& FileDialogExtensions() const { return mFileExtensions; }
    void CompleteFileDialog(const std::string& path);

private:
    struct Mesa;
    std::unique_ptr<Mesa> mMesa;
    int mWidth, mHeight;
    std::vector<uint8_t> mBuffer; // what GL draws into, top row first
    bool mPresented = false;      // mBuffer holds a finished frame
    bool mDropsFrame = false;
    std::vector<uint8_t> mShown;  // the presented frame while mDropsFrame
    std::deque<std::function<void()>> mModalSteps;
    uint64_t mNowMs = 1000;
    ECursor mCursor = ECursor::ARROW;
    int mResizeRequests = 0;
    std::vector<std::string> mOpenedURLs;
    std::string mFileExtensions;
    std::function<void(const std::string&)> mFileCompletion;
};

} // namespace iplug::igraphics
