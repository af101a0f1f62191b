// The sample title played headless on the test host as a player plays it: the player looks at
// every frame and answers what is on the screen (SPACE, a click and the menu on the blue screen,
// a click on a page, the arrow keys and ENTER at the choice). Its movie is decoded on a thread of
// its own, so how many frames each scene takes differs from run to run; the player therefore
// reacts to what it sees rather than to frame numbers, and the test checks that every scene was
// seen, in order, with the answers it expects, and that the log holds no error. The title saves
// on a page, clears it and loads: it must go on from the line after the save with the picture
// it had.
//
// Set QV_SAMPLE_FRAMES to a folder to have every tenth frame written there as a PPM picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/win_test.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr int64_t kFrameTicks = 10'000'000 / 60;
constexpr int64_t kLastFrame = 12000;  // the window's close ends a title that hangs
constexpr uint8_t kDikSpace = 57, kDikEnter = 28, kDikDown = 208;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A presented frame read in client coordinates (the menu bar's strip, while there is one, lies
// above the client area in the picture).
struct Screen {
    const win::test::Frame& f;
    int top() const { return f.height - 480; }
    Rgb At(int x, int y) const {
        uint32_t p = f.pixels[size_t(y + top()) * size_t(f.width) + size_t(x)];
        return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
    }
    // Pixels in the box that are much brighter than the dark scenes behind the texts.
    int Ink(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = At(x, y);
                if (c.r > 150 && c.g > 150 && c.b > 150) ++n;
            }
        return n;
    }
};

void WritePpm(const std::string& path, const win::test::Frame& f) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << ' ' << f.height << "\n255\n";
    for (uint32_t p : f.pixels) {
        char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}

// Input as the window and the keyboard state give it, `delay` frames after `now`.
void Later(int64_t now, int64_t delay, std::function<void()> action) {
    win::test::RunAt((now + delay) * kFrameTicks, std::move(action));
}
void Press(int64_t now, uint32_t vk, uint8_t dik) {
    Later(now, 1, [vk, dik] {
        win::test::Key(vk, true);
        dinput::test::SetKey(dik, true);
    });
    Later(now, 4, [vk, dik] {
        win::test::Key(vk, false);
        dinput::test::SetKey(dik, false);
    });
}
void Click(int64_t now, int x, int y) {
    Later(now, 1, [x, y] {
        win::test::MouseMove(x, y);
        win::test::MouseButton(0, true, x, y);
    });
    Later(now, 4, [x, y] { win::test::MouseButton(0, false, x, y); });
}
// The menu bar's "ファイル" opened by a click on its strip, then its first item clicked.
void MenuFirstItem(int64_t now) {
    using win::test::MenuStep;
    Later(now, 1, [] {
        win::test::QueueMenuInput({{MenuStep::Move, 0, 20, 8}, {MenuStep::Up, 0, 20, 8}});
        win::test::MouseButton(0, true, 20, -8);
    });
    Later(now, 4, [] { win::test::MouseButton(0, false, 20, 8); });
}

const Rgb kBlue{0, 0, 64}, kRed{64, 0, 0}, kStripOff{40, 50, 110}, kStripOn{200, 150, 40};

// The player: each step waits until its scene is on the screen, acts, and hands over to the
// next. `seen` names the steps reached, in order.
class Player {
  public:
    void See(int64_t frame, const win::test::Frame& f) {
        if (f.pixels.empty() || f.height < 480 || step_ >= steps().size()) return;
        Screen s{f};
        const Step& st = steps()[step_];
        if (frame < readyAt_ || !st.shown(s)) {
            shownFor_ = 0;
            return;
        }
        if (++shownFor_ < st.hold) return;
        shownFor_ = 0;
        seen.push_back(st.name);
        st.act(frame);
        ++step_;
        readyAt_ = frame + 10;  // the answer to an act takes a few frames to show
    }
    std::vector<std::string> seen;

