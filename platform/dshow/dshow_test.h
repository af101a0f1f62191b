// TEST HOST ONLY: seams into the media graphs for tests and benchmarks (never called by the
// programs).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dshow/dshow.h"

namespace dshow::test {

// Decoder threads running now (sound and pictures), to show that releasing a graph ends them.
uint32_t LiveDecoders();
uint32_t LiveVideoDecoders();
// A movie graph's pictures shown and dropped so far; false when the graph renders no video.
bool VideoCounts(GraphBuilder* graph, uint64_t* shown, uint64_t* dropped);
// Turns the graph's decoder thread has taken so far, to show when it sleeps.
uint64_t DecoderTurns(GraphBuilder* graph);
// Tests: waits until a movie graph's picture queue is full or its file has ended.
void WaitVideoCued(GraphBuilder* graph);
// Benchmarks: takes a movie graph's pictures as fast as its decoder thread makes them (the clock
// not waited for), to the end of the file; the pictures taken.
uint64_t DrainVideo(GraphBuilder* graph);
// The anchor of the movie benchmark: the file's pictures decoded and converted to `width` x
// `height` 0xAARRGGBB by FFmpeg alone; the pictures decoded.
uint64_t DecodeVideoBare(const char* osPath, int width, int height);
// The General MIDI sound font MIDI files are played with ("" when none is installed).
const char* SoundFontPath();
// Tests: with `hide`, MIDI files are opened as on a machine with no sound font installed.
void HideSoundFonts(bool hide);
// A Standard MIDI File read as the MIDI source reads it, without a synthesizer: its length and
// the tick at its middle; false when the source would refuse it.
bool MidiLength(const void* data, size_t size, REFERENCE_TIME* length, uint64_t* middleTick);
// Tests: with `pin` false, MIDI sources opened from now on let FluidSynth drop an instrument's
// samples once no channel holds it, and read them again when a channel selects it once more;
// their synthesizers are deleted with them, not kept.
void PinMidiPresets(bool pin);
// The sound font samples FluidSynth has dropped from memory (its own debug reports), counted
// from the first call.
uint64_t MidiSamplesDropped();
// A Standard MIDI File rendered by the MIDI source from memory: for each piece, a seek to frame
// `from` and `frames` frames read, appended to `out` (interleaved stereo); false when the source
// refuses the file or a read fails.
struct MidiPiece {
    uint64_t from;
    uint32_t frames;
};
bool RenderMidi(const void* data, size_t size, const std::vector<MidiPiece>& pieces,
                std::vector<float>* out);

}  // namespace dshow::test
