// libOrsel: the sound library module. Decodes Ogg Vorbis whole (from a byte range of a file or
// from memory) into one buffer of the DirectSound object it is handed at start, and plays it
// through that buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "library/core/orsel_api.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_ogg.h"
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

class Instance final : public OrselInstance {
  public:
    explicit Instance(dsound::SoundBuffer* buffer) : buffer_(buffer) {}

    // A pass that has ended answers "not playing" until the next Play takes it up, even when
    // the following pass is already being heard.
    bool IsPlay() override {
        if (Passes() != taken_) return false;
        uint32_t status = 0;
        return dsound::Succeeded(buffer_->GetStatus(&status)) &&
               (status & dsound::DSBSTATUS_PLAYING);
    }
    // `loops` other than 0 asks for another pass after this one: the buffer loops, so the next
    // pass starts on the sample after this one's last. A Play that comes after a pass has ended
    // while the next one already plays does not restart it; it only takes that pass up, and
    // without `loops` lets it be the last.
    void Play(int32_t loops, int32_t) override {
        const uint32_t passes = Passes();
        if (passes != taken_ && !paused_ && Playing()) {
            ++taken_;
            if (loops == 0) buffer_->Play(0, 0, 0);  // plays to its end, then stops
            return;
        }
        paused_ = false;
        buffer_->Stop();
        buffer_->SetCurrentPosition(0);
        taken_ = Passes();
        buffer_->Play(0, 0, loops != 0 ? dsound::DSBPLAY_LOOPING : 0);
    }
    void Reserved() override {}
    void Stop() override {
        paused_ = false;
        buffer_->Stop();
        buffer_->SetCurrentPosition(0);
        taken_ = Passes();
    }
    void Pause() override {
        if (paused_) {
            paused_ = false;
            buffer_->Play(0, 0, looping_ ? dsound::DSBPLAY_LOOPING : 0);
            return;
        }
        uint32_t status = 0;
        if (dsound::Failed(buffer_->GetStatus(&status)) || !(status & dsound::DSBSTATUS_PLAYING))
            return;  // nothing plays: nothing to hold
        looping_ = (status & dsound::DSBSTATUS_LOOPING) != 0;
        paused_ = true;
        buffer_->Stop();
    }
    void SetVolume(float percent) override {
        buffer_->SetVolume(dsound::VolumeFromPercent(percent));
    }
    void SetPan(float percent) override { buffer_->SetPan(dsound::PanFromPercent(percent)); }
    void Release() override { delete this; }

  private:
    ~Instance() override {
        buffer_->Stop();
        buffer_->Release();
    }
    uint32_t Passes() {
        uint32_t n = 0;
        buffer_->GetPassCount(&n);
        return n;
    }
    bool Playing() {
        uint32_t status = 0;
        return dsound::Succeeded(buffer_->GetStatus(&status)) &&
               (status & dsound::DSBSTATUS_PLAYING);
    }

    dsound::SoundBuffer* buffer_;
    bool paused_ = false;
    bool looping_ = false;
    uint32_t taken_ = 0;  // the buffer's pass count when the pass now heard was taken up
};

// One buffer holding the whole decoded sound, through the loader's device.
OrselInstance* MakeInstance(const dsound::DecodedSound& sound) {
    dsound::DirectSound* device = g_device ? *g_device : nullptr;
    if (!device) {
        SetError("Orselが初期化されていません");
        return nullptr;
    }
    const uint16_t block = static_cast<uint16_t>(sound.channels * 2);
    const uint64_t bytes = uint64_t(sound.samples.size()) * 2;
    if (bytes > dsound::DSBSIZE_MAX) {
        SetError("サウンドが長すぎます");
        return nullptr;
    }
    dsound::WaveFormat format{dsound::WAVE_FORMAT_PCM,
                              static_cast<uint16_t>(sound.channels),
                              sound.rate,
                              sound.rate * block,
                              block,
                              16,
                              0};
    dsound::BufferDesc desc{dsound::kBufferDescSize32,
                            dsound::DSBCAPS_CTRLVOLUME | dsound::DSBCAPS_CTRLPAN |
                                dsound::DSBCAPS_LOCSOFTWARE | dsound::DSBCAPS_GETCURRENTPOSITION2,
                            static_cast<uint32_t>(std::max<uint64_t>(bytes, dsound::DSBSIZE_MIN)),
                            0,
                            &format,
                            nullptr};
    dsound::SoundBuffer* buffer = nullptr;
    if (dsound::Failed(device->CreateSoundBuffer(&desc, &buffer, nullptr))) {
        SetError("サウンドバッファを作成できません");
        return nullptr;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (dsound::Failed(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, dsound::DSBLOCK_ENTIREBUFFER))) {
        buffer->Release();
        SetError("サウンドバッファを作成できません");
        return nullptr;
    }
    std::memcpy(p1, sound.samples.data(), bytes);
    buffer->Unlock(p1, n1, p2, n2);
    return new Instance(buffer);
}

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
    dsound::DecodedSound sound;
    std::string error;
    if (!dsound::DecodeOggFile(os.c_str(), offset, length, &sound, &error)) {
        SetError(error + " : " + path);
        return nullptr;
    }
    return MakeInstance(sound);
}

ORSEL_EXPORT OrselInstance* Orsel_CreateInstanceFromMemory(const void* block, uint32_t size,
                                                           int32_t) {
    dsound::DecodedSound sound;
    std::string error;
    if (!dsound::DecodeOggMemory(block, size, &sound, &error)) {
        SetError(error);
        return nullptr;
    }
    return MakeInstance(sound);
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
