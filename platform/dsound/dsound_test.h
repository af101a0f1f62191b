// TEST HOST ONLY: seams into the sound mixer for tests and benchmarks (never called by the
// programs).
#pragma once
#include <cstdint>

namespace dsound::test {

// The name of the open output ("sdl", "null"), or "" when no device object is initialized.
const char* OutputName();
// Mixes the next `frames` stereo frames of the null device into `out` (interleaved float), moving
// the positions on exactly as an audio device's pull would. False (nothing mixed) when the open
// output is not the null device.
bool PullFrames(float* out, uint32_t frames);
// Buffers alive now (primary buffers included), to show that releases free them.
uint32_t LiveBuffers();
// The anchor of the decoding benchmark: the whole file decoded by libvorbisfile alone (ov_fopen,
// then ov_read into one chunk, nothing kept). The frames decoded; 0 when it cannot be read.
uint64_t DecodeOggBare(const char* osPath);

}  // namespace dsound::test
