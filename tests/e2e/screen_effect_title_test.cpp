// Screen transitions in whole titles: the window keeps the old picture from the capture until a
// transition starts, no command is read while the pictures move, and reset in the middle of a
// held capture leaves a title that shows its frames again.
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/e2e/title_fixture.h"

namespace {

constexpr int64_t kTicksPerFrame = 10'000'000 / 60;

class EffectTitle : public Title {
  protected:
    // Boots the title and ends it with a close at `closeAtFrame` (-1: it ends by itself); the
    // last frame the window showed is kept.
    void RunUntil(const std::string& script, int64_t closeAtFrame) {
        {
            std::ofstream out(dir_ + "/main.txt", std::ios::binary);
            for (char c : script) {
                if (c == '\n') out << ';';
                out << c;
            }
        }
        win::test::Reset();
        win::test::UseVirtualClock();
        if (closeAtFrame >= 0)
            win::test::PostAt(closeAtFrame * kTicksPerFrame, nullptr, win::WM_CLOSE, 0, 0);
        GetReportFlags() = QVReportFlags{};
        Vesk::Boot(nullptr, 0, nullptr);
        frames_ = win::test::ClockNow() / kTicksPerFrame;
        log_ = ReadAll(dir_ + "/DebugLog.txt");
        shown_ = win::test::LastFrame();
    }
    uint32_t Shown(int x, int y) const {
        return shown_.pixels[static_cast<size_t>(y) * shown_.width + x] & 0xFFFFFF;
    }
    win::test::Frame shown_;
};

const char kPrologue[] =
    "window_size 64, 48\n"
    "create_window\n"
    "screen_clear_color 0, 200, 0\n"
    "wait 100\n"
    "screen_start_effect\n"
    "screen_clear_color 200, 0, 0\n";

// After the capture the red frames are drawn but not shown; the fade then shows them, and the
// line after it waits until the fade's second has passed.
TEST_F(EffectTitle, CaptureKeepsTheOldPictureAndTheFadeHoldsTheScript) {
    RunUntil(std::string(kPrologue) + "wait 500\nend\n", 20);  // inside the red wait
    ASSERT_EQ(shown_.width, 64);
    EXPECT_EQ(Shown(10, 10), 0x00C800u);

    RunUntil(std::string(kPrologue) +
                 "screen_fade 1000\n"
                 "end\n",
             -1);
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    EXPECT_GE(frames_, 6 + 60);
    EXPECT_EQ(Shown(10, 10), 0xC80000u);
}

// A reset while the capture holds the window's picture: the title starts over and shows its
// frames again (black, the clear colour after a reset) instead of the picture held before it.
TEST_F(EffectTitle, ResetDuringAHeldCaptureShowsFramesAgain) {
    RunUntil(
        "window_size 64, 48\n"
        "create_window\n"
        "wait 500\n"
        "screen_clear_color 0, 200, 0\n"
        "wait 50\n"
        "screen_start_effect\n"
        "screen_clear_color 200, 0, 0\n"
        "wait 50\n"
        "reset\n",
        55);  // inside the first wait of the second run
    ASSERT_EQ(shown_.width, 64);
    EXPECT_EQ(Shown(10, 10), 0x000000u);
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
}

}  // namespace
