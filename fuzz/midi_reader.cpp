// Fuzz target: the MIDI source's reader of Standard MIDI Files (header, tracks, running status,
// meta and system-exclusive events, the tempo map and the length worked out from it) over
// arbitrary bytes, without the synthesizer.
#include <cstddef>
#include <cstdint>

#include "platform/dshow/dshow_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dshow::REFERENCE_TIME length = 0;
    uint64_t middle = 0;
    if (dshow::test::MidiLength(data, size, &length, &middle)) {
        // A day at most, and the middle lies inside the file's ticks.
        if (length < 0 || length > 24ll * 3600 * 10'000'000) __builtin_trap();
        if (middle > 0x7FFFFFFF) __builtin_trap();
    }
    return 0;
}
