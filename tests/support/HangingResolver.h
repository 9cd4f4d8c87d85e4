// A name lookup that hangs, for the tests of requests that must not wait for one. A program
// linked with this library has its own getaddrinfo, which every library in the process calls
// instead of the C library's: for kHangingHost it blocks until Release (or a minute has passed)
// and then fails; every other name is looked up as usual.
#pragma once

#include <chrono>

namespace alvemorne::test {

inline constexpr const char* kHangingHost = "hanging.resolver.test";

// Lookups of kHangingHost begun so far, and those that have returned.
int HangingLookupsEntered();
int HangingLookupsLeft();
// Waits (at most bound) until a lookup begins after `entered` had begun.
bool WaitForHangingLookup(int entered, std::chrono::milliseconds bound = std::chrono::seconds(10));
// From now on lookups of kHangingHost hang again.
void HoldHangingLookups();
// Lets every hanging lookup return and waits until all have, then briefly for the threads that
// made them to finish their own clean-up.
void ReleaseHangingLookups();

} // namespace alvemorne::test
