// Ogg Vorbis files made by our own encoder, for the tests, fuzz targets and benchmarks that lay
// out a title of their own.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dsound/dsound_ogg_encode.h"

// `frames` of a stereo sine of `amplitude` at 44.1 kHz, as Ogg Vorbis; false when the encoder
// fails.
inline bool SineOgg(uint32_t frames, float amplitude, float hz, std::string* out) {
    std::vector<float> samples(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            amplitude * std::sin(2.0f * float(M_PI) * hz * float(i) / 44100);
    return dsound::EncodeOgg(samples.data(), frames, 2, 44100, 0.4f, out);
}
