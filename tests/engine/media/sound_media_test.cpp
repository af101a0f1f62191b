// Sounds of the media route (wav, mid, mp3, wma) from small scripts: the graph's end message
// ends a pass, and the frame step starts the next while passes remain; length, position and
// speed reach the graph in milliseconds and percent.
#include "tests/engine/media/sound_run_fixture.h"
#include "tests/platform/media_fixture.h"

namespace mf = media_fixture;

namespace {

class MediaSoundRun : public SoundRun {
  protected:
    void SetUp() override {
        SoundRun::SetUp();
        Write("sine.wav", mf::SineWave(kShortFrames, kAmplitude));
    }
    // Frames until the graph of `name` has played to its end, then its end message.
    bool PlayToTheEnd(const char* name) {
        Cued(name);
        Frames(16);
        EXPECT_EQ(State(name), "play") << "a graph plays until its end message is taken";
        return DispatchGraphEvent();
    }
};

// The end message stops a graph played once; with passes left the next frame step starts it
// again from the beginning, and sound_stop ends the repeats.
TEST_F(MediaSoundRun, TheEndMessageEndsAPassAndTheFrameStepStartsTheNext) {
    ASSERT_TRUE(Run("sound \"w\", \"sine.wav\"\nsound_length \"w\", n\n")) << Log();
    EXPECT_EQ(State("w"), "stop");
    EXPECT_DOUBLE_EQ(Number("n"), 250.0);

    ASSERT_TRUE(Run("sound_play \"w\"\n"));
    ASSERT_TRUE(PlayToTheEnd("w"));
    EXPECT_EQ(State("w"), "stop");
    Frames(1);
    EXPECT_EQ(State("w"), "stop");

    // Two passes: the first end message, then the frame step starts the second.
    ASSERT_TRUE(Run("sound_play \"w\", 2\n"));
    ASSERT_TRUE(PlayToTheEnd("w"));
    Frames(1);
    EXPECT_EQ(State("w"), "play");
    ASSERT_TRUE(Run("sound_get_position \"w\", n\n"));
    // The second pass began on the sample after the first's end: 17 frames in all, 250 ms of them
    // the first pass.
    EXPECT_NEAR(Number("n"), 17 * 1000.0 / 60 - 250.0, 1.0);
    ASSERT_TRUE(PlayToTheEnd("w"));
    Frames(1);
    EXPECT_EQ(State("w"), "stop");

    // For ever until stopped.
    ASSERT_TRUE(Run("sound_play \"w\", 0\n"));
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(PlayToTheEnd("w")) << pass;
        Frames(1);
        EXPECT_EQ(State("w"), "play") << pass;
    }
    ASSERT_TRUE(Run("sound_stop \"w\"\n"));
    Frames(20);
    EXPECT_EQ(State("w"), "stop");
}

// Positions in milliseconds (the graph keeps them to a sample), clamped to the sound; speed in
// percent moves the position at that rate; volume and pan reach the graph.
TEST_F(MediaSoundRun, PositionSpeedVolumeAndPanReachTheGraph) {
    ASSERT_TRUE(Run("sound \"w\", \"sine.wav\"\nsound_play \"w\", 0\n")) << Log();
    struct Case {
        const char* position;
        double ms;
    } cases[] = {{"100", 100.0}, {"62.5", 62.5}, {"1000", 250.0}, {"-5", 0.0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("sound_set_position \"w\", ") + c.position +
                        "\nsound_get_position \"w\", n\n"))
            << Log();
        EXPECT_NEAR(Number("n"), c.ms, 1000.0 / 44100) << c.position;  // to a sample
    }
    ASSERT_TRUE(Run("sound_set_position \"w\", 0\nsound_speed \"w\", 50\n"));
    Cued("w");
    win::test::AdvanceClock(4410);  // 100 ms of the device at half speed: 50 ms of the sound
    ASSERT_TRUE(Run("sound_get_position \"w\", n\n"));
    EXPECT_NEAR(Number("n"), 50.0, 1.0);
    // A speed fade moves the graph's rate at the frame steps.
    ASSERT_TRUE(Run("sound_speed \"w\", 100, 500\n"));
    EXPECT_TRUE(Sound("w").speed.active);
    Frames(31);
    EXPECT_FALSE(Sound("w").speed.active);
    EXPECT_EQ(Sound("w").speed.current, 100.0f);

    ASSERT_TRUE(Run("sound_set_position \"w\", 0\nsound_volume \"w\", 50\nsound_pan \"w\", 100\n"));
    Cued("w");
    auto [left, right] = Level();
    EXPECT_NEAR(left, 0.0, 1e-6);
    EXPECT_NEAR(right, Gain(50.0f), 0.02);
}

