// The sound mixer as heard: gains from hundredths of a decibel, the pan law, summing, clipping
// and resampling on pulled samples of the null device, and play, loop, pause and stop positions
// on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_internal.h"
#include "platform/dsound/dsound_stream.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"

using namespace dsound;

namespace {

class DsoundMixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One tick per frame at the output rate, and reads do not move the clock.
        win::test::UseVirtualClock(44100, 0);
        ASSERT_EQ(CreateDirectSound8(&ds_), DS_OK);
        ASSERT_EQ(ds_->Initialize(nullptr), DS_OK);
        ASSERT_STREQ(test::OutputName(), "null");
    }
    void TearDown() override {
        if (ds_) ds_->Release();
        EXPECT_EQ(test::LiveBuffers(), 0u);
        win::test::UseRealClock();
    }

    // A buffer of 16-bit samples (interleaved when stereo) at `rate`.
    SoundBuffer* Make16(const std::vector<int16_t>& samples, uint16_t channels,
                        uint32_t rate = 44100,
                        uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN) {
        WaveFormat f{WAVE_FORMAT_PCM,        channels, rate, rate * channels * 2u,
                     uint16_t(channels * 2), 16,       0};
        return Make(f, samples.data(), uint32_t(samples.size() * 2), flags);
    }
    SoundBuffer* Make(const WaveFormat& f, const void* bytes, uint32_t size, uint32_t flags) {
        BufferDesc d{kBufferDescSize32, flags, size, 0, &f, nullptr};
        SoundBuffer* b = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (!b) return nullptr;
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        EXPECT_EQ(n1, size);
        std::memcpy(p1, bytes, size);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
        return b;
    }
    std::vector<float> Pull(uint32_t frames) {
        std::vector<float> out(frames * 2, -7.0f);
        EXPECT_TRUE(test::PullFrames(out.data(), frames));
        return out;
    }
    uint32_t PlayCursor(SoundBuffer* b) {
        uint32_t play = 0, write = 0;
        EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }
    uint32_t Status(SoundBuffer* b) {
        uint32_t s = 0xFFFF;
        EXPECT_EQ(b->GetStatus(&s), DS_OK);
        return s;
    }

    DirectSound* ds_ = nullptr;
};

// Expected gains worked out by hand: 10^(h / 2000) for h hundredths of a decibel, applied to
// the whole buffer by volume and to the far channel only by pan.
TEST_F(DsoundMixerTest, VolumeAndPanInHundredthsOfADecibelGiveTheseChannelLevels) {
    struct Case {
        int32_t volume, pan;
        float left, right;  // for a full-scale half (0.5) on both channels
    } cases[] = {
        {0, 0, 0.5f, 0.5f},
        {-600, 0, 0.2505936f, 0.2505936f},     // -6 dB: 0.5011872
        {-2000, 0, 0.05f, 0.05f},              // -20 dB: 0.1
        {-10000, 0, 0.0f, 0.0f},               // the minimum is silence
        {0, 600, 0.2505936f, 0.5f},            // right: the left side is turned down
        {0, -2000, 0.5f, 0.05f},               // left: the right side is turned down
        {0, 10000, 0.0f, 0.5f},                // hard right
        {0, -10000, 0.5f, 0.0f},               // hard left
        {-600, -600, 0.2505936f, 0.1255943f},  // both: the gains multiply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        SoundBuffer* b = Make16({16384, 16384, 16384, 16384}, 2);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<float> out = Pull(1);
        EXPECT_NEAR(out[0], c.left, 1e-6);
        EXPECT_NEAR(out[1], c.right, 1e-6);
        int32_t v = 1, p = 1;
        EXPECT_EQ(b->GetVolume(&v), DS_OK);
        EXPECT_EQ(b->GetPan(&p), DS_OK);
        EXPECT_EQ(v, c.volume);
        EXPECT_EQ(p, c.pan);
        b->Release();
    }
}

