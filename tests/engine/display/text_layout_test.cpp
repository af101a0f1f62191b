// The horizontal layout with the fake glyph source: a 20-pixel font whose single-byte glyphs
// advance 10 and double-byte ones 20 (A 1, B advance - 2, C 1), a line 100 pixels long.
#include "tests/engine/display/text_fixture.h"

namespace {

class TextLayout : public TextDevice {
  protected:
    void SetUp() override {
        TextDevice::SetUp();
        FontSize(20);
        text_->lineSize = 100;
    }
};

struct LayoutCase {
    const char* name;
    const char* text;
    const char* places;  // glyph x,y of each character
    void (*style)(QVTextLayer&);
};

TEST_F(TextLayout, PlacesLinesAndBreaks) {
    const LayoutCase cases[] = {
        {"five cells fill a line", "あいうえおか", "0,0 20,0 40,0 60,0 80,0 0,20", nullptr},
        {"a closing mark pushes the last character out", "あいうえお。",
         "0,0 20,0 40,0 60,0 0,20 20,20", nullptr},
        {"without push-out the mark hangs", "あいうえお。", "0,0 20,0 40,0 60,0 80,0 100,0",
         [](QVTextLayer& t) { t.hyphenMode = kHyphenHanging; }},
        {"two opening brackets go together", "あいう「「え", "0,0 20,0 40,0 0,20 20,20 40,20",
         nullptr},
        {"a push-out limit of 1 moves one", "あいう「「え", "0,0 20,0 40,0 60,0 0,20 20,20",
         [](QVTextLayer& t) { t.oidashiLimit = 1; }},
        {"the second hanging mark breaks at limit 1", "あいうえお、、",
         "0,0 20,0 40,0 60,0 80,0 100,0 0,20",
         [](QVTextLayer& t) {
             t.hyphenMode = kHyphenHanging;
             t.hangingLimit = 1;
         }},
        {"a line feed adds the line space", "あ\nい", "0,0 0,25",
         [](QVTextLayer& t) { t.lineSpace = 5; }},
        {"a tab after one letter is three spaces", "a\tb", "0,0 10,0 20,0 30,0 40,0", nullptr},
        {"a tab after a double-byte character is two", "あ\tb", "0,0 20,0 30,0 40,0", nullptr},
        {"top and next indents", "あいうえおかき", "10,0 30,0 50,0 70,0 30,20 50,20 70,20",
         [](QVTextLayer& t) {
             t.topIndent = 10;
             t.nextIndent = 30;
         }},
        {"half cells for single bytes", "ab", "0,0 10,0", nullptr},
        {"full cells when forced", "ab", "0,0 20,0", [](QVTextLayer& t) { t.forceFullWidth = 1; }},
        {"proportional: each by its advance width, spaces and indents kept", "a b\n　あ",
         "0,0 10,0 20,0 0,20 20,20", [](QVTextLayer& t) { t.proportional = 1; }},
        {"no automatic breaks", "あいうえおかき", "0,0 20,0 40,0 60,0 80,0 100,0 120,0",
         [](QVTextLayer& t) { t.forceNewLine = 0; }},
        {"centred", "あい", "30,0 50,0", [](QVTextLayer& t) { t.arrangement = kArrangeCenter; }},
        {"flush right", "あい", "60,0 80,0",
         [](QVTextLayer& t) { t.arrangement = kArrangeRightBottom; }},
        {"centred in a line that starts at 20", "あい", "40,0 60,0",
         [](QVTextLayer& t) {
             t.SetPosition(20, 0);
             t.arrangement = kArrangeCenter;
         }},
        {"flush right in a line that starts at 20", "あい", "60,0 80,0",
         [](QVTextLayer& t) {
             t.SetPosition(20, 0);
             t.arrangement = kArrangeRightBottom;
         }},
        {"centred without the pushed character", "あいうえお。", "10,0 30,0 50,0 70,0 30,20 50,20",
         [](QVTextLayer& t) { t.arrangement = kArrangeCenter; }},
        {"an opening bracket follows the word a closing mark pushes", "あいう「字」",
         "0,0 20,0 40,0 0,20 20,20 40,20", nullptr},
        {"。」 go with the character before them", "あいうえ。」", "0,0 20,0 40,0 0,20 20,20 40,20",
         nullptr},
        {"character space", "あいう", "0,0 25,0 50,0", [](QVTextLayer& t) { t.charaSpace = 5; }},
        {"a lone lead byte at the end is a character of its own", "あ\x82", "0,0 20,0", nullptr},
    };
    for (const auto& c : cases) {
        QVTextLayer fresh;
        fresh.Create("x", 0, false);
        for (QVTextLayer* t : {text_}) {
            t->hyphenMode = fresh.hyphenMode;
            t->oidashiLimit = t->hangingLimit = 0;
            t->lineSpace = t->topIndent = t->nextIndent = t->charaSpace = 0;
            t->forceFullWidth = t->proportional = 0;
            t->forceNewLine = 1;
            t->arrangement = kArrangeLeftTop;
            t->SetPosition(0, 0);
            if (c.style) c.style(*t);
        }
        ASSERT_TRUE(text_->SetText(c.text, 2, 1, 1)) << c.name << Log();
        EXPECT_EQ(Places(), c.places) << c.name;
    }
    // Kinsoku warns when the character to push is alone on its line.
    text_->lineSize = 20;
    ASSERT_TRUE(text_->SetText("「あ", 2, 1, 1));
    Logged(
        "テキストの追い出し処理をしようとしましたが、行内に 1 "
        "文字しかなかったため処理しませんでした\n");
    EXPECT_EQ(Places(), "0,0 0,20");
}

// A glyph wider than its half cell ("m" advances 14: B 12) is centred on it and widens the step
// to (B + cell) / 2 = 11; the shift that centres it is not carried to the next character.
TEST_F(TextLayout, FixedCellsCentreAWideGlyph) {
    gdi::test::UseFakeGlyphs([](int32_t h, uint32_t code) {
        return code == 'm' ? 14 : code > 0xFF ? h : h / 2;
    });
    FontSize(20);
    ASSERT_TRUE(text_->SetText("mmma", 2, 1, 1)) << Log();
    EXPECT_EQ(Places(), "-1,0 9,0 20,0 33,0");
}

// A line shorter than a glyph: the character cannot be set anywhere.
TEST_F(TextLayout, GlyphWiderThanTheLineFails) {
    text_->lineSize = 10;
    EXPECT_FALSE(text_->SetText("あ", 2, 1, 1));
    Logged("テキストサイズの設定が小さいため文字を描画できません\n");
    EXPECT_FALSE(text_->SetText("[あ/]", 2, 1, 1));
    Logged("ルビの指定方法が間違っています\n");
}

// A glyph longer than the whole line, whether the line is short or the font large: the error
// says which lengths do not fit, not only that the size is too small.
TEST_F(TextLayout, AGlyphLongerThanTheLineSaysBothLengths) {
    const struct {
        int32_t font;
        float line;
        const char* text;
        const char* cause;
    } cases[] = {
        {20, 10, "あ", "原因 : 文字の長さ 18 画素が 1 行の長さ 10 画素を超えています\n"},
        {5000, 100, "あ", "原因 : 文字の長さ 4998 画素が 1 行の長さ 100 画素を超えています\n"},
        {5000, 640, "a", "原因 : 文字の長さ 2498 画素が 1 行の長さ 640 画素を超えています\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        FontSize(c.font);
        text_->lineSize = c.line;
        EXPECT_FALSE(text_->SetText(c.text, 2, 1, 1));
        Logged(std::string("テキストサイズの設定が小さいため文字を描画できません\n") + c.cause);
    }
}

// Ruby over its base: an 8-pixel ruby font; JUSTIFY spreads a shorter ruby over the base in
// equal slots, a longer one is centred and may start left of the base.
TEST_F(TextLayout, RubyOverItsBase) {
    ASSERT_TRUE(text_->rubyFont.CreateFont("fake", 8, 0, 0));
    ASSERT_TRUE(text_->SetText("い[漢字/かんじい]", 2, 1, 1)) << Log();
    auto entries = [this] {
        std::string out;
        for (const QVRubyEntry& e : text_->rubyEntries) {
            out += (out.empty() ? "" : "|") + std::to_string(e.baseRecord) + ":";
            for (const QVTextChar& r : e.glyphs)
                out += " " + std::to_string(int(r.glyph->position.x)) + "," +
                       std::to_string(int(r.glyph->position.y));
        }
        return out;
    };
    EXPECT_EQ(entries(), "1: 1,-8 11,-8|2: 1,-8 11,-8");
    ASSERT_TRUE(text_->SetText("[字/かんじ]", 2, 1, 1));
    EXPECT_EQ(entries(), "0: -2,-8 6,-8 14,-8");
    text_->rubyArrangement = kRubyLeftTop;
    ASSERT_TRUE(text_->SetText("[字/かん]", 2, 1, 1));
    EXPECT_EQ(entries(), "0: 0,-8 8,-8");
}

// An output with next 0 continues the page where the last one ended.
TEST_F(TextLayout, ContinuedOutputs) {
    ASSERT_TRUE(text_->SetText("あい", 2, 0, 1));
    ASSERT_TRUE(text_->SetText("うえおか", 2, 1, 0));
    EXPECT_EQ(Places(), "0,0 20,0 40,0 60,0 80,0 0,20");
    ASSERT_EQ(text_->blocks.size(), 2u);
    EXPECT_EQ(text_->blocks[0].charCount, 2u);
    EXPECT_EQ(text_->blocks[1].charCount, 4u);
    EXPECT_EQ(text_->lastNext, 0);
}

}  // namespace
