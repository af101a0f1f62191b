// Ogg Vorbis decoding into 16-bit PCM, piece by piece, from a byte range of a file or from
// memory; used by the sound library module (libOrsel), which streams its sounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dsound {

// The most a sound may hold decoded (16-bit samples of its own channels): what one buffer of the
// mixer can hold. A file that declares more is refused before anything is decoded.
inline constexpr uint64_t kMaxDecodedBytes = 0x0FFFFFFF;

class OggReader {
  public:
    // The `size` bytes at `offset` of the file at `osPath` (a path of the operating system), or
    // a block of memory that must outlive the reader. Null with a reason in `error` when the data
    // cannot be read, is not Ogg Vorbis, has channels or a rate the mixer does not take, or
    // declares more than kMaxDecodedBytes.
    static std::unique_ptr<OggReader> OpenFile(const char* osPath, uint64_t offset, uint64_t size,
                                               std::string* error);
    static std::unique_ptr<OggReader> OpenMemory(const void* data, size_t size, std::string* error);
    virtual ~OggReader() = default;

    virtual uint32_t Channels() const = 0;
    virtual uint32_t Rate() const = 0;
    // Up to `frames` interleaved frames; 0 at the end, negative when the stream is broken (or
    // goes on past what it declared and the limit).
    virtual int32_t Read(int16_t* out, uint32_t frames) = 0;
    // The next Read starts again at the first frame.
    virtual bool Rewind() = 0;
};

}  // namespace dsound
