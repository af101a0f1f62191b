// The library's media module: audio files (WAVE, MIDI, MP3, WMA) each played by a filter graph
// of its own, in a table of 64 entries. A graph's end of stream reaches the module through the
// window message WM_USER+2, so a media object loops or stops at its end without polling. Files
// inside a mounted archive are played from a temporary copy.
#pragma once
#include <cstdint>

#include "platform/dshow/dshow.h"

using VMEDIA = uint32_t;
inline constexpr VMEDIA VMEDIA_NONE = 0xFFFFFFFFu;

namespace VeskMedia {

inline constexpr uint32_t kTableSize = 64;
// The message every graph posts to the main window (WM_USER+2).
inline constexpr uint32_t kGraphEventMessage = 0x0402;

// Starts the module; true when it can be used.
bool Initialize();
// Releases every media object whatever its count, and the table; nothing when not started.
void Finalize();

// A media object playing the audio file (through the library's file layer); an earlier object
// of the same name is shared unless `share` is false (a voice of its own, with its own playing
// state). VMEDIA_NONE on failure.
VMEDIA CreateFromAudio(const char* fileName, bool share = true);
// A media object over an audio file held in memory (the release build's audio pack), read as
// a memory reader announcing the major type and subtype hands it on. The graph reads the block
// from its own threads: the caller keeps it alive and unchanged until the object is released.
// Never shared; the entry is named "CreateFromMemory". VMEDIA_NONE on failure.
VMEDIA CreateFromMedia(const void* block, uint32_t size, dshow::MajorType major,
                       dshow::SubType subtype);
// Gives back one reference; the graph goes with the last.
void Release(VMEDIA media);

// Rewinds and runs the graph; `loop` restarts it at each end.
// `following`: passes that are to follow this one (negative: for ever). The graph plays each on
// the sample after the last one's end; each end still clears the playing flag as for a single
// pass, and the next Play takes up the pass already under way instead of restarting.
void Play(VMEDIA media, bool loop, int32_t following = 0);
// Stops the graph and rewinds it.
void Stop(VMEDIA media);
// Pauses, or resumes a paused graph.
void Pause(VMEDIA media);
void SetVolume(VMEDIA media, float volume);  // percent, 0 silent .. 100 full
void SetPan(VMEDIA media, float pan);        // -100 left .. 100 right
void SetSpeed(VMEDIA media, double speed);   // percent of the recorded rate
// Set by Play, cleared by Stop and by the end of a stream that does not loop; a paused graph
// still plays. False for none.
bool IsPlay(VMEDIA media);
// Length and position in 100-nanosecond units; -1 and 0 for none.
int64_t GetTotalTime(VMEDIA media);
int64_t GetPlayPosition(VMEDIA media);
void SetPlayPosition(VMEDIA media, int64_t position);

// The window procedure's handler of WM_USER+2: takes every graph's queued events and loops or
// stops each graph that has reached its end.
void OnGraphEvent();

}  // namespace VeskMedia

namespace VeskMedia::test {

// Tests only: waits until the graph has decoded ahead what it can (its queue is full or the
// file has ended), so that positions and pulled samples do not depend on the decoder thread.
void WaitCued(VMEDIA media);
// The path the entry plays from ("" for none): the resolved file or the temporary copy.
const char* PathOf(VMEDIA media);
uint32_t RefCount(VMEDIA media);

}  // namespace VeskMedia::test
