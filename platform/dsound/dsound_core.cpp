// The mixer core: device and buffer objects, the parameter lock shared with the output thread,
// the mixing loop, and the table that picks an output. Buffers of 8- or 16-bit PCM, mono or
// stereo, at any rate from 100 Hz to 200 kHz, are mixed to 44.1 kHz stereo float, summed and
// clipped to [-1, 1]. A buffer at another rate plays a copy converted to the output rate by the
// shared resampler; only a buffer whose frequency was changed from its format's rate, and a
// stream played at another speed, are interpolated between samples.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_backend.h"
#include "platform/dsound/dsound_internal.h"
#include "platform/dsound/dsound_resample.h"
#include "platform/dsound/dsound_stream.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win.h"
#include "platform/win/win_clock.h"

namespace dsound {
namespace {

class Buffer;
class StreamImpl;

// A lock held only to copy a few fields; both sides spin, neither sleeps.
class SpinLock {
  public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) {
            while (flag_.test(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

  private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// What the mixing loop needs of one buffer, copied under the lock.
struct Voice {
    Buffer* buffer;
    const uint8_t* data;
    uint32_t frames;
    uint16_t channels, bits;
    uint64_t pos, step;  // 32.32 frames
    float gainLeft, gainRight;
    bool looping, playing;
    bool converted;  // plays the samples converted to the output rate
    uint32_t seq;
    uint32_t wraps;  // times this mix went from the end back to the start
    uint64_t left;   // 32.32 frames the position may still move before the play limit
};

inline constexpr uint64_t kUnlimited = ~uint64_t(0);

inline constexpr uint32_t kMaxVoices = 256;
inline constexpr uint32_t kMaxStreams = 64;

// What the mixing loop needs of one stream, copied under the lock.
struct StreamVoice {
    StreamImpl* stream;
    uint64_t step;  // 32.32 stream frames per output frame
    float gainLeft, gainRight;
};

struct Mixer {
    SpinLock lock;
    Buffer* head = nullptr;          // every secondary buffer, linked through Buffer::next/prev
    StreamImpl* streams = nullptr;   // every stream, linked likewise
    std::atomic<uint64_t> epoch{0};  // odd while the output thread mixes
    Backend* backend = nullptr;
    uint32_t devices = 0;  // initialized device objects sharing the output
    int64_t lastTicks = 0;
    int64_t tickRemainder = 0;
    uint32_t liveBuffers = 0;
    Voice voices[kMaxVoices];  // the output thread's copy; only MixOutput touches it
    StreamVoice streamVoices[kMaxStreams];
    // The null device is moved on by whichever thread looks at the clock first (the main thread,
    // a media decoder, a test pulling frames); one at a time.
    std::mutex clock;
};

Mixer& M() {
    static Mixer* mixer = new Mixer;  // never destroyed: the output thread may outlive statics
    return *mixer;
}

// Hundredths of a decibel to an amplitude factor; the minimum is silence.
float Attenuation(int32_t hundredths) {
    if (hundredths <= DSBVOLUME_MIN) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

bool ValidPcm(const WaveFormat& f) {
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.samplesPerSec >= DSBFREQUENCY_MIN && f.samplesPerSec <= DSBFREQUENCY_MAX;
}

void AdvanceByClock();

// Waits until a mix that may have read what was just unlinked or replaced has finished.
void WaitForMix() {
    const uint64_t e = M().epoch.load(std::memory_order_acquire);
    if (e & 1) {
        while (M().epoch.load(std::memory_order_acquire) == e) std::this_thread::yield();
    }
}

// A buffer's samples, shared with its duplicates. At a rate other than the output's they are
// also kept converted to the output rate (16-bit, the same channels), made again at each
// Unlock: the mixer plays those while the buffer plays at its own rate.
struct Samples {
    std::vector<uint8_t> bytes;
    const std::vector<int16_t>* converted = nullptr;  // swapped under the mixer's lock
    uint32_t convertedFrames = 0;
    ~Samples() { delete converted; }
};

class Buffer final : public SoundBuffer {
  public:
    Buffer(bool primary, uint32_t flags) : primary_(primary), flags_(flags) {
        std::lock_guard<SpinLock> g(M().lock);
        ++M().liveBuffers;
    }

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) Destroy();
        return left;
    }

    HRESULT GetCaps(BufferCaps* caps) override {
        if (!caps || caps->size < sizeof(BufferCaps)) return DSERR_INVALIDPARAM;
        caps->flags = flags_ | (primary_ ? 0 : DSBCAPS_LOCSOFTWARE);
        caps->flags &= ~DSBCAPS_LOCHARDWARE;
        caps->bufferBytes = bytes_;
        caps->unlockTransferRate = 0;
        caps->playCpuOverhead = 0;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        if (primary_) {
            if (play) *play = 0;
            if (write) *write = 0;
            return DS_OK;
        }
        AdvanceByClock();
        uint64_t pos;
        bool playing;
        {
            std::lock_guard<SpinLock> g(M().lock);
            pos = pos_;
            playing = playing_;
        }
        const uint32_t playByte = static_cast<uint32_t>(pos >> 32) * format_.blockAlign;
        uint32_t writeByte = playByte;
        if (playing) {
            // The write cursor runs 10 ms ahead, as far as the mixer may already have read.
            const uint32_t lead = (format_.samplesPerSec / 100) * format_.blockAlign;
            writeByte = static_cast<uint32_t>((uint64_t(playByte) + lead) % bytes_);
        }
        if (play) *play = playByte;
        if (write) *write = writeByte;
        return DS_OK;
    }

    HRESULT GetFormat(WaveFormat* format, uint32_t size, uint32_t* written) override {
        if (!format) {
            if (!written) return DSERR_INVALIDPARAM;
            *written = sizeof(WaveFormat);
            return DS_OK;
        }
        const uint32_t n = std::min<uint32_t>(size, sizeof(WaveFormat));
        std::memcpy(format, &format_, n);
        if (written) *written = n;
        return DS_OK;
    }

    HRESULT GetVolume(int32_t* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        *volume = volume_;
        return DS_OK;
    }
    HRESULT GetPan(int32_t* pan) override {
        if (!pan) return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        *pan = pan_;
        return DS_OK;
    }
    HRESULT GetFrequency(uint32_t* frequency) override {
        if (!frequency) return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        *frequency = frequency_;
        return DS_OK;
    }

    HRESULT GetStatus(uint32_t* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        if (primary_) {
            *status = 0;
            return DS_OK;
        }
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
        return DS_OK;
    }

    HRESULT Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                 uint32_t* secondBytes, uint32_t flags) override {
        if (primary_) return DSERR_INVALIDCALL;
        if (!first || !firstBytes) return DSERR_INVALIDPARAM;
        if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = bytes_;
        if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return DSERR_INVALIDPARAM;
        uint8_t* base = data_->bytes.data();
        const uint32_t head = std::min(bytes, bytes_ - offset);
        *first = base + offset;
        *firstBytes = head;
        if (second) *second = bytes > head ? base : nullptr;
        if (secondBytes) *secondBytes = bytes - head;
        return DS_OK;
    }
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override {
        if (primary_) return DSERR_INVALIDCALL;
        if (format_.samplesPerSec != kOutputRate) Convert();
        return DS_OK;
    }

    HRESULT Play(uint32_t, uint32_t, uint32_t flags) override {
        if (primary_) return DS_OK;
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        // A playing buffer only takes the new flag and goes on where it is: a mix under way keeps
        // its position, so nothing is heard twice.
        if (!playing_) ++seq_;
        playing_ = true;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override {
        if (primary_) return DS_OK;
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        playing_ = false;
        ++seq_;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(uint32_t position) override {
        if (primary_) return DSERR_INVALIDCALL;
        if (position >= bytes_) return DSERR_INVALIDPARAM;
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        pos_ = uint64_t(position / format_.blockAlign) << 32;
        convertedValid_ = false;
        ++seq_;
        return DS_OK;
    }

    HRESULT SetFormat(const WaveFormat* format) override {
        if (!primary_) return DSERR_INVALIDCALL;
        if (!format || !ValidPcm(*format)) return DSERR_BADFORMAT;
        format_ = *format;
        return DS_OK;
    }
    HRESULT SetVolume(int32_t volume) override {
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard<SpinLock> g(M().lock);
        volume_ = volume;
        UpdateGains();
        return DS_OK;
    }
    HRESULT SetPan(int32_t pan) override {
        if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        std::lock_guard<SpinLock> g(M().lock);
        pan_ = pan;
        UpdateGains();
        return DS_OK;
    }
    HRESULT SetFrequency(uint32_t frequency) override {
        if (primary_) return DSERR_INVALIDCALL;
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.samplesPerSec;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        frequency_ = frequency;
        step_ = (uint64_t(frequency) << 32) / kOutputRate;
        convertedValid_ = false;
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }
    HRESULT GetPassCount(uint32_t* passes, uint32_t* playCursor) override {
        if (!passes) return DSERR_INVALIDPARAM;
        if (primary_) {
            *passes = 0;
            if (playCursor) *playCursor = 0;
            return DS_OK;
        }
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        *passes = passes_;
        if (playCursor) *playCursor = static_cast<uint32_t>(pos_ >> 32) * format_.blockAlign;
        return DS_OK;
    }
    HRESULT SetPlayLimit(uint32_t passes, uint32_t playCursor) override {
        if (primary_) return DSERR_INVALIDCALL;
        if (playCursor >= bytes_) return DSERR_INVALIDPARAM;
        std::lock_guard<SpinLock> g(M().lock);
        limited_ = passes != kNoPlayLimit;
        limitPasses_ = passes;
        limitFrame_ = playCursor / format_.blockAlign;
        return DS_OK;
    }

    // A secondary buffer of `bytes` bytes of `format`, silent, linked into the mixer.
    bool InitSecondary(const WaveFormat& format, uint32_t bytes) {
        data_ = std::make_shared<Samples>();
        data_->bytes.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
        format_ = format;
        format_.extraSize = 0;
        bytes_ = bytes;
        frames_ = bytes / format.blockAlign;
        frequency_ = format.samplesPerSec;
        step_ = (uint64_t(frequency_) << 32) / kOutputRate;
        Link();
        return true;
    }
    bool InitDuplicate(const Buffer& original) {
        data_ = original.data_;
        format_ = original.format_;
        bytes_ = original.bytes_;
        frames_ = original.frames_;
        frequency_ = original.frequency_;
        step_ = original.step_;
        std::lock_guard<SpinLock> g(M().lock);
        volume_ = original.volume_;
        pan_ = original.pan_;
        UpdateGains();
        LinkLocked();
        return true;
    }
    void InitPrimary() { format_ = WaveFormat{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0}; }
    bool primary() const { return primary_; }
    uint32_t Flags() const { return flags_; }

    // The mixer's view; these are read and written under the lock only.
    Buffer* next = nullptr;
    Buffer* prev = nullptr;
    void Snapshot(Voice& v) {
        v.buffer = this;
        v.channels = format_.channels;
        v.converted = data_->converted && frequency_ == format_.samplesPerSec;
        if (v.converted) {
            v.data = reinterpret_cast<const uint8_t*>(data_->converted->data());
            v.frames = data_->convertedFrames;
            v.bits = 16;
            v.pos = convertedValid_ ? convertedPos_ : ToOutputRate(pos_);
            v.step = 1ull << 32;
        } else {
            v.data = data_->bytes.data();
            v.frames = frames_;
            v.bits = format_.bitsPerSample;
            v.pos = pos_;
            v.step = step_;
        }
        v.gainLeft = gainLeft_;
        v.gainRight = gainRight_;
        v.looping = looping_;
        v.playing = playing_;
        v.seq = seq_;
        v.wraps = 0;
        v.left = Left(v.converted);
    }
    void WriteBack(const Voice& v) {
        if (v.seq != seq_) return;  // the main thread moved or stopped it meanwhile
        convertedValid_ = false;
        if (v.wraps > 0 && !looping_) {
            // The loop was ended while this mix wrapped: the pass it was in is over.
            pos_ = 0;
            playing_ = false;
            return;
        }
        pos_ = v.pos;
        if (v.converted) {
            // Kept as mixed, so that going to and fro between the rates loses no frame.
            convertedPos_ = v.pos;
            convertedValid_ = true;
            pos_ = static_cast<uint64_t>(__int128(v.pos) * format_.samplesPerSec / kOutputRate);
        }
        playing_ = v.playing;
        passes_ += v.wraps;
    }
    bool playing() const { return playing_; }

  private:
    ~Buffer() override = default;

    void UpdateGains() {
        const float g = Attenuation(volume_);
        gainLeft_ = g * (pan_ > 0 ? Attenuation(-pan_) : 1.0f);
        gainRight_ = g * (pan_ < 0 ? Attenuation(pan_) : 1.0f);
    }
    // How far the position may move before the play limit (32.32 frames of what the mix plays:
    // the converted samples when `converted`), 0 once it is there; kUnlimited without a limit.
    uint64_t Left(bool converted) const {
        if (!limited_) return kUnlimited;
        // The passes are counted modulo 2^32, and the limit lies at most a pass or so ahead.
        const int64_t passes = int32_t(limitPasses_ - passes_);
        const __int128 limit = (__int128(passes) * frames_ + limitFrame_) << 32;
        __int128 left = limit - __int128(pos_);
        if (left <= 0) return 0;
        if (converted) left = left * kOutputRate / format_.samplesPerSec;
        return left >= __int128(kUnlimited) ? kUnlimited - 1 : uint64_t(left);
    }
    // A position at the buffer's rate as a whole frame of the converted samples.
    uint64_t ToOutputRate(uint64_t pos) const {
        const __int128 at = __int128(pos) * kOutputRate / format_.samplesPerSec;
        const uint64_t frame = static_cast<uint64_t>((at + (__int128(1) << 31)) >> 32);
        return std::min<uint64_t>(frame, data_->convertedFrames - 1) << 32;
    }
    // Converts the samples to the output rate and swaps the copy in; the old one is freed once
    // no mix reads it. On failure the buffer goes on being interpolated.
    void Convert() {
        const uint32_t channels = format_.channels;
        std::vector<int16_t> wide;
        const int16_t* in = reinterpret_cast<const int16_t*>(data_->bytes.data());
        if (format_.bitsPerSample == 8) {
            wide.resize(size_t(frames_) * channels);
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] = int16_t((int(data_->bytes[i]) - 128) * 256);
            in = wide.data();
        }
        auto* converted = new (std::nothrow) std::vector<int16_t>;
        if (!converted) return;
        try {
            if (!ResampleToOutput(in, frames_, channels, format_.samplesPerSec, converted) ||
                converted->empty()) {
                delete converted;
                converted = nullptr;
            }
        } catch (const std::bad_alloc&) {
            delete converted;
            converted = nullptr;
        }
        const std::vector<int16_t>* old;
        {
            std::lock_guard<SpinLock> g(M().lock);
            old = data_->converted;
            data_->converted = converted;
            data_->convertedFrames = converted ? uint32_t(converted->size() / channels) : 0;
            convertedValid_ = false;
            ++seq_;
        }
        WaitForMix();
        delete old;
    }
    void Link() {
        std::lock_guard<SpinLock> g(M().lock);
        LinkLocked();
    }
    void LinkLocked() {
        linked_ = true;
        next = M().head;
        prev = nullptr;
        if (next) next->prev = this;
        M().head = this;
    }
    // Unlinks the buffer, waits until the output thread has finished a mix that may still read
    // its data, then frees it.
    void Destroy() {
        {
            std::lock_guard<SpinLock> g(M().lock);
            if (linked_) {
                if (prev)
                    prev->next = next;
                else
                    M().head = next;
                if (next) next->prev = prev;
            }
            --M().liveBuffers;
        }
        WaitForMix();
        delete this;
    }

    std::atomic<uint32_t> refs_{1};
    const bool primary_;
    const uint32_t flags_;
    bool linked_ = false;
    std::shared_ptr<Samples> data_;
    WaveFormat format_{};
    uint32_t bytes_ = 0, frames_ = 0;
    uint32_t frequency_ = 0;
    uint64_t step_ = 1ull << 32;
    int32_t volume_ = 0, pan_ = 0;
    float gainLeft_ = 1.0f, gainRight_ = 1.0f;
    uint64_t pos_ = 0;
    uint64_t convertedPos_ = 0;  // where the last mix of the converted samples left off
    bool convertedValid_ = false;
    bool playing_ = false, looping_ = false;
    uint32_t seq_ = 0;
    uint32_t passes_ = 0;   // wraps of a looping play since the buffer was made
    bool limited_ = false;  // SetPlayLimit: the play stops at limitPasses_, limitFrame_
    uint32_t limitPasses_ = 0, limitFrame_ = 0;
};

inline float SampleAt(const Voice& v, uint32_t frame, uint32_t channel) {
    if (v.bits == 16) {
        int16_t s;
        std::memcpy(&s, v.data + (size_t(frame) * v.channels + channel) * 2, 2);
        return s * (1.0f / 32768.0f);
    }
    return (int(v.data[size_t(frame) * v.channels + channel]) - 128) * (1.0f / 128.0f);
}

// Adds `frames` output frames of one voice into `acc` (null: only moves the position), stopping
// a one-shot voice at its end (its position goes back to 0) and wrapping a looping one. A voice
// with a play limit stops there and the rest of the mix gets nothing of it; on the test host's
// virtual clock with nothing heard, its time goes on regardless, as a stream's does (see
// StreamImpl::Consume), so positions do not depend on how busy the machine is.
void MixVoice(Voice& v, float* acc, uint32_t frames) {
    if (v.frames == 0) {
        v.playing = false;
        return;
    }
    const uint64_t end = uint64_t(v.frames) << 32;
    const bool limited = v.left != kUnlimited && (acc || !win::CounterIsVirtual());
    auto spend = [&v, limited](uint64_t moved) {
        if (limited) v.left -= std::min(v.left, moved);
    };
    if (!acc || (v.gainLeft == 0.0f && v.gainRight == 0.0f)) {
        uint64_t move = v.step * frames;
        if (limited) move = std::min(move, v.left);
        spend(move);
        const uint64_t moved = v.pos + move;
        if (moved < end) {
            v.pos = moved;
        } else if (v.looping) {
            v.wraps += static_cast<uint32_t>(moved / end);
            v.pos = moved % end;
        } else {
            v.pos = 0;
            v.playing = false;
        }
        return;
    }
    const float gl = v.gainLeft, gr = v.gainRight;
    uint32_t i = 0;
    // The common case, a buffer at the output rate: whole frames, no interpolation.
    if (v.step == (1ull << 32) && (v.pos & 0xFFFFFFFFu) == 0 && v.bits == 16) {
        while (i < frames) {
            uint32_t frame = static_cast<uint32_t>(v.pos >> 32);
            uint32_t run = std::min(frames - i, v.frames - frame);
            if (limited) run = static_cast<uint32_t>(std::min<uint64_t>(run, v.left >> 32));
            if (run == 0) return;
            spend(uint64_t(run) << 32);
            const int16_t* s =
                reinterpret_cast<const int16_t*>(v.data) + size_t(frame) * v.channels;
            float* o = acc + size_t(i) * 2;
            if (v.channels == 2) {
                for (uint32_t k = 0; k < run; ++k) {
                    o[2 * k] += s[2 * k] * (1.0f / 32768.0f) * gl;
                    o[2 * k + 1] += s[2 * k + 1] * (1.0f / 32768.0f) * gr;
                }
            } else {
                for (uint32_t k = 0; k < run; ++k) {
                    const float x = s[k] * (1.0f / 32768.0f);
                    o[2 * k] += x * gl;
                    o[2 * k + 1] += x * gr;
                }
            }
            i += run;
            frame += run;
            if (frame >= v.frames) {
                if (v.looping) {
                    frame = 0;
                    ++v.wraps;
                } else {
                    v.pos = 0;
                    v.playing = false;
                    return;
                }
            }
            v.pos = uint64_t(frame) << 32;
        }
        return;
    }
    for (; i < frames; ++i) {
        if (v.pos >= end) {
            if (!v.looping) {
                v.pos = 0;
                v.playing = false;
                return;
            }
            v.wraps += static_cast<uint32_t>(v.pos / end);
            v.pos %= end;
        }
        if (limited && v.left == 0) return;
        const uint32_t frame = static_cast<uint32_t>(v.pos >> 32);
        const float t = static_cast<float>(v.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        uint32_t nextFrame = frame + 1;
        if (nextFrame >= v.frames) nextFrame = v.looping ? 0 : frame;
        if (limited && v.left <= (1ull << 32)) nextFrame = frame;  // the next is not written yet
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t ch = v.channels == 2 ? c : 0;
            const float a = SampleAt(v, frame, ch);
            const float x = t == 0.0f ? a : a + (SampleAt(v, nextFrame, ch) - a) * t;
            acc[size_t(i) * 2 + c] += x * (c == 0 ? gl : gr);
        }
        v.pos += v.step;
        spend(v.step);
    }
    if (v.pos >= end) {
        if (v.looping) {
            v.wraps += static_cast<uint32_t>(v.pos / end);
            v.pos %= end;
        } else {
            v.pos = 0;
            v.playing = false;
        }
    }
}

uint32_t SnapshotStreams(StreamVoice* voices);
void MixStream(const StreamVoice& v, float* acc, uint32_t frames);

// Copies the playing voices, mixes them without the lock, and writes their positions back.
void Mix(float* out, uint32_t frames) {
    Mixer& m = M();
    uint32_t count = 0, streams = 0;
    {
        std::lock_guard<SpinLock> g(m.lock);
        for (Buffer* b = m.head; b && count < kMaxVoices; b = b->next) {
            if (b->playing()) b->Snapshot(m.voices[count++]);
        }
        streams = SnapshotStreams(m.streamVoices);
    }
    if (out) std::fill(out, out + size_t(frames) * kOutputChannels, 0.0f);
    for (uint32_t k = 0; k < count; ++k) MixVoice(m.voices[k], out, frames);
    for (uint32_t k = 0; k < streams; ++k) MixStream(m.streamVoices[k], out, frames);
    if (out) {
        for (size_t k = 0; k < size_t(frames) * kOutputChannels; ++k)
            out[k] = std::clamp(out[k], -1.0f, 1.0f);
    }
    std::lock_guard<SpinLock> g(m.lock);
    for (uint32_t k = 0; k < count; ++k) m.voices[k].buffer->WriteBack(m.voices[k]);
}

// The null device: frames that the clock says have played since the last look are "mixed"
// into nothing, so positions and end-of-play follow time as on a device.
void AdvanceByClock() {
    Mixer& m = M();
    if (!m.backend || !m.backend->ClockDriven()) return;
    std::lock_guard<std::mutex> clock(m.clock);
    // Looking at the clock must not move it: the sounds' places would then depend on how often
    // they are asked for.
    const int64_t now = win::CounterNow();
    int64_t frequency = 0;
    if (!win::QueryPerformanceFrequency(&frequency) || frequency <= 0) return;
    if (now < m.lastTicks) {  // the clock was switched (virtual clock in tests): start again
        m.lastTicks = now;
        m.tickRemainder = 0;
        return;
    }
    const __int128 scaled = __int128(now - m.lastTicks) * kOutputRate + m.tickRemainder;
    m.lastTicks = now;
    const int64_t frames = static_cast<int64_t>(scaled / frequency);
    m.tickRemainder = static_cast<int64_t>(scaled % frequency);
    // A long gap is taken in one step per voice; MixVoice is arithmetic without output.
    int64_t left = frames;
    while (left > 0) {
        const uint32_t step = static_cast<uint32_t>(std::min<int64_t>(left, 1 << 30));
        // Odd while mixing, as for an output's pull: a buffer or stream being destroyed on
        // another thread waits for it.
        m.epoch.fetch_add(1, std::memory_order_acq_rel);
        Mix(nullptr, step);
        m.epoch.fetch_add(1, std::memory_order_acq_rel);
        left -= step;
    }
}

Backend* OpenOutput() {
    if (Backend* b = OpenSdlBackend()) return b;
    return OpenHeadlessBackend();
}

class Device final : public DirectSound {
  public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) {
            if (initialized_) CloseOutput();
            delete this;
        }
        return left;
    }

    HRESULT Initialize(const void*) override {
        if (initialized_) return DSERR_ALREADYINITIALIZED;
        Mixer& m = M();
        if (m.devices == 0) {
            Backend* b = OpenOutput();
            if (!b) return DSERR_NODRIVER;
            m.backend = b;
            m.lastTicks = win::CounterNow();
            m.tickRemainder = 0;
        }
        ++m.devices;
        initialized_ = true;
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(void*, uint32_t level) override {
        if (!initialized_) return DSERR_UNINITIALIZED;
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        level_ = level;
        return DS_OK;
    }
    HRESULT Compact() override {
        if (!initialized_) return DSERR_UNINITIALIZED;
        return level_ >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED;
    }
    HRESULT GetCaps(DeviceCaps* caps) override {
        if (!caps || caps->size < sizeof(DeviceCaps)) return DSERR_INVALIDPARAM;
        if (!initialized_) return DSERR_UNINITIALIZED;
        const uint32_t size = caps->size;
        std::memset(caps, 0, sizeof(DeviceCaps));
        caps->size = size;
        // A software mixer: every primary format, any rate, nothing in hardware.
        caps->flags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT |
                      DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE;
        caps->minSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->maxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->primaryBuffers = 1;
        return DS_OK;
    }
    HRESULT CreateSoundBuffer(const BufferDesc* desc, SoundBuffer** out, void* outer) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (!desc || outer) return DSERR_INVALIDPARAM;
        if (desc->size != kBufferDescSize32 && desc->size != sizeof(BufferDesc))
            return DSERR_INVALIDPARAM;
        if (!initialized_) return DSERR_UNINITIALIZED;
        if (desc->flags & DSBCAPS_PRIMARYBUFFER) {
            if (desc->bufferBytes != 0 || desc->format) return DSERR_INVALIDPARAM;
            Buffer* b = new (std::nothrow) Buffer(true, desc->flags);
            if (!b) return DSERR_OUTOFMEMORY;
            b->InitPrimary();
            *out = b;
            return DS_OK;
        }
        if (!desc->format) return DSERR_INVALIDPARAM;
        if (desc->format->formatTag != WAVE_FORMAT_PCM || !ValidPcm(*desc->format))
            return DSERR_BADFORMAT;
        if (desc->bufferBytes < DSBSIZE_MIN || desc->bufferBytes > DSBSIZE_MAX ||
            desc->bufferBytes < desc->format->blockAlign)
            return DSERR_INVALIDPARAM;
        if ((desc->flags & DSBCAPS_LOCHARDWARE) && (desc->flags & DSBCAPS_LOCSOFTWARE))
            return DSERR_INVALIDPARAM;
        if (desc->flags & DSBCAPS_LOCHARDWARE) return DSERR_UNSUPPORTED;  // nothing in hardware
        Buffer* b = new (std::nothrow) Buffer(false, desc->flags);
        if (!b) return DSERR_OUTOFMEMORY;
        try {
            b->InitSecondary(*desc->format, desc->bufferBytes);
        } catch (const std::bad_alloc&) {
            b->Release();
            return DSERR_OUTOFMEMORY;
        }
        *out = b;
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (!original) return DSERR_INVALIDPARAM;
        if (!initialized_) return DSERR_UNINITIALIZED;
        Buffer* source = static_cast<Buffer*>(original);
        if (source->primary()) return DSERR_INVALIDCALL;
        Buffer* b = new (std::nothrow) Buffer(false, source->Flags());
        if (!b) return DSERR_OUTOFMEMORY;
        b->InitDuplicate(*source);
        *out = b;
        return DS_OK;
    }

    bool initialized() const { return initialized_; }

  private:
    ~Device() override = default;
    void CloseOutput() {
        Mixer& m = M();
        if (--m.devices == 0) {
            delete m.backend;  // joins the output thread
            m.backend = nullptr;
        }
    }
    std::atomic<uint32_t> refs_{1};
    bool initialized_ = false;
    uint32_t level_ = 0;
};

// A streamed voice. The producer owns `written_`, the mixer owns `readPos_`; each publishes its
// counter with release order and reads the other's with acquire, so the ring needs no lock.
// Frames are kept until the read position has passed them, because the interpolation of a
// fractional position reads the next frame too.
class StreamImpl final : public Stream {
  public:
    StreamImpl(Device* device, float* ring, uint32_t capacity)
        : device_(device), ring_(ring), capacity_(capacity) {
        device_->AddRef();
        std::lock_guard<SpinLock> g(M().lock);
        next = M().streams;
        if (next) next->prev = this;
        M().streams = this;
    }

