// Sound records and the sound table: players, playing, loops, fades and release.
//
// Index
//   [SECTION] record
//   [SECTION] fades
//   [SECTION] table
#include "engine/media/sound.h"

#include <algorithm>
#include <cstring>

#include "engine/media/file_ending.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk_memory.h"

// [SECTION] record

void QVSound::Init() {
    *this = QVSound{};
}

namespace {

// What a memory reader announces for a sound's block, by the sound's kind. A WMA file is
// announced as the original engine did (the PCM value as major type); the graph plays it by
// its bytes all the same.
dshow::MediaType MediaTypeOf(int32_t kind) {
    switch (kind) {
        case kSoundKindMid:
            return {dshow::MajorType::Stream, dshow::SubType::Midi};
        case kSoundKindMp3:
            return {dshow::MajorType::Stream, dshow::SubType::MPEG1Audio};
        case kSoundKindWma:
            return {dshow::MajorType::Pcm, dshow::SubType::WAVE};
        default:
            return {dshow::MajorType::Stream, dshow::SubType::WAVE};
    }
}

}  // namespace

bool QVSound::Create(int32_t kind, const char* file, uint8_t flag, void* block, uint32_t size) {
    ReleasePlayers();
    switch (kind) {
        case kSoundKindOgg:
            dllFlag = flag;
            player = kSoundPlayerBuffer;
#ifdef QV_RELEASE
            // Whether or not the sound library keeps reading the block, it lives as long as
            // the buffer: the record frees it after the buffer, so reloading a sound does not
            // leave its old bytes behind.
            buffer = VeskSound::CreateFromMemory(block, size, flag, true, false, 1);
#else
            buffer = block ? VeskSound::CreateFromMemory(block, size, flag, true, false, 1)
                           : VeskSound::CreateFromFile(file, flag, true, false, 1);
#endif
            if (buffer == VSOUND_NONE) return false;
            memory = block;
            break;
        case kSoundKindWav:
        case kSoundKindMid:
        case kSoundKindMp3:
        case kSoundKindWma: {
            player = kSoundPlayerMedia;
            const dshow::MediaType type = MediaTypeOf(kind);
            // Each sound is a voice of its own: two sounds of one file play and stop apart.
            media = block ? VeskMedia::CreateFromMedia(block, size, type.major, type.subtype)
                          : VeskMedia::CreateFromAudio(file, false);
            if (media == VMEDIA_NONE) return false;
            memory = block;  // the graph reads it until it is released
            break;
        }
        default:  // "mpa": no player reads the block; whatever the sound had stays its kind
            Vesk::MemFree(block);
            break;
    }
    fileName = file ? file : "";
    state = kSoundStopped;
    return true;
}

void QVSound::Play(int32_t loopCount) {
    loops = loopCount - 1;
    if (player == kSoundPlayerBuffer) {
        VeskSound::Play(buffer, 0, loops);
        VeskSound::SetVolume(buffer, volume.value, 0);
        VeskSound::SetPan(buffer, pan.value, 0);
    } else if (player == kSoundPlayerMedia) {
        VeskMedia::Play(media, false, loops);
        VeskMedia::SetVolume(media, volume.value);
        VeskMedia::SetPan(media, pan.value);
        VeskMedia::SetSpeed(media, speed.value);
    }
    state = kSoundPlaying;
}

void QVSound::Pause() {
    if (state == kSoundStopped) return;
    if (player == kSoundPlayerMedia)
        VeskMedia::Pause(media);
    else if (player == kSoundPlayerBuffer)
        VeskSound::Pause(buffer, 0);
    state = state == kSoundPaused ? kSoundPlaying : kSoundPaused;
}

void QVSound::Stop() {
    if (player == kSoundPlayerMedia)
        VeskMedia::Stop(media);
    else if (player == kSoundPlayerBuffer)
        VeskSound::Stop(buffer, 0);
    state = kSoundStopped;
    loops = 0;
}

void QVSound::SetPosition(double position) {
    if (player != kSoundPlayerMedia) return;
    const double length = static_cast<double>(VeskMedia::GetTotalTime(media));
    position = std::clamp(position, 0.0, std::max(length, 0.0));
    VeskMedia::SetPlayPosition(media, static_cast<int64_t>(position));
}

// A media sound whose file failed to load has no graph, hence no length (not the library's -1).
int64_t QVSound::GetLength() const {
    return player == kSoundPlayerMedia && media != VMEDIA_NONE ? VeskMedia::GetTotalTime(media) : 0;
}

