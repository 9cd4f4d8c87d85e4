// A growable block of bytes holding little-endian values, the format of state chunks and
// preset files. Every read is bounds-checked in 64-bit arithmetic and copies nothing when the
// value does not fit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
public:
    // --- Writing: UI thread, may allocate ---

    // Appends the bytes; returns the new size, or 0 (nothing appended) when the chunk would
    // outgrow an int or nBytes is negative.
    int PutBytes(const void* pSrc, int nBytes);
    // Appends an arithmetic value in little-endian byte order; returns as PutBytes.
    template <typename T>
    int Put(const T* pVal) {
        static_assert(std::is_arithmetic_v<T>, "only numbers are stored");
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, pVal, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
        return PutBytes(bytes, int(sizeof(T)));
    }
    // An int32 byte count followed by the bytes, without a terminator.
    int PutStr(std::string_view str);
    int PutChunk(const IByteChunk* pRHS) { return PutBytes(pRHS->GetData(), pRHS->Size()); }

    // --- Reading: any thread that owns the chunk; never allocates except GetStr ---

    // Each Get returns the position after the value, or -1 when startPos is negative or the
    // value does not fit; then nothing is copied.
    int GetBytes(void* pDst, int nBytes, int startPos) const;
    template <typename T>
    int Get(T* pVal, int startPos) const {
        static_assert(std::is_arithmetic_v<T>, "only numbers are stored");
        if (!Fits(startPos, int64_t(sizeof(T)))) return -1;
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, mBytes.data() + startPos, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(pVal, bytes, sizeof(T));
        return startPos + int(sizeof(T));
    }
    // A count <= 0 gives an empty text after the count; the text ends at the first zero byte
    // within the count, and the position moves past all of the counted bytes.
    int GetStr(std::string& str, int startPos) const;

    void Clear() { mBytes.clear(); }
    // Grows with zeros or truncates; returns the new size (the old one for a negative request).
    int Resize(int newSize);
    int Size() const { return int(mBytes.size()); }
    const uint8_t* GetData() const { return mBytes.data(); }
    uint8_t* GetData() { return mBytes.data(); }
    bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
    bool Fits(int startPos, int64_t nBytes) const {
        return startPos >= 0 && nBytes >= 0 && int64_t(startPos) + nBytes <= int64_t(mBytes.size());
    }

    std::vector<uint8_t> mBytes;
};

} // namespace iplug