    void Destroy() override {
        {
            std::lock_guard<SpinLock> g(M().lock);
            if (prev)
                prev->next = next;
            else
                M().streams = next;
            if (next) next->prev = prev;
        }
        WaitForMix();
        Device* device = device_;
        delete this;
        device->Release();
    }

    uint32_t Writable() override {
        const uint64_t w = written_.load(std::memory_order_relaxed);
        const uint64_t used = w - std::min(w, readPos_.load(std::memory_order_acquire) >> 32);
        return used >= capacity_ ? 0 : static_cast<uint32_t>(capacity_ - used);
    }
    uint32_t Write(const float* frames, uint32_t count) override {
        uint64_t w = written_.load(std::memory_order_relaxed);
        // Frames that the virtual clock has already passed (see Consume) count as played.
        const uint64_t read = readPos_.load(std::memory_order_acquire) >> 32;
        const uint32_t passed =
            read > w ? static_cast<uint32_t>(std::min<uint64_t>(count, read - w)) : 0;
        w += passed;
        frames += size_t(passed) * 2;
        count -= passed;
        written_.store(w, std::memory_order_release);
        const uint32_t n = std::min(count, Writable());
        for (uint32_t i = 0; i < n;) {
            const uint32_t at = static_cast<uint32_t>(w % capacity_);
            const uint32_t run = std::min(n - i, capacity_ - at);
            std::memcpy(ring_ + size_t(at) * 2, frames + size_t(i) * 2, size_t(run) * 2 * 4);
            i += run;
            w += run;
        }
        written_.store(w, std::memory_order_release);
        return passed + n;
    }
    void EndOfData() override { ended_.store(true, std::memory_order_release); }

