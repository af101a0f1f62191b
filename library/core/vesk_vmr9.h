// The library's movie module: movies in a video window of their own over the main window, placed
// at a rectangle and kept in front, in a table of 5 entries. A movie's playing flag is set by
// Play and cleared by Stop and by the end of the movie.
#pragma once
#include <cstdint>

#include "platform/dshow/dshow.h"

using VMOVIE = uint32_t;
inline constexpr VMOVIE VMOVIE_NONE = 0xFFFFFFFFu;

namespace VeskVMR9 {

inline constexpr uint32_t kTableSize = 5;
// The video window's style: a child window that clips its siblings.
inline constexpr int32_t kWindowStyle = 0x44000000;

// Starts the module; true when it can be used.
bool Initialize();
// Releases every movie whatever its count, and the table; nothing when not started.
void Finalize();

// A movie of the file (relative to the base directory) whose window covers (x, y, width,
// height) of the main window's client area; an earlier movie of the same name is shared.
// VMOVIE_NONE on failure.
VMOVIE CreateFromFile(const char* fileName, int x, int y, int width, int height);
// A movie over a file held in memory (the release build's movie pack), read as a memory reader
// announcing the major type and subtype hands it on. The graph reads the block from its own
// threads: the caller keeps it alive and unchanged until the movie is released. Never shared;
// the entry is named "CreateFromMemory". VMOVIE_NONE on failure.
VMOVIE CreateFromMemory(const void* block, uint32_t size, int x, int y, int width, int height,
                        dshow::MajorType major, dshow::SubType subtype);
// Gives back one reference; the graph and its window go with the last.
void Release(VMOVIE movie);

// Resumes a paused movie, or starts any other from the beginning; false when the graph refused.
bool Play(VMOVIE movie);
// Stops and rewinds; false when the graph refused.
bool Stop(VMOVIE movie);
// Pauses; Play resumes.
bool Pause(VMOVIE movie);
void SetVolume(VMOVIE movie, float volume);  // percent, 0 silent .. 100 full
void SetPan(VMOVIE movie, float pan);        // -100 left .. 100 right
void SetSpeed(VMOVIE movie, float speed);    // percent of the recorded rate
// Set by Play; cleared by Stop and once the movie has played to its end. False for none.
bool IsPlay(VMOVIE movie);
// Length and position in 100-nanosecond units; -1 and 0 for none.
int64_t GetTotalTime(VMOVIE movie);
int64_t GetPlayPosition(VMOVIE movie);
void SetPlayPosition(VMOVIE movie, int64_t position);

}  // namespace VeskVMR9

namespace VeskVMR9::test {

// Tests only: waits until the graph has decoded ahead what it can.
void WaitCued(VMOVIE movie);
const char* PathOf(VMOVIE movie);
uint32_t RefCount(VMOVIE movie);
// The video window's rectangle; false for none.
bool WindowRect(VMOVIE movie, int* x, int* y, int* width, int* height);
// Pictures shown and dropped so far.
bool PictureCounts(VMOVIE movie, uint64_t* shown, uint64_t* dropped);

}  // namespace VeskVMR9::test
