/*
 * Puts its own getaddrinfo in front of the system's and blocks lookups of one host name on a
 * condition variable. Counters raised before and after that wait let a test see a lookup begin
 * and, once released, return. A release stays in force until HoldHangingLookups clears it.
 */
#include "HangingResolver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

namespace {

std::mutex gMutex;
std::condition_variable gRelease;
bool gReleased = false;
std::atomic<int> gEntered{0}, gLeft{0};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT skips this definition; a plain lookup by name could find it again and recurse.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node == nullptr || std::strcmp(node, alvemorne::test::kHangingHost) != 0)
        return real(node, service, hints, result);
    ++gEntered;
    {
        std::unique_lock lock(gMutex);
        // The predicate handles spurious wake-ups and a release that came before the wait.
        gRelease.wait_for(lock, std::chrono::minutes(1), [] { return gReleased; });
    }
    ++gLeft;
    return EAI_AGAIN;
}

namespace alvemorne::test {

int HangingLookupsEntered() { return gEntered.load(); }
int HangingLookupsLeft() { return gLeft.load(); }

bool WaitForHangingLookup(int entered, std::chrono::milliseconds bound) {
    // Read HangingLookupsEntered() before starting the request: with 2 passed in, this waits for
    // the third lookup.
    return WaitFor([&] { return gEntered.load() > entered; }, bound);
}

void HoldHangingLookups() {
    std::lock_guard lock(gMutex);
    gReleased = false;
}

void ReleaseHangingLookups() {
    {
        std::lock_guard lock(gMutex);
        gReleased = true;
    }
    gRelease.notify_all();
    WaitFor([] { return gLeft.load() == gEntered.load(); }, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace alvemorne::test
