// A streamed voice of the mixer: 44.1 kHz stereo float frames that a producer thread (a media
// decoder) writes into a bounded ring and the mixer plays at a rate, with volume and pan in
// hundredths of a decibel like a buffer. The output thread only reads the ring and moves its
// read position; nothing there allocates or waits.
#pragma once
#include <cstdint>

namespace dsound {

class DirectSound;

class Stream {
  public:
    // A stream with room for `capacityFrames` frames, played through `device` (an initialized
    // device object, which the stream keeps a reference to). Null when out of memory or the
    // device is not usable.
    static Stream* Create(DirectSound* device, uint32_t capacityFrames);
    // Unlinks the stream, waits until a mix that may still read it has finished, and frees it.
    virtual void Destroy() = 0;

    // ---- producer side (one thread at a time) ----
    // Frames that fit now.
    virtual uint32_t Writable() = 0;
    // Appends up to `frames` interleaved frames; returns how many were taken.
    virtual uint32_t Write(const float* frames, uint32_t count) = 0;
    // No frames follow until the next Flush; once the ring has played out the stream is drained.
    virtual void EndOfData() = 0;

    // ---- control ----
    // Stopping waits for a mix that may still be playing the stream: once it returns nothing more
    // of it is heard and its position stays where the last mix left it.
    virtual void SetPlaying(bool playing) = 0;
    // Empties the ring and sets the position; returns the position the stream had got to (as
    // Position() would have read just before). The caller keeps the producer from writing
    // meanwhile.
    virtual uint64_t Flush(uint64_t positionFrames) = 0;
    // Frames of the stream played per output frame (1 = as recorded); 0 < rate <= kMaxRate.
    virtual bool SetRate(double rate) = 0;
    virtual void SetVolume(int32_t hundredths) = 0;  // -10000 .. 0
    virtual void SetPan(int32_t hundredths) = 0;     // -10000 (left) .. 10000 (right)

    // Frames played since the position was last set, plus that position. On the null device the
    // clock is looked at first, so this also moves the stream on.
    virtual uint64_t Position() = 0;
    // Everything written before EndOfData has been played.
    virtual bool Drained() = 0;

    static constexpr double kMaxRate = 8.0;

  protected:
    virtual ~Stream() = default;
};

// Moves every voice on by the time that has passed, when the null device is open (nothing pulls
// frames there). Safe from any thread; nothing happens with a real output.
void AdvanceClock();

}  // namespace dsound