    void SetPlaying(bool playing) override {
        AdvanceByClock();
        {
            std::lock_guard<SpinLock> g(M().lock);
            playing_ = playing;
        }
        if (!playing) WaitForMix();
    }
    uint64_t Flush(uint64_t position) override {
        AdvanceByClock();
        {
            std::lock_guard<SpinLock> g(M().lock);
            flushing_ = true;
        }
        WaitForMix();
        const uint64_t reached = Reached();
        readPos_.store(0, std::memory_order_release);
        written_.store(0, std::memory_order_release);
        ended_.store(false, std::memory_order_release);
        base_.store(position, std::memory_order_release);
        std::lock_guard<SpinLock> g(M().lock);
        flushing_ = false;
        return reached;
    }
    bool SetRate(double rate) override {
        if (!(rate > 0.0) || rate > kMaxRate) return false;
        const uint64_t step = static_cast<uint64_t>(rate * 4294967296.0 + 0.5);
        if (step == 0) return false;
        AdvanceByClock();
        std::lock_guard<SpinLock> g(M().lock);
        step_ = step;
        return true;
    }
    void SetVolume(int32_t hundredths) override {
        std::lock_guard<SpinLock> g(M().lock);
        volume_ = std::clamp(hundredths, DSBVOLUME_MIN, DSBVOLUME_MAX);
        UpdateGains();
    }
    void SetPan(int32_t hundredths) override {
        std::lock_guard<SpinLock> g(M().lock);
        pan_ = std::clamp(hundredths, DSBPAN_LEFT, DSBPAN_RIGHT);
        UpdateGains();
    }

