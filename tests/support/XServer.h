// A private X server for the window tests: Xvfb on a display it picks itself (so parallel tests
// never collide), started before the test and stopped after it; DISPLAY names it meanwhile. An X
// error on any connection of the test program (the host's or the plug-in's) is recorded, so a
// test can require that none happened.
#pragma once

#include <memory>
#include <string>

namespace alvemorne::test {

class XServer {
public:
    // Starts Xvfb with one 1920 x 1200 screen of 24-bit colour and GLX, waits until it takes
    // connections, and points DISPLAY at it. Null with the reason in error.
    static std::unique_ptr<XServer> Start(std::string& error);
    // Stops the server and waits for it.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return mDisplay; }

private:
    XServer() = default;
    int mPid = -1;
    std::string mDisplay;
};

// X errors since the program started or since the last ClearXErrors, and the latest one's text.
int XErrorCount();
std::string LastXError();
void ClearXErrors();

} // namespace alvemorne::test
