/*
 * Performs a blocking GET for its caller and turns the outcome into an HttpResult. The shorter
 * entry points fill in HttpRequestOptions and end in the overload that takes them, which cleans
 * the URL, prepares libcurl, configures an easy handle and lets Perform drive it. Meanwhile
 * libcurl calls AppendBody and NoteHeader on the same thread, and they share one Transfer with
 * Perform's loop. Status, body and Retry-After are read only after the transfer has ended well,
 * while the easy handle still exists.
 */
#include "HttpClient.h"

#include "Files.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <dlfcn.h>

namespace ostravelle::platform {

namespace {

constexpr std::size_t kMaxHostBytes = 255;
// Covers the path, the question mark and the query together.
constexpr std::size_t kMaxRequestPathBytes = 2047;
constexpr int kRetryAfterMaxSeconds = 3600;
// Longest single wait in Perform's loop, and so roughly the delay before a raised cancel flag is
// seen.
constexpr int kCancelPollMilliseconds = 50;

// These deleters give each libcurl object back through its own release function on every early
// return; unique_ptr does not call them for null.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// A request that ends while its host name is still being looked up leaves libcurl's resolver
// thread behind (see CURLOPT_QUICK_EXIT below), and that thread may still run inside libcurl
// after the host has unloaded our module: libcurl stays loaded for the life of the process.
void KeepCurlLoaded() {
    Dl_info library{};
    // dladdr names the library file that holds curl_easy_init. RTLD_NOLOAD then reopens the copy
    // already in memory instead of loading another, and RTLD_NODELETE pins it.
    if (dladdr(reinterpret_cast<void*>(&curl_easy_init), &library) != 0 && library.dli_fname != nullptr)
        dlopen(library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Concurrent first callers wait in call_once until one of them has finished. A failure is
// remembered too: ready stays false and later calls return false without a new attempt.
bool InitialiseCurl() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        KeepCurlLoaded();
        ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ready;
}

// Null when the part is absent, as for a URL without a query; otherwise the caller owns the text.
CurlText UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return CurlText(text);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The URL as it will be requested: an absolute http or https URL whose host and path fit the
// client's limits, with any user name, password and fragment dropped (they are never sent).
// Empty when the URL is refused.
std::string RequestUrl(const std::string& url) {
    if (url.empty()) return {};
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // With no flags given, libcurl does not guess a missing scheme, so "host/file" is refused
    // here.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    const CurlText scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    if (!scheme) return {};
    const std::string lowerScheme = AsciiLower(scheme.get());
    if (lowerScheme != "http" && lowerScheme != "https") return {};
    const CurlText host = UrlPart(parsed.get(), CURLUPART_HOST);
    if (!host || host.get()[0] == '\0' || std::string_view(host.get()).size() > kMaxHostBytes) return {};
    const CurlText path = UrlPart(parsed.get(), CURLUPART_PATH);
    const CurlText query = UrlPart(parsed.get(), CURLUPART_QUERY);
    // The extra 1 is the question mark: "/updates.json" with the query "a=1" counts 13 + 3 + 1 =
    // 17 bytes.
    const std::size_t pathBytes =
        (path ? std::string_view(path.get()).size() : 0) + (query ? std::string_view(query.get()).size() + 1 : 0);
    if (pathBytes > kMaxRequestPathBytes) return {};
    // A null value removes the part, so the address read back below is built without it.
    curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const CurlText cleaned = UrlPart(parsed.get(), CURLUPART_URL);
    return cleaned ? std::string(cleaned.get()) : std::string();
}

using SteadyClock = std::chrono::steady_clock;

// What the two callbacks report to Perform and HttpGet. It needs no lock, because libcurl runs the
// callbacks inside curl_multi_perform on the requesting thread.
struct Transfer {
    std::string mBody;
    bool mTooLarge = false;
    SteadyClock::time_point mLastActivity = SteadyClock::now();
};

// Called once per piece of the body, so the limit is tested against the running total before
// anything is appended. With 65,000 bytes held, a piece of 536 still fits (65,536) and one of 537
// is refused. This also bounds a body whose length the server did not declare.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    transfer.mLastActivity = SteadyClock::now();
    if (transfer.mBody.size() + bytes > util::kMaxDocumentBytes) {
        transfer.mTooLarge = true;
        return 0; // a short count makes libcurl abandon the transfer
    }
    transfer.mBody.append(data, bytes);
    return bytes;
}

// Header lines count as activity, so a server that is still sending them does not run into the
// idle limit. The full size must be returned, or libcurl aborts the transfer.
std::size_t NoteHeader(char*, std::size_t size, std::size_t count, void* context) {
    static_cast<Transfer*>(context)->mLastActivity = SteadyClock::now();
    return size * count;
}

// A Retry-After of whole seconds from 1 to 3,600; anything else (a date, 0, too large) is 0.
std::int32_t RetryAfterSeconds(CURL* easy) {
    curl_header* header = nullptr;
    // Index 0 takes the first header of that name, and -1 the last request made on the handle. An
    // absent header is reported as an error and gives 0.
    if (curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return 0;
    std::string_view value(header->value);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Demanding digits alone rejects "-5", which from_chars would accept; a digit string too long
    // for 64 bits fails in from_chars instead.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size()) return 0;
    return (seconds >= 1 && seconds <= kRetryAfterMaxSeconds) ? static_cast<std::int32_t>(seconds) : 0;
}

// The handle keeps bare pointers to the header list and the Transfer, so both must outlive
// Perform.
bool Configure(CURL* easy, const std::string& url, const HttpRequestOptions& options, curl_slist* headers,
               Transfer& transfer) {
    const long timeoutMs = static_cast<long>(options.mTimeoutSeconds) * 1000;
    const long deadlineMs = static_cast<long>(options.mDeadlineSeconds) * 1000;
    bool ok = true;
    // After the first failure the remaining options are skipped. curl_easy_setopt is variadic and
    // converts nothing, so auto passes on the exact type given; hence the L suffixes and casts
    // below.
    const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_USERAGENT, kHttpUserAgent);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_NOSIGNAL, 1L);
    // Ending a request must not wait for a name lookup in progress (the threaded resolver's
    // getaddrinfo cannot be interrupted): the lookup's thread is left to finish on its own.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs); // name resolution, connection and TLS handshake
    set(CURLOPT_TIMEOUT_MS, deadlineMs);
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(util::kMaxDocumentBytes));
    set(CURLOPT_WRITEFUNCTION, &AppendBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_HEADERFUNCTION, &NoteHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Clearing the CA path keeps a default certificate directory from adding to the given file.
    if (!options.mTestCaFile.empty()) {
        set(CURLOPT_CAINFO, options.mTestCaFile.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    return ok;
}

// Drives the transfer to its end. Between short waits it looks at the cancel flag and, once the
// connection stands, ends a request that has received nothing for a whole time-out.
CURLcode Perform(CURL* easy, Transfer& transfer, const HttpRequestOptions& options) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
    const auto idleLimit = std::chrono::seconds(options.mTimeoutSeconds);
    bool connected = false;
    // The result of a cancelled request: the cancel branch below leaves the loop without setting
    // another.
    CURLcode outcome = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            outcome = CURLE_FAILED_INIT;
            break;
        }
        // Tested before the cancel flag, so a transfer that has already finished keeps its own
        // result even if cancel has just turned true.
        if (running == 0) {
            int queued = 0;
            const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
            outcome = (message != nullptr && message->msg == CURLMSG_DONE) ? message->data.result : CURLE_FAILED_INIT;
            break;
        }
        if (options.mCancel != nullptr && options.mCancel->load(std::memory_order_acquire)) break;
        // Until the request is on its way, the connect time-out governs and the idle clock is not
        // consulted. The clock restarts at that moment: with a limit of 8 s, a connection that
        // took 7 s still gets 8 s of silence, to about 15 s in all.
        if (!connected) {
            curl_off_t requestSentAfter = 0; // zero until the request is on its way
            if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &requestSentAfter) == CURLE_OK &&
                requestSentAfter > 0) {
                connected = true;
                transfer.mLastActivity = SteadyClock::now();
            }
        } else if (SteadyClock::now() - transfer.mLastActivity >= idleLimit) {
            outcome = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Returns early when a socket becomes ready, so the wait does not slow a busy transfer.
        if (curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMilliseconds, nullptr) != CURLM_OK) {
            outcome = CURLE_FAILED_INIT;
            break;
        }
    }
    // Each way out of the loop passes here: the easy handle must leave the multi handle before
    // either is cleaned up.
    curl_multi_remove_handle(multi.get(), easy);
    return outcome;
}

} // namespace

