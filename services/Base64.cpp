/*
 * Converts bytes to base64 text and back, three bytes to four characters. Both directions gather a
 * group in the low 24 bits of an integer and shift the pieces out from the top; the alphabet table
 * serves encoding, and range checks invert it for decoding.
 */
#include "Base64.h"

namespace ostravelle::util {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(4 * ((bytes.size() + 2) / 3));
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    // One byte left over gives two characters and two pads, two bytes give three and one: "M"
    // becomes "TQ==", "Ma" becomes "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    // Empty text passes and yields no bytes.
    if (text.size() % 4 != 0) return false;
    for (std::size_t start = 0; start < text.size(); start += 4) {
        const std::string_view group = text.substr(start, 4);
        int pads = 0;
        // An '=' that is not counted here reaches SextetOf, which returns -1, so padding in an
        // earlier group or before a digit fails.
        if (start + 4 == text.size() && group[3] == '=') pads = group[2] == '=' ? 2 : 1;
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            int sextet = 0; // a pad counts as zero bits
            if (k < 4 - pads) {
                sextet = SextetOf(group[k]);
                if (sextet < 0) return false;
            }
            bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        }
        // The casts keep the low eight bits. For "TWE=" bits is 0x4D6100, and the single pad drops
        // the last byte.
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (pads < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
        if (pads < 1) out.push_back(static_cast<std::uint8_t>(bits));
    }
    return true;
}

} // namespace ostravelle::util
