// Milliseconds in frames at the engine's frame rate: the whole number of frames a time lasts,
// and the per-frame step of a change that is to take that time.
#pragma once

#include <cstdint>

// trunc(frame rate / 1000 * ms), in double precision; at 60 frames a second 16 ms is 0 frames,
// 17 ms one. A product beyond the 32-bit range gives the largest count.
uint32_t GetFrameCount(uint32_t milliseconds);
// The amount to add per frame so that a change of `amount` takes `milliseconds`; the whole
// amount (one frame) for 0 ms.
float GetFrameStep(uint32_t milliseconds, float amount);