  private:
    struct Step {
        std::string name;
        std::function<bool(const Screen&)> shown;
        std::function<void(int64_t)> act;
        int hold = 1;  // frames the scene must stay before the player acts
    };
    static const std::vector<Step>& steps() {
        static const std::vector<Step> kSteps = {
            {"blue", [](const Screen& s) { return s.At(320, 240) == kBlue; },
             [](int64_t now) { Press(now, win::VK_SPACE, kDikSpace); },
             // The key group that answers SPACE comes a few commands after the blue.
             60},
            {"red after SPACE", [](const Screen& s) { return s.At(320, 240) == kRed; },
             [](int64_t now) { Click(now, 320, 240); }},
            {"blue after a click", [](const Screen& s) { return s.At(320, 240) == kBlue; },
             MenuFirstItem},
            {"red after the menu", [](const Screen& s) { return s.At(320, 240) == kRed; },
             [](int64_t) {}},
            {"blue again at the scene's end",
             [](const Screen& s) { return s.At(320, 240) == kBlue; }, [](int64_t) {}},
            {"day sky",
             [](const Screen& s) {
                 Rgb c = s.At(20, 40);
                 return c.b > 200 && c.g > 80 && c.r < 120;
             },
             [](int64_t) {}},
            {"night sky with its moon",
             [](const Screen& s) {
                 Rgb sky = s.At(20, 40), moon = s.At(500, 90);
                 return sky.b < 80 && sky.r < 30 && moon.r > 200 && moon.b > 150;
             },
             [](int64_t) {}},
            // A click while the page types shows it whole; the page stays until the next click.
            // The page ends near x 456, where the next page's first line goes on to 600.
            {"first page typing",
             [](const Screen& s) {
                 return s.Ink(40, 330, 600, 360) > 200 && s.Ink(380, 330, 600, 360) == 0;
             },
             [](int64_t now) { Click(now, 320, 400); }},
            {"first page whole after the click",
             [](const Screen& s) {
                 return s.Ink(380, 330, 460, 360) > 50 && s.Ink(460, 330, 600, 360) == 0;
             },
             [](int64_t now) { Click(now, 320, 400); },
             // the page would have turned by now
             40},
            // The second page runs to a second and third line.
            {"second page", [](const Screen& s) { return s.Ink(40, 400, 600, 440) > 200; },
             [](int64_t) {}},
            // "第一章" stands in the middle of the line from 40 to 600, about 281 to 359.
            {"a proportional page under a centred caption",
             [](const Screen& s) {
                 return s.Ink(330, 330, 360, 356) > 20 && s.Ink(40, 330, 275, 356) == 0 &&
                        s.Ink(40, 370, 600, 396) > 200;
             },
             [](int64_t) {}},
            {"vertical passage", [](const Screen& s) { return s.Ink(560, 24, 620, 320) > 200; },
             [](int64_t) {}},
            {"start button and its label",
             [](const Screen& s) {
                 return s.At(244, 204) == Rgb{0x20, 0x30, 0x70} && s.Ink(270, 205, 370, 235) > 50;
             },
             [](int64_t) {}},
            // The pointer rests on the first road, which stands out before any key.
            {"two roads, the first lit",
             [](const Screen& s) {
                 return s.At(20, 222) == kStripOn && s.At(20, 258) == kStripOff;
             },
             [](int64_t now) { Press(now, win::VK_DOWN, kDikDown); },
             // once the list has come in: keys wait for it
             30},
            {"the second road stands out",
             [](const Screen& s) {
                 return s.At(20, 258) == kStripOn && s.At(20, 222) == kStripOff;
             },
             [](int64_t now) { Press(now, win::VK_RETURN, kDikEnter); }},
            // "木陰の涼しい左の道を行く。" is one character longer than the other road's line.
            {"the left road's line", [](const Screen& s) { return s.Ink(342, 330, 380, 360) > 8; },
             [](int64_t) {}},
        };
        return kSteps;
    }
    size_t step_ = 0;
    int64_t readyAt_ = 0;
    int shownFor_ = 0;
};