int64_t QVSound::GetPosition() const {
    return player == kSoundPlayerMedia ? VeskMedia::GetPlayPosition(media) : 0;
}

namespace {
bool PlayerPlays(const QVSound& s) {
    return s.player == kSoundPlayerBuffer ? VeskSound::IsPlay(s.buffer, 0)
                                          : VeskMedia::IsPlay(s.media);
}
}  // namespace

int32_t QVSound::GetState() {
    if (state == kSoundPaused || state == kSoundNotPlayed) return state;
    if (player == kSoundPlayerNone) return state;
    state = PlayerPlays(*this) ? kSoundPlaying : kSoundStopped;
    return state;
}

// The players go first, so nothing reads the block any more when it is freed.
void QVSound::ReleasePlayers() {
    VeskSound::Release(buffer);
    buffer = VSOUND_NONE;
    VeskMedia::Release(media);
    media = VMEDIA_NONE;
    Vesk::MemFree(memory);
    memory = nullptr;
}

void QVSound::Release() {
    ReleasePlayers();
    fileName.clear();
}

// [SECTION] fades

namespace {

// Step 0 applies at once and ends a running fade, which would otherwise carry the quantity
// back a frame later; any other step goes on from where a running fade has got to. True when
// the target was applied now.
bool StartFade(QVSoundFade& f, float target, float step) {
    if (step == 0.0f) {
        f.value = target;
        f.active = false;
        return true;
    }
    f.current = f.active ? f.current : f.value;
    f.step = step;
    f.value = target;
    f.active = true;
    return false;
}

// One frame of a running fade; true when it moved (its current value is to be sent).
bool StepFade(QVSoundFade& f) {
    if (!f.active) return false;
    f.current += f.step;
    if ((f.step > 0.0f && f.current >= f.value) || (f.step < 0.0f && f.current <= f.value)) {
        f.current = f.value;
        f.active = false;
    }
    return true;
}

// The change a frame that takes a quantity from where it is to `target` in `ms` milliseconds
// at the engine's frame rate; 0 (at once) for no time.
float StepFor(const QVSoundFade& f, float target, int32_t ms) {
    if (ms == 0) return 0.0f;
    const float start = f.active ? f.current : f.value;
    const float seconds = static_cast<float>(ms / 1000.0);
    const float frames = seconds * static_cast<float>(QVSystem::State().frameRate);
    return (target - start) / frames;
}

}  // namespace

void QVSound::SetVolume(float target, float step) {
    if (!StartFade(volume, target, step)) return;
    if (player == kSoundPlayerBuffer)
        VeskSound::SetVolume(buffer, target, 0);
    else if (player == kSoundPlayerMedia)
        VeskMedia::SetVolume(media, target);
}

void QVSound::SetPan(float target, float step) {
    if (!StartFade(pan, target, step)) return;
    if (player == kSoundPlayerBuffer)
        VeskSound::SetPan(buffer, target, 0);
    else if (player == kSoundPlayerMedia)
        VeskMedia::SetPan(media, target);
}

bool QVSound::SetSpeed(float target, float step) {
    if (player == kSoundPlayerBuffer) return false;  // a buffer plays at its own rate
    if (StartFade(speed, target, step)) VeskMedia::SetSpeed(media, target);
    return true;
}

void QVSound::MoveVolume(QVSound& sound, float target, int32_t ms) {
    sound.SetVolume(target, StepFor(sound.volume, target, ms));
}

void QVSound::MovePan(QVSound& sound, float target, int32_t ms) {
    sound.SetPan(target, StepFor(sound.pan, target, ms));
}

bool QVSound::MoveSpeed(QVSound& sound, float target, int32_t ms) {
    return sound.SetSpeed(target, StepFor(sound.speed, target, ms));
}

void QVSound::Update() {
    if (player == kSoundPlayerNone) return;
    // A player told how many passes follow has already started each without a gap; it still
    // reports the end of each pass, and Play then takes up the pass under way. A sound shorter
    // than a frame ends several passes between two frames: each is taken up here (a bounded
    // number, so that an empty sound looping for ever cannot hold the frame).
    for (int taken = 0; loops != 0 && taken < 64 && !PlayerPlays(*this); ++taken) {
        if (loops > 0) --loops;
        if (player == kSoundPlayerBuffer)
            VeskSound::Play(buffer, 0, loops);
        else
            VeskMedia::Play(media, false, loops);
    }
    if (StepFade(volume)) {
        if (player == kSoundPlayerBuffer)
            VeskSound::SetVolume(buffer, volume.current, 0);
        else
            VeskMedia::SetVolume(media, volume.current);
    }
    if (StepFade(pan)) {
        if (player == kSoundPlayerBuffer)
            VeskSound::SetPan(buffer, pan.current, 0);
        else
            VeskMedia::SetPan(media, pan.current);
    }
    if (StepFade(speed)) VeskMedia::SetSpeed(media, speed.current);
}

