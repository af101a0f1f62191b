// Mixing speed: 16 buffers of 16-bit stereo at 44.1 kHz, each at its own volume and pan, mixed
// for 10 seconds of output in the audio callback's 1024-frame pieces; and SDL_MixAudioFormat
// mixing the same 16 streams into one (with a volume below full, so it scales as ours does).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_test.h"

// SDL's mixer, linked through the platform layer (its headers stay inside platform/).
extern "C" void SDL_MixAudioFormat(uint8_t* dst, const uint8_t* src, uint16_t format, uint32_t len,
                                   int volume);
constexpr uint16_t kSdlS16Lsb = 0x8010;

namespace {

constexpr int kStreams = 16;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 10;
constexpr uint32_t kPiece = 1024;
constexpr uint32_t kStreamFrames = kRate * 3;  // 3 s loops

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

int main() {
    std::vector<std::vector<int16_t>> streams(kStreams);
    for (int s = 0; s < kStreams; ++s) {
        streams[s].resize(kStreamFrames * 2);
        for (uint32_t i = 0; i < kStreamFrames; ++i) {
            const int16_t v =
                int16_t(3000 * std::sin(2 * M_PI * (220 + 37 * s) * double(i) / kRate));
            streams[s][2 * i] = v;
            streams[s][2 * i + 1] = int16_t(-v);
        }
    }

    dsound::DirectSound* ds = nullptr;
    if (dsound::Failed(dsound::CreateDirectSound8(&ds)) || dsound::Failed(ds->Initialize(nullptr)))
        return 1;
    std::vector<dsound::SoundBuffer*> buffers;
    dsound::WaveFormat f{dsound::WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
    for (int s = 0; s < kStreams; ++s) {
        dsound::BufferDesc d{dsound::kBufferDescSize32,
                             dsound::DSBCAPS_CTRLVOLUME | dsound::DSBCAPS_CTRLPAN,
                             kStreamFrames * 4,
                             0,
                             &f,
                             nullptr};
        dsound::SoundBuffer* b = nullptr;
        if (dsound::Failed(ds->CreateSoundBuffer(&d, &b, nullptr))) return 1;
        void* p = nullptr;
        uint32_t n = 0;
        b->Lock(0, 0, &p, &n, nullptr, nullptr, dsound::DSBLOCK_ENTIREBUFFER);
        std::memcpy(p, streams[s].data(), n);
        b->Unlock(p, n, nullptr, 0);
        b->SetVolume(-100 * s);
        b->SetPan(600 * (s - 8));
        b->Play(0, 0, dsound::DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<float> out(kPiece * 2);
    const uint32_t pieces = kRate * kSeconds / kPiece;
    double sink = 0;
    const double t0 = Now();
    for (uint32_t i = 0; i < pieces; ++i) {
        if (!dsound::test::PullFrames(out.data(), kPiece)) return 1;
        sink += out[i % out.size()];
    }
    const double ours = Now() - t0;

    std::vector<int16_t> mixed(kPiece * 2);
    uint32_t pos = 0;
    const double t1 = Now();
    for (uint32_t i = 0; i < pieces; ++i) {
        std::memset(mixed.data(), 0, mixed.size() * 2);
        const uint32_t run = std::min(kPiece, kStreamFrames - pos);
        for (int s = 0; s < kStreams; ++s) {
            const uint8_t* src = reinterpret_cast<const uint8_t*>(streams[s].data() + pos * 2);
            SDL_MixAudioFormat(reinterpret_cast<uint8_t*>(mixed.data()), src, kSdlS16Lsb, run * 4,
                               100);
            if (run < kPiece)
                SDL_MixAudioFormat(reinterpret_cast<uint8_t*>(mixed.data() + run * 2),
                                   reinterpret_cast<const uint8_t*>(streams[s].data()), kSdlS16Lsb,
                                   (kPiece - run) * 4, 100);
        }
        pos = (pos + kPiece) % kStreamFrames;
        sink += mixed[i % mixed.size()];
    }
    const double sdl = Now() - t1;

    for (dsound::SoundBuffer* b : buffers) b->Release();
    ds->Release();
    std::printf("figure mixing 16 streams: %.3f %% of one core\n", 100.0 * ours / kSeconds);
    std::printf("ratio mixing 16 streams vs SDL_MixAudioFormat: %.3f (goal <= 1.5)\n", ours / sdl);
    std::fprintf(stderr, "(checksum %g)\n", sink);
    return 0;
}
