// libOrsel: the sound library module. Streams Ogg Vorbis (from a byte range of a file or from
// memory) through a looping buffer of the DirectSound object it is handed at start: each sound's
// decoder thread keeps the buffer filled ahead of what is heard, converted to the output rate.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/core/orsel_api.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_ogg.h"
#include "platform/dsound/dsound_resample.h"
#include "shared/path_resolver.h"

#define ORSEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
dsound::DirectSound** g_device = nullptr;  // the loader's pointer to its DirectSound object
std::string g_lastError;

void SetError(const std::string& text) {
    std::lock_guard<std::mutex> g(g_lock);
    g_lastError = text;
}

inline constexpr uint32_t kRingFrames = dsound::kOutputRate;  // the buffer: one second
inline constexpr uint32_t kPrefillFrames = 8192;              // written by Play itself
inline constexpr uint32_t kChunkFrames = 4096;                // decoded at a time
inline constexpr uint32_t kFillStep = 8192;                   // written per turn of the thread
inline constexpr auto kIdleWait = std::chrono::milliseconds(10);

// One sound: a looping buffer at the output rate that the sound's decoder thread keeps filled
// up to a second ahead of what is heard. Positions are counted in frames of the output rate
// from the last start ("heard": the buffer's wraps since then and its cursor). The passes of a
// loop are decoded one after another into the same stream, so the next begins on the sample
// after the last; where each begins is kept, to tell when a pass has been heard to its end.
// The buffer's play limit follows what is written: a thread that is late (a busy machine) leaves
// a gap, where the buffer would otherwise go round again over the second before.
class Instance final : public OrselInstance {
  public:
    // Null with the error set when the first samples cannot be decoded or no buffer is made.
    static Instance* Make(std::unique_ptr<dsound::OggReader> reader) {
        dsound::DirectSound* device = g_device ? *g_device : nullptr;
        if (!device) {
            SetError("Orselが初期化されていません");
            return nullptr;
        }
        const uint32_t channels = reader->Channels();
        const uint16_t block = static_cast<uint16_t>(channels * 2);
        dsound::WaveFormat format{dsound::WAVE_FORMAT_PCM,
                                  static_cast<uint16_t>(channels),
                                  dsound::kOutputRate,
                                  dsound::kOutputRate * block,
                                  block,
                                  16,
                                  0};
        dsound::BufferDesc desc{dsound::kBufferDescSize32,
                                dsound::DSBCAPS_CTRLVOLUME | dsound::DSBCAPS_CTRLPAN |
                                    dsound::DSBCAPS_LOCSOFTWARE |
                                    dsound::DSBCAPS_GETCURRENTPOSITION2,
                                kRingFrames * block,
                                0,
                                &format,
                                nullptr};
        dsound::SoundBuffer* buffer = nullptr;
        if (dsound::Failed(device->CreateSoundBuffer(&desc, &buffer, nullptr))) {
            SetError("サウンドバッファを作成できません");
            return nullptr;
        }
        auto* instance = new Instance(std::move(reader), buffer);
        if (!instance->Prime()) {
            delete instance;
            return nullptr;
        }
        instance->thread_ = std::thread([instance] { instance->DecoderLoop(); });
        return instance;
    }

