// Loop passes heard from the mixer: the device is pulled a frame of the engine at a time and the
// frame step runs between pulls, so what is mixed across a pass boundary is exactly what a
// player hears. The next pass starts on the sample after the last one, while the passes are
// still counted and the sound still ends after its last.
#include "tests/engine/media/sound_run_fixture.h"
#include "tests/platform/media_fixture.h"

namespace {

inline constexpr float kSilent = 1e-3f;

// What the left channel of a run of pulled frames holds: where the sound is heard first and
// last, and the longest run of silent samples between.
struct Heard {
    int64_t first = -1, last = -1;
    int64_t longestGap = 0;
};

Heard Listen(const std::vector<float>& left) {
    Heard h;
    int64_t run = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) < kSilent) {
            ++run;
            continue;
        }
        if (h.first < 0)
            h.first = int64_t(i);
        else
            h.longestGap = std::max(h.longestGap, run);
        h.last = int64_t(i);
        run = 0;
    }
    return h;
}

class SoundLoopRun : public SoundRun {
  protected:
    void SetUp() override {
        SoundRun::SetUp();
        // Each pass ends 20 samples before a frame step: without a player that starts the next
        // pass itself, those samples are silence at every boundary.
        Write("odd.ogg", EncodeOgg(kLength, kAmplitude));
        Write("odd.wav", media_fixture::SineWave(kLength, kAmplitude));
    }

    static constexpr int64_t kLength = kShortFrames - 20;

    // `frames` engine frames, each pulled from the device and then stepped; the left channel is
    // appended to `left`. A media graph decodes ahead on its own thread: it is let fill its
    // queue, and where a pass ends its end message is waited for, as a frame would take it.
    void PullAndStep(int frames, std::vector<float>* left) {
        std::vector<float> out(size_t(kTicksPerFrame) * 2);
        for (int f = 0; f < frames; ++f) {
            const int64_t before = int64_t(left->size());
            VeskSound::test::WaitCued();
            ASSERT_TRUE(dsound::test::PullFrames(out.data(), uint32_t(kTicksPerFrame)));
            for (int64_t i = 0; i < kTicksPerFrame; ++i) left->push_back(out[2 * i]);
            if (media_) {
                const int64_t after = int64_t(left->size());
                // Only a graph that still plays has an end message to come.
                if ((after - start_) / kLength != (before - start_) / kLength &&
                    State(name_) == "play")
                    WaitEvent(kHangGuardMs);
                WaitEvent(0);
                Cued(name_);
            }
            QVSound::Execute();
        }
    }
    // A graph's end message comes within a few milliseconds; the guard only keeps a fault from
    // hanging the test.
    static constexpr int kHangGuardMs = 10'000;
    // Takes the window messages there are, waiting up to `ms` for a graph's end message.
    static void WaitEvent(int ms) {
        win::MSG m;
        for (int i = 0; i <= ms; ++i) {
            while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
                win::DispatchMessage(&m);
                if (m.message == VeskMedia::kGraphEventMessage) ms = 0;
            }
            if (ms > 0) usleep(1000);
        }
    }
    void Play(int loops, int64_t at) {
        start_ = at;
        ASSERT_TRUE(
            Run(std::string("sound_play \"") + name_ + "\", " + std::to_string(loops) + "\n"));
        if (media_) Cued(name_);
    }
    // The longest silence that the sound itself holds where one pass meets the next: its own
    // longest inner gap, or its silent tail and head put together.
    static int64_t OwnGap(const std::vector<float>& once) {
        const Heard h = Listen(once);
        return std::max(h.longestGap, h.first + (int64_t(once.size()) - 1 - h.last));
    }

    const char* name_ = "a";
    bool media_ = false;
    int64_t start_ = 0;
};

// Each pass is followed at once by the next, through the sound library (ogg) and through a media
// graph (wav): for a count of 3, and then the sound ends after its third pass, and for ever,
// until sound_stop.
TEST_F(SoundLoopRun, LoopPassesFollowEachOtherWithoutSilence) {
    for (const char* file : {"odd.ogg", "odd.wav"}) {
        SCOPED_TRACE(file);
        Fresh();
        media_ = std::string(file).ends_with("wav");
        ASSERT_TRUE(Run(std::string("sound \"a\", \"") + file + "\"\n")) << Log();

        std::vector<float> once;
        Play(1, 0);
        PullAndStep(20, &once);
        EXPECT_EQ(State("a"), "stop");
        once.resize(kLength);
        const int64_t own = OwnGap(once);
        ASSERT_LT(own, 200) << "the tone is heard throughout";

        struct Case {
            int loops;
            int frames;  // pulled while it repeats
        } const cases[] = {{3, 44}, {0, 200}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.loops);
            Play(c.loops, 0);
            std::vector<float> left;
            PullAndStep(c.frames, &left);
            EXPECT_EQ(State("a"), "play");
            const Heard h = Listen(left);
            EXPECT_LE(h.longestGap, own) << "silence where a pass meets the next";
            if (c.loops == 3) {
                // Three passes of the sound, each begun on the sample after the last, no fourth.
                PullAndStep(30, &left);
                EXPECT_EQ(State("a"), "stop");
                const Heard all = Listen(left);
                EXPECT_LE(all.longestGap, own);
                EXPECT_NEAR(double(all.last + 1), 3.0 * kLength, double(own) + 1);
            } else {
                ASSERT_TRUE(Run("sound_stop \"a\"\n"));
                PullAndStep(30, &left);
                EXPECT_EQ(State("a"), "stop");
                EXPECT_EQ(Listen(left).last, h.last) << "nothing after sound_stop";
            }
        }
    }
}

// A sound shorter than a frame ends several passes between two frame steps: a 10 ms sound asked
// for 5 passes plays exactly 5, back to back, through the sound library (ogg) and a media graph
// (wav), and ends.
TEST_F(SoundLoopRun, ASoundShorterThanAFramePlaysTheCountAskedFor) {
    constexpr int64_t kTen = 441;
    Write("ten.ogg", EncodeOgg(kTen, kAmplitude));
    Write("ten.wav", media_fixture::SineWave(kTen, kAmplitude));
    for (const char* file : {"ten.ogg", "ten.wav"}) {
        SCOPED_TRACE(file);
        Fresh();
        media_ = std::string(file).ends_with("wav");
        ASSERT_TRUE(Run(std::string("sound \"a\", \"") + file + "\"\nsound_play \"a\", 5\n"))
            << Log();
        if (media_) Cued("a");
        std::vector<float> left;
        std::vector<float> out(size_t(kTicksPerFrame) * 2);
        for (int f = 0; f < 12; ++f) {
            VeskSound::test::WaitCued();
            ASSERT_TRUE(dsound::test::PullFrames(out.data(), uint32_t(kTicksPerFrame)));
            for (int64_t i = 0; i < kTicksPerFrame; ++i) left.push_back(out[2 * i]);
            if (media_) {
                WaitEvent(20);
                Cued("a");
            }
            QVSound::Execute();
        }
        EXPECT_EQ(State("a"), "stop");
        const Heard h = Listen(left);
        EXPECT_NEAR(double(h.last + 1), 5.0 * kTen, 40.0) << "five passes, no more";
        EXPECT_LT(h.longestGap, 40) << "one after another";
    }
}

}  // namespace
