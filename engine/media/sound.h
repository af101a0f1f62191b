// Sounds: named records over one of the library's two players, a sound buffer (Ogg Vorbis
// through the sound library module) or a media graph (wav, mid, mp3, wma). The player follows the
// last three characters of the file name. Every sound is updated once a frame: loop restarts,
// then the volume, pan and speed fades. The text command's voice is the sound "0voice".
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/core/vesk_media.h"
#include "library/core/vesk_sound.h"

class QVSound;
using QVSoundMap = std::map<std::string, QVSound>;
using QVSoundEntry = QVSoundMap::iterator;

// One quantity that can move over time: `value` is the one set last (the target while a fade
// runs), `current` the one the running fade has reached, `step` its change a frame.
struct QVSoundFade {
    float value = 0.0f;
    float current = 0.0f;
    float step = 0.0f;
    bool active = false;
};

// The player a sound has.
enum : int32_t { kSoundPlayerBuffer = 0, kSoundPlayerMedia = 1, kSoundPlayerNone = 2 };
// A sound's state, as GetState answers it.
enum : int32_t {
    kSoundPlaying = 0,
    kSoundPaused = 1,
    kSoundStopped = 2,
    kSoundNotPlayed = 3,
};
// The kinds of file, from the name's last three characters.
enum : int32_t {
    kSoundKindWav = 0,
    kSoundKindOgg = 1,
    kSoundKindMid = 2,
    kSoundKindMp3 = 3,
    kSoundKindMpa = 4,
    kSoundKindWma = 5,
};

class QVSound {
  public:
    VSOUND buffer = VSOUND_NONE;
    VMEDIA media = VMEDIA_NONE;
    std::string fileName;
    // The file's bytes while a player reads them from memory (the release engine's packs); a
    // block of Vesk::MemAlloc, freed with the player.
    void* memory = nullptr;
    int32_t player = kSoundPlayerNone;
    int32_t state = kSoundNotPlayed;
    // Passes still to start after the current one; negative: for ever.
    int32_t loops = 0;
    uint8_t dllFlag = 0;
    QVSoundFade volume{100.0f}, pan{0.0f}, speed{100.0f};

    // A new record: no player, not yet played, full volume, centre, normal speed.
    void Init();
    // Replaces the player with one of `kind` made from `file`, or from `block` (`size` bytes of
    // that file, a Vesk::MemAlloc block) when one is given; false when it cannot be made. The
    // record takes the block only when the player is made: on failure it stays the caller's.
    // The release engine makes an ogg from its block alone (a name its pack lacks fails).
    bool Create(int32_t kind, const char* file, uint8_t flag, void* block = nullptr,
                uint32_t size = 0);
    // Starts playing: 1 once, 0 for ever, n passes.
    void Play(int32_t loopCount);
    // Pauses, or resumes a paused sound; nothing for a stopped one.
    void Pause();
    void Stop();
    // A step of 0 applies the target now; any other step starts a fade towards it. SetSpeed
    // fails and changes nothing on a sound buffer.
    void SetVolume(float target, float step);
    void SetPan(float target, float step);
    bool SetSpeed(float target, float step);
    // Media graphs only: the position in 100-ns units, clamped to the length.
    void SetPosition(double position);
    // The length and the position in 100-ns units; 0 for any player but a media graph.
    int64_t GetLength() const;
    int64_t GetPosition() const;
    // The state; a playing sound whose player has finished becomes stopped.
    int32_t GetState();
    // One frame: a finished pass restarts while passes remain, then the fades move.
    void Update();
    // Gives the players and the memory block back; the record itself stays.
    void Release();
    // The same, keeping the file name (a player that cannot be replaced leaves it).
    void ReleasePlayers();

    // The step of a fade from where the quantity is now to `target` in `ms` milliseconds.
    static void MoveVolume(QVSound& sound, float target, int32_t ms);
    static void MovePan(QVSound& sound, float target, int32_t ms);
    static bool MoveSpeed(QVSound& sound, float target, int32_t ms);

    // Defines a sound (`file` null: none yet) and loads its file. The record stays defined
    // when the load fails, but the result is false.
    static bool CreateFromFile(const char* file, const std::string& name, uint8_t flag,
                               QVSoundEntry* out = nullptr);
    // Loads `file` into a defined sound, reporting why it could not.
    static bool Load(const char* file, QVSoundEntry entry, uint8_t flag);
    // The same without reports.
    static bool TestLoad(const char* file, QVSoundEntry entry, uint8_t flag);
    // The n-th sound in name order.
    static bool Search(uint32_t n, QVSoundEntry& out);
    // Every sound's frame.
    static void Execute();
    // Releases one sound and removes it from the table.
    static void Delete(QVSoundEntry entry);
    // Releases every sound, the voice included; with the flag each leftover but the voice is
    // reported.
    static void ReleaseAll(bool report);
    static QVSoundMap& Table();
};

// The sound of that name; reports nothing.
bool SearchSound(const std::string& name, QVSoundEntry& out);

#ifdef QV_RELEASE
// Makes the sound's player of `kind` (with the sound library's `flag`) from the audio pack's
// entry of `name` (the name's key), or from the file of that name when the pack lacks it; false
// after its report. Defined by the release runtime (engine/release), which owns the packs.
bool CreateMusicFromPack(QVSound& sound, const char* name, int32_t kind, uint8_t flag);
// Closes the audio pack (the last sound is gone at the end of the run).
void CloseAudioPack();
#endif
