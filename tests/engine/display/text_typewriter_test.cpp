// The typewriter frame by frame over a page laid out by hand: the reveal pace at given speeds
// and intervals, spaces shown whole, force-view keys, and the key wait at the end of an output.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/text.h"
#include "engine/script/system.h"

namespace {

class Typewriter : public ::testing::Test {
  protected:
    void SetUp() override {
        QVSystem::State() = QVSystemState{};
        t_.Create("t", 0, false);
        t_.font.size = 24;
    }
    void TearDown() override {
        t_.chars.clear();
        t_.blocks.clear();
    }

    // One output of characters with these advances (a "space" is space-like), typed at
    // `speed` ms a character and `interval` frames.
    QVTextBlock& Output(const std::vector<float>& advances, uint32_t speed, uint32_t interval,
                        const std::vector<bool>& spaces = {}) {
        t_.speed = speed;
        t_.interval = interval;
        QVTextBlock b;
        b.font.size = t_.font.size;
        b.speed = speed;
        b.interval = interval;
        b.showAtOnce = speed == 0 && interval == 0;
        double perChar = speed / 1000.0 * 60;
        b.revealStep = perChar == 0 ? 24.0f : static_cast<float>(24 / perChar);
        b.skipSpace = t_.skipSpace;
        b.wait = 1;
        b.keyWaitArmed = t_.waitKeyOn && !t_.waitKeys.empty();
        b.waitKeys = t_.waitKeys;
        b.forceViewArmed = t_.forceViewKeyOn && !t_.forceViewKeys.empty();
        b.forceViewKeys = t_.forceViewKeys;
        b.forceViewSpeed = t_.forceViewSpeed;
        b.forceViewInterval = t_.forceViewInterval;
        for (size_t i = 0; i < advances.size(); ++i) {
            textures_.push_back(std::make_unique<QVTexture>());
            QVTexture* g = textures_.back().get();
            g->textureWidth = g->textureHeight = 64;
            g->position = VESKRECT{static_cast<float>(24 * t_.chars.size()), 0, 0, 64};
            g->cut = VESKRECT{0, 0, 0, 64};
            bool space = i < spaces.size() && spaces[i];
            t_.chars.push_back(
                QVTextChar{g, nullptr, space ? " " : "a", uint8_t(space ? 1 : 0), advances[i], 24});
        }
        b.charCount = static_cast<uint32_t>(advances.size());
        t_.blocks.push_back(b);
        return t_.blocks.back();
    }

    // The widths of the glyphs after each frame, as "w0,w1|w0,w1|...".
    std::string Frames(int n) {
        std::string out;
        for (int f = 0; f < n; ++f) {
            t_.Update();
            if (f) out += "|";
            for (size_t i = 0; i < t_.chars.size(); ++i)
                out += (i ? "," : "") + std::to_string(int(t_.chars[i].glyph->position.w));
        }
        return out;
    }

