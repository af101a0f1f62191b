// What a graph's decoder thread reads from: a source that decodes one file into 44.1 kHz stereo
// float frames, whatever the file holds (FFmpeg, or FluidSynth for MIDI).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/dshow/dshow.h"

namespace dshow {

inline constexpr uint32_t kRate = 44100;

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
};

// Null with `result` set when the file is missing, unreadable or holds nothing playable; a
// source that comes back has decoded its first samples.
std::unique_ptr<AudioSource> OpenFfmpegSource(const char* osPath, HRESULT* result);
std::unique_ptr<AudioSource> OpenMidiSource(const char* osPath, HRESULT* result);
// A Standard MIDI File by its first bytes.
bool IsMidiFile(const char* osPath);
const char* FindSoundFont();

}  // namespace dshow
