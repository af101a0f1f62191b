// Ogg Vorbis decoding into 16-bit PCM, whole, from a byte range of a file or from memory; used by
// the sound library module (libOrsel) to fill its buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dsound {

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved
    uint32_t channels = 0;
    uint32_t rate = 0;
};

// Decodes the `size` bytes at `offset` of the file at `osPath` (a path of the operating system).
// False with a reason in `error` when the file cannot be read or is not a complete Ogg Vorbis
// stream.
bool DecodeOggFile(const char* osPath, uint64_t offset, uint64_t size, DecodedSound* out,
                   std::string* error);
bool DecodeOggMemory(const void* data, size_t size, DecodedSound* out, std::string* error);

}  // namespace dsound
