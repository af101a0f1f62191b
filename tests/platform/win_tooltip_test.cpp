// The tooltip's layout: where the box lands in the client area (at a position or below-right of
// the pointer, above the pointer where it does not fit below, pushed back inside at the right
// and bottom, never past the top-left corner), the balloon's box and stem, and
// how its text breaks into lines for the largest width; and the control drawn over the frames.
#include "platform/win/win_tooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win_test.h"

namespace {

using win::ToolTipLayout::Place;
using win::ToolTipLayout::Wrap;

// A text of 50 x 12 gives a box of 58 x 18 (a one-pixel border, 3 and 2 pixels of padding).
TEST(WinToolTip, BoxPlacedInsideTheClientArea) {
    struct Case {
        const char* what;
        int clientW, clientH;
        win::POINT at;
        bool atPointer;
        int textW, textH;
        win::RECT box;
    };
    const Case cases[] = {
        {"at the position", 200, 100, {10, 20}, false, 50, 12, {10, 20, 68, 38}},
        {"below the pointer", 200, 100, {10, 20}, true, 50, 12, {10, 40, 68, 58}},
        {"just fits at the corner", 200, 100, {142, 62}, true, 50, 12, {142, 82, 200, 100}},
        {"past the right edge", 200, 100, {180, 20}, false, 50, 12, {142, 20, 200, 38}},
        // Not fitting below the pointer, the box goes above it rather than over it.
        {"pointer near the bottom", 200, 100, {10, 90}, true, 50, 12, {10, 72, 68, 90}},
        {"pointer at the bottom-right corner",
         200,
         100,
         {199, 99},
         true,
         50,
         12,
         {142, 81, 200, 99}},
        {"placed at a position near the bottom",
         200,
         100,
         {10, 90},
         false,
         50,
         12,
         {10, 82, 68, 100}},
        {"wider than the window", 200, 100, {30, 5}, false, 250, 12, {0, 5, 258, 23}},
        {"taller than the window", 200, 100, {30, 5}, true, 50, 120, {30, 0, 88, 126}},
        {"pointer above and left of the window",
         200,
         100,
         {-40, -60},
         true,
         50,
         12,
         {0, 0, 58, 18}},
        {"wide text at the pointer near the right",
         320,
         240,
         {300, 100},
         true,
         120,
         24,
         {192, 120, 320, 150}},
    };
    for (const Case& c : cases) {
        win::RECT r = Place(c.clientW, c.clientH, c.at, c.atPointer, c.textW, c.textH);
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.box.left, c.box.top, c.box.right, c.box.bottom}))
            << c.what;
    }
}

// Six pixels a byte, so a double-byte character is 12 wide.
int SixABite(const std::string& s) {
    return int(s.size()) * 6;
}

TEST(WinToolTip, TextBrokenForTheLargestWidth) {
    struct Case {
        const char* text;
        int maxWidth;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abc def", 100, {"abc def"}},
        {"abc def", 42, {"abc def"}},               // exactly the width
        {"abc def", 41, {"abc", "def"}},            // the space at the break goes
        {"abc   def ghi", 42, {"abc", "def ghi"}},  // all of it
        {"abcdefghij", 30, {"abcdefghij"}},         // a long word stays whole
        {"ab abcdefghij cd", 30, {"ab", "abcdefghij", "cd"}},
        {"ab\ncd", 100, {"ab", "cd"}},
        {"ab\r\ncd", 100, {"ab", "cd"}},
        {"ab\n\ncd", 100, {"ab", "", "cd"}},
        {"\x82\xa0\x82\xa2\x82\xa4", 25, {"\x82\xa0\x82\xa2", "\x82\xa4"}},  // between characters
        {"ab \x82\xa0\x82\xa2", 30, {"ab \x82\xa0", "\x82\xa2"}},
        {"\x95\x5c\x95\x5c", 12, {"\x95\x5c", "\x95\x5c"}},  // a trail byte like '\' is no break
        {"  ab", 100, {"  ab"}},
        {"ab cd", 0, {"ab", "cd"}},
        {"abc def ghi", -1, {"abc def ghi"}},  // no limit
        {"ab\x82", 6, {"ab\x82"}},             // a lead byte at the very end is one byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.maxWidth, SixABite), c.lines) << c.text << " / " << c.maxWidth;
}

// The control over a window's frames: the box comes with a text at the pointer as it was then,
// goes with an empty text without a new present (the frame is shown again), and follows a
// tracked position.
class WinToolTipControl : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        win::WNDCLASS wc;
        wc.procedure = win::DefWindowProc;
        wc.className = "qv-tip-test";
        ASSERT_NE(win::RegisterClass(wc), 0);
        window_ = win::CreateWindowEx(0, wc.className, "t", win::WS_POPUP, 10, 20, 160, 120,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        frame_.assign(160 * 120, 0xFF000080);
    }
    void TearDown() override { win::test::Reset(); }
    void Present() { ASSERT_TRUE(win::PresentFrame(window_, frame_.data(), 160, 120, 160 * 4)); }
    // The top-left corner of what is not the frame's blue; (-1, -1) when nothing is.
    static win::POINT Corner() {
        win::test::Frame f = win::test::LastFrame();
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.pixels[size_t(y) * size_t(f.width) + size_t(x)] != 0xFF000080) {
                    // The first row found holds the top edge; its leftmost pixel is the corner.
                    return win::POINT{x, y};
                }
        return win::POINT{-1, -1};
    }
    static std::vector<int> At(win::POINT p) { return {p.x, p.y}; }
    win::HWND window_ = nullptr;
    std::vector<uint32_t> frame_;
};