    uint64_t Position() override {
        AdvanceByClock();
        return Reached();
    }
    bool Drained() override {
        AdvanceByClock();
        return ended_.load(std::memory_order_acquire) &&
               (readPos_.load(std::memory_order_acquire) >> 32) >=
                   written_.load(std::memory_order_acquire);
    }

    // Under the mixer's lock.
    bool Audible() const { return playing_ && !flushing_; }
    void Snapshot(StreamVoice& v) {
        v.stream = this;
        v.step = step_;
        v.gainLeft = gainLeft_;
        v.gainRight = gainRight_;
    }

    // The mixer's side: plays up to `frames` output frames into `acc` (null: only moves on),
    // stopping early when the ring runs dry.
    void Consume(const StreamVoice& v, float* acc, uint32_t frames) {
        uint64_t pos = readPos_.load(std::memory_order_relaxed);
        const uint64_t avail = written_.load(std::memory_order_acquire);
        const bool ended = ended_.load(std::memory_order_acquire);
        if (!acc || (v.gainLeft == 0.0f && v.gainRight == 0.0f)) {
            const uint64_t limit = avail << 32;
            const uint64_t moved = pos + v.step * frames;
            // The null device on the test host's virtual clock: a producer that is late (a
            // decoder on a busy machine) does not hold the stream's time back, which would make
            // every position and every picture of a movie depend on the machine; what it writes
            // later for time already passed is taken as played.
            if (!acc && !ended && win::CounterIsVirtual()) {
                readPos_.store(moved, std::memory_order_release);
                return;
            }
            readPos_.store(pos >= limit ? pos : std::min(moved, limit), std::memory_order_release);
            return;
        }
        const float gl = v.gainLeft, gr = v.gainRight;
        uint32_t i = 0;
        if (v.step == (1ull << 32) && (pos & 0xFFFFFFFFu) == 0) {
            uint64_t f = pos >> 32;
            while (i < frames && f < avail) {
                const uint32_t at = static_cast<uint32_t>(f % capacity_);
                const uint32_t run = static_cast<uint32_t>(
                    std::min<uint64_t>({frames - i, avail - f, capacity_ - at}));
                const float* s = ring_ + size_t(at) * 2;
                float* o = acc + size_t(i) * 2;
                for (uint32_t k = 0; k < run; ++k) {
                    o[2 * k] += s[2 * k] * gl;
                    o[2 * k + 1] += s[2 * k + 1] * gr;
                }
                i += run;
                f += run;
            }
            readPos_.store(f << 32, std::memory_order_release);
            return;
        }
        for (; i < frames; ++i) {
            const uint64_t f = pos >> 32;
            if (f >= avail) break;
            uint64_t n = f + 1;
            if (n >= avail) {
                if (!ended) break;  // the next frame is still being decoded
                n = f;
            }
            const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            const float* a = ring_ + size_t(f % capacity_) * 2;
            const float* b = ring_ + size_t(n % capacity_) * 2;
            acc[size_t(i) * 2] += (a[0] + (b[0] - a[0]) * t) * gl;
            acc[size_t(i) * 2 + 1] += (a[1] + (b[1] - a[1]) * t) * gr;
            pos += v.step;
        }
        readPos_.store(pos, std::memory_order_release);
    }