    // A pass that has ended answers "not playing" until the next Play takes it up, even when
    // the following pass is already being heard.
    bool IsPlay() override {
        std::lock_guard<std::mutex> lock(mutex_);
        Follow(Heard());
        return playing_ && !paused_ && endedPasses_ == taken_;
    }
    // Plays from the start, with `following` more passes after this one (negative: for ever),
    // each begun on the sample after the last. A Play that comes after a pass has ended while
    // the next one already plays does not restart it: it only takes that pass up.
    void Play(int32_t following, int32_t) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Follow(Heard());
            if (endedPasses_ > taken_ && !paused_) {
                ++taken_;
                return;
            }
            Restart(following);
        }
        wake_.notify_all();
    }
    void Reserved() override {}
    void Stop() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            buffer_->Stop();
            buffer_->SetCurrentPosition(0);
            playing_ = paused_ = running_ = false;
            endedPasses_ = taken_ = 0;
        }
        wake_.notify_all();
    }
    // Holds a playing sound where it is, or resumes a held one there.
    void Pause() override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (paused_) {
            paused_ = false;
            buffer_->Play(0, 0, dsound::DSBPLAY_LOOPING);
            lock.unlock();
            wake_.notify_all();
            return;
        }
        Follow(Heard());
        if (!playing_) return;  // nothing plays: nothing to hold
        paused_ = true;
        buffer_->Stop();
    }
    void SetVolume(float percent) override {
        buffer_->SetVolume(dsound::VolumeFromPercent(percent));
    }
    void SetPan(float percent) override { buffer_->SetPan(dsound::PanFromPercent(percent)); }
    void Release() override { delete this; }
    void WaitCued() override {
        std::unique_lock<std::mutex> lock(mutex_);
        cued_.wait_for(lock, std::chrono::seconds(10),
                       [this] { return !running_ || failed_ || Room(Heard()) == 0; });
    }
    void HoldDecoder(bool hold) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = hold;
        }
        wake_.notify_all();
    }

  private:
    Instance(std::unique_ptr<dsound::OggReader> reader, dsound::SoundBuffer* buffer)
        : reader_(std::move(reader)),
          buffer_(buffer),
          channels_(reader_->Channels()),
          block_(channels_ * 2),
          rate_(reader_->Rate()) {}
    ~Instance() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        buffer_->Stop();
        buffer_->Release();
    }

    uint32_t Passes() {
        uint32_t n = 0;
        buffer_->GetPassCount(&n);
        return n;
    }
    // Frames heard since the last start: the buffer's wraps and its cursor, read together.
    uint64_t Heard() {
        uint32_t passes = 0, cursor = 0;
        buffer_->GetPassCount(&passes, &cursor);
        return uint64_t(passes - passOrigin_) * kRingFrames + cursor / block_;
    }
    // Frames that may be written now without reaching what is still to be heard.
    uint64_t Room(uint64_t heard) const {
        return written_ >= heard + kRingFrames ? 0 : heard + kRingFrames - written_;
    }
    // The output frame that `input` source frames from the start lead to.
    uint64_t OutputOf(uint64_t input) const {
        return (input * dsound::kOutputRate + rate_ / 2) / rate_;
    }

    // Decodes the first samples, so that a file that holds none fails now; they are decoded
    // again at the first Play.
    bool Prime() {
        if (rate_ != dsound::kOutputRate && !converter_.Open(channels_, rate_)) {
            SetError("サウンドを変換できません");
            return false;
        }
        std::vector<int16_t> first(size_t(kChunkFrames) * channels_);
        if (reader_->Read(first.data(), kChunkFrames) <= 0) {
            SetError("Ogg Vorbisのデータが壊れています");
            return false;
        }
        return true;
    }

    // Everything from the first frame again, then the first frames written at once, so that the
    // sound is heard from this moment. Under mutex_.
    void Restart(int32_t following) {
        buffer_->Stop();
        buffer_->SetCurrentPosition(0);
        passOrigin_ = Passes();
        reader_->Rewind();
        if (rate_ != dsound::kOutputRate) converter_.Reset();
        written_ = input_ = inputInPass_ = 0;
        pending_.clear();
        pendingAt_ = 0;
        boundaries_.clear();
        ended_ = failed_ = false;
        end_ = 0;
        passesLeft_ = following;
        endedPasses_ = taken_ = 0;
        playing_ = running_ = true;
        paused_ = false;
        Fill(0, kPrefillFrames);
        buffer_->Play(0, 0, dsound::DSBPLAY_LOOPING);
    }

    // Counts the passes heard to their end, and stops the buffer once the end of the last has
    // been heard (the silence written after it fills the moment before). Under mutex_.
    void Follow(uint64_t heard) {
        while (!boundaries_.empty() && heard >= boundaries_.front()) {
            boundaries_.pop_front();
            ++endedPasses_;
        }
        if (playing_ && (ended_ || failed_) && heard >= end_) {
            buffer_->Stop();
            playing_ = running_ = false;
        }
    }

    // Decodes the next piece into the pending frames: the next samples, the start of the next
    // pass, or the end (what the converter holds, then exactly up to the stream's length).
    void Decode() {
        std::vector<int16_t>& in = scratch_;
        in.resize(size_t(kChunkFrames) * channels_);
        const int32_t got = reader_->Read(in.data(), kChunkFrames);
        if (pendingAt_ > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(pendingAt_) * channels_);
            pendingAt_ = 0;
        }
        if (got > 0) {
            input_ += uint64_t(got);
            inputInPass_ += uint64_t(got);
            if (rate_ == dsound::kOutputRate)
                pending_.insert(pending_.end(), in.begin(), in.begin() + size_t(got) * channels_);
            else if (!converter_.Convert(in.data(), uint32_t(got), &pending_))
                failed_ = true;
            if (!failed_) return;
        }
        if (got == 0 && passesLeft_ != 0 && inputInPass_ > 0 && reader_->Rewind()) {
            if (passesLeft_ > 0) --passesLeft_;
            boundaries_.push_back(OutputOf(input_));
            inputInPass_ = 0;
            return;
        }
        if (got < 0) failed_ = true;
        if (rate_ != dsound::kOutputRate) converter_.Convert(nullptr, 0, &pending_);
        ended_ = true;
        end_ =
            failed_ ? written_ + pending_.size() / channels_ : std::max(OutputOf(input_), written_);
        pending_.resize(size_t(end_ - written_) * channels_, 0);
    }

    // Writes up to `limit` frames into the buffer after what is written, without reaching what
    // is still to be heard: decoded frames, and after the end silence. Under mutex_.
    void Fill(uint64_t heard, uint64_t limit) {
        uint64_t n = std::min(Room(heard), limit);
        while (n > 0) {
            uint64_t ready = pending_.size() / channels_ - pendingAt_;
            if (ready == 0 && !ended_) {
                Decode();
                continue;
            }
            const uint32_t count = uint32_t(ready > 0 ? std::min(ready, n) : n);
            void* p1 = nullptr;
            void* p2 = nullptr;
            uint32_t n1 = 0, n2 = 0;
            const uint32_t at = uint32_t(written_ % kRingFrames) * block_;
            if (dsound::Failed(buffer_->Lock(at, count * block_, &p1, &n1, &p2, &n2, 0))) return;
            if (ready > 0) {
                const uint8_t* src =
                    reinterpret_cast<const uint8_t*>(pending_.data() + pendingAt_ * channels_);
                std::memcpy(p1, src, n1);
                if (p2) std::memcpy(p2, src + n1, n2);
                pendingAt_ += count;
            } else {
                std::memset(p1, 0, n1);
                if (p2) std::memset(p2, 0, n2);
            }
            buffer_->Unlock(p1, n1, p2, n2);
            written_ += count;
            n -= count;
        }
        buffer_->SetPlayLimit(passOrigin_ + uint32_t(written_ / kRingFrames),
                              uint32_t(written_ % kRingFrames) * block_);
    }

    void DecoderLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!running_ || held_) {
                wake_.wait(lock, [this] { return quit_ || (running_ && !held_); });
                continue;
            }
            const uint64_t heard = Heard();
            Follow(heard);
            const uint64_t before = written_;
            if (running_) Fill(heard, kFillStep);
            cued_.notify_all();
            if (written_ == before) {
                // A playing buffer is heard on without telling anyone, so the thread looks again
                // shortly; a held one does not move until a call changes it (and wakes it).
                if (paused_)
                    wake_.wait(lock, [this] { return quit_ || !paused_ || !running_; });
                else
                    wake_.wait_for(lock, kIdleWait);
            }
        }
    }

    std::unique_ptr<dsound::OggReader> reader_;
    dsound::SoundBuffer* const buffer_;
    const uint32_t channels_, block_, rate_;
    dsound::RateConverter converter_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_, cued_;
    bool quit_ = false;
    bool running_ = false;  // a play is under way: the thread keeps the buffer filled
    bool held_ = false;     // tests: the thread writes nothing, as on a machine too busy for it
    bool playing_ = false, paused_ = false;
    uint32_t passOrigin_ = 0;                 // the buffer's wraps at the last start
    uint64_t written_ = 0;                    // frames written since the last start
    uint64_t input_ = 0, inputInPass_ = 0;    // source frames decoded since it, and in this pass
    std::vector<int16_t> pending_, scratch_;  // decoded frames at the output rate, not yet written
    size_t pendingAt_ = 0;
    std::deque<uint64_t> boundaries_;  // where each pass that follows another begins
    int32_t passesLeft_ = 0;           // passes still to decode after the one being decoded
    bool ended_ = false, failed_ = false;
    uint64_t end_ = 0;  // where the last pass ends, once decoded to there
    uint32_t endedPasses_ = 0, taken_ = 0;
};

}  // namespace

