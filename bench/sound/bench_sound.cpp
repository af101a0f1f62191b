// Mixing speed: 16 buffers of 16-bit stereo at 44.1 kHz, each at its own volume and pan, mixed
// for 10 seconds of output in the audio callback's 1024-frame pieces; and SDL_MixAudioFormat
// mixing the same 16 streams into one (with a volume below full, so it scales as ours does).
// Decoding speed: a 3-minute Ogg Vorbis file (made with the ffmpeg command) decoded whole the way
// the sound library module does, against libvorbisfile decoding it alone.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_ogg.h"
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

// Makes the 3-minute file: pink noise under two tones, stereo, at Vorbis quality 4.
bool MakeOgg(const std::string& path) {
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -filter_complex "
        "\"anoisesrc=d=180:c=pink:a=0.2:r=44100[n];sine=f=440:d=180:r=44100[a];"
        "sine=f=659:d=180:r=44100[b];[n][a][b]amix=inputs=3,pan=stereo|c0=c0|c1=0.8*c0\" "
        "-c:a libvorbis -q:a 4 '" +
        path + "' </dev/null";
    return std::system(cmd.c_str()) == 0;
}

// Best of three runs of each, alternating, so that neither profits from a warm cache alone.
bool BenchDecoding() {
    char dir[] = "/tmp/qv-bench-sound-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string path = std::string(dir) + "/three-minutes.ogg";
    if (!MakeOgg(path)) return false;
    double ours = 1e30, bare = 1e30;
    uint64_t oursFrames = 0, bareFrames = 0;
    for (int round = 0; round < 3; ++round) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        dsound::DecodedSound sound;
        std::string error;
        double t = Now();
        if (!dsound::DecodeOggFile(path.c_str(), 0, uint64_t(size), &sound, &error)) return false;
        ours = std::min(ours, Now() - t);
        oursFrames = sound.samples.size() / sound.channels;
        t = Now();
        bareFrames = dsound::test::DecodeOggBare(path.c_str());
        bare = std::min(bare, Now() - t);
        if (bareFrames == 0) return false;
    }
    std::remove(path.c_str());
    rmdir(dir);
    if (oursFrames != bareFrames) {
        std::fprintf(stderr, "decoded %llu frames, libvorbisfile %llu\n",
                     (unsigned long long)oursFrames, (unsigned long long)bareFrames);
        return false;
    }
    std::printf("figure decoding a 3-minute ogg: %.1f ms (%.1f ms for libvorbisfile alone)\n",
                ours * 1e3, bare * 1e3);
    std::printf("ratio decoding a 3-minute ogg vs bare libvorbisfile: %.3f (goal <= 1.1)\n",
                ours / bare);
    return true;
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
    return BenchDecoding() ? 0 : 1;
}
