/*
 * Runs a Python server script as a child process and gives tests its URLs, a client call that
 * trusts its CA, files to serve and the log of requests. The constructor reads one JSON line with
 * the ports and the CA file; mReady is set only after all of them have been checked, and Url and
 * TrustingOptions depend on these values. ServeFile and RequestLog work through files in the mWork
 * folder, not over the network.
 */
#include "LocalTestServer.h"

#include "Json.h"

#include <algorithm>
#include <sstream>

namespace ostravelle::testing {

namespace {

// The order must match the Listener values, because Url uses them as indexes into mPorts, which is
// filled in this order.
constexpr const char* kPortKeys[] = {"https", "wrong_host", "untrusted", "http", "silent"};

} // namespace

LocalTestServer::LocalTestServer() {
    // Requests to 127.0.0.1 must never be sent through a proxy set in the environment.
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    mProcess = std::make_unique<ChildProcess>(std::vector<std::string>{
        ALVEMORNE_PYTHON, ALVEMORNE_TEST_SERVER_SCRIPT, "--work", mWork.Path().string()});
    if (!mProcess->Started()) return;
    const std::optional<std::string> line = mProcess->ReadLine(std::chrono::seconds(30));
    if (!line) return;
    const std::optional<util::JsonValue> ports = util::ParseJson(*line);
    if (!ports) return;
    // The 5 is the length of kPortKeys and has to change with it.
    for (int i = 0; i < 5; ++i) {
        const util::JsonValue* port = ports->Find(kPortKeys[i]);
        if (port == nullptr || port->mKind != util::JsonKind::Number) return;
        mPorts[i] = static_cast<int>(port->mNumber);
    }
    const util::JsonValue* ca = ports->Find("ca");
    if (ca == nullptr || ca->mKind != util::JsonKind::String) return;
    mCaFile = ca->mString;
    mReady = true;
}

std::string LocalTestServer::Url(Listener listener, std::string_view path) const {
    // Only Http is plain; Silent gets https too, so a test that wants it over http has to replace
    // the scheme.
    const bool plain = listener == Listener::Http;
    return std::string(plain ? "http" : "https") + "://127.0.0.1:" +
           std::to_string(mPorts[static_cast<int>(listener)]) + std::string(path);
}

platform::HttpRequestOptions LocalTestServer::TrustingOptions(int timeoutSeconds) const {
    platform::HttpRequestOptions options;
    options.mTimeoutSeconds = timeoutSeconds;
    options.mTestCaFile = mCaFile;
    return options;
}

platform::HttpResult LocalTestServer::Get(const std::string& url, int timeoutSeconds) const {
    return platform::HttpGet(url, TrustingOptions(timeoutSeconds));
}

void LocalTestServer::ServeFile(std::string_view name, std::string_view bytes) const {
    // Written beside and renamed, so the server never serves half a file.
    const auto target = mWork.Path() / "files" / name;
    auto partial = target;
    partial += ".writing";
    alvemorne::test::WriteBytes(partial, bytes);
    std::filesystem::rename(partial, target);
}

std::vector<std::string> LocalTestServer::RequestLog() const {
    std::vector<std::string> paths;
    std::istringstream lines(alvemorne::test::ReadBytes(mWork.Path() / "requests.log"));
    for (std::string line; std::getline(lines, line);) paths.push_back(line);
    return paths;
}

long LocalTestServer::CountRequests(std::string_view path) const {
    const std::vector<std::string> log = RequestLog();
    // Whole log lines are compared, so "/ok" does not count "/ok?x=1".
    return std::count(log.begin(), log.end(), path);
}

} // namespace ostravelle::testing
