// Sounds in a whole title: the voice exists from the start of the main phase, music and an
// effect play on the null device as the virtual clock runs, reset and the end release every
// sound, and a sound the script leaves defined is reported by name at the end.
#include <unistd.h>

#include <fstream>
#include <string>

#include "library/core/vesk_sound.h"
#include "platform/dsound/dsound_test.h"
#include "tests/e2e/title_fixture.h"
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

}  // namespace
