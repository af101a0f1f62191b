// The library's sound module: DirectSound buffers and sound-library instances in a table of 64
// entries. A sound plays either through an instance of the sound library module (libOrsel, Ogg
// Vorbis) or through static buffers filled from a PCM WAVE file.
#pragma once
#include <cstdint>

namespace dsound {
class DirectSound;
}

using VSOUND = uint32_t;
inline constexpr VSOUND VSOUND_NONE = 0xFFFFFFFFu;

namespace VeskSound {

inline constexpr uint32_t kTableSize = 64;
inline constexpr uint32_t kMaxBuffers = 32;

// Starts the device and loads the sound library module; true when the module can be used.
bool Initialize();
// Releases every sound, the sound library module and the device; nothing when not started.
void Finalize();
// The device object with one added reference, or null.
void GetDirectSound(dsound::DirectSound** out);

// A sound from a file (through the library's file layer); VSOUND_NONE on failure. `flag` goes
// to the sound library unchanged; `hardware` allows hardware buffers; at most 32 buffers.
VSOUND CreateFromFile(const char* fileName, uint8_t flag, bool useLibrary, bool hardware,
                      uint32_t bufferCount);
// The same from a block in memory (the release build's audio pack); the entry is named
// "CreateFromMemory".
VSOUND CreateFromMemory(const void* block, uint32_t size, uint8_t flag, bool useLibrary,
                        bool hardware, uint32_t bufferCount);
void Release(VSOUND sound);

// Playback of one buffer of a sound (the buffer index is ignored for library sounds). None, a
// free entry or an index out of range do nothing; IsPlay then answers false.
bool IsPlay(VSOUND sound, uint32_t buffer);
// `following`: passes that are to follow this one (negative: for ever). A library sound starts
// each on the sample after the last one's end; its IsPlay still answers false once a pass is
// over, and the next Play takes up the pass already under way. A static buffer plays once
// either way.
void Play(VSOUND sound, uint32_t buffer, int32_t following = 0);
void Stop(VSOUND sound, uint32_t buffer);
// Pauses, or resumes a paused sound where it stopped.
void Pause(VSOUND sound, uint32_t buffer);
void SetVolume(VSOUND sound, float volume, uint32_t buffer);  // percent, 0 silent .. 100 full
void SetPan(VSOUND sound, float pan, uint32_t buffer);        // -100 left .. 100 right

}  // namespace VeskSound

namespace VeskSound::test {

// Tests only: load the sound library module from this path of the operating system instead of
// the program's folder (null: the program's folder again). Takes effect at the next Initialize.
void SetModulePath(const char* osPath);
// Whether the module is loaded, and whether its start entry point was called.
bool ModuleLoaded();
bool ModuleStarted();
// Waits until every library sound is decoded as far ahead as it goes.
void WaitCued();
// With `hold`, the decoder threads of every library sound write nothing until let go.
void HoldDecoders(bool hold);

}  // namespace VeskSound::test
