// Sample-rate conversion for every source that is not at the output rate: libswresample with
// the soxr engine, whose images lie far below anything heard, and mono copied to both channels
// at full level (the converter's own mix would take 3 dB off it).
#pragma once
#include <cstdint>
#include <vector>

struct SwrContext;

namespace dsound {

// Sets the converter's engine and quality and, for a mono input going to stereo, the matrix
// that copies it to both sides at unity. Call after the converter's options are set and
// before it is initialized. False when the converter refuses them.
bool TuneResampler(SwrContext* swr, int inChannels, int outChannels);

// `frames` interleaved 16-bit frames of `channels` at `rate`, as the same channels at the
// output rate, delay removed; the result has round(frames x output rate / rate) frames. False
// when the converter cannot be made.
bool ResampleToOutput(const int16_t* in, uint32_t frames, uint32_t channels, uint32_t rate,
                      std::vector<int16_t>* out);

// A converter of a stream of 16-bit frames at `rate` to the output rate, the same channels,
// fed piece by piece: what goes in one after another comes out as one stream (a loop's passes
// meet without a seam), aligned with the input. Not copyable.
class RateConverter {
  public:
    RateConverter() = default;
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;
    ~RateConverter();
    bool Open(uint32_t channels, uint32_t rate);
    // Appends to `out` what `frames` more input frames give (null and 0: what the converter
    // still holds, at the end of the stream). False when the converter fails.
    bool Convert(const int16_t* in, uint32_t frames, std::vector<int16_t>* out);
    // Forgets what it holds, for a new stream from its first frame.
    bool Reset();

  private:
    SwrContext* swr_ = nullptr;
    uint32_t channels_ = 0, rate_ = 0;
};

}  // namespace dsound
