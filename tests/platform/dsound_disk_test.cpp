// The mix as SDL's disk driver writes it: SDL's own variable chooses the driver, and what the
// file holds is what was played, so tests can listen to the real output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_test.h"
#include "tests/support/temp_folder.h"

using namespace dsound;

namespace {

TEST(DsoundDiskOutput, TheDiskDriverWritesTheMixThatWasPlayed) {
    const std::string dir = MakeTempFolder("qv_disk_");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    DirectSound* ds = nullptr;
    ASSERT_EQ(CreateDirectSound8(&ds), DS_OK);
    ASSERT_EQ(ds->Initialize(nullptr), DS_OK);
    EXPECT_STREQ(test::OutputName(), "sdl");

    // Half a second of a mono 441 Hz tone at half of full scale, at 22.05 kHz.
    std::vector<int16_t> tone(11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lround(16384 * std::sin(2 * M_PI * 441.0 * double(i) / 22050)));
    WaveFormat f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    BufferDesc d{kBufferDescSize32, DSBCAPS_CTRLVOLUME, uint32_t(tone.size() * 2), 0, &f, nullptr};
    SoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p1, tone.data(), n1);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // The driver plays in real time; 20 s is only a guard against a hang.
    uint32_t status = DSBSTATUS_PLAYING;
    for (int i = 0; i < 2000 && (status & DSBSTATUS_PLAYING); ++i) {
        usleep(10000);
        ASSERT_EQ(b->GetStatus(&status), DS_OK);
    }
    EXPECT_EQ(status, 0u) << "the sound played to its end";
    b->Release();
    ds->Release();  // closes the output: the file is complete
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> mix(bytes.size() / sizeof(float));
    std::memcpy(mix.data(), bytes.data(), mix.size() * sizeof(float));
    size_t first = 0;
    while (first < mix.size() && std::fabs(mix[first]) < 1e-4f) ++first;
    first -= first % 2;
    ASSERT_LT(first + 2 * 22050, mix.size()) << "the half second of the tone is in the file";
    // Both sides carry the mono tone at its own level (RMS over whole periods of 100 frames).
    double left = 0, right = 0;
    for (size_t i = 0; i < 22000; ++i) {
        left += double(mix[first + 2 * i]) * mix[first + 2 * i];
        right += double(mix[first + 2 * i + 1]) * mix[first + 2 * i + 1];
    }
    EXPECT_NEAR(std::sqrt(left / 22000), 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(std::sqrt(right / 22000), 0.5 / std::sqrt(2.0), 0.005);
}

}  // namespace
