// Sounds in a whole title: the voice exists from the start of the main phase, music and an
// effect play on the null device as the virtual clock runs, reset and the end release every
// sound, a sound the script leaves defined is reported by name at the end, and the end message
// of a play that reaches the window only after the next play leaves that play alone.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/script/variable.h"
#include "library/core/vesk_media.h"
#include "library/core/vesk_sound.h"
#include "platform/dsound/dsound_test.h"
#include "tests/e2e/title_fixture.h"
#include "tests/platform/media_fixture.h"
#include "tests/support/sound_files.h"

namespace {

class SoundTitle : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        for (const char* f : {"e2e_se.ogg", "e2e_bgm.ogg"}) files_.push_back(dir_ + "/" + f);
        std::ofstream(files_[0], std::ios::binary) << EncodeOgg(44100 / 4, 0.5f);
        std::ofstream(files_[1], std::ios::binary) << EncodeOgg(44100, 0.5f, 220.0f);
    }
    void TearDown() override {
        for (const std::string& f : files_) unlink(f.c_str());
        VeskSound::test::SetModulePath(nullptr);
        Title::TearDown();
    }
    bool Clean() const {
        return log_.find("エラー") == std::string::npos && log_.find("警告") == std::string::npos;
    }
    // As Run, for a title that never ends by itself: the window is closed at a frame.
    void RunUntilClosed(const std::string& script, int64_t closeAtFrame) {
        Run(script, [closeAtFrame] { PostAtFrame(closeAtFrame, win::WM_CLOSE, 0, 0); });
    }
    // The value of the title's number variable `name`; -1 before it exists.
    static double NumberVariable(const char* name) {
        QVVariable* v = nullptr;
        return QVVariable::Search(name, &v) && v->IsNumber() ? v->GetNumber() : -1;
    }

    // Holds the first end message of a media graph back from the window until the title's `k` is 2,
    // then posts it again: the schedule in which the decoder thread's end of a play reaches the
    // window only after the next play. Looked at in each frame's pump, before a message is taken;
    // once `k` is 1 the decoder's end is waited for (the sound has ended by then), so that it is
    // never posted too late to be held.
    static void HoldTheEndUntilTheReplay(std::shared_ptr<win::MSG> held) {
        win::test::RunAt(win::test::ClockNow() + kFrameTicks, [held] {
            const uint32_t end = VeskMedia::kGraphEventMessage;
            if (!held->message) {
                for (int i = 0; i < 10000; ++i) {
                    if (win::PeekMessage(held.get(), nullptr, end, end, win::PM_REMOVE)) break;
                    if (NumberVariable("k") < 1) break;
                    usleep(1000);
                }
            }
            if (held->message && NumberVariable("k") == 2) {
                win::PostMessage(held->window, held->message, held->wParam, held->lParam);
                return;
            }
            HoldTheEndUntilTheReplay(held);
        });
    }
    std::vector<std::string> files_;
};

// The effect (0.25 s) plays and ends while the music loops under its fade; at the end the music
// is reported as left over, the voice is not, and no buffer outlives the run.
TEST_F(SoundTitle, MusicAndAnEffectPlayAndAreReleasedAtTheEnd) {
    Run("create_window\n"
        "string s\n"
        "sound \"bgm\", \"e2e_bgm.ogg\"\n"
        "sound \"se\", \"e2e_se.ogg\"\n"
        "sound_play \"bgm\", 0\n"
        "sound_volume \"bgm\", 20, 500\n"
        "sound_play \"se\"\n"
        "wait 100\n"
        "sound_state \"se\", s\n"
        "debug_message \"se %s\\n\", s\n"
        "wait 300\n"
        "sound_state \"se\", s\n"
        "debug_message \"se %s\\n\", s\n"
        "wait 1500\n"
        "sound_state \"bgm\", s\n"
        "debug_message \"bgm %s\\n\", s\n"
        "sound_state \"0voice\", s\n"
        "debug_message \"voice %s\\n\", s\n"
        "sound_release \"se\"\n"
        "end\n");
    EXPECT_NE(log_.find("se play\r\nse stop\r\nbgm play\r\nvoice other\r\n"), std::string::npos)
        << log_;
    EXPECT_NE(log_.find("解放されずに残ったサウンド \"bgm\" を自動解放しました"), std::string::npos)
        << log_;
    EXPECT_EQ(log_.find("サウンド \"0voice\""), std::string::npos) << log_;
    EXPECT_EQ(log_.find("サウンド \"se\""), std::string::npos) << log_;
    EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
}

