// Whole titles that show text with the installed fonts: a page that waits for a wait key holds
// the script until the key comes (a task-tray click posted at a given frame), one without wait
// keys goes on by itself, and a page's picture reaches save_screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/dinput/dinput_test.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr uint32_t kTray = win::WM_USER + 100;

class TextTitle : public Title {
  protected:
    uint32_t RunWithClickAt(const std::string& script, int64_t clickFrame) {
        return Run(script, [clickFrame] {
            if (clickFrame > 0) PostAtFrame(clickFrame, kTray, 0, win::WM_LBUTTONDOWN);
            PostAtFrame(120, win::WM_CLOSE, 0, 0);
        });
    }
    bool Ended() const { return log_.find("スクリプトの実行を終了します") != std::string::npos; }
};

const char kWaitingPage[] =
    "create_window\n"
    "text_wait_key \"TASKTRAY_LEFT\", now_push\n"
    "text_wait_key_on\n"
    "text \"[吾輩/わがはい]は[猫/ねこ]である。\"\n"
    "debug_message \"next\\n\"\n"
    "end\n";

// The page holds reading until the click at frame 60; without a click the title is still
// waiting when the window closes at frame 120.
TEST_F(TextTitle, WaitKeyHoldsThePage) {
    RunWithClickAt(kWaitingPage, 60);
    EXPECT_TRUE(Ended()) << log_;
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    EXPECT_GE(frames_, 60);
    EXPECT_LT(frames_, 70);
    RunWithClickAt(kWaitingPage, 0);
    EXPECT_FALSE(Ended()) << log_;
    EXPECT_EQ(log_.find("next"), std::string::npos) << log_;
}

// Without wait keys the waiting page does not hold the script, and the text is in the log.
TEST_F(TextTitle, PageWithoutWaitKeysGoesOn) {
    RunWithClickAt(
        "string s\n"
        "create_window\n"
        "text \"あいう\", wait_next\n"
        "text_log_get_text 1, s\n"
        "calc 1 / (s == \"あいう\")\n"
        "end\n",
        0);
    EXPECT_TRUE(Ended()) << log_;
    EXPECT_LT(frames_, 20);
}

// A font too large for the text's line: the error names both lengths (the glyph's, the line's),
// and the text command's own error that follows stands on a line of its own.
TEST_F(TextTitle, AFontTooLargeForTheLineSaysWhy) {
    Run("create_window\n"
        "text_font \"ＭＳ ゴシック\", 5000\n"
        "text \"あ\"\n"
        "end\n");
    const std::string said =
        Crlf(Error(3, "テキストサイズの設定が小さいため文字を描画できません\n原因 : 文字の長さ "));
    const size_t at = log_.find(said);
    ASSERT_NE(at, std::string::npos) << log_;
    const std::string rest = Crlf(" 画素が 1 行の長さ 640 画素を超えています\n" + Error(3, "\n") +
                                  Error(3, "text コマンドの実行に失敗しました\n"));
    EXPECT_NE(log_.find(rest, at), std::string::npos) << log_;
}

}  // namespace

#include "tests/support/golden_png.h"

namespace {

// A page in IPAGothic with ruby, typed out and composed, against a reviewed picture: a font
// renderer's version may shade an edge pixel differently, a misplaced glyph or ruby does not
// pass.
TEST_F(TextTitle, PageWithRubyMatchesItsGoldenPicture) {
    const std::string shot = dir_ + "/text_page.png";
    unlink(shot.c_str());
    RunWithClickAt(
        "window_size 160, 48\n"
        "create_window\n"
        "text_font \"ＭＳ ゴシック\", 20\n"
        "text_ruby_font \"ＭＳ ゴシック\", 10\n"
        "text_speed 20\n"
        "text_position 4, 18\n"
        "text \"[漢字/かんじ]を[読/よ]む。\"\n"
        "wait 500\n"
        "save_screen \"text_page.png\", \"png\"\n"
        "end\n",
        0);
    ASSERT_TRUE(Ended()) << log_;
    golden::Picture got, want;
    ASSERT_TRUE(golden::Read(shot, &got));
    const std::string path = std::string(QV_E2E_GOLDEN_DIR) + "/text_page.png";
    if (golden::UpdateRequested()) {
        ASSERT_TRUE(golden::Write(path, got));
    }
    ASSERT_TRUE(golden::Read(path, &want));
    int inked = 0;
    for (uint8_t v : want.grey) inked += v > 128;
    EXPECT_GT(inked, 300);
    int off = golden::CountDiffering(got, want);
    EXPECT_LE(off, 20) << off << " pixels differ";
    unlink(shot.c_str());
}

}  // namespace