class SampleTitle : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ProgramDir();
        unlink((dir_ + "/DebugLog.txt").c_str());
    }
    void TearDown() override {
        for (const char* f : kMade) unlink((dir_ + "/" + f).c_str());
    }
    // What the save and load on the proportional page leave in the title's folder.
    static constexpr const char* kMade[] = {"save_page.dat", "page_saved.bmp", "page_loaded.bmp"};

    uint32_t Play() {
        win::test::Reset();
        dinput::test::Reset();
        win::test::UseVirtualClock();
        const char* dump = std::getenv("QV_SAMPLE_FRAMES");
        for (int64_t frame = 1; frame < kLastFrame; ++frame) {
            win::test::RunAt(frame * kFrameTicks, [this, frame, dump] {
                win::test::Frame f = win::test::LastFrame();
                player_.See(frame, f);
                if (dump && frame % 10 == 0 && !f.pixels.empty())
                    WritePpm(std::string(dump) + "/frame" + std::to_string(100000 + frame) + ".ppm",
                             f);
            });
        }
        win::test::PostAt(kLastFrame * kFrameTicks, nullptr, win::WM_CLOSE, 0, 0);
        GetReportFlags() = QVReportFlags{};
        uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
        endFrame_ = win::test::ClockNow() / kFrameTicks;
        log_ = ReadAll(dir_ + "/DebugLog.txt");
        dinput::test::Reset();
        return code;
    }

    std::string dir_, log_;
    Player player_;
    int64_t endFrame_ = 0;
};

TEST_F(SampleTitle, PlaysThroughAnsweringItsPlayer) {
    EXPECT_EQ(Play(), 0u);
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("警告"), std::string::npos) << log_;
    EXPECT_NE(log_.find("スクリプトの実行を終了します"), std::string::npos) << log_;
    EXPECT_LT(endFrame_, kLastFrame) << "the title did not end by itself";
    const std::vector<std::string> all = {"blue",
                                          "red after SPACE",
                                          "blue after a click",
                                          "red after the menu",
                                          "blue again at the scene's end",
                                          "day sky",
                                          "night sky with its moon",
                                          "first page typing",
                                          "first page whole after the click",
                                          "second page",
                                          "a proportional page under a centred caption",
                                          "vertical passage",
                                          "start button and its label",
                                          "two roads, the first lit",
                                          "the second road stands out",
                                          "the left road's line"};
    EXPECT_EQ(player_.seen, all);

    // The load goes on from the line after the save, once, with the picture of the save.
    const std::string after = "ロードしてセーブの次の行から続きました";
    const size_t at = log_.find(after);
    EXPECT_NE(at, std::string::npos) << log_;
    EXPECT_EQ(log_.find(after, at + 1), std::string::npos) << log_;
    EXPECT_EQ(log_.find("ロードの次の行へ来てしまいました"), std::string::npos) << log_;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    std::vector<uint32_t> saved, loaded;
    ASSERT_TRUE(bmp_files::ReadBmp(dir_ + "/page_saved.bmp", w, h, saved));
    ASSERT_TRUE(bmp_files::ReadBmp(dir_ + "/page_loaded.bmp", w2, h2, loaded));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(std::pair(w2, h2), std::pair(w, h));
    size_t differ = 0, inked = 0;
    int left = w, top = h, right = -1, bottom = -1;  // where they differ
    for (size_t n = 0; n < saved.size() && n < loaded.size(); ++n) {
        if (saved[n] != loaded[n]) {
            ++differ;
            const int x = int(n % size_t(w)), y = int(n / size_t(w));
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        // The page's light letters over the night sky, from the caption down.
        inked += n / size_t(w) >= 330 && (saved[n] >> 16 & 255) > 150 && (saved[n] & 255) > 150;
    }
    EXPECT_EQ(differ, 0u) << "pixels that the load did not put back, from (" << left << ", " << top
                          << ") to (" << right << ", " << bottom << ")";
    EXPECT_GT(inked, 200u) << "the saved picture shows the page";
}

}  // namespace
