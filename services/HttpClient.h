// A blocking HTTP(S) GET for small JSON documents, on libcurl. It follows no redirect, keeps no
// cookies, always verifies certificates and host names against the system's trust store, and
// reports every failure alike (status 0). It blocks, so only background threads call it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace ostravelle::platform {

struct HttpResult {
    std::int32_t mStatus = 0;     // status of a complete response; 0 when the request failed
    std::string mBody;            // the complete body; empty on failure
    std::int32_t mRetryAfter = 0; // Retry-After in seconds when it is a number from 1 to 3,600
};

inline constexpr int kHttpTimeoutSeconds = 8;   // connecting, and each stretch without data
inline constexpr int kHttpDeadlineSeconds = 20; // the whole request
inline constexpr const char* kHttpUserAgent = "Ostravelle plug-in";

struct HttpRequestOptions {
    int mTimeoutSeconds = kHttpTimeoutSeconds;
    int mDeadlineSeconds = kHttpDeadlineSeconds;
    // When set, the request is abandoned within about 50 ms of it turning true.
    const std::atomic<bool>* mCancel = nullptr;
    // Tests only: a CA file trusted instead of the system store, for a local test server.
    std::string mTestCaFile;
};

// GET of an absolute http or https URL (UTF-8); every phase limited to timeoutSeconds and the
// whole request to kHttpDeadlineSeconds.
HttpResult HttpGet(const std::string& url, int timeoutSeconds);
HttpResult HttpGet(const std::string& url, const HttpRequestOptions& options);

// HttpGet with kHttpTimeoutSeconds, abandoned when cancel turns true.
HttpResult DefaultHttpGet(const std::string& url, const std::atomic<bool>& cancel);
HttpResult DefaultHttpGet(const std::string& url);

} // namespace ostravelle::platform
