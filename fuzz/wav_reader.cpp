// Fuzz target: the sound module's WAVE reader (RIFF chunks, the format record, the data chunk)
// over arbitrary bytes, through a creation from memory into static buffers and their
// duplicates, played for a few frames on the null device.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/core/vesk_sound.h"
#include "platform/dsound/dsound_test.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the null device, pulled by the target itself
    VeskSound::test::SetModulePath("/nonexistent/libOrsel.so");
    return VeskSound::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t buffers = 1 + data[0] % 3;
    const VSOUND s =
        VeskSound::CreateFromMemory(data + 1, uint32_t(size - 1), 0, false, false, buffers);
    if (s == VSOUND_NONE) return 0;
    std::vector<float> out(2 * 512);
    for (uint32_t b = 0; b < buffers; ++b) VeskSound::Play(s, b);
    dsound::test::PullFrames(out.data(), 512);
    VeskSound::Pause(s, 0);
    VeskSound::Pause(s, 0);
    dsound::test::PullFrames(out.data(), 512);
    VeskSound::Release(s);
    return 0;
}
