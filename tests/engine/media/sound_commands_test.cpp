// The sound commands from small scripts: states and loop passes follow what the device has
// played, fades move at the engine's frame steps and end on their targets, and what is mixed has
// the level the volume and pan ask for.
#include "tests/engine/media/sound_run_fixture.h"

namespace {

// A sound is "stop" once loaded, "play" while the device plays it and "stop" again when it has
// played its length; loop counts start it that many times, 0 for ever until sound_stop.
TEST_F(SoundRun, PlayingAndLoopPassesFollowTheDevice) {
    ASSERT_TRUE(Run("sound \"a\", \"short.ogg\"\nsound \"none\"\n")) << Log();
    EXPECT_EQ(State("a"), "stop");
    EXPECT_EQ(State("none"), "other");
    EXPECT_DOUBLE_EQ(Number("n"), 0);

    ASSERT_TRUE(Run("sound_play \"a\"\n"));
    EXPECT_EQ(State("a"), "play");
    Frames(14);
    EXPECT_EQ(State("a"), "play");
    Frames(1);  // 15 frames: its whole length
    EXPECT_EQ(State("a"), "stop");
    Frames(30);
    EXPECT_EQ(State("a"), "stop");  // one pass only

    // Three passes: restarted at the frame step after each end.
    ASSERT_TRUE(Run("sound_play \"a\", 3\n"));
    Frames(44);
    EXPECT_EQ(State("a"), "play");
    Frames(2);
    EXPECT_EQ(State("a"), "stop");
    Frames(30);
    EXPECT_EQ(State("a"), "stop");

    // For ever, until stopped; a stopped sound restarts no more.
    ASSERT_TRUE(Run("sound_play \"a\", 0\n"));
    Frames(300);
    EXPECT_EQ(State("a"), "play");
    ASSERT_TRUE(Run("sound_stop \"a\"\n"));
    EXPECT_EQ(State("a"), "stop");
    Frames(30);
    EXPECT_EQ(State("a"), "stop");
    EXPECT_TRUE(Run("sound_state \"a\", n\n"));
    EXPECT_DOUBLE_EQ(Number("n"), 0);
}

// A pause holds the position for as long as it lasts; the second pause resumes there, so the
// rest of the pass plays out after it.
TEST_F(SoundRun, PauseHoldsThePositionAndResumesThere) {
    ASSERT_TRUE(Run("sound \"a\", \"short.ogg\"\nsound_play \"a\"\n")) << Log();
    Frames(5);
    ASSERT_TRUE(Run("sound_pause \"a\"\n"));
    EXPECT_EQ(State("a"), "pause");
    EXPECT_TRUE(Run("sound_state \"a\", n\n"));
    EXPECT_DOUBLE_EQ(Number("n"), 2);
    Frames(100);
    EXPECT_FALSE(VeskSound::IsPlay(Sound("a").buffer, 0));
    EXPECT_EQ(State("a"), "pause");
    ASSERT_TRUE(Run("sound_pause \"a\"\n"));
    EXPECT_EQ(State("a"), "play");
    Frames(9);
    EXPECT_EQ(State("a"), "play");
    Frames(1);  // 5 + 10 frames played
    EXPECT_EQ(State("a"), "stop");
    // A stopped sound does not pause.
    ASSERT_TRUE(Run("sound_pause \"a\"\n"));
    EXPECT_EQ(State("a"), "stop");
}

// Fades move by (target - start) / (seconds x frame rate) at each frame step and end exactly on
// their targets; a second command during a fade starts from where the fade has got to.
TEST_F(SoundRun, FadesMoveAtTheFrameStepsAndEndOnTheirTargets) {
    ASSERT_TRUE(Run("sound \"a\", \"long.ogg\"\nsound_play \"a\", 0\n")) << Log();
    QVSound& a = Sound("a");
    EXPECT_NEAR(Level().first, 1.0, 0.05);

    ASSERT_TRUE(Run("sound_volume \"a\", 0, 1000\n"));
    EXPECT_FLOAT_EQ(a.volume.step, -100.0f / 60.0f);
    Frames(30);
    EXPECT_NEAR(a.volume.current, 50.0f, 1e-3f);
    EXPECT_NEAR(Level().first, Gain(a.volume.current), 0.01);
    // From 50 back to 100 in half a second: 30 frames of 50 / 30.
    ASSERT_TRUE(Run("sound_volume \"a\", 100, 500\n"));
    EXPECT_FLOAT_EQ(a.volume.step, (100.0f - a.volume.current) / 30.0f);
    Frames(29);
    EXPECT_TRUE(a.volume.active);
    Frames(2);
    EXPECT_FALSE(a.volume.active);
    EXPECT_EQ(a.volume.current, 100.0f);
    EXPECT_NEAR(Level().first, 1.0, 0.05);

    // Down to silence over 1000 ms: not there before its last frames, exactly 0 at the end.
    ASSERT_TRUE(Run("sound_volume \"a\", 0, 1000\n"));
    Frames(58);
    EXPECT_TRUE(a.volume.active);
    EXPECT_GT(a.volume.current, 0.0f);
    Frames(3);
    EXPECT_FALSE(a.volume.active);
    EXPECT_EQ(a.volume.current, 0.0f);
    EXPECT_EQ(Level(), std::make_pair(0.0, 0.0));

    // Pan to the left over 500 ms with the volume back at once: the right side fades out.
    ASSERT_TRUE(Run("sound_volume \"a\", 100\nsound_pan \"a\", -100, 500\n"));
    EXPECT_FALSE(a.volume.active);
    Frames(15);
    EXPECT_NEAR(a.pan.current, -50.0f, 1e-3f);
    auto [left, right] = Level();
    EXPECT_NEAR(left, 1.0, 0.05);
    EXPECT_NEAR(right, Gain(50.0f), 0.01);  // pan -50 is -2499 on the right
    Frames(16);
    EXPECT_EQ(a.pan.current, -100.0f);
    EXPECT_FALSE(a.pan.active);
    EXPECT_NEAR(Level().second, 0.0, 1e-6);

    // A time shorter than a frame still takes one frame step; no time applies at once.
    ASSERT_TRUE(Run("sound_pan \"a\", 0, 10\n"));
    EXPECT_TRUE(a.pan.active);
    Frames(1);
    EXPECT_EQ(a.pan.current, 0.0f);
    EXPECT_FALSE(a.pan.active);

    // A frame rate of 30 halves the frames a fade takes.
    QVSystem::State().frameRate = 30;
    ASSERT_TRUE(Run("sound_volume \"a\", 40, 1000\n"));
    EXPECT_FLOAT_EQ(a.volume.step, -2.0f);
}

// Speed is a media graph's: on a sound buffer the command succeeds and changes nothing.
TEST_F(SoundRun, SpeedOnASoundBufferChangesNothing) {
    ASSERT_TRUE(Run("sound \"a\", \"short.ogg\"\nsound_speed \"a\", 50, 1000\n")) << Log();
    EXPECT_FALSE(Sound("a").speed.active);
    EXPECT_EQ(Sound("a").speed.value, 100.0f);
}

// Volumes and pans outside their ranges are taken as the nearest end: above 100 full, below 0
// silent; a pan beyond 100 silences the other side.
TEST_F(SoundRun, VolumeAndPanOutOfRangeGiveTheEnds) {
    struct Case {
        const char* lines;
        double left, right;
    } cases[] = {
        {"sound_volume \"a\", 150\n", 1.0, 1.0},
        {"sound_volume \"a\", -5\n", 0.0, 0.0},
        {"sound_pan \"a\", 200\n", 0.0, 1.0},
        {"sound_pan \"a\", -200\n", 1.0, 0.0},
        {"sound_volume \"a\", 50\nsound_pan \"a\", 0\n", Gain(50), Gain(50)},
    };
    ASSERT_TRUE(Run("sound \"a\", \"long.ogg\"\nsound_play \"a\", 0\n")) << Log();
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("sound_volume \"a\", 100\nsound_pan \"a\", 0\n") + c.lines))
            << c.lines << Log();
        auto [left, right] = Level();
        EXPECT_NEAR(left, c.left, 0.05) << c.lines;
        EXPECT_NEAR(right, c.right, 0.05) << c.lines;
    }
    // sound_play applies the set values to the player again.
    ASSERT_TRUE(Run("sound_volume \"a\", -5\nsound_stop \"a\"\nsound_play \"a\"\n"));
    EXPECT_EQ(Level(), std::make_pair(0.0, 0.0));
}