    StreamImpl* next = nullptr;
    StreamImpl* prev = nullptr;

  private:
    ~StreamImpl() override { delete[] ring_; }

    // The position the mixer has played the stream to (what has been written, at the most, once
    // the data has ended).
    uint64_t Reached() const {
        uint64_t read = readPos_.load(std::memory_order_acquire) >> 32;
        if (ended_.load(std::memory_order_acquire))
            read = std::min(read, written_.load(std::memory_order_acquire));
        return base_.load(std::memory_order_acquire) + read;
    }

    void UpdateGains() {
        const float g = Attenuation(volume_);
        gainLeft_ = g * (pan_ > 0 ? Attenuation(-pan_) : 1.0f);
        gainRight_ = g * (pan_ < 0 ? Attenuation(pan_) : 1.0f);
    }

    Device* const device_;
    float* const ring_;
    const uint32_t capacity_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> readPos_{0};  // 32.32
    std::atomic<bool> ended_{false};
    std::atomic<uint64_t> base_{0};
    // Under the mixer's lock.
    bool playing_ = false, flushing_ = false;
    uint64_t step_ = 1ull << 32;
    int32_t volume_ = 0, pan_ = 0;
    float gainLeft_ = 1.0f, gainRight_ = 1.0f;
};

uint32_t SnapshotStreams(StreamVoice* voices) {
    uint32_t count = 0;
    for (StreamImpl* s = M().streams; s && count < kMaxStreams; s = s->next) {
        if (s->Audible()) s->Snapshot(voices[count++]);
    }
    return count;
}

void MixStream(const StreamVoice& v, float* acc, uint32_t frames) {
    v.stream->Consume(v, acc, frames);
}

}  // namespace

Stream* Stream::Create(DirectSound* device, uint32_t capacityFrames) {
    Device* d = static_cast<Device*>(device);
    if (!d || !d->initialized() || capacityFrames < 2) return nullptr;
    float* ring = new (std::nothrow) float[size_t(capacityFrames) * 2]();
    if (!ring) return nullptr;
    StreamImpl* s = new (std::nothrow) StreamImpl(d, ring, capacityFrames);
    if (!s) delete[] ring;
    return s;
}

void AdvanceClock() {
    AdvanceByClock();
}

void MixOutput(float* out, uint32_t frames) {
    Mixer& m = M();
    m.epoch.fetch_add(1, std::memory_order_acq_rel);
    Mix(out, frames);
    m.epoch.fetch_add(1, std::memory_order_acq_rel);
}

HRESULT CreateDirectSound8(DirectSound** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = new (std::nothrow) Device;
    return *out ? DS_OK : DSERR_OUTOFMEMORY;
}

namespace test {

const char* OutputName() {
    return M().backend ? M().backend->Name() : "";
}

bool PullFrames(float* out, uint32_t frames) {
    if (!M().backend || !M().backend->ClockDriven()) return false;
    std::lock_guard<std::mutex> clock(M().clock);
    MixOutput(out, frames);
    return true;
}

uint32_t LiveBuffers() {
    std::lock_guard<SpinLock> g(M().lock);
    return M().liveBuffers;
}

}  // namespace test
}  // namespace dsound
