// Whole titles that show text with the installed fonts: a page that waits for a wait key holds
// the script until the key comes (a task-tray click posted at a given frame), one without wait
// keys goes on by itself, and a page's picture reaches save_screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/dinput/dinput_test.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr int64_t kTicksPerFrame = 10'000'000 / 60;
constexpr uint32_t kTray = win::WM_USER + 100;

class TextTitle : public Title {
  protected:
    uint32_t RunWithClickAt(const std::string& script, int64_t clickFrame) {
        std::ofstream out(dir_ + "/main.txt", std::ios::binary);
        for (char c : script) {
            if (c == '\n') out << ';';
            out << c;
        }
        out.close();
        win::test::Reset();
        dinput::test::Reset();
        win::test::UseVirtualClock();
        if (clickFrame > 0)
            win::test::PostAt(clickFrame * kTicksPerFrame, nullptr, kTray, 0, win::WM_LBUTTONDOWN);
        win::test::PostAt(120 * kTicksPerFrame, nullptr, win::WM_CLOSE, 0, 0);
        GetReportFlags() = QVReportFlags{};
        uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
        frames_ = win::test::ClockNow() / kTicksPerFrame;
        log_ = ReadAll(dir_ + "/DebugLog.txt");
        dinput::test::Reset();
        return code;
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

}  // namespace

#include <png.h>

#include <cstdlib>
#include <vector>

namespace {

bool ReadGrey(const std::string& path, std::vector<uint8_t>* pixels, int* w, int* h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    pixels->resize(PNG_IMAGE_SIZE(image));
    *w = int(image.width);
    *h = int(image.height);
    return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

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
    std::vector<uint8_t> got, want;
    int w = 0, h = 0, gw = 0, gh = 0;
    ASSERT_TRUE(ReadGrey(shot, &got, &w, &h));
    const std::string golden = std::string(QV_E2E_GOLDEN_DIR) + "/text_page.png";
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        std::ifstream in(shot, std::ios::binary);
        std::ofstream(golden, std::ios::binary) << in.rdbuf();
    }
    ASSERT_TRUE(ReadGrey(golden, &want, &gw, &gh));
    ASSERT_EQ(w, gw);
    ASSERT_EQ(h, gh);
    int off = 0, inked = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        off += std::abs(int(got[i]) - int(want[i])) > 64;
        inked += want[i] > 128;
    }
    EXPECT_GT(inked, 300);
    EXPECT_LE(off, 20) << off << " pixels differ";
    unlink(shot.c_str());
}

}  // namespace