// [SECTION] table

QVSoundMap& QVSound::Table() {
    static QVSoundMap table;
    return table;
}

bool SearchSound(const std::string& name, QVSoundEntry& out) {
    auto it = QVSound::Table().find(name);
    if (it == QVSound::Table().end()) return false;
    out = it;
    return true;
}

bool QVSound::Search(uint32_t n, QVSoundEntry& out) {
    QVSoundMap& table = Table();
    if (n >= table.size()) {
#ifdef QV_RELEASE
        ReportInternalError("QVSound::Search(1)\n");
#endif
        return false;
    }
    out = std::next(table.begin(), n);
    return true;
}

namespace {

// The kind of a file from the last three characters of its name, compared exactly; -1 for a
// name of fewer than four characters or an ending outside the table.
int32_t KindOf(const char* file) {
    const size_t n = file ? std::strlen(file) : 0;
    if (n < 4) return -1;
    struct Ending {
        const char* text;
        int32_t kind;
    } static const endings[] = {
        {"mp3", kSoundKindMp3}, {"wma", kSoundKindWma}, {"wav", kSoundKindWav},
        {"ogg", kSoundKindOgg}, {"mid", kSoundKindMid}, {"mpa", kSoundKindMpa},
    };
    for (const Ending& e : endings)
        if (std::strcmp(file + n - 3, e.text) == 0) return e.kind;
    return -1;
}

}  // namespace

bool QVSound::TestLoad(const char* file, QVSoundEntry entry, uint8_t flag) {
#ifdef QV_RELEASE
    if (!file || std::strlen(file) < 4) {
        ReportInternalError("QVSound::TestLoad(1)\n");
        return false;
    }
    const int32_t kind = KindOf(file);
    if (kind < 0) return false;
    if (!CreateMusicFromPack(entry->second, file, kind, flag)) {
        ReportInternalError("QVSound::TestLoad(2)\n");
        return false;
    }
    return true;
#else
    const int32_t kind = KindOf(file);
    if (kind < 0) return false;
    return entry->second.Create(kind, file, flag);
#endif
}

bool QVSound::Load(const char* file, QVSoundEntry entry, uint8_t flag) {
    if (TestLoad(file, entry, flag)) return true;
    if (!file || std::strlen(file) < 4) {
        ReportErrorAt("QVSound::Load(1)", "ファイル名 \"%s\" に適切な拡張子がありません\n",
                      file ? file : "");
    } else if (KindOf(file) >= 0) {
        ReportErrorAt("QVSound::Load(2)",
                      "\"%s\" 指定した名前が間違っている可能性があります\n"
                      "間違っていない場合は内部エラーです\n%s",
                      file, CauseLine().c_str());
    } else {
        ReportErrorAt("QVSound::Load(3)", "このファイル \"%s\" は対応していません\n%s\n", file,
                      EndingRefusal(file, "サウンド", "wav ogg mid mp3 wma mpa").c_str());
    }
    return false;
}

bool QVSound::CreateFromFile(const char* file, const std::string& name, uint8_t flag,
                             QVSoundEntry* out) {
    QVSoundEntry entry;
    if (SearchSound(name, entry)) {
        ReportErrorAt("QVSound::CreateFromFile(1)", "サウンド \"%s\" は既に定義されています\n",
                      name.c_str());
        return false;
    }
    auto [it, inserted] = Table().try_emplace(name);
    if (!inserted) {
        ReportInternalError("QVSound::CreateFromFile(3) サウンドの挿入に失敗\n");
        return false;
    }
    it->second.Init();
    if (out) *out = it;
    return !file || Load(file, it, flag);
}

void QVSound::Execute() {
    for (auto& [name, sound] : Table()) sound.Update();
}

void QVSound::Delete(QVSoundEntry entry) {
    entry->second.Release();
    Table().erase(entry);
}

void QVSound::ReleaseAll(bool report) {
    QVSoundMap& table = Table();
    while (!table.empty()) {
        QVSoundEntry it = table.begin();
        if (report && it->first != "0voice") WriteLeftover("サウンド", it->first);
        Delete(it);
    }
#ifdef QV_RELEASE
    if (report) CloseAudioPack();  // the end of the run: no sound is made any more
#endif
}