    QVTextLayer t_;
    std::vector<std::unique_ptr<QVTexture>> textures_;
};

// 24-pixel font, 100 ms a character at 60 frames a second: 4 pixels a frame; the character
// widens for six frames, is complete in the seventh, finished in the eighth and the next one
// starts in the ninth.
TEST_F(Typewriter, PaceAtSpeed) {
    Output({24, 24}, 100, 0);
    EXPECT_EQ(Frames(10), "4,0|8,0|12,0|16,0|20,0|24,0|64,0|64,0|64,4|64,8");
    EXPECT_EQ(t_.shownCount, 1u);
    EXPECT_FLOAT_EQ(t_.endX, 24 + 8);
}

struct PaceCase {
    uint32_t speed, interval;
    const char* frames;
};

TEST_F(Typewriter, PaceTable) {
    const PaceCase cases[] = {
        // Speed and interval 0: the whole output in the first frame.
        {0, 0, "64,64,64|64,64,64"},
        // Speed 0, interval 2: a character narrower than the font size completes at once; the
        // next starts three frames later.
        {0, 2, "64,0,0|64,0,0|64,0,0|64,64,0|64,64,0|64,64,0|64,64,64"},
        // 200 ms: 2 pixels a frame over an advance of 6: three frames, then complete.
        {200, 0, "2,0,0|4,0,0|6,0,0|64,0,0|64,0,0|64,2,0"},
    };
    for (const auto& c : cases) {
        t_.chars.clear();
        t_.blocks.clear();
        t_.shownCount = t_.currentBlock = 0;
        Output({6, 6, 6}, c.speed, c.interval);
        int frames = 1;
        for (const char* p = c.frames; *p; ++p) frames += *p == '|';
        EXPECT_EQ(Frames(frames), c.frames) << c.speed << " " << c.interval;
    }
}

// With skip space a space is shown whole in the frame it is reached.
TEST_F(Typewriter, SkipSpaceShowsSpacesWhole) {
    t_.skipSpace = 1;
    Output({24, 24, 24}, 100, 0, {false, true, false});
    std::string f = Frames(10);
    EXPECT_EQ(f.substr(f.rfind('|') + 1), "64,64,4");
}

// The wait at the end: with wait keys the page holds the script until a key matches (and the
// icon, here none, has faded); without wait keys it never holds.
TEST_F(Typewriter, KeyWaitHoldsUntilAWaitKey) {
    QVKeyGroup group;
    t_.waitKeyOn = 1;
    ASSERT_TRUE(t_.waitKeys.Add(&group, kKeyNowPush));
    Output({24}, 0, 0);
    EXPECT_FALSE(t_.Update());  // shown at once, now waiting
    EXPECT_FALSE(t_.Update());
    group.state = kKeyNowPush;
    EXPECT_FALSE(t_.Update());  // the key: the icon starts fading
    group.state = kKeyPull;
    EXPECT_TRUE(t_.Update());  // faded: reading goes on
    EXPECT_EQ(t_.keyWait, 0);

    t_.chars.clear();
    t_.blocks.clear();
    t_.shownCount = t_.currentBlock = 0;
    t_.waitKeys.clear();
    Output({24}, 0, 0);
    EXPECT_TRUE(t_.Update());
}

// A force-view key whose speed and interval are 0 shows the rest of the block in one frame.
TEST_F(Typewriter, ForceViewShowsTheRestAtOnce) {
    QVKeyGroup group;
    t_.forceViewKeyOn = 1;
    ASSERT_TRUE(t_.forceViewKeys.Add(&group, kKeyPush));
    Output({24, 24, 24}, 100, 0);
    EXPECT_EQ(Frames(2), "4,0,0|8,0,0");
    group.state = kKeyPush;
    EXPECT_EQ(Frames(1), "64,64,64");
    EXPECT_EQ(t_.blocks[0].typing, 0);
}

// Moving the page's glyphs: each moves by the same offset, a frame at a time; a move running
// on any glyph has the page composed again from the start.
TEST_F(Typewriter, MovingTheGlyphsRecomposes) {
    Output({24, 24}, 0, 0);
    t_.Update();
    t_.composedCount = 2;
    t_.composed = 1;
    t_.MovePosition(60, 30, 1000);  // 60 frames
    t_.Update();
    EXPECT_FLOAT_EQ(t_.chars[0].glyph->position.x, 1.0f);
    EXPECT_FLOAT_EQ(t_.chars[1].glyph->position.x, 25.0f);
    EXPECT_FLOAT_EQ(t_.chars[1].glyph->position.y, 0.5f);
    EXPECT_EQ(t_.composedCount, 0u);
    EXPECT_EQ(t_.composed, 0);
    t_.composedCount = 2;
    t_.composed = 1;
    t_.MovePosition(0, 0, 0);
    EXPECT_FLOAT_EQ(t_.chars[1].glyph->position.x, 24.0f);
    EXPECT_FALSE(t_.chars[1].glyph->positionMove);
    // Nothing runs after a move at once: the move itself has the page composed again.
    EXPECT_EQ(t_.composedCount, 0u);
    EXPECT_EQ(t_.composed, 0);
}

}  // namespace