// The end message of a pass reaches the window from the decoder thread at any moment, and the
// pump takes it up to a frame later: here it waits in the queue while the script stops, seeks and
// plays again, and is taken only then. It belongs to the pass that was left behind, so the new
// play goes on: "play", heard from its start, its position what was heard, and silent once it
// is stopped. Each row is one order of commands (with the loop, the message is the end of the
// first pass while the second already plays).
TEST_F(MediaSoundRun, AnEndMessageTakenAfterAStopReplayOrSeekLeavesTheNewPlayAlone) {
    struct Case {
        const char* loops;   // of the first play
        const char* before;  // run while the end message waits in the queue
        const char* after;   // run once it has been taken
    } cases[] = {
        {"1", "sound_play \"w\"\n", ""},
        {"1", "sound_set_position \"w\", 0\nsound_play \"w\"\n", ""},
        {"1", "sound_stop \"w\"\nsound_play \"w\"\n", ""},
        {"0", "sound_stop \"w\"\nsound_play \"w\"\n", ""},
        {"0", "sound_stop \"w\"\n", "sound_play \"w\"\n"},
        {"0", "sound_set_position \"w\", 0\nsound_stop \"w\"\n", "sound_play \"w\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loops) + " | " + c.before + " | " + c.after);
        Fresh();
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
        ASSERT_TRUE(
            Run(std::string("sound \"w\", \"sine.wav\"\nsound_play \"w\", ") + c.loops + "\n"))
            << Log();
        Cued("w");
        Frames(16);
        ASSERT_TRUE(WaitGraphEvent()) << "the end of the first pass is posted";
        ASSERT_TRUE(Run(c.before)) << Log();
        ASSERT_TRUE(DispatchGraphEvent());
        ASSERT_TRUE(Run(c.after)) << Log();
        Cued("w");
        Frames(6);
        EXPECT_EQ(State("w"), "play");
        ASSERT_TRUE(Run("sound_get_position \"w\", n\n"));
        EXPECT_NEAR(Number("n"), 100.0, 1.0);
        EXPECT_NEAR(Level().first, 1.0, 0.05) << "the new play is heard";
        ASSERT_TRUE(Run("sound_stop \"w\"\n"));
        EXPECT_NEAR(Level().first, 0.0, 1e-6) << "and is silent once stopped";
        EXPECT_EQ(State("w"), "stop");
    }
}

// Each ending of the media route makes a graph; a file the graph cannot play fails the load
// with its message, and the sound stays defined without a length.
TEST_F(MediaSoundRun, EachMediaEndingMakesAGraph) {
    mf::WriteFile(dir_ + "/note.mid", mf::OneNoteMidi());
    ASSERT_TRUE(mf::Convert(dir_ + "/sine.wav", dir_ + "/sine.mp3", "-c:a libmp3lame"));
    ASSERT_TRUE(mf::Convert(dir_ + "/sine.wav", dir_ + "/sine.wma", "-c:a wmav2"));
    for (const char* file : {"sine.wav", "note.mid", "sine.mp3", "sine.wma"}) {
        Fresh();
        ASSERT_TRUE(Run(std::string("sound \"m\", \"") + file + "\"\nsound_length \"m\", n\n"))
            << file << Log();
        EXPECT_NE(Sound("m").media, VMEDIA_NONE) << file;
        EXPECT_GT(Number("n"), 200.0) << file;
    }
    Fresh();
    Write("noise.wav", "RIFF....WAVEnot a sound at all");
    EXPECT_EQ(RunAll("sound \"c\", \"noise.wav\"\nend\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "\"" + engineDir_ +
                                    "\\noise.wav\" 指定した名前が間違っている可能性があります\n"
                                    "間違っていない場合は内部エラーです\n")));
    ASSERT_TRUE(Run("n = 5\nsound_length \"c\", n\nsound_play \"c\"\n"));
    EXPECT_DOUBLE_EQ(Number("n"), 0);
    EXPECT_EQ(State("c"), "stop");
}

}  // namespace

