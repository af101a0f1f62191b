// TEST HOST ONLY: seams into the media graphs for tests and benchmarks (never called by the
// programs).
#pragma once
#include <cstdint>

namespace dshow::test {

// Decoder threads running now, to show that releasing a graph ends its thread.
uint32_t LiveDecoders();
// The General MIDI sound font MIDI files are played with ("" when none is installed).
const char* SoundFontPath();

}  // namespace dshow::test
