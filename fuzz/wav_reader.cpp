// Fuzz target: the sound module's WAVE reader (RIFF chunks, the format record, the data chunk)
// over arbitrary bytes, through a creation from memory into static buffers and their
// duplicates, played for a few frames on the null device.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/sound_play.h"
#include "library/core/vesk_sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the null device, pulled by the target itself
    VeskSound::test::SetModulePath("/nonexistent/libOrsel.so");
    return VeskSound::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t buffers = 1 + data[0] % 3;
    PlayBriefly(VeskSound::CreateFromMemory(data + 1, uint32_t(size - 1), 0, false, false, buffers),
                buffers);
    return 0;
}