// Per sound, through the sound library (ogg) and a media graph (wav): a volume given at once
// during a fade ends the fade and stays, and two sounds defined from one file are two voices,
// the second stopped and silent while the first plays.
TEST_F(SoundRun, AnImmediateVolumeEndsAFadeAndEachSoundIsItsOwnVoice) {
    Write("sine.wav", mf::SineWave(44100 * 4, kAmplitude));
    for (const char* file : {"long.ogg", "sine.wav"}) {
        SCOPED_TRACE(file);
        Fresh();
        const bool media = std::string(file).ends_with("wav");
        ASSERT_TRUE(Run(std::string("sound \"a\", \"") + file + "\"\nsound \"b\", \"" + file +
                        "\"\nsound_play \"a\", 0\nsound_volume \"a\", 0, 1000\n"))
            << Log();
        if (media) Cued("a");
        Frames(10);
        ASSERT_TRUE(Run("sound_volume \"a\", 20\n"));
        Frames(5);
        EXPECT_FALSE(Sound("a").volume.active);
        if (media) Cued("a");
        EXPECT_NEAR(Level().first, Gain(20.0f), 0.02) << "the fade went on";

        EXPECT_EQ(State("b"), "stop");
        ASSERT_TRUE(Run("sound_stop \"a\"\n"));
        EXPECT_EQ(State("b"), "stop");
        ASSERT_TRUE(Run("sound_play \"b\"\n"));
        EXPECT_EQ(State("a"), "stop");
        if (media) Cued("b");
        EXPECT_NEAR(Level().first, 1.0, 0.05) << "b plays at its own volume";
    }
}

// A mono sound plays on both sides at the level of the file, whatever its path and rate: a media
// graph (wav at 44.1 and 22.05 kHz, mp3 at 22.05 kHz) and the sound library (ogg at 22.05 kHz).
TEST_F(SoundRun, MonoPlaysOnBothSidesAtFullLevelOnEveryPath) {
    Write("mono.wav", mf::SineWave(44100, kAmplitude, 44100, 1));
    Write("mono22.wav", mf::SineWave(22050, kAmplitude, 22050, 1));
    ASSERT_TRUE(
        mf::Convert(dir_ + "/mono22.wav", dir_ + "/mono22.mp3", "-c:a libmp3lame -b:a 64k"));
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = kAmplitude * std::sin(2.0f * float(M_PI) * 441.0f * float(i) / 22050);
    std::string ogg;
    ASSERT_TRUE(dsound::EncodeOgg(tone.data(), tone.size(), 1, 22050, 0.4f, &ogg));
    Write("mono22.ogg", ogg);
    for (const char* file : {"mono.wav", "mono22.wav", "mono22.mp3", "mono22.ogg"}) {
        SCOPED_TRACE(file);
        Fresh();
        ASSERT_TRUE(Run(std::string("sound \"m\", \"") + file + "\"\nsound_play \"m\"\n")) << Log();
        if (Sound("m").media != VMEDIA_NONE) Cued("m");
        // Past the start of the file, where a lossy codec settles.
        std::vector<float> skip(2 * 4410);
        VeskSound::test::WaitCued();
        ASSERT_TRUE(dsound::test::PullFrames(skip.data(), 4410));
        // The MP3 encoder keeps the level to within a few percent (3 dB would be 0.71).
        const double slack = std::string(file).ends_with("mp3") ? 0.08 : 0.03;
        const auto [left, right] = Level();
        EXPECT_NEAR(left, 1.0, slack);
        EXPECT_NEAR(right, 1.0, slack);
    }
}