ORSEL_EXPORT bool Orsel_Initialize(int32_t, dsound::DirectSound** device, int32_t, int32_t) {
    g_device = device;
    return device != nullptr;
}

ORSEL_EXPORT void Orsel_Uninitialize() {
    g_device = nullptr;
}

// `path` is engine form; `size` 0 means the rest of the file.
ORSEL_EXPORT OrselInstance* Orsel_CreateInstanceFromFileEx(const char* path, uint32_t offset,
                                                           uint32_t size, int32_t) {
    std::string os;
    if (!path || !QVPath::ToOsPath(path, &os)) {
        SetError("ファイル名が正しくありません");
        return nullptr;
    }
    uint64_t length = size;
    if (length == 0) {
        FILE* f = std::fopen(os.c_str(), "rb");
        if (f && fseeko(f, 0, SEEK_END) == 0) {
            const off_t end = ftello(f);
            length = end > static_cast<off_t>(offset) ? uint64_t(end) - offset : 0;
        }
        if (f) std::fclose(f);
    }
    std::string error;
    auto reader = dsound::OggReader::OpenFile(os.c_str(), offset, length, &error);
    if (!reader) {
        SetError(error + " : " + path);
        return nullptr;
    }
    return Instance::Make(std::move(reader));
}

ORSEL_EXPORT OrselInstance* Orsel_CreateInstanceFromMemory(const void* block, uint32_t size,
                                                           int32_t) {
    std::string error;
    auto reader = dsound::OggReader::OpenMemory(block, size, &error);
    if (!reader) {
        SetError(error);
        return nullptr;
    }
    return Instance::Make(std::move(reader));
}

// At most kOrselErrorSize bytes, terminator included, never cutting a double-byte character.
ORSEL_EXPORT void Orsel_GetLastError(char* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> g(g_lock);
    size_t n = 0;
    while (n < g_lastError.size()) {
        const uint8_t c = static_cast<uint8_t>(g_lastError[n]);
        const size_t width = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
        if (n + width > kOrselErrorSize - 1) break;
        n += width;
    }
    std::memcpy(buffer, g_lastError.data(), n);
    buffer[n] = '\0';
}
