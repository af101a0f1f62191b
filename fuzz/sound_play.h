// What the sound targets do with a sound they made: its buffers played for a few pulls of the
// null device, paused and resumed, released.
#pragma once
#include <cstdint>
#include <vector>

#include "library/core/vesk_sound.h"
#include "platform/dsound/dsound_test.h"

inline void PlayBriefly(VSOUND s, uint32_t buffers) {
    if (s == VSOUND_NONE) return;
    std::vector<float> out(2 * 512);
    for (uint32_t b = 0; b < buffers; ++b) VeskSound::Play(s, b);
    dsound::test::PullFrames(out.data(), 512);
    VeskSound::Pause(s, 0);
    VeskSound::Pause(s, 0);
    dsound::test::PullFrames(out.data(), 512);
    VeskSound::Release(s);
}