// Unusable options, a refused URL and a cancel flag already set are turned away before a handle is
// created.
HttpResult HttpGet(const std::string& url, const HttpRequestOptions& options) {
    const HttpResult failed;
    if (options.mTimeoutSeconds <= 0 || options.mDeadlineSeconds <= 0) return failed;
    const std::string requestUrl = RequestUrl(url);
    if (requestUrl.empty() || !InitialiseCurl()) return failed;
    if (options.mCancel != nullptr && options.mCancel->load(std::memory_order_acquire)) return failed;

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: application/json"));
    if (!easy || !headers) return failed;
    Transfer transfer;
    if (!Configure(easy.get(), requestUrl, options, headers.get(), transfer)) return failed;
    if (Perform(easy.get(), transfer, options) != CURLE_OK || transfer.mTooLarge) return failed;

    long status = 0;
    // An HTTP error such as 404 is still a complete response and is returned with its status and
    // body.
    if (curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0 || status > 999) {
        return failed;
    }
    HttpResult result;
    result.mStatus = static_cast<std::int32_t>(status);
    result.mBody = std::move(transfer.mBody);
    result.mRetryAfter = RetryAfterSeconds(easy.get());
    return result;
}

HttpResult HttpGet(const std::string& url, int timeoutSeconds) {
    HttpRequestOptions options;
    // The deadline keeps its default, so a time-out of 30 s still ends with the whole request at
    // 20 s.
    options.mTimeoutSeconds = timeoutSeconds;
    return HttpGet(url, options);
}

// The flag is held by address, which suffices because the call blocks until the request is over.
HttpResult DefaultHttpGet(const std::string& url, const std::atomic<bool>& cancel) {
    HttpRequestOptions options;
    options.mCancel = &cancel;
    return HttpGet(url, options);
}

HttpResult DefaultHttpGet(const std::string& url) {
    return HttpGet(url, kHttpTimeoutSeconds);
}

} // namespace ostravelle::platform
