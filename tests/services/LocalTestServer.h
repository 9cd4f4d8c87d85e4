// The local HTTP/HTTPS test server (local_test_server.py) run as a child process: a throw-away
// CA, listeners on 127.0.0.1 with a good, a wrong-host and an untrusted certificate, a plain HTTP
// listener and one that never answers.
#pragma once

#include "HttpClient.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostravelle::testing {

class LocalTestServer {
public:
    enum class Listener { Https, WrongHost, Untrusted, Http, Silent };

    LocalTestServer();

    bool Ready() const { return mReady; }
    std::string Url(Listener listener, std::string_view path) const;
    const std::string& CaFile() const { return mCaFile; }

    // Options trusting the test CA, as a product build never would.
    platform::HttpRequestOptions TrustingOptions(int timeoutSeconds = 5) const;
    platform::HttpResult Get(const std::string& url, int timeoutSeconds = 5) const;

    // Serves bytes under /files/name.
    void ServeFile(std::string_view name, std::string_view bytes) const;
    // Every request path the server has seen, in order.
    std::vector<std::string> RequestLog() const;
    long CountRequests(std::string_view path) const;

private:
    alvemorne::test::TempFolder mWork;
    std::unique_ptr<ChildProcess> mProcess;
    bool mReady = false;
    std::string mCaFile;
    int mPorts[5] = {};
};

// Base of a test suite whose tests share one server, started before the suite's first test.
class LocalServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sServer = new LocalTestServer(); }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sServer->Ready()) << "the local test server started"; }

    static LocalTestServer& Server() { return *sServer; }

private:
    static inline LocalTestServer* sServer = nullptr;
};

} // namespace ostravelle::testing
