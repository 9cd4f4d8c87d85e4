// The content each concurrent writer writes: its letter throughout, a length of its own.
#pragma once

#include <string>

namespace ostravelle::testing {

inline std::string WriterContent(char letter) {
    const std::size_t length = 20000 + 997 * static_cast<std::size_t>(letter - 'a');
    return "writer " + std::string(1, letter) + "\n" + std::string(length, letter) + "\nend\n";
}

} // namespace ostravelle::testing
