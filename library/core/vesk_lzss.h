// The library's LZSS coder: the decoder of the coded stream (a 4096-byte ring of zero bytes,
// write position 0xFF0, flag bits lowest first, 1 a literal, 0 a 12-bit position and a length of
// 3 to 18) and the "LZSS" wrapper that packed library files carry.
#pragma once
#include <cstddef>
#include <cstdint>

namespace VeskLzss {

// The most bytes a coded stream of `coded` bytes can produce: a two-byte reference gives at most
// 18 bytes, so no stream gives more than nine bytes for each of its own. A declared size above
// this is a lie and is refused before anything is allocated for it.
inline uint64_t MaxDecodedSize(uint64_t coded) {
    return coded * 9;
}

// The largest unpacked file the library accepts, whatever its header declares.
inline constexpr uint64_t kMaxUnpackedSize = uint64_t(1) << 30;

// Decodes the coded stream `src` (srcSize bytes) until exactly dstSize bytes are in `dst`; the
// ring lives on the stack, so nothing is allocated and nothing is shared. False when the stream
// ends before dstSize bytes are produced; input past that point is ignored.
bool DecodeStream(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize);

}  // namespace VeskLzss

// The declared unpacked size (the u32 after the signature) of a wrapped buffer of `size` bytes;
// 0xFFFFFFFF when it does not start with "LZSS" or is shorter than the wrapper's header.
uint32_t LzssGetSize(const void* data, size_t size);
// Decodes a wrapped buffer of `size` bytes into `destination`, which holds LzssGetSize bytes;
// false without the signature or when the coded stream ends too early.
bool LzssDecode(const void* data, size_t size, void* destination);