TEST_F(DsoundMixerTest, BuffersAreSummedAndTheSumIsClippedToFullScale) {
    struct Case {
        int16_t a, b;
        float out;
    } cases[] = {
        {8192, 16384, 0.75f},     // 0.25 + 0.5
        {24576, 24576, 1.0f},     // 0.75 + 0.75 clips
        {-24576, -24576, -1.0f},  // and so does the negative side
        {-32768, 16384, -0.5f},  {16384, -16384, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        SoundBuffer* x = Make16({c.a, c.a}, 2);
        SoundBuffer* y = Make16({c.b, c.b}, 1);  // mono goes to both sides
        x->Play(0, 0, DSBPLAY_LOOPING);
        y->Play(0, 0, DSBPLAY_LOOPING);
        const std::vector<float> out = Pull(2);
        for (float s : out) EXPECT_FLOAT_EQ(s, c.out);
        x->Release();
        y->Release();
    }
}

TEST_F(DsoundMixerTest, EightBitSamplesAreUnsignedAroundTheMiddle) {
    const uint8_t bytes[] = {0xC0, 0x40, 0x80, 0x00};
    WaveFormat f{WAVE_FORMAT_PCM, 1, 44100, 44100, 1, 8, 0};
    SoundBuffer* b = Make(f, bytes, 4, 0);
    b->Play(0, 0, 0);
    const std::vector<float> out = Pull(5);
    const float expected[] = {0.5f, -0.5f, 0.0f, -1.0f, 0.0f};  // then silence: it ended
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], expected[i]) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], expected[i]) << i;
    }
    EXPECT_EQ(Status(b), 0u);
    b->Release();
}

// The level of the `hz` component of one channel of `out` over the second from frame `from`, as
// an amplitude: a whole number of periods of every component fits into one second, so each lies
// exactly in its own bin.
double Component(const std::vector<float>& out, size_t from, int channel, double hz) {
    const size_t n = 44100;
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = out[2 * (from + i) + channel];
        re += x * std::cos(2 * M_PI * hz * double(i) / n);
        im -= x * std::sin(2 * M_PI * hz * double(i) / n);
    }
    return 2 * std::hypot(re, im) / n;
}

