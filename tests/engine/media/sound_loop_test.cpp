// Loop passes heard from the mixer: the device is pulled a frame of the engine at a time and the
// frame step runs between pulls, so what is mixed across a pass boundary is exactly what a
// player hears. The next pass starts on the sample after the last one, while the passes are
// still counted and the sound still ends after its last.
#include "tests/engine/media/sound_run_fixture.h"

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
    // `frames` engine frames, each pulled from the device and then stepped; the left channel.
    static void PullAndStep(int frames, std::vector<float>* left) {
        std::vector<float> out(size_t(kTicksPerFrame) * 2);
        for (int f = 0; f < frames; ++f) {
            ASSERT_TRUE(dsound::test::PullFrames(out.data(), uint32_t(kTicksPerFrame)));
            for (int64_t i = 0; i < kTicksPerFrame; ++i) left->push_back(out[2 * i]);
            QVSound::Execute();
        }
    }
    // The longest silence that the sound itself holds where one pass meets the next: its own
    // longest inner gap, or its silent tail and head put together.
    static int64_t OwnGap(const std::vector<float>& once) {
        const Heard h = Listen(once);
        return std::max(h.longestGap, h.first + (int64_t(once.size()) - 1 - h.last));
    }
};

// A sound shorter than a frame step's worth away from its end: each pass is followed at once by
// the next, for a count of 3 (and then the sound ends after its third pass, 45 engine frames)
// and for ever.
TEST_F(SoundLoopRun, LoopPassesFollowEachOtherWithoutSilence) {
    // The pass ends 20 samples before a frame step: without a player that starts the next pass
    // itself, those samples are silence at every boundary.
    Write("odd.ogg", EncodeOgg(kShortFrames - 20, kAmplitude));
    ASSERT_TRUE(Run("sound \"a\", \"odd.ogg\"\n")) << Log();

    std::vector<float> once;
    ASSERT_TRUE(Run("sound_play \"a\"\n"));
    PullAndStep(20, &once);
    EXPECT_EQ(State("a"), "stop");
    once.resize(kShortFrames - 20);
    const int64_t own = OwnGap(once);
    ASSERT_LT(own, 200) << "the tone is heard throughout";

    struct Case {
        int loops;
        int frames;  // pulled while it repeats
    } const cases[] = {{3, 44}, {0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        ASSERT_TRUE(Run("sound_play \"a\", " + std::to_string(c.loops) + "\n"));
        std::vector<float> left;
        PullAndStep(c.frames, &left);
        EXPECT_EQ(State("a"), "play");
        const Heard h = Listen(left);
        EXPECT_LE(h.longestGap, own) << "silence where a pass meets the next";
        if (c.loops == 3) {
            // Three passes of the sound, each begun on the sample after the last, and no fourth.
            PullAndStep(30, &left);
            EXPECT_EQ(State("a"), "stop");
            const Heard all = Listen(left);
            EXPECT_LE(all.longestGap, own);
            EXPECT_NEAR(double(all.last + 1), 3.0 * (kShortFrames - 20), double(own) + 1);
        } else {
            ASSERT_TRUE(Run("sound_stop \"a\"\n"));
            PullAndStep(30, &left);
            EXPECT_EQ(State("a"), "stop");
            EXPECT_EQ(Listen(left).last, h.last) << "nothing after sound_stop";
        }
    }
}

}  // namespace
