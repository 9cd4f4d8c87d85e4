// Setting an error text where no exception may escape.
#pragma once

#include <string>
#include <string_view>

namespace alvemorne {

// error = prefix + rest; if memory runs out the error ends empty instead of throwing.
// Any thread except the audio thread; allocates.
inline void SetErrorText(std::string& error, std::string_view prefix, std::string_view rest = {}) noexcept {
    try {
        error.assign(prefix).append(rest);
    } catch (...) {
        error.clear();
    }
}

} // namespace alvemorne
