// Ogg Vorbis encoding of PCM held in memory: the sample title's generator and the tests make
// their sounds with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dsound {

// Encodes `frames` frames of interleaved float samples (-1 to 1, `channels` a frame) at `rate`
// with a variable bit rate of `quality` (-0.1 to 1). False when the encoder refuses the format.
bool EncodeOgg(const float* samples, size_t frames, uint32_t channels, uint32_t rate, float quality,
               std::string* out);

}  // namespace dsound