TEST_F(WinToolTipControl, BoxOverTheFrames) {
    win::test::MouseMove(10, 10);
    win::HTOOLTIP tip = win::CreateToolTip(window_, win::TTS_NOPREFIX | win::TTS_ALWAYSTIP);
    ASSERT_NE(tip, nullptr);
    Present();
    EXPECT_EQ(At(Corner()), (std::vector<int>{-1, -1})) << "no text, no tip";

    ASSERT_TRUE(win::SetToolTipText(tip, "ab"));
    Present();
    EXPECT_EQ(At(Corner()), (std::vector<int>{10, 30}));
    win::test::MouseMove(50, 50);
    Present();
    EXPECT_EQ(At(Corner()), (std::vector<int>{10, 30})) << "the tip stays where it came up";

    ASSERT_TRUE(win::SetToolTipText(tip, ""));
    EXPECT_TRUE(win::RefreshOverlays(window_));
    EXPECT_EQ(At(Corner()), (std::vector<int>{-1, -1}));
    ASSERT_TRUE(win::SetToolTipText(tip, "ab"));
    EXPECT_TRUE(win::RefreshOverlays(window_));
    EXPECT_EQ(At(Corner()), (std::vector<int>{50, 70}));

    win::POINT p{100, 5};
    ASSERT_TRUE(win::ClientToScreen(window_, &p));
    ASSERT_TRUE(win::SetToolTipPosition(tip, &p));
    EXPECT_TRUE(win::RefreshOverlays(window_));
    EXPECT_EQ(At(Corner()), (std::vector<int>{100, 5}));
    EXPECT_FALSE(win::RefreshOverlays(window_)) << "nothing new";

    EXPECT_TRUE(win::DestroyToolTip(tip));
    EXPECT_FALSE(win::SetToolTipText(tip, "ab"));
    Present();
    EXPECT_EQ(At(Corner()), (std::vector<int>{-1, -1}));
}

// A balloon tip at (20, 10): its box hangs 10 rows below the point with rounded corners, and a
// stem joins the box to the point; the plain box has square corners. Near the bottom the balloon
// goes above its point.
TEST_F(WinToolTipControl, BalloonHasRoundCornersAndAStem) {
    const uint32_t blue = 0xFF000080, black = 0xFF000000, white = 0xFFFFFFFF;
    auto pixel = [](int x, int y) {
        win::test::Frame f = win::test::LastFrame();
        return f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
    };
    win::HTOOLTIP plain = win::CreateToolTip(window_, win::TTS_NOPREFIX);
    win::POINT p{20, 10};
    ASSERT_TRUE(win::ClientToScreen(window_, &p));
    ASSERT_TRUE(win::SetToolTipPosition(plain, &p));
    ASSERT_TRUE(win::SetToolTipText(plain, "ab"));
    Present();
    EXPECT_EQ(pixel(20, 10), black) << "the plain box's corner";
    win::DestroyToolTip(plain);

    win::HTOOLTIP tip = win::CreateToolTip(window_, win::TTS_NOPREFIX | win::TTS_BALLOON);
    ASSERT_TRUE(win::SetToolTipPosition(tip, &p));
    ASSERT_TRUE(win::SetToolTipText(tip, "ab"));
    Present();
    win::ToolTipLayout::Balloon b =
        win::ToolTipLayout::PlaceBalloon(160, 120, {20, 10}, false, 12, 12);
    ASSERT_TRUE(b.below);
    EXPECT_EQ(At(b.tip), (std::vector<int>{20, 10}));
    EXPECT_EQ(b.box.left, 10);
    EXPECT_EQ(b.box.top, 20);
    EXPECT_EQ(pixel(10, 20), blue) << "a rounded corner";
    EXPECT_EQ(pixel(20, 21), white) << "inside the box, above the text";
    EXPECT_EQ(pixel(10, 20 + 5), black) << "the left edge";
    EXPECT_EQ(pixel(20, 10), black) << "the stem's tip";
    EXPECT_EQ(pixel(21, 18), white) << "inside the stem";
    EXPECT_EQ(pixel(12, 15), blue) << "beside the stem";

    win::POINT low{20, 110};
    ASSERT_TRUE(win::ClientToScreen(window_, &low));
    ASSERT_TRUE(win::SetToolTipPosition(tip, &low));
    Present();
    b = win::ToolTipLayout::PlaceBalloon(160, 120, {20, 110}, false, 12, 12);
    EXPECT_FALSE(b.below);
    EXPECT_LE(b.box.bottom, 100);
    EXPECT_EQ(pixel(20, 110), black) << "the stem's tip under the box";
    win::DestroyToolTip(tip);
}

}  // namespace
