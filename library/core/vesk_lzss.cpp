// The library's LZSS decoder and its file wrapper.
#include "library/core/vesk_lzss.h"

#include <cstring>

namespace VeskLzss {

namespace {
constexpr uint32_t kRingSize = 4096;
constexpr uint32_t kRingStart = 0xFF0;
}  // namespace

// The flag word holds the current flag byte in its low eight bits and ones above them: shifting
// right consumes one flag bit, and when the ones have run out (bit 8 clear) the next flag byte is
// due. Every byte written goes to the ring as well, one at a time, so a reference that overlaps
// what it is writing repeats the bytes it has just produced.
bool DecodeStream(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize) {
    uint8_t ring[kRingSize] = {};
    uint32_t write = kRingStart;
    uint32_t flags = 0;
    size_t in = 0;
    size_t out = 0;
    while (out < dstSize) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (in >= srcSize) return false;
            flags = src[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= srcSize) return false;
            const uint8_t c = src[in++];
            dst[out++] = c;
            ring[write] = c;
            write = (write + 1) & (kRingSize - 1);
            continue;
        }
        if (srcSize - in < 2) return false;
        const uint32_t b0 = src[in++];
        const uint32_t b1 = src[in++];
        const uint32_t position = b0 | ((b1 & 0xF0) << 4);
        const uint32_t length = (b1 & 0x0F) + 3;
        for (uint32_t i = 0; i < length && out < dstSize; ++i) {
            const uint8_t c = ring[(position + i) & (kRingSize - 1)];
            dst[out++] = c;
            ring[write] = c;
            write = (write + 1) & (kRingSize - 1);
        }
    }
    return true;
}

}  // namespace VeskLzss

namespace {
constexpr size_t kHeaderSize = 8;

bool HasSignature(const void* data, size_t size) {
    return data != nullptr && size >= kHeaderSize && std::memcmp(data, "LZSS", 4) == 0;
}
}  // namespace

uint32_t LzssGetSize(const void* data, size_t size) {
    if (!HasSignature(data, size)) return 0xFFFFFFFFu;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
}

bool LzssDecode(const void* data, size_t size, void* destination) {
    if (!HasSignature(data, size)) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return VeskLzss::DecodeStream(p + kHeaderSize, size - kHeaderSize,
                                  static_cast<uint8_t*>(destination), LzssGetSize(data, size));
}
