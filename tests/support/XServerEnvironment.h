// Including this header gives the test program its own private X server for all its tests: Xvfb
// starts before the first test and stops after the last (see XServer.h).
#pragma once

#include "XServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace alvemorne::test {

class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        mServer = XServer::Start(error);
        ASSERT_NE(mServer, nullptr) << error;
    }
    void TearDown() override { mServer.reset(); }

private:
    std::unique_ptr<XServer> mServer;
};

// One registration per program, however many of its files include this.
inline ::testing::Environment* const kXServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

} // namespace alvemorne::test
