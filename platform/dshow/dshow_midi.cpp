// The MIDI source: a Standard MIDI File rendered by FluidSynth with the General MIDI sound font
// that Debian installs. The file is read here first, to refuse a broken one before FluidSynth
// sees it and to know its length and where each time lies (the tempo map). FluidSynth runs
// without a thread or an audio driver of its own: the player follows the rendered samples.
// Each instrument a file selects is kept loaded while its source lives (and a little longer: see
// KeptSynth), so that switches, seeks and replays never read it from the sound font again.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/dshow_internal.h"
#include "platform/dshow/dshow_test.h"
#include "platform/file/failure_cause.h"

namespace dshow {
namespace {

// The longest MIDI file played: a day. Its tick count fits FluidSynth's int; a longer one is
// refused as broken rather than given a length that overflows.
inline constexpr double kMaxSeconds = 24.0 * 3600.0;
inline constexpr uint64_t kMaxTicks = 0x7FFFFFFF;

// Where the tempo changes, and where the last track ends.
struct TempoMap {
    uint32_t division = 96;                             // ticks a quarter note
    double smpteTicksPerSec = 0;                        // non-zero for a time-code division
    std::vector<std::pair<uint64_t, uint32_t>> tempos;  // tick, microseconds a quarter note
    uint64_t endTick = 0;