// reset releases every sound, the voice included, without reports, and the main phase defines
// the voice again: the second run defines the same names without an error.
TEST_F(SoundTitle, ResetReleasesTheSoundsAndDefinesTheVoiceAgain) {
    RunUntilClosed(
        "create_window\n"
        "sound \"bgm\", \"e2e_bgm.ogg\"\n"
        "sound_play \"bgm\", 0\n"
        "debug_message \"run\\n\"\n"
        "wait 200\n"
        "reset\n",
        40);
    // The log keeps what the last run wrote: it ran after a reset (not the first run's line).
    EXPECT_NE(log_.find("run\r\n"), std::string::npos) << log_;
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_EQ(log_.find("QVSystem::Begin(6)"), std::string::npos) << log_;
    EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
}

// A sound played to its end, then a position of 0 and a play again, whose end
// message of the first play reaches the window only after that play. It must not end it: at 300
// ms the sound plays at 300 ms, and sound_stop stops it. Then a position set between sound_stop
// and sound_play: the play starts from the beginning all the same.
TEST_F(SoundTitle, AnEndMessageTakenAfterTheReplayLeavesItPlaying) {
    const std::string wav = dir_ + "/e2e_rise.wav";
    files_.push_back(dir_ + "/e2e_rise.mp3");
    std::ofstream(wav, std::ios::binary) << media_fixture::SineWave(44100 * 2, 0.3f);
    ASSERT_TRUE(media_fixture::Convert(wav, files_.back(), "-c:a libmp3lame"));
    unlink(wav.c_str());
    Run("create_window\n"
        "value k, p, q\n"
        "string s, t\n"
        "sound \"m\", \"e2e_rise.mp3\"\n"
        "sound_play \"m\"\n"
        "wait 3000\n"
        "k = 1\n"
        "sound_set_position \"m\", 0\n"
        "sound_play \"m\"\n"
        "k = 2\n"
        "wait 300\n"
        "sound_get_position \"m\", p\n"
        "sound_state \"m\", s\n"
        "sound_stop \"m\"\n"
        "sound_get_position \"m\", q\n"
        "sound_state \"m\", t\n"
        "debug_message \"after the end: %s %s, stopped: %s %s\\n\", p, s, q, t\n"
        "sound_set_position \"m\", 1000\n"
        "sound_play \"m\"\n"
        "wait 300\n"
        "sound_get_position \"m\", p\n"
        "sound_state \"m\", s\n"
        "debug_message \"set before the play: %s %s\\n\", p, s\n"
        "sound_release \"m\"\n"
        "end\n",
        [] { HoldTheEndUntilTheReplay(std::make_shared<win::MSG>()); });
    EXPECT_TRUE(Clean()) << log_;
    // The replay is read 20 frames after it began (one of them the frame of `k = 2`), the play
    // after the set position 19 frames after it: from the start, not from 1000 ms.
    const size_t replay = log_.find("after the end: ");
    ASSERT_NE(replay, std::string::npos) << log_;
    EXPECT_NEAR(std::strtod(log_.c_str() + replay + 15, nullptr), 20 * 1000.0 / 60, 2.0) << log_;
    EXPECT_NE(log_.find(" play, stopped: 0.0000000000 stop\r\n", replay), std::string::npos)
        << log_;
    const size_t set = log_.find("set before the play: ");
    ASSERT_NE(set, std::string::npos) << log_;
    EXPECT_NEAR(std::strtod(log_.c_str() + set + 21, nullptr), 19 * 1000.0 / 60, 2.0) << log_;
    EXPECT_NE(log_.find(" play\r\n", set), std::string::npos) << log_;
}

}  // namespace
