// What the mixer core offers its outputs.
#pragma once
#include <cstdint>

#include "platform/dsound/dsound.h"

namespace dsound {

inline constexpr uint32_t kOutputChannels = 2;

// Mixes every playing buffer into `frames` interleaved stereo float frames (overwriting `out`)
// and moves their positions on. Called from the output's thread: takes the core's spin lock only
// to copy parameters and to write positions back, and never allocates.
void MixOutput(float* out, uint32_t frames);

}  // namespace dsound
