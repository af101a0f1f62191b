// The vertical layout with the fake glyph source: a 20-pixel font whose single-byte glyphs
// advance 10 and double-byte ones 20 (A 1, B advance - 2, C 1), columns 100 pixels long that
// start left of x 100 and follow each other to the left.
#include "tests/engine/display/text_fixture.h"

namespace {

constexpr uint32_t kTurn = 0xBFFF;

// How characters are moved and turned in their cell, for a 16-pixel font (h 8, q 4, e 2).
TEST(VerticalPlacement, MovesAndTurns) {
    struct {
        const char* name;
        uint8_t form;
        const char* chara;
        float dx, dy;
        uint32_t angle;
    } const cases[] = {
        {"、 sits in the upper right", 0x40, "、", 10, -10, 0},
        {"。 sits in the upper right", 0x40, "。", 10, -10, 0},
        {"、 turned, not moved, with the marks", 0x60, "、", 0, 0, kTurn},
        {"、 moved, never turned, in FULL0", 0x48, "、", 10, -10, 0},
        {"、 turned with every double byte", 0x70, "、", 0, 0, kTurn},
        {"ー turned", 0x40, "ー", 0, 0, kTurn},
        {"ー upright in FULL0", 0x48, "ー", 0, 0, 0},
        {"ー turned with the marks", 0x60, "ー", 0, 0, kTurn},
        {"「 turned", 0x40, "「", 0, 0, kTurn},
        {"」 turned", 0x44, "」", 0, 0, kTurn},
        {"… turned", 0x40, "…", 0, 0, kTurn},
        {"ぁ moves right and up", 0x40, "ぁ", 2, -4, 0},
        {"ッ moves right and up", 0x40, "ッ", 2, -4, 0},
        {"ッ still moves in FULL0", 0x48, "ッ", 2, -4, 0},
        {"ッ not moved with the marks turned", 0x60, "ッ", 0, 0, 0},
        {"digits upright", 0x40, "１", 0, 0, 0},
        {"digits turned with the marks", 0x60, "１", 0, 0, kTurn},
        {"kanji upright", 0x40, "漢", 0, 0, 0},
        {"kanji turned with every double byte", 0x70, "漢", 0, 0, kTurn},
        {"a letter upright at a quarter", 0x40, "A", 4, 0, 0},
        {"a letter turned in HALF90", 0x46, "A", 0, 0, kTurn},
        {"a symbol turned in HALFMARK90", 0x44, "!", 0, 0, kTurn},
        {"a letter upright in HALFMARK90", 0x44, "A", 4, 0, 0},
        {"( turned", 0x40, "(", 0, 0, kTurn},
        {"- turned at a quarter", 0x40, "-", 4, 0, kTurn},
        {", in the upper right", 0x40, ",", 12, -12, 0},
        {"\" right of centre", 0x40, "\"", 8, 0, 0},
        {"half-width small kana", 0x40, "ｧ", 8, -4, 0},
        {"half-width voicing mark low right", 0x40, "ﾞ", 14, 14, 0},
        {"half-width full stop", 0x40, "｡", 10, -10, 0},
        {"!? shares a cell", 0x41, "!?", 0, 0, 0},
        {"! before a kana at a quarter", 0x41, "!あ", 4, 0, 0},
    };
    for (const auto& c : cases) {
        QVVerticalPlacement p = QVTextLayer::GetVerticalPlacement(16, c.form, c.chara);
        EXPECT_EQ(p.dx, c.dx) << c.name;
        EXPECT_EQ(p.dy, c.dy) << c.name;
        EXPECT_EQ(p.angle, c.angle) << c.name;
    }
}

class TextVertical : public TextDevice {
  protected:
    void SetUp() override {
        TextDevice::SetUp();
        FontSize(20);
        text_->lineSize = 100;
        text_->SetForm(kFormVertical);
        text_->SetPosition(100, 0);
    }
};

TEST_F(TextVertical, ColumnsAndKinsoku) {
    struct {
        const char* name;
        uint8_t form;
        const char* text;
        const char* places;
        void (*style)(QVTextLayer&);
    } const cases[] = {
        {"five cells fill a column, the next is to its left", 0x40, "あいうえおか",
         "80,0 80,20 80,40 80,60 80,80 60,0", nullptr},
        {"a closing mark pushes the last character into the next column", 0x40, "あいうえお。",
         "80,0 80,20 80,40 80,60 60,0 60,20", nullptr},
        {"without push-out the mark hangs", 0x40, "あいうえお。",
         "80,0 80,20 80,40 80,60 80,80 80,100",
         [](QVTextLayer& t) { t.hyphenMode = kHyphenHanging; }},
        {"a line feed adds the line space to the left", 0x40, "あ\nい", "80,0 55,0",
         [](QVTextLayer& t) { t.lineSpace = 5; }},
        {"without line resize the step is the same", 0x40, "あ\nい", "80,0 55,0",
         [](QVTextLayer& t) {
             t.lineSpace = 5;
             t.autoLineResize = 0;
         }},
        {"upright letters take a full cell", 0x40, "ab", "80,0 80,20", nullptr},
        {"turned letters take half a cell", 0x46, "ab", "80,0 80,10", nullptr},
        {"two symbols side by side in one cell", 0x41, "!?あ", "80,0 90,0 80,20", nullptr},
        {"centred down the column", 0x40, "あい", "80,30 80,50",
         [](QVTextLayer& t) { t.arrangement = kArrangeCenter; }},
        {"top indent", 0x40, "あ", "80,10", [](QVTextLayer& t) { t.topIndent = 10; }},
        {"centred in a column that starts at 20", 0x40, "あい", "80,40 80,60",
         [](QVTextLayer& t) {
             t.SetPosition(100, 20);
             t.arrangement = kArrangeCenter;
         }},
        {"flush with the bottom from 20", 0x40, "あい", "80,60 80,80",
         [](QVTextLayer& t) {
             t.SetPosition(100, 20);
             t.arrangement = kArrangeRightBottom;
         }},
        {"centred without the pushed character", 0x40, "あいうえお。",
         "80,10 80,30 80,50 80,70 60,30 60,50",
         [](QVTextLayer& t) { t.arrangement = kArrangeCenter; }},
        {"an opening bracket follows the word a closing mark pushes", 0x40, "あいう「字」",
         "80,0 80,20 80,40 60,0 60,20 60,40", nullptr},
        {"。」 go with the character before them", 0x40, "あいうえ。」",
         "80,0 80,20 80,40 60,0 60,20 60,40", nullptr},
        {"proportional columns keep whole cells", 0x40, "あい", "80,0 80,20",
         [](QVTextLayer& t) { t.proportional = 1; }},
        // Only a glyph longer than the column cannot be set, and only once a character that
        // overflows has neither been pushed out nor hung.
        {"a cell longer than the column, its glyph not, goes on an empty one", 0x40, "あい",
         "80,0 60,0", [](QVTextLayer& t) { t.lineSize = 19; }},
        {"a mark longer than the column hangs", 0x46, "a。", "80,0 80,10",
         [](QVTextLayer& t) {
             t.lineSize = 15;
             t.hyphenMode = kHyphenHanging;
         }},
    };
    for (const auto& c : cases) {
        QVTextLayer fresh;
        fresh.Create("x", 0, false);
        QVTextLayer& t = *text_;
        t.hyphenMode = fresh.hyphenMode;
        t.lineSpace = t.topIndent = 0;
        t.autoLineResize = 1;
        t.arrangement = kArrangeLeftTop;
        t.proportional = 0;
        t.lineSize = 100;
        t.SetPosition(100, 0);
        t.form = c.form;
        if (c.style) c.style(t);
        ASSERT_TRUE(t.SetText(c.text, 2, 1, 1)) << c.name << Log();
        EXPECT_EQ(Places(), c.places) << c.name;
    }
    // The end point is the bottom of the last column's right edge.
    text_->form = 0x40;
    text_->lineSize = 100;
    text_->topIndent = 0;
    ASSERT_TRUE(text_->SetText("あい", 2, 0, 1));
    ASSERT_TRUE(text_->SetText("う", 2, 1, 0));
    EXPECT_EQ(Places(), "80,0 80,20 80,40");
    EXPECT_EQ(text_->endX, 100.0f);
    EXPECT_EQ(text_->endY, 40.0f);
}

// Ruby stands right of its base column, spread along it.
TEST_F(TextVertical, RubyBesideTheBase) {
    ASSERT_TRUE(text_->rubyFont.CreateFont("fake", 8, 0, 0));
    ASSERT_TRUE(text_->SetText("い[漢/かん]", 2, 1, 1)) << Log();
    ASSERT_EQ(text_->rubyEntries.size(), 1u);
    const QVRubyEntry& e = text_->rubyEntries[0];
    EXPECT_EQ(e.baseRecord, 1u);
    ASSERT_EQ(e.glyphs.size(), 2u);
    EXPECT_EQ(e.glyphs[0].glyph->position.x, 20.0f);
    EXPECT_EQ(e.glyphs[1].glyph->position.x, 20.0f);
    EXPECT_EQ(e.glyphs[0].glyph->position.y, 1.0f);
    EXPECT_EQ(e.glyphs[1].glyph->position.y, 11.0f);
}

// A side-by-side pair advances once, at its second character: ruby over the first alone spreads
// over the cell as over any full-width character, ruby over the second has no width to spread
// over.
TEST_F(TextVertical, RubyOverASideBySidePair) {
    ASSERT_TRUE(text_->rubyFont.CreateFont("fake", 8, 0, 0));
    text_->form = 0x41;
    auto rubyAt = [this](const char* text) {
        EXPECT_TRUE(text_->SetText(text, 2, 1, 1)) << text << Log();
        EXPECT_EQ(text_->rubyEntries.size(), 1u) << text;
        if (text_->rubyEntries.empty() || text_->rubyEntries[0].glyphs.empty()) return -1.0f;
        return text_->rubyEntries[0].glyphs[0].glyph->position.y;
    };
    const float overACell = rubyAt("[あ/る]");
    EXPECT_EQ(rubyAt("[!/る]?"), overACell);
    EXPECT_LT(rubyAt("![?/る]"), overACell);
}

// A column shorter than one character cannot take any; the layout refuses instead of looping.
TEST_F(TextVertical, ColumnShorterThanACharacterFails) {
    text_->lineSize = 10;
    EXPECT_FALSE(text_->SetText("あ", 2, 1, 1));
    Logged("テキストサイズの設定が小さいため文字を描画できません\n");
}

// A glyph longer than the whole column, whether the column is short or the font large: the
// error says which lengths do not fit.
TEST_F(TextVertical, AGlyphLongerThanTheColumnSaysBothLengths) {
    const struct {
        int32_t font;
        float line;
        const char* cause;
    } cases[] = {
        {20, 10, "原因 : 文字の長さ 18 画素が 1 行の長さ 10 画素を超えています\n"},
        {5000, 480, "原因 : 文字の長さ 4998 画素が 1 行の長さ 480 画素を超えています\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        FontSize(c.font);
        text_->lineSize = c.line;
        EXPECT_FALSE(text_->SetText("あ", 2, 1, 1));
        Logged(std::string("テキストサイズの設定が小さいため文字を描画できません\n") + c.cause);
    }
}

// The typewriter lengthens a vertical glyph by height, not width.
TEST_F(TextVertical, RevealsByHeight) {
    text_->speed = 0;
    ASSERT_TRUE(text_->SetText("あい", 2, 1, 1));
    const QVTexture& g = *text_->chars[0].glyph;
    EXPECT_EQ(g.position.h, 0.0f);
    EXPECT_GT(g.position.w, 0.0f);
    for (int i = 0; i < 4; ++i) DrawFrame();
    EXPECT_GT(text_->chars[0].glyph->position.h, 0.0f);
}

}  // namespace
