// Libraries that must never be unloaded once loaded: some keep process-wide state in their own
// data (pixman's implementation table, GL dispatch, a GL driver's caches) that is lost, not
// freed, when they go, so each unload leaks it and a later use may find it half gone.
#pragma once

#include <initializer_list>

namespace ostravelle::platform {

// Marks every loaded library whose file name starts with one of the prefixes, or contains
// "_dri.so" when driver is set, to stay loaded for the life of the process. Any thread; cheap.
void KeepLibrariesLoaded(std::initializer_list<const char*> namePrefixes, bool driver = false);

} // namespace ostravelle::platform