// Each bad input fails its command with its message; a sound whose file could not be loaded
// stays defined without a player.
TEST_F(SoundRun, BadInputFailsTheCommandWithItsMessage) {
    Write("bad.ogg", EncodeOgg(4410, kAmplitude).substr(0, 60));
    Write("a.WAV", Wave({1, 2, 3}));
    Write("a.xyz", "x");
    const std::string& engineDir = engineDir_;
    auto Refused = [](const char* ending) {
        return std::string("拡張子 \"") + ending +
               "\" のサウンドは使えません。使える拡張子は wav ogg mid mp3 wma mpa です "
               "(大文字と小文字を区別します)\n";
    };
    struct Case {
        const char* lines;  // the last line fails
        std::string message;
    } cases[] = {
        {"sound_play \"x\"\n", "サウンド \"x\" は未定義です\n"},
        {"sound \"a\"\nsound \"a\", \"short.ogg\"\n", "サウンド \"a\" は既に定義されています\n"},
        {"sound \"1a\"\n", "\"1a\" は名前に使用できません\n"},
        {"sound \"a\"\nsound_play \"a\", -1\n",
         "ループ回数に指定する数値は 0 以上でなければなりません\n"},
        {"sound \"a\"\nsound_speed \"a\", -1\n",
         "再生スピードに指定する数値は 0 以上でなければなりません\n"},
        {"sound \"a\"\nsound_volume \"a\", 50, -1\n",
         "時間に指定する数値は 0 以上でなければなりません\n"},
        {"sound \"a\"\nsound_play \"a\", 1, 2\n", "コマンドパラメータの指定数が間違っています\n"},
        {"sound \"a\"\nsound_volume \"a\"\n", "コマンドパラメータの指定数が間違っています\n"},
        {"sound \"a\"\nsound_length \"a\", s\n",
         "文字列型変数 \"s\" に数値を代入しようとしました\n"},
        {"sound \"a\", \"short.ogg\"\nsound_release \"a\"\nsound_play \"a\"\n",
         "サウンド \"a\" は未定義です\n"},
        {"sound \"m\", \"gone.ogg\"\n",
         "ファイル \"" + engineDir + "\\gone.ogg\" が見つかりませんでした\n"},
        {"sound \"c\", \"bad.ogg\"\n",
         "\"" + engineDir +
             "\\bad.ogg\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部"
             "エラーです\n"},
        // Another ending, capitals too: the message names it and the accepted ones.
        {"sound \"u\", \"a.WAV\"\n",
         "このファイル \"" + engineDir + "\\a.WAV\" は対応していません\n" + Refused("WAV")},
        {"sound \"u\"\nsound_load \"u\", \"a.xyz\"\n",
         "このファイル \"" + engineDir + "\\a.xyz\" は対応していません\n" + Refused("xyz")},
    };
    for (const Case& c : cases) {
        Fresh();
        const std::string lines = c.lines;
        int n = 0;
        for (char ch : lines) n += ch == '\n';
        EXPECT_EQ(RunAll(lines + "end\n"), kCmdError) << lines;
        EXPECT_TRUE(Logged(Error(n, c.message))) << lines;
    }
    // The sounds whose files failed stay defined, with no player: "other".
    Fresh();
    EXPECT_EQ(RunAll("sound \"c\", \"bad.ogg\"\nend\n"), kCmdError);
    EXPECT_EQ(RunAll("sound \"u\", \"a.WAV\"\nend\n"), kCmdError);
    EXPECT_EQ(State("c"), "other");
    EXPECT_EQ(State("u"), "other");
    EXPECT_EQ(Sound("c").buffer, VSOUND_NONE);
    // A name too short for an ending: the voice's silent load says no, the load reports it.
    QVSoundEntry u;
    ASSERT_TRUE(SearchSound("u", u));
    EXPECT_FALSE(QVSound::TestLoad("ogg", u, 0));
    EXPECT_FALSE(QVSound::Load("ogg", u, 0));
    EXPECT_TRUE(Logged("ファイル名 \"ogg\" に適切な拡張子がありません\n"));
}

