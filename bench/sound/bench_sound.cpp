// Mixing speed: 16 buffers of 16-bit stereo at 22.05 kHz (converted to the output rate), each at
// its own volume and pan, mixed for 10 seconds of output in the audio callback's 1024-frame
// pieces; and SDL_MixAudioFormat mixing 16 streams at the output rate into one (with a volume
// below full, so it scales as ours does). The conversion of one such stream is timed too.
// Decoding: a 3-minute Ogg Vorbis file (made with the ffmpeg command) defined through the sound
// library module as the main thread does it, and decoded whole by our reader against
// libvorbisfile decoding it alone.
#include <dlfcn.h>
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

#include "library/core/orsel_api.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_ogg.h"
#include "platform/dsound/dsound_resample.h"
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
constexpr uint32_t kSourceRate = 22050;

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
bool BenchDecoding(dsound::DirectSound* ds) {
    char dir[] = "/tmp/qv-bench-sound-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string path = std::string(dir) + "/three-minutes.ogg";
    if (!MakeOgg(path)) return false;
    void* module = dlopen(QV_ORSEL_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto initialize =
        module ? reinterpret_cast<OrselInitializeFn>(dlsym(module, "Orsel_Initialize")) : nullptr;
    auto create = module ? reinterpret_cast<OrselCreateInstanceFromFileExFn>(
                               dlsym(module, "Orsel_CreateInstanceFromFileEx"))
                         : nullptr;
    if (!initialize || !create || !initialize(0, &ds, 0, 0)) return false;
    double define = 1e30, ours = 1e30, bare = 1e30;
    uint64_t oursFrames = 0, bareFrames = 0;
    for (int round = 0; round < 3; ++round) {
        double t = Now();
        OrselInstance* instance = create(path.c_str(), 0, 0, 0);
        define = std::min(define, Now() - t);
        if (!instance) return false;
        instance->Release();

        std::string error;
        t = Now();
        auto reader = dsound::OggReader::OpenFile(path.c_str(), 0, ~0ull >> 8, &error);
        if (!reader) return false;
        std::vector<int16_t> chunk(8192 * reader->Channels());
        oursFrames = 0;
        for (int32_t n; (n = reader->Read(chunk.data(), 8192)) > 0;) oursFrames += uint64_t(n);
        ours = std::min(ours, Now() - t);
        t = Now();
        bareFrames = dsound::test::DecodeOggBare(path.c_str());
        bare = std::min(bare, Now() - t);
        if (bareFrames == 0) return false;
    }
    dlclose(module);
    std::remove(path.c_str());
    rmdir(dir);
    if (oursFrames != bareFrames) {
        std::fprintf(stderr, "decoded %llu frames, libvorbisfile %llu\n",
                     (unsigned long long)oursFrames, (unsigned long long)bareFrames);
        return false;
    }
    std::printf("figure defining a 3-minute ogg on the main thread: %.2f ms (goal < 5 ms)\n",
                define * 1e3);
    std::printf("figure decoding a 3-minute ogg: %.1f ms (%.1f ms for libvorbisfile alone)\n",
                ours * 1e3, bare * 1e3);
    std::printf("ratio decoding a 3-minute ogg vs bare libvorbisfile: %.3f (goal <= 1.1)\n",
                ours / bare);
    return true;
}

// One 22.05 kHz stereo stream converted to the output rate piece by piece, for 10 seconds.
double ConversionShare(const std::vector<int16_t>& source) {
    dsound::RateConverter converter;
    if (!converter.Open(2, kSourceRate)) return -1;
    std::vector<int16_t> out;
    const uint32_t piece = 512;
    const uint32_t frames = uint32_t(source.size() / 2);
    const double t = Now();
    for (uint32_t done = 0; done < kSourceRate * kSeconds; done += piece) {
        out.clear();
        converter.Convert(source.data() + size_t(done % (frames - piece)) * 2, piece, &out);
    }
    return 100.0 * (Now() - t) / kSeconds;
}

}  // namespace

int main() {
    // The streams at the output rate for SDL, and the same tones at 22.05 kHz for ours.
    std::vector<std::vector<int16_t>> streams(kStreams), sources(kStreams);
    for (int s = 0; s < kStreams; ++s) {
        sources[s].resize(kStreamFrames);
        for (uint32_t i = 0; i < kStreamFrames / 2; ++i) {
            const int16_t v =
                int16_t(3000 * std::sin(2 * M_PI * (220 + 37 * s) * double(i) / kSourceRate));
            sources[s][2 * i] = v;
            sources[s][2 * i + 1] = int16_t(-v);
        }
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
    dsound::WaveFormat f{dsound::WAVE_FORMAT_PCM, 2, kSourceRate, kSourceRate * 4, 4, 16, 0};
    for (int s = 0; s < kStreams; ++s) {
        dsound::BufferDesc d{dsound::kBufferDescSize32,
                             dsound::DSBCAPS_CTRLVOLUME | dsound::DSBCAPS_CTRLPAN,
                             kStreamFrames * 2,
                             0,
                             &f,
                             nullptr};
        dsound::SoundBuffer* b = nullptr;
        if (dsound::Failed(ds->CreateSoundBuffer(&d, &b, nullptr))) return 1;
        void* p = nullptr;
        uint32_t n = 0;
        b->Lock(0, 0, &p, &n, nullptr, nullptr, dsound::DSBLOCK_ENTIREBUFFER);
        std::memcpy(p, sources[s].data(), n);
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
    std::printf("figure mixing 16 streams at 22.05 kHz: %.3f %% of one core (goal < 2 %%)\n",
                100.0 * ours / kSeconds);
    std::printf("ratio mixing 16 streams vs SDL_MixAudioFormat: %.3f (goal <= 1.5)\n", ours / sdl);
    std::printf(
        "figure converting one 22.05 kHz stereo stream as it is decoded: %.3f %% of one "
        "core\n",
        ConversionShare(sources[0]));
    std::fprintf(stderr, "(checksum %g)\n", sink);
    const bool ok = BenchDecoding(ds);
    ds->Release();
    return ok ? 0 : 1;
}
