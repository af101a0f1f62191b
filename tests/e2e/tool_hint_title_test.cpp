// Tool hints in a whole title, seen in the frames the window shows: with the test host's mouse
// resting in the hint's rectangle the tip's box (border in the text colour, the back colour
// inside, the text drawn in it) comes up below-right of the pointer after the show time, goes
// after the hide time, comes back, and goes when the mouse leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/dinput/dinput_test.h"
#include "title_fixture.h"

namespace {

constexpr uint32_t kBackground = 0x000080;

class ToolHintTitle : public Title {
  protected:
    void RunWith(const std::string& script, const std::function<void()>& prepare) {
        Run(script, prepare);
    }
};

// What a shown frame holds apart from the background: the bounding box of the other pixels
// and, inside it, how many are of each kind.
struct Seen {
    int left = 0, top = 0, right = 0, bottom = 0;  // empty when nothing
    bool borderIsText = true;                      // every pixel on the box's edge
    int back = 0, text = 0, other = 0;             // pixels inside the border
};

Seen Look(const win::test::Frame& f, uint32_t back, uint32_t text) {
    Seen s;
    s.left = f.width;
    s.top = f.height;
    auto at = [&](int x, int y) { return f.pixels[size_t(y) * size_t(f.width) + x] & 0xFFFFFF; };
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (at(x, y) != kBackground) {
                s.left = std::min(s.left, x);
                s.top = std::min(s.top, y);
                s.right = std::max(s.right, x + 1);
                s.bottom = std::max(s.bottom, y + 1);
            }
    if (s.right == 0) return Seen{};
    for (int y = s.top; y < s.bottom; ++y)
        for (int x = s.left; x < s.right; ++x) {
            uint32_t p = at(x, y);
            if (x == s.left || y == s.top || x == s.right - 1 || y == s.bottom - 1) {
                if (p != text) s.borderIsText = false;
                continue;
            }
            (p == back ? s.back : p == text ? s.text : s.other)++;
        }
    return s;
}

TEST_F(ToolHintTitle, TipBoxComesAndGoesInTheShownFrames) {
    const std::string script =
        "window_size 160, 120\n"
        "create_window\n"
        "screen_clear_color 0, 0, 128\n"
        "tool_hint \"h\"\n"
        "tool_hint_text \"h\", \"Tip\"\n"
        "tool_hint_rect \"h\", 20, 20, 60, 40\n"
        "tool_hint_back_color \"h\", 255, 255, 160\n"
        "tool_hint_text_color \"h\", 128, 0, 0\n"
        "tool_hint_show_timing \"h\", 500, 1000\n"
        "wait 3500\n"
        "tool_hint_release \"h\"\n"
        "end\n";
    // Frames (60 a second): the mouse rests at (30, 30) from 60; the tip is due at 90, gone at
    // 150, back at 180; the mouse leaves at 200.
    std::vector<std::pair<int64_t, win::test::Frame>> shots;
    RunWith(script, [&] {
        At(60, [] { win::test::MouseMove(30, 30); });
        for (int64_t frame : {80, 100, 140, 160, 190, 199, 205})
            At(frame, [&shots, frame] { shots.emplace_back(frame, win::test::LastFrame()); });
        At(200, [] { win::test::MouseMove(150, 110); });
        At(600, [] { win::test::UserClose(); });  // the end, should the title hang
    });
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    ASSERT_EQ(shots.size(), 7u);
    const uint32_t back = 0xFFFFA0, text = 0x800000;
    for (auto& [frame, f] : shots) {
        ASSERT_EQ(f.width, 160) << frame;
        Seen s = Look(f, back, text);
        bool due = (frame > 90 && frame < 150) || (frame > 180 && frame < 200);
        if (!due) {
            EXPECT_EQ(s.right, 0) << "a tip at frame " << frame;
            continue;
        }
        // Below-right of the pointer by its height, a line of the 12-pixel font high.
        EXPECT_EQ(s.left, 30) << frame;
        EXPECT_EQ(s.top, 50) << frame;
        EXPECT_GE(s.bottom - s.top, 12 + 6) << frame;
        EXPECT_LE(s.bottom - s.top, 16 + 6) << frame;
        EXPECT_GT(s.right - s.left, 8 + 12) << frame;  // "Tip" is more than 12 pixels
        EXPECT_TRUE(s.borderIsText) << frame;
        EXPECT_GT(s.back, 0) << frame;
        EXPECT_GT(s.text, 0) << frame;  // the glyphs' solid cores
    }
}

}  // namespace