// A buffer at another rate is converted to the output rate: a tone keeps its level, mono on
// both sides at unity, and what the conversion could add (the image of the tone above the
// source's half rate, or the alias of a tone the output cannot hold) is 90 dB down or more.
TEST_F(DsoundMixerTest, OtherRatesAreConvertedWithoutImages) {
    struct Case {
        uint32_t rate;
        double tone;      // in the source, Hz
        double unwanted;  // where an image or alias would be heard
        bool heard;       // the tone lies within what the output holds
    } const cases[] = {
        {22050, 9000, 13050, true}, {11025, 4500, 6525, true},    {32000, 13000, 19000, true},
        {48000, 12000, 8100, true}, {48000, 23000, 21100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, a tone of " << c.tone);
        std::vector<int16_t> tone(size_t(c.rate) * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] =
                int16_t(std::lround(16384 * std::sin(2 * M_PI * c.tone * double(i) / c.rate)));
        SoundBuffer* b = Make16(tone, 1, c.rate);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        const std::vector<float> out = Pull(44100 * 3 / 2);
        for (int channel = 0; channel < 2; ++channel) {
            if (c.heard) {
                EXPECT_NEAR(Component(out, 11025, channel, c.tone), 0.5, 0.005)
                    << "channel " << channel;
            }
            EXPECT_LT(Component(out, 11025, channel, c.unwanted), 0.5 * 3.2e-5)
                << "channel " << channel << ": 90 dB below the tone";
        }
        // The cursor stays in the buffer's own frames: 1.5 s of them.
        EXPECT_NEAR(PlayCursor(b) / 2.0, 1.5 * c.rate, 1.0);
        b->Release();
    }
}

// One at twice the rate set by frequency takes every other sample.
TEST_F(DsoundMixerTest, AChangedFrequencyPlaysTheSamplesAtThatRate) {
    std::vector<float> out;
    SoundBuffer* fast = Make16({0, 100, 200, 300, 400, 500}, 1, 44100, DSBCAPS_CTRLFREQUENCY);
    ASSERT_EQ(fast->SetFrequency(88200), DS_OK);
    uint32_t hz = 0;
    EXPECT_EQ(fast->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 88200u);
    fast->Play(0, 0, 0);
    out = Pull(4);
    const float twice[] = {0.0f, 200 / 32768.0f, 400 / 32768.0f, 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[2 * i], twice[i], 1e-6) << i;
    EXPECT_EQ(fast->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    EXPECT_EQ(fast->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 44100u);
    EXPECT_EQ(fast->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(fast->SetFrequency(200001), DSERR_INVALIDPARAM);
    fast->Release();
}

// Positions follow the clock: one tick is one frame of a 44.1 kHz buffer of 16-bit mono
// (two bytes a frame), 1000 frames long.
TEST_F(DsoundMixerTest, PlayLoopPauseAndStopPositionsFollowTheClock) {
    SoundBuffer* b = Make16(std::vector<int16_t>(1000, 1000), 1);
    EXPECT_EQ(Status(b), 0u);
    b->Play(0, 0, 0);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
    win::test::AdvanceClock(300);
    EXPECT_EQ(PlayCursor(b), 600u);
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write, 600u + 441u * 2u);  // 10 ms ahead while playing

    // Pause: stop and keep the place; time passing moves nothing.
    b->Stop();
    win::test::AdvanceClock(5000);
    EXPECT_EQ(PlayCursor(b), 600u);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write, 600u);
    // Resume from there; played to the end it stops and rewinds.
    b->Play(0, 0, 0);
    win::test::AdvanceClock(699);
    EXPECT_EQ(PlayCursor(b), 1998u);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
    win::test::AdvanceClock(1);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(PlayCursor(b), 0u);

    // Looping wraps and keeps playing.
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    win::test::AdvanceClock(2 * 1000 + 250);
    EXPECT_EQ(PlayCursor(b), 500u);
    // A long gap is taken in one go.
    win::test::AdvanceClock(int64_t(44100) * 3600 * 30 + 100);
    EXPECT_EQ(PlayCursor(b), 700u);
    b->Stop();
    EXPECT_EQ(b->SetCurrentPosition(0), DS_OK);
    EXPECT_EQ(PlayCursor(b), 0u);
    EXPECT_EQ(b->SetCurrentPosition(1000), DS_OK);
    EXPECT_EQ(PlayCursor(b), 1000u);
    EXPECT_EQ(b->SetCurrentPosition(2000), DSERR_INVALIDPARAM);
    EXPECT_EQ(PlayCursor(b), 1000u);
    b->Release();
}

// A looping buffer that a writer fills as it plays stops at its play limit: what lies past it
// is the pass before, so the rest of the pull is silence and the cursor waits there until the
// limit moves on. Sample k of the 1000-frame buffer is k + 1, so each pulled frame names the one
// played (0: nothing). Each step sets a limit (passes, frame) or pulls frames and names the
// first sample of each run that follows.
TEST_F(DsoundMixerTest, APlayLimitIsHeardAsAGapNeverAsThePassBefore) {
    struct Run {
        uint32_t frames;
        int first;  // the sample of its first frame, rising by `stride` a frame; 0 silence
    };
    struct Step {
        uint32_t limitPasses, limitFrame;  // set first unless kNoPlayLimit + 1 (none)
        uint32_t pull;
        std::vector<Run> runs;
        uint32_t cursor;  // in frames, after the pull
    };
    struct Case {
        const char* name;
        uint32_t frequency;  // 44100: whole frames; 88200: every other sample
        int32_t volume;      // hundredths of a decibel; -10000 mutes (only the position moves)
        std::vector<Step> steps;
    };
    constexpr uint32_t kNone = kNoPlayLimit - 1;  // marks a step that leaves the limit alone
    const Case cases[] = {
        {"whole frames",
         44100,
         0,
         {{0, 600, 1000, {{600, 1}, {400, 0}}, 600},
          {kNone, 0, 100, {{100, 0}}, 600},  // still held
          {1, 200, 800, {{400, 601}, {200, 1}, {200, 0}}, 200},
          {kNoPlayLimit, 0, 1000, {{800, 201}, {200, 1}}, 200}}},
        {"every other sample",
         88200,
         0,
         // The last sample before the limit is played; the cursor is then a step further.
         {{0, 101, 100, {{51, 1}, {49, 0}}, 102}, {1, 0, 500, {{449, 103}, {51, 0}}, 0}}},
        {"muted", 44100, -10000, {{0, 300, 1000, {{1000, 0}}, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples(1000);
        for (int k = 0; k < 1000; ++k) samples[size_t(k)] = int16_t(k + 1);
        SoundBuffer* b =
            Make16(samples, 1, 44100, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY);
        ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        const int stride = int(c.frequency / 44100);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        for (size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            SCOPED_TRACE(s);
            if (step.limitPasses != kNone) {
                ASSERT_EQ(b->SetPlayLimit(step.limitPasses, step.limitFrame * 2), DS_OK);
            }
            const std::vector<float> out = Pull(step.pull);
            uint32_t at = 0;
            for (const Run& r : step.runs) {
                for (uint32_t i = 0; i < r.frames; ++i, ++at) {
                    const int want = r.first == 0 ? 0 : (r.first - 1 + int(i) * stride) % 1000 + 1;
                    ASSERT_EQ(std::lround(out[2 * at] * 32768.0f), want) << "frame " << at;
                }
            }
            EXPECT_EQ(PlayCursor(b), step.cursor * 2);
        }
        b->Release();
    }
}

// On the test host's virtual clock with nothing pulled, time moves a limited buffer on as it
// does a stream, so that no position depends on how soon a writer gets to run.
TEST_F(DsoundMixerTest, TheVirtualClockMovesALimitedBufferOnAsItDoesAStream) {
    SoundBuffer* b = Make16(std::vector<int16_t>(1000, 1000), 1);
    ASSERT_EQ(b->SetPlayLimit(0, 600 * 2), DS_OK);
    EXPECT_EQ(b->SetPlayLimit(0, 1000 * 2), DSERR_INVALIDPARAM);
    b->Play(0, 0, DSBPLAY_LOOPING);
    win::test::AdvanceClock(900);
    EXPECT_EQ(PlayCursor(b), 900u * 2);
    b->Release();
}

// A stream whose writer is late (a media decoder on a busy machine) runs dry: the rest of the
// pull is silence and the stream's position waits where its frames end, so what is written
// later is heard next and nothing is heard twice. Frame k of the stream is k + 1 on the left;
// each step writes frames, then pulls and names the first frame of each run that follows.
TEST_F(DsoundMixerTest, AStreamThatRunsDryIsHeardAsAGapNeverAsWhatCameBefore) {
    struct Run {
        uint32_t frames;
        int first;  // the frame's value, rising by the rate; 0 silence
    };
    struct Step {
        uint32_t write, pull;
        std::vector<Run> runs;
        uint64_t position;
    };
    struct Case {
        const char* name;
        double rate;
        int32_t volume;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"as recorded",
         1.0,
         0,
         {{100, 300, {{100, 1}, {200, 0}}, 100}, {100, 100, {{100, 101}}, 200}}},
        {"twice as fast",
         2.0,
         0,
         {{100, 300, {{50, 1}, {250, 0}}, 100}, {100, 100, {{50, 101}, {50, 0}}, 200}}},
        {"muted", 1.0, -10000, {{100, 300, {{300, 0}}, 100}, {50, 20, {{20, 0}}, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream* st = Stream::Create(ds_, 1000);
        ASSERT_NE(st, nullptr);
        ASSERT_TRUE(st->SetRate(c.rate));
        st->SetVolume(c.volume);
        st->SetPlaying(true);
        uint32_t written = 0;
        for (size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            SCOPED_TRACE(s);
            std::vector<float> frames;
            for (uint32_t k = 0; k < step.write; ++k, ++written) {
                frames.push_back(float(written + 1) / 32768.0f);
                frames.push_back(0.0f);
            }
            ASSERT_EQ(st->Write(frames.data(), step.write), step.write);
            const std::vector<float> out = Pull(step.pull);
            uint32_t at = 0;
            for (const Run& r : step.runs) {
                for (uint32_t i = 0; i < r.frames; ++i, ++at) {
                    const int want = r.first == 0 ? 0 : r.first + int(i * c.rate);
                    ASSERT_EQ(std::lround(out[2 * at] * 32768.0f), want) << "frame " << at;
                }
            }
            EXPECT_EQ(st->Position(), step.position);
        }
        st->Destroy();
    }
}

TEST_F(DsoundMixerTest, DuplicatesShareTheDataButPlayOnTheirOwn) {
    SoundBuffer* a = Make16({4096, 8192, 12288, 16384}, 1);
    SoundBuffer* d = nullptr;
    ASSERT_EQ(ds_->DuplicateSoundBuffer(a, &d), DS_OK);
    a->Play(0, 0, 0);
    win::test::AdvanceClock(2);
    d->Play(0, 0, 0);
    EXPECT_EQ(PlayCursor(a), 4u);
    EXPECT_EQ(PlayCursor(d), 0u);
    const std::vector<float> out = Pull(1);
    EXPECT_FLOAT_EQ(out[0], (12288 + 4096) / 32768.0f);
    a->Release();  // the duplicate keeps the data
    const std::vector<float> rest = Pull(1);
    EXPECT_FLOAT_EQ(rest[0], 8192 / 32768.0f);
    d->Release();
}

TEST_F(DsoundMixerTest, BadRequestsGiveDirectSoundsErrorsAndChangeNothing) {
    WaveFormat pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    WaveFormat floatFormat = pcm;
    floatFormat.formatTag = 3;
    floatFormat.bitsPerSample = 32;
    floatFormat.blockAlign = 8;
    WaveFormat badAlign = pcm;
    badAlign.blockAlign = 3;
    struct Case {
        const char* what;
        BufferDesc desc;
        HRESULT result;
    } cases[] = {
        {"float data", {kBufferDescSize32, 0, 1024, 0, &floatFormat, nullptr}, DSERR_BADFORMAT},
        {"wrong block size", {kBufferDescSize32, 0, 1024, 0, &badAlign, nullptr}, DSERR_BADFORMAT},
        {"no format", {kBufferDescSize32, 0, 1024, 0, nullptr, nullptr}, DSERR_INVALIDPARAM},
        {"no bytes", {kBufferDescSize32, 0, 0, 0, &pcm, nullptr}, DSERR_INVALIDPARAM},
        {"wrong size field", {12, 0, 1024, 0, &pcm, nullptr}, DSERR_INVALIDPARAM},
        {"primary with a size",
         {kBufferDescSize32, DSBCAPS_PRIMARYBUFFER, 1024, 0, nullptr, nullptr},
         DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SoundBuffer* b = reinterpret_cast<SoundBuffer*>(1);
        EXPECT_EQ(ds_->CreateSoundBuffer(&c.desc, &b, nullptr), c.result) << c.what;
        EXPECT_EQ(b, nullptr) << c.what;
    }

    SoundBuffer* b = Make16({1, 2}, 1, 44100, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
    int32_t v = 1;
    EXPECT_EQ(b->GetVolume(&v), DS_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(b->Lock(4, 2, &p, &n, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 5, &p, &n, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    b->Release();

    SoundBuffer* plain = Make16({1, 2}, 1, 44100, 0);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
    plain->Release();
}

TEST_F(DsoundMixerTest, ThePrimaryBufferTakesTheOutputFormat) {
    BufferDesc d{kBufferDescSize32, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, nullptr};
    SoundBuffer* primary = nullptr;
    ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    WaveFormat f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(primary->SetFormat(&f), DS_OK);
    WaveFormat back{};
    EXPECT_EQ(primary->GetFormat(&back, sizeof back, nullptr), DS_OK);
    EXPECT_EQ(back.samplesPerSec, 44100u);
    EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(ds_->Compact(), DS_OK);
    DeviceCaps caps{};
    caps.size = sizeof caps;
    EXPECT_EQ(ds_->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.maxSecondarySampleRate, 200000u);
    primary->Release();
}

// The output thread mixes while the main thread plays, changes and releases buffers: run under
// ThreadSanitizer this shows the copy-under-lock scheme has no race.
TEST_F(DsoundMixerTest, MixingOnAnotherThreadWhileBuffersChangeAndGo) {
    std::atomic<bool> done{false};
    std::thread output([&] {
        std::vector<float> out(256 * 2);
        while (!done.load()) MixOutput(out.data(), 256);
    });
    for (int round = 0; round < 200; ++round) {
        SoundBuffer* b = Make16(std::vector<int16_t>(512, int16_t(round)), 2);
        SoundBuffer* d = nullptr;
        ds_->DuplicateSoundBuffer(b, &d);
        b->Play(0, 0, DSBPLAY_LOOPING);
        d->Play(0, 0, 0);
        b->SetVolume(-round);
        d->SetPan(round);
        b->SetCurrentPosition(4 * (round % 128));
        uint32_t s = 0;
        b->GetStatus(&s);
        b->Stop();
        b->Release();
        d->Release();
    }
    done = true;
    output.join();
}

}  // namespace
