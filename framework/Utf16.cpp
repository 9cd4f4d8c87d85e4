// Decoding and encoding of UTF-8 and UTF-16 code points.
#include "Utf16.h"

namespace iplug {

namespace {

// Converts text one code point at a time, so each direction is a decoding step followed by an
// append step. Every defect found while decoding turns into this character, and conversion then
// carries on with the rest of the text.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i; malformed or overlong sequences and surrogates
// give U+FFFD and skip one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; anything below it is overlong. C0 80 decodes
    // to 0, which is under 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // i + extra is the index of the last byte needed, so it must lie below size().
    if (i + size_t(extra) >= s.size()) { // truncated sequence
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + size_t(k)]);
        // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh and
        // an ASCII character there survives.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Example: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += size_t(extra) + 1;
    return cp;
}

// Units cp needs in UTF-16.
size_t Utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        // Example: U+1F600 leaves 0xF600; its upper ten bits 0x3D give D83D, its lower ten 0x200
        // give DE00.
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(char16_t(cp));
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result, since no UTF-8 byte yields more than one UTF-16 unit.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, i));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // The length test comes before utf16[i + 1], so a high surrogate at the very end counts as
        // lone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement; // a lone surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits) {
    // The bound is tested before the unit is read, so text needs no terminator within maxUnits.
    size_t n = 0;
    while (n < maxUnits && text[n] != 0) ++n;
    return Utf16ToUtf8(std::u16string_view(text, n));
}

void CopyToUtf16(std::string_view utf8, char16_t* dst, size_t capacity) {
    // Also keeps capacity - 1 below from wrapping round to a huge value.
    if (capacity == 0) return;
    size_t used = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = DecodeUtf8(utf8, i);
        // One unit stays for the terminator.
        if (used + Utf16Units(cp) > capacity - 1) break;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            dst[used++] = char16_t(0xD800 + (cp >> 10));
            dst[used++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            dst[used++] = char16_t(cp);
        }
    }
    dst[used] = 0;
}

} // namespace iplug
