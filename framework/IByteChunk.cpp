// Appending to and reading strings and raw bytes from a byte chunk.
#include "IByteChunk.h"

#include <climits>

namespace iplug {

int IByteChunk::PutBytes(const void* pSrc, int nBytes) {
    if (nBytes < 0 || int64_t(mBytes.size()) + nBytes > INT_MAX) return 0;
    const auto* p = static_cast<const uint8_t*>(pSrc);
    if (nBytes > 0) mBytes.insert(mBytes.end(), p, p + nBytes);
    return Size();
}

int IByteChunk::PutStr(std::string_view str) {
    if (str.size() > size_t(INT_MAX)) return 0;
    const int32_t n = int32_t(str.size());
    // Check the room for both parts first, so a refused text leaves no stray count behind.
    if (int64_t(mBytes.size()) + 4 + n > INT_MAX) return 0;
    Put(&n);
    return PutBytes(str.data(), n);
}

int IByteChunk::GetBytes(void* pDst, int nBytes, int startPos) const {
    if (!Fits(startPos, nBytes)) return -1;
    if (nBytes > 0) std::memcpy(pDst, mBytes.data() + startPos, size_t(nBytes));
    return startPos + nBytes;
}

int IByteChunk::GetStr(std::string& str, int startPos) const {
    int32_t n = 0;
    const int textPos = Get(&n, startPos);
    if (textPos < 0) return -1;
    if (n <= 0) {
        str.clear();
        return textPos;
    }
    if (!Fits(textPos, n)) return -1;
    const char* text = reinterpret_cast<const char*>(mBytes.data() + textPos);
    str.assign(text, strnlen(text, size_t(n)));
    return textPos + n;
}

int IByteChunk::Resize(int newSize) {
    if (newSize >= 0) mBytes.resize(size_t(newSize));
    return Size();
}

} // namespace iplug