// sound_release goes through its names in order and stops at the first undefined one.
TEST_F(SoundRun, ReleaseStopsAtTheFirstUndefinedName) {
    EXPECT_EQ(RunAll("sound \"a\", \"short.ogg\"\nsound \"c\"\nsound_release \"a\", \"b\", "
                     "\"c\"\nend\n"),
              kCmdError);
    EXPECT_TRUE(Logged(Error(3, "サウンド \"b\" は未定義です\n")));
    QVSoundEntry e;
    EXPECT_FALSE(SearchSound("a", e));
    EXPECT_TRUE(SearchSound("c", e));
    EXPECT_EQ(dsound::test::LiveBuffers(), 1u);  // the primary buffer alone: a's is gone
}

// "mpa" makes no player: it loads without error and its state is what the commands set.
TEST_F(SoundRun, MpaLoadsWithoutAPlayer) {
    Write("a.mpa", "not decoded");
    ASSERT_TRUE(Run("sound \"a\", \"a.mpa\"\nsound_play \"a\"\n")) << Log();
    Frames(100);
    EXPECT_EQ(State("a"), "play");
    ASSERT_TRUE(Run("n = 5\nsound_length \"a\", n\n"));
    EXPECT_DOUBLE_EQ(Number("n"), 0);
    ASSERT_TRUE(Run("n = 5\nsound_get_position \"a\", n\nsound_set_position \"a\", 100\n"));
    EXPECT_DOUBLE_EQ(Number("n"), 0);
    ASSERT_TRUE(Run("sound_stop \"a\"\n"));
    EXPECT_EQ(State("a"), "stop");
}

// The voice of the text command: loaded silently and played once through the table entry.
TEST_F(SoundRun, TheVoiceLoadsAndPlaysThroughItsEntry) {
    ASSERT_TRUE(QVSound::CreateFromFile(nullptr, "0voice", 0));
    QVSoundEntry voice;
    ASSERT_TRUE(SearchSound("0voice", voice));
    EXPECT_FALSE(QVSound::CreateFromFile(nullptr, "0voice", 0));
    EXPECT_TRUE(Logged("サウンド \"0voice\" は既に定義されています\n"));
    ASSERT_TRUE(QVSound::TestLoad((engineDir_ + "\\short.ogg").c_str(), voice, 0));
    voice->second.Play(1);
    EXPECT_EQ(State("0voice"), "play");
    Frames(16);
    EXPECT_EQ(State("0voice"), "stop");
    // A second voice replaces the first player.
    ASSERT_TRUE(QVSound::TestLoad((engineDir_ + "\\long.ogg").c_str(), voice, 0));
    EXPECT_EQ(dsound::test::LiveBuffers(), 2u);
}

}  // namespace
