// What a graph's decoder threads read from: a source that decodes one file into 44.1 kHz stereo
// float frames, whatever the file holds (FFmpeg, or FluidSynth for MIDI), and for a movie a
// source of its pictures, converted to 0xAARRGGBB pixels at the size they are shown at.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/dshow/dshow.h"

namespace dshow {

inline constexpr uint32_t kRate = 44100;

// Where a source reads its file from: a path of the operating system, or a block in memory
// (which the graph's owner keeps alive) with the file ending its media type stands for.
struct MediaInput {
    std::string path;
    const uint8_t* block = nullptr;
    uint64_t size = 0;
    const char* ending = "";

    bool InMemory() const { return block != nullptr; }
    // The first bytes, up to n; fewer when the input is shorter or cannot be read.
    std::string Head(size_t n) const;
};

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // The length the file declares, in 100-nanosecond units.
    virtual REFERENCE_TIME Duration() const = 0;
    // Up to `frames` interleaved frames into `out`; 0 at the end, negative when decoding failed.
    virtual int32_t Read(float* out, uint32_t frames) = 0;
    // The next Read starts at this frame (at 44.1 kHz); false when the file cannot seek.
    virtual bool Seek(uint64_t frame) = 0;
    // The file also carries a picture stream (a movie).
    virtual bool HasVideo() const { return false; }
    // After a Read of 0: the data has not ended, it is only not there yet (a movie's silence
    // waits for its pictures); Read again later.
    virtual bool Waiting() const { return false; }
};

// A file opened and read as far as its streams are known, by a source that found nothing of its
// own in it: a movie without sound is then not opened and read again for its pictures.
class OpenedInput {
  public:
    virtual ~OpenedInput() = default;
};

// Null with `result` set when the file is missing, unreadable or holds nothing playable; a
// source that comes back has decoded its first samples. A file without sound (VFW_E_CANNOT_RENDER)
// is handed to `unsounded`, when given, as it was opened.
std::unique_ptr<AudioSource> OpenFfmpegSource(const MediaInput& input, HRESULT* result,
                                              std::unique_ptr<OpenedInput>* unsounded = nullptr);
std::unique_ptr<AudioSource> OpenMidiSource(const MediaInput& input, HRESULT* result);
// A Standard MIDI File by its first bytes.
bool IsMidiFile(const MediaInput& input);
const char* FindSoundFont();

// How far a movie's pictures reach: the end of the last one decoded so far (100-nanosecond
// units), with `last` set once that is the last picture of the file.
using PicturesReach = std::function<REFERENCE_TIME(bool* last)>;

// A movie's audio: the file's own sound, then silence up to `length` and on to the end of the
// last picture, so that the sound, which is the graph's clock, lasts as long as the pictures
// however short the file declares itself. Without an inner source (a movie without sound) it is
// silence alone.
std::unique_ptr<AudioSource> PadWithSilence(std::unique_ptr<AudioSource> inner,
                                            REFERENCE_TIME length, PicturesReach pictures);

// Memory for pictures. Each first touch of a 4 KiB page is a fault, and on a virtual machine a
// fault costs as much as converting several kilobytes; a queue of large pictures is many
// thousands of pages for every movie. A picture of a megabyte or more therefore gets a mapping
// of its own in whole 2 MiB blocks, and what a movie gives back is kept, up to a bound, for the
// next movie's pictures, already touched. Smaller ones come from the heap. Null when the memory
// cannot be had.
void* AllocatePicture(size_t bytes);
void FreePicture(void* p, size_t bytes);

// Picture memory whose new elements are left uninitialised: the conversion writes every one,
// and clearing a fresh buffer first would be a second pass over memory not yet touched.
template <class T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = AllocatePicture(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept { FreePicture(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const PictureAllocator<U>&) const noexcept {
        return true;
    }
};

// One decoded picture: rows packed, `time` from the start of the file.
struct VideoFrame {
    REFERENCE_TIME time = 0;
    int width = 0, height = 0;
    std::vector<uint32_t, PictureAllocator<uint32_t>> pixels;
};

class VideoSource {
  public:
    virtual ~VideoSource() = default;
    virtual REFERENCE_TIME Duration() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // How long one picture stands.
    virtual REFERENCE_TIME FrameLength() const = 0;
    // The next picture, converted to width x height (the source's own size when either is 0):
    // 1 a picture, 0 the end, negative when the file is broken.
    virtual int Next(VideoFrame& out, int width, int height) = 0;
    // The next picture is the one on screen at `time`.
    virtual bool Seek(REFERENCE_TIME time) = 0;
};

// Null with `result` set when the file has no picture stream or it cannot be decoded; a source
// that comes back has decoded its first picture. `opened`, when given, is the same input as the
// sound source left it, used instead of opening it again.
std::unique_ptr<VideoSource> OpenVideoSource(const MediaInput& input, HRESULT* result,
                                             std::unique_ptr<OpenedInput> opened = nullptr);

}  // namespace dshow
