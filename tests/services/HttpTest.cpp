// The HTTP client against a real local server on 127.0.0.1: plain HTTP and HTTPS with a
// throw-away CA, body limits, statuses, redirects, Retry-After, refused certificates, silence.
#include "HttpClient.h"

#include "Json.h"
#include "LocalTestServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>
#include <thread>
#include <tuple>

namespace ostravelle::platform {
namespace {

using Listener = testing::LocalTestServer::Listener;

class HttpClient : public testing::LocalServerTest {};

TEST_F(HttpClient, FetchesOverHttpAndHttps) {
    // The plain and the TLS listener must give the same result, so neither scheme has a behaviour
    // of its own. The expected mRetryAfter of 0 is also what an absent or unusable header gives
    // further down.
    for (Listener listener : {Listener::Http, Listener::Https}) {
        const HttpResult result = Server().Get(Server().Url(listener, "/ok"));
        EXPECT_EQ(result.mStatus, 200) << Server().Url(listener, "/ok");
        EXPECT_EQ(result.mBody, R"({"ok":true})");
        EXPECT_EQ(result.mRetryAfter, 0);
    }
}

// One body size on one route. The size is appended to the route, so "/bytes/" with 65536 asks for
// "/bytes/65536"; delivered tells whether the whole body or a failed request is expected.
struct BodyCase {
    const char* route;
    std::size_t bytes;
    bool delivered;
};

// The limit is inclusive: 65536 bytes arrive and 65537 do not. Only a Content-Length announces the
// size beforehand, so for chunked bodies and those ended by closing the client has to count while
// it receives. The empty body checks that zero bytes with status 200 is still a success.
TEST_F(HttpClient, RefusesBodiesAbove64KiB) {
    const BodyCase cases[] = {
        {"/bytes/", 65536, true},   {"/bytes/", 65537, false},   // with Content-Length
        {"/chunked/", 65536, true}, {"/chunked/", 65537, false}, // chunked, no length
        {"/close/", 65536, true},   {"/close/", 65537, false},   // ended by closing
        {"/bytes/", 0, true},
    };
    for (const BodyCase& c : cases) {
        for (Listener listener : {Listener::Https, Listener::Http}) {
            const std::string url = Server().Url(listener, c.route + std::to_string(c.bytes));
            const HttpResult result = Server().Get(url);
            if (c.delivered) {
                EXPECT_EQ(result.mStatus, 200) << url;
                EXPECT_EQ(result.mBody.size(), c.bytes) << url;
            } else {
                // A body over the limit turns the whole result into a failure. Status 200 with a
                // cut body would let a caller take the first 64 KiB for the complete answer.
                EXPECT_EQ(result.mStatus, 0) << url << " is refused although the server said 200";
                EXPECT_TRUE(result.mBody.empty()) << url;
            }
        }
    }
}

TEST_F(HttpClient, ReturnsErrorStatusesWithTheirBodies) {
    // Status 0 stands for a request without a usable answer, so a real error status has to come
    // through unchanged. HTTP allows no body with 304 and 204, hence the empty strings.
    const std::pair<int, const char*> cases[] = {{404, "status 404"}, {500, "status 500"}, {503, "status 503"},
                                                 {304, ""},           {204, ""}};
    for (const auto& [status, body] : cases) {
        const HttpResult result = Server().Get(Server().Url(Listener::Https, "/status/" + std::to_string(status)));
        EXPECT_EQ(result.mStatus, status);
        EXPECT_EQ(result.mBody, body) << "status " << status;
    }
}

TEST_F(HttpClient, NeverFollowsRedirects) {
    for (int status : {301, 302, 307, 308}) {
        // Counted afresh for each status, because the request log keeps growing over the loop and
        // may already hold "/ok" from earlier requests.
        const long before = Server().CountRequests("/ok");
        const HttpResult result = Server().Get(Server().Url(Listener::Https, "/redirect/" + std::to_string(status)));
        EXPECT_EQ(result.mStatus, status);
        EXPECT_EQ(result.mBody, "moved") << status;
        EXPECT_EQ(Server().CountRequests("/ok"), before) << status << ": the target was not fetched";
    }
}

TEST_F(HttpClient, ReadsRetryAfterAsSecondsFromOneTo3600) {
    // Status to answer with, header value, expected seconds. Values out of range become 0 and are
    // not clamped: 3600 is kept, but 3601 gives 0 and not 3600. "12abc" must not pass as 12, and
    // the twenty nines do not fit in 64 bits. The date form is percent-encoded (%20 is a space,
    // %3A a colon) because the value travels in the URL, where a raw space is refused.
    const std::tuple<int, const char*, int> cases[] = {
        {503, "120", 120}, {200, "120", 120}, {429, "1", 1},     {503, "3600", 3600},
        {503, "0", 0},     {503, "7200", 0},  {503, "3601", 0},  {503, "-5", 0},
        {503, "12abc", 0}, {503, "1.5", 0},   {503, "99999999999999999999", 0},
        {503, "Wed%2C%2021%20Oct%202015%2007%3A28%3A00%20GMT", 0},
    };
    for (const auto& [status, value, seconds] : cases) {
        const std::string url =
            Server().Url(Listener::Https, "/retry-after/" + std::to_string(status) + "/" + value);
        const HttpResult result = Server().Get(url);
        // An unusable Retry-After costs only the seconds; the status and the body are still
        // delivered.
        EXPECT_EQ(result.mStatus, status) << value;
        EXPECT_EQ(result.mBody, "busy") << value;
        EXPECT_EQ(result.mRetryAfter, seconds) << "Retry-After: " << value;
    }
    EXPECT_EQ(Server().Get(Server().Url(Listener::Https, "/status/503")).mRetryAfter, 0) << "no header";
}

TEST_F(HttpClient, VerifiesCertificatesAndHostNames) {
    // Get passes the test CA to the client, so these two refusals do not come from a forgotten CA
    // option.
    EXPECT_EQ(Server().Get(Server().Url(Listener::Untrusted, "/ok")).mStatus, 0) << "a certificate from another CA";
    EXPECT_EQ(Server().Get(Server().Url(Listener::WrongHost, "/ok")).mStatus, 0) << "a certificate for another host";
    // Without the test seam only the system store is trusted, which does not know the test CA.
    const HttpResult systemStore = HttpGet(Server().Url(Listener::Https, "/ok"), 5);
    // The same URL answers 200 through Get, so the CA file in the options makes the difference,
    // not the server.
    EXPECT_EQ(systemStore.mStatus, 0) << "the product trusts only the system store";
    EXPECT_TRUE(systemStore.mBody.empty());
}

TEST_F(HttpClient, SendsItsOneHeaderAndNothingPrivate) {
    // A cookie set by one answer must not come back; credentials in the URL are never sent.
    ASSERT_EQ(Server().Get(Server().Url(Listener::Https, "/headers")).mStatus, 200);
    std::string url = Server().Url(Listener::Https, "/headers?feed=1#fragment");
    url.insert(url.find("127.0.0.1"), "user:secret@");
    const HttpResult result = Server().Get(url);
    ASSERT_EQ(result.mStatus, 200);
    // The route answers with JSON that describes the request it received: the target as a string
    // and the headers as an array of name and value pairs.
    const auto seen = util::ParseJson(result.mBody);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Find("target")->mString, "/headers?feed=1") << "the query is sent, the fragment is not";
    std::map<std::string, std::string> headers;
    for (const util::JsonValue& pair : seen->Find("headers")->mArray) {
        std::string name = pair.mArray.at(0).mString;
        // Header names are case-insensitive in HTTP, so they are lowered before the lookups. The
        // cast to unsigned char is needed because std::tolower is undefined for negative values
        // other than EOF.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        headers[name] = pair.mArray.at(1).mString;
    }
    // The index operator yields an empty string for a header that was not sent, so a missing one
    // fails the comparison and does not throw.
    EXPECT_EQ(headers["accept"], "application/json");
    EXPECT_EQ(headers["user-agent"], "Ostravelle plug-in");
    EXPECT_EQ(headers.count("cookie"), 0u) << "no cookies are kept";
    EXPECT_EQ(headers.count("authorization"), 0u) << "credentials in the URL are not sent";
    EXPECT_EQ(headers.count("accept-encoding"), 0u);
}

// A request path of the given length: a slash and then letters.
std::string PathOfBytes(std::size_t bytes) {
    // Needs a length of at least 1, since the first byte is overwritten with the slash.
    std::string path(bytes, 'p');
    path[0] = '/';
    return path;
}

TEST_F(HttpClient, FetchesOnlyHttpAndHttpsUrls) {
    alvemorne::test::TempFolder folder;
    alvemorne::test::WriteBytes(folder / "feed.json", R"({"a":1})");
    // The file URL names a file that exists, so a client that supported that scheme would return
    // its body and fail the check. 2048 path bytes are one too many, as the 2047 below shows. A
    // raw CR LF would end the request line and start a header of the URL's choosing.
    const std::string refused[] = {
        "",
        "file://" + (folder / "feed.json").string(),
        "ftp://127.0.0.1/feed.json",
        "127.0.0.1/ok",
        "https://",
        Server().Url(Listener::Https, PathOfBytes(2048)),
        Server().Url(Listener::Https, "/ok with space"),
        Server().Url(Listener::Https, "/ok\r\nX-Injected: 1"),
    };
    // The size of the whole log is compared, so a refused URL that reached the server under some
    // altered path would count too.
    const std::size_t requestsBefore = Server().RequestLog().size();
    for (const std::string& url : refused) {
        const HttpResult result = Server().Get(url);
        EXPECT_EQ(result.mStatus, 0) << url.substr(0, 60);
        EXPECT_TRUE(result.mBody.empty()) << url.substr(0, 60);
    }
    EXPECT_EQ(Server().RequestLog().size(), requestsBefore) << "no refused URL reached the server";
    // The 404 comes from the server and so proves that the request was sent; a refusal by the
    // client would give 0.
    EXPECT_EQ(Server().Get(Server().Url(Listener::Https, PathOfBytes(2047))).mStatus, 404)
        << "a long path inside the limit is requested";
}

TEST_F(HttpClient, GivesUpOnAServerThatNeverAnswers) {
    for (const char* scheme : {"http", "https"}) {
        std::string url = Server().Url(Listener::Silent, "/ok");
        // Url writes https for every listener except Http, so the scheme is replaced up to the
        // colon to try both against the same port. With https the silence already blocks the TLS
        // handshake.
        url.replace(0, url.find(':'), scheme);
        const HttpResult result = Server().Get(url, 1);
        EXPECT_EQ(result.mStatus, 0) << scheme << ": the time-out ends the wait";
        EXPECT_TRUE(result.mBody.empty());
    }
    // A body that never completes is a failure as well; the part already received is not handed
    // out with a good status.
    EXPECT_EQ(Server().Get(Server().Url(Listener::Https, "/stall"), 1).mStatus, 0) << "a body that stops coming";
}

TEST_F(HttpClient, EndsARequestAtItsOverallDeadline) {
    // A byte every 200 ms keeps every per-phase time-out happy; only the deadline ends it.
    HttpRequestOptions options = Server().TrustingOptions(5);
    // TrustingOptions sets only the time-out and the CA file, so the deadline is added here. It is
    // shorter than the 5 second time-out.
    options.mDeadlineSeconds = 1;
    const HttpResult result = HttpGet(Server().Url(Listener::Https, "/trickle"), options);
    EXPECT_EQ(result.mStatus, 0);
    EXPECT_TRUE(result.mBody.empty());
}

TEST_F(HttpClient, AbandonsATransferWhenCancelled) {
    // Atomic because the canceller thread writes it while the request may be reading it. The
    // options hold only its address, so it has to outlive both requests and the thread.
    std::atomic<bool> cancel{false};
    HttpRequestOptions options = Server().TrustingOptions(60);
    options.mDeadlineSeconds = 120;
    options.mCancel = &cancel;
    const long before = Server().CountRequests("/stall");
    std::thread canceller([&] {
        // Waits for a new "/stall" in the server's log, so the flag is raised with the request
        // under way and not before it starts. The 60 and 120 second limits are far off, which
        // leaves the flag to end the transfer.
        testing::WaitUntil([&] { return Server().CountRequests("/stall") > before; });
        cancel = true;
    });
    const HttpResult result = HttpGet(Server().Url(Listener::Https, "/stall"), options);
    // Joined before the checks: destroying a thread that is still joinable would terminate the
    // process.
    canceller.join();
    EXPECT_EQ(result.mStatus, 0) << "a cancelled request fails like any other";
    EXPECT_TRUE(result.mBody.empty());

    // The options still point to the flag, which stays true, so this request meets it from the
    // beginning.
    const HttpResult already = HttpGet(Server().Url(Listener::Https, "/ok"), options);
    EXPECT_EQ(already.mStatus, 0) << "a request started after cancelling is not sent";
}

TEST_F(HttpClient, RefusesNonPositiveTimeOuts) {
    // Zero must not be taken to mean "no limit", and a negative time-out fails in the same way.
    EXPECT_EQ(Server().Get(Server().Url(Listener::Https, "/ok"), 0).mStatus, 0);
    EXPECT_EQ(Server().Get(Server().Url(Listener::Https, "/ok"), -3).mStatus, 0);
}

} // namespace
} // namespace ostravelle::platform