    double Seconds(uint64_t tick) const {
        if (smpteTicksPerSec > 0) return double(tick) / smpteTicksPerSec;
        double s = 0;
        uint64_t at = 0;
        uint32_t tempo = 500000;
        for (const auto& [t, us] : tempos) {
            if (t >= tick) break;
            s += double(t - at) * tempo / (1e6 * division);
            at = t;
            tempo = us;
        }
        return s + double(tick - at) * tempo / (1e6 * division);
    }
    uint64_t Tick(double seconds) const {
        if (smpteTicksPerSec > 0) return uint64_t(seconds * smpteTicksPerSec);
        double s = 0;
        uint64_t at = 0;
        uint32_t tempo = 500000;
        for (const auto& [t, us] : tempos) {
            const double span = double(t - at) * tempo / (1e6 * division);
            if (s + span > seconds) break;
            s += span;
            at = t;
            tempo = us;
        }
        return at + uint64_t((seconds - s) * 1e6 * division / tempo);
    }
};

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Be24(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A variable-length number of at most four bytes; false past `end`.
bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// Walks one track's events; false when the track is cut off or holds what is not MIDI.
bool ReadTrack(const uint8_t* p, const uint8_t* end, TempoMap* map) {
    uint64_t tick = 0;
    uint8_t status = 0;
    while (p < end) {
        uint32_t delta = 0;
        if (!ReadVarLen(p, end, &delta)) return false;
        tick += delta;
        if (tick > kMaxTicks) return false;
        if (p >= end) return false;
        uint8_t b = *p;
        if (b & 0x80) {
            ++p;
            if (b < 0xF0) status = b;
        } else if (status == 0) {
            return false;  // running status with nothing to run on
        } else {
            b = status;
        }
        if (b == 0xFF) {
            if (p >= end) return false;
            const uint8_t type = *p++;
            uint32_t length = 0;
            if (!ReadVarLen(p, end, &length) || uint32_t(end - p) < length) return false;
            const uint32_t tempo = length == 3 ? Be24(p) : 0;
            if (type == 0x51 && tempo > 0) map->tempos.emplace_back(tick, tempo);  // 0: no tempo
            p += length;
            if (type == 0x2F) break;  // end of track
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t length = 0;
            if (!ReadVarLen(p, end, &length) || uint32_t(end - p) < length) return false;
            p += length;
        } else if (b >= 0xF0) {
            return false;  // system messages do not belong in a file
        } else {
            const int data = (b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0 ? 1 : 2;
            if (end - p < data) return false;
            for (int i = 0; i < data; ++i)
                if (p[i] & 0x80) return false;
            p += data;
        }
    }
    map->endTick = std::max(map->endTick, tick);
    return true;
}

bool ReadSmf(const std::vector<uint8_t>& file, TempoMap* map) {
    const uint8_t* d = file.data();
    const size_t n = file.size();
    if (n < 14 || std::memcmp(d, "MThd", 4) != 0 || Be32(d + 4) < 6) return false;
    const uint32_t headerEnd = 8 + Be32(d + 4);
    if (headerEnd > n) return false;
    const uint16_t format = uint16_t(d[8] << 8 | d[9]);
    const uint16_t tracks = uint16_t(d[10] << 8 | d[11]);
    const uint16_t division = uint16_t(d[12] << 8 | d[13]);
    if (format > 2 || tracks == 0) return false;
    if (division & 0x8000) {
        const int fps = -int8_t(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) return false;
        map->smpteTicksPerSec = double(fps == 29 ? 29.97 : fps) * perFrame;
    } else {
        if (division == 0) return false;
        map->division = division;
    }
    size_t at = headerEnd;
    uint16_t found = 0;
    while (at + 8 <= n && found < tracks) {
        const uint32_t length = Be32(d + at + 4);
        if (length > n - at - 8) return false;  // cut off
        if (std::memcmp(d + at, "MTrk", 4) == 0) {
            if (!ReadTrack(d + at + 8, d + at + 8 + length, map)) return false;
            ++found;
        }
        at += 8 + size_t(length);
    }
    if (found < tracks) return false;
    std::stable_sort(map->tempos.begin(), map->tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// The file's length in frames at 44.1 kHz, from its tempo map; false for a broken file or one
// longer than a day.
bool ReadLength(const std::vector<uint8_t>& file, TempoMap* map, uint64_t* frames) {
    if (!ReadSmf(file, map)) return false;
    const double seconds = map->Seconds(map->endTick);
    if (!(seconds <= kMaxSeconds)) return false;
    *frames = uint64_t(seconds * kRate + 0.5);
    return true;
}

void Quiet() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

bool g_pinPresets = true;  // tests: false plays as without pinning, to compare the two

// The synthesizer of the MIDI source released last, kept with its pinned instruments until the
// next source is released and takes its place: a title that stops one piece and starts another,
// or the same one again, finds the instruments they share in FluidSynth's sample cache (which
// every synthesizer of the process reads through) instead of reading them from the sound font
// again. The kept one is never played; it only holds the samples. It lives to the end of the
// process (never destroyed, so that a source released late in the exit still finds it).
class KeptSynth {
  public:
    static KeptSynth& Get() {
        static KeptSynth* kept = new KeptSynth;
        return *kept;
    }
    // Keeps this synthesizer and deletes the one kept before.
    void Replace(fluid_settings_t* settings, fluid_synth_t* synth) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::swap(settings, settings_);
        std::swap(synth, synth_);
        lock.unlock();
        Delete(settings, synth);
    }
    static void Delete(fluid_settings_t* settings, fluid_synth_t* synth) {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

  private:
    std::mutex mutex_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

class MidiSource final : public AudioSource {
  public:
    ~MidiSource() override {
        if (player_) delete_fluid_player(player_);
        if (pin_ && synth_)
            KeptSynth::Get().Replace(settings_, synth_);
        else
            KeptSynth::Delete(settings_, synth_);
    }

    HRESULT Open(const MediaInput& input) {
        if (input.InMemory()) {
            // FluidSynth's player keeps reading the bytes it was given: a copy of our own.
            file_.assign(input.block, input.block + input.size);
        } else {
            struct stat st;
            if (::stat(input.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return E_FILE_NOT_FOUND;
            std::ifstream in(input.path, std::ios::binary);
            if (!in) return E_FILE_NOT_FOUND;
            file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!ReadLength(file_, &map_, &totalFrames_)) {
            PlatformFile::SetFailureCause("MIDI ファイルのデータが壊れています");
            return VFW_E_INVALID_FILE_FORMAT;
        }
        const char* font = FindSoundFont();
        if (!*font) {
            PlatformFile::SetFailureCause(
                "MIDI を鳴らす音色ファイル (General MIDI のサウンドフォント) が見つかりません");
            return VFW_E_CANNOT_RENDER;
        }
        Quiet();
        settings_ = new_fluid_settings();
        if (!settings_) return E_OUTOFMEMORY;
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        // Only the samples a title's instruments use are read from the (large) sound font.
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "player.reset-synth", 1);
        synth_ = new_fluid_synth(settings_);
        if (!synth_) return E_OUTOFMEMORY;
        if (fluid_synth_sfload(synth_, font, 1) == FLUID_FAILED) {
            PlatformFile::SetFailureCause(std::string("音色ファイル ") + font +
                                          " を読み込めません");
            return VFW_E_CANNOT_RENDER;
        }
        // Loading the font selected the first instruments on every channel: pinned before the
        // reset below would drop them.
        pin_ = g_pinPresets;
        PinSelected(-1);
        if (!StartAt(0)) return VFW_E_INVALID_FILE_FORMAT;
        return S_OK;
    }

    REFERENCE_TIME Duration() const override {
        return REFERENCE_TIME(__int128(totalFrames_) * 10'000'000 / kRate);
    }

    int32_t Read(float* out, uint32_t frames) override {
        const uint64_t left = totalFrames_ > rendered_ ? totalFrames_ - rendered_ : 0;
        const uint32_t n = uint32_t(std::min<uint64_t>(frames, left));
        if (n == 0) return 0;
        if (fluid_synth_write_float(synth_, int(n), out, 0, 2, out, 1, 2) != FLUID_OK) return -1;
        rendered_ += n;
        return int32_t(n);
    }

    bool Seek(uint64_t frame) override {
        frame = std::min(frame, totalFrames_);
        return StartAt(frame);
    }

  private:
    // A fresh player from the file's start, moved on to the tick of `frame`.
    bool StartAt(uint64_t frame) {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        fluid_synth_all_sounds_off(synth_, -1);
        fluid_synth_system_reset(synth_);
        PinSelected(-1);
        player_ = new_fluid_player(synth_);
        if (!player_) return false;
        if (pin_ && fluid_player_set_playback_callback(player_, Deliver, this) != FLUID_OK)
            return false;
        if (fluid_player_add_mem(player_, file_.data(), file_.size()) != FLUID_OK) return false;
        if (fluid_player_play(player_) != FLUID_OK) return false;
        if (frame > 0) fluid_player_seek(player_, int(map_.Tick(double(frame) / kRate)));
        rendered_ = frame;
        return true;
    }

    // With dynamic sample loading a preset's samples are read from the sound font when a channel
    // selects it and dropped when no channel holds it any more, so a file that switches a channel
    // between two instruments, or is seeked or replayed (each start resets every channel), would
    // read the same samples again and again in the decoder thread. Every preset a channel selects
    // is therefore pinned as soon as it is selected, and stays loaded as long as the synthesizer
    // (see KeptSynth): each instrument the file uses is read once. Pinning keeps the samples and
    // nothing else, so what is heard does not change.
    static int Deliver(void* data, fluid_midi_event_t* event) {
        auto* self = static_cast<MidiSource*>(data);
        const int result = fluid_synth_handle_midi_event(self->synth_, event);
        const int type = fluid_midi_event_get_type(event);
        if (type == 0xC0)  // a program change
            self->PinSelected(fluid_midi_event_get_channel(event));
        else if (type == 0xF0)  // a system exclusive message may reset or retype channels
            self->PinSelected(-1);
        return result;
    }

    // Pins the presets that `channel` (every channel when -1) has selected, if not yet pinned.
    void PinSelected(int channel) {
        if (!pin_) return;
        const int first = channel < 0 ? 0 : channel;
        const int last = channel < 0 ? fluid_synth_count_midi_channels(synth_) - 1 : channel;
        for (int c = first; c <= last; ++c) {
            fluid_preset_t* preset = fluid_synth_get_channel_preset(synth_, c);
            if (!preset || std::find(pinned_.begin(), pinned_.end(), preset) != pinned_.end())
                continue;
            pinned_.push_back(preset);
            fluid_synth_pin_preset(synth_, fluid_sfont_get_id(fluid_preset_get_sfont(preset)),
                                   fluid_preset_get_banknum(preset), fluid_preset_get_num(preset));
        }
    }

    std::vector<uint8_t> file_;
    TempoMap map_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    uint64_t totalFrames_ = 0, rendered_ = 0;
    bool pin_ = false;                     // set once the font is loaded
    std::vector<fluid_preset_t*> pinned_;  // the presets pinned, owned by the sound font
};

}  // namespace

bool IsMidiFile(const MediaInput& input) {
    return input.Head(4) == "MThd";
}

namespace {
bool g_hideSoundFonts = false;  // tests: as on a machine without a sound font
}  // namespace

const char* FindSoundFont() {
    if (g_hideSoundFonts) return "";
    static const char* const candidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
    };
    for (const char* c : candidates) {
        struct stat st;
        if (::stat(c, &st) == 0 && S_ISREG(st.st_mode)) return c;
    }
    return "";
}

namespace test {

void HideSoundFonts(bool hide) {
    g_hideSoundFonts = hide;
}

bool MidiLength(const void* data, size_t size, REFERENCE_TIME* length, uint64_t* middleTick) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const std::vector<uint8_t> file(p, p + size);
    TempoMap map;
    uint64_t frames = 0;
    if (!ReadLength(file, &map, &frames)) return false;
    *length = REFERENCE_TIME(__int128(frames) * 10'000'000 / kRate);
    *middleTick = map.Tick(double(frames / 2) / kRate);
    return true;
}

void PinMidiPresets(bool pin) {
    g_pinPresets = pin;
}

namespace {
std::atomic<uint64_t> g_samplesDropped{0};
void CountDrops(int, const char* message, void*) {
    if (std::strncmp(message, "Unloading sample", 16) == 0) ++g_samplesDropped;
}
}  // namespace

uint64_t MidiSamplesDropped() {
    static std::once_flag once;
    std::call_once(once, [] {
        Quiet();
        fluid_set_log_function(FLUID_DBG, CountDrops, nullptr);
    });
    return g_samplesDropped;
}

bool RenderMidi(const void* data, size_t size, const std::vector<MidiPiece>& pieces,
                std::vector<float>* out) {
    MediaInput input;
    input.block = static_cast<const uint8_t*>(data);
    input.size = size;
    input.ending = "mid";
    HRESULT hr = S_OK;
    auto source = OpenMidiSource(input, &hr);
    if (!source) return false;
    for (const MidiPiece& piece : pieces) {
        if (!source->Seek(piece.from)) return false;
        const size_t at = out->size();
        out->resize(at + size_t(piece.frames) * 2);
        for (uint32_t done = 0; done < piece.frames;) {
            const int32_t n =
                source->Read(out->data() + at + size_t(done) * 2, piece.frames - done);
            if (n < 0) return false;
            if (n == 0) break;
            done += uint32_t(n);
        }
    }
    return true;
}

}  // namespace test

std::unique_ptr<AudioSource> OpenMidiSource(const MediaInput& input, HRESULT* result) {
    auto source = std::make_unique<MidiSource>();
    *result = source->Open(input);
    if (Failed(*result)) return nullptr;
    return source;
}

}  // namespace dshow
