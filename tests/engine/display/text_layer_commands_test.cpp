// The commands on named text objects run through the command reader on a started device, so
// that text_layer makes real layers and text_layer_text lays out with the fake glyph source.
#include <functional>

#include "tests/engine/display/text_fixture.h"

namespace {

// Objects outlive a single One call, so a test builds a text with one line and works on it with
// the next. The log also accumulates within a test, which is why exact counts must add up the
// failures of earlier lines.
class TextLayerCommands : public TextDevice {
  protected:
    // Loads a script made of the line and a closing end, then reads a single command from it. If
    // the line held two commands, the second would wait for another ReadCommand.
    QVCommandId One(const std::string& line) {
        Load(line + "\nend\n");
        return QVCommand::ReadCommand();
    }
    // Counts how often the message stands in the log so far. Logged shows that a message is there;
    // this also shows that it was not reported twice.
    static size_t Occurrences(const std::string& what) {
        size_t n = 0;
        // One snapshot is searched, so the positions found stay valid for the whole loop.
        std::string log = Log();
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }
};

// Only the message text, without the part Error puts around it, so it can be passed to Error for
// an exact match or counted in the log on its own.
const char kCount[] = "コマンドパラメータの指定数が間違っています\n";

// Pairs of name and depth make text objects with their layers and the default style; a pair
// that cannot be made stops the list, the pairs before it stay.
TEST_F(TextLayerCommands, CreateInPairs) {
    // Must come before the command: the style is copied when the text is made, so 77 reaches t1
    // only if it is already in the default.
    QVText::DefaultStyle().speed = 77;
    EXPECT_EQ(One("text_layer \"t1\", 500, \"t2\", 600"), kCmdDone) << Log();
    QVTextLayer* t1 = QVText::Search("t1");
    ASSERT_TRUE(t1);
    ASSERT_TRUE(QVText::Search("t2"));
    EXPECT_TRUE(t1->hasLayers);
    EXPECT_EQ(t1->speed, 77u);
    // No parameters mean zero pairs, which is a success and not a count error.
    EXPECT_EQ(One("text_layer"), kCmdDone);

    // t1 exists from the first command, so the second pair fails: t3 is already made and stays, t4
    // is not reached.
    EXPECT_EQ(One("text_layer \"t3\", 1, \"t1\", 2, \"t4\", 3"), kCmdError);
    Logged("ReadCmdTextLayer(6) テキストレイヤーの作成に失敗\n");
    EXPECT_TRUE(QVText::Search("t3"));
    EXPECT_FALSE(QVText::Search("t4"));
    EXPECT_EQ(One("text_layer \"a b\", 1"), kCmdError);
    Logged("\"a b\" は名前に使用できません\n");
    // A name without its depth is half a pair and counts as a wrong number of parameters.
    EXPECT_EQ(One("text_layer \"t5\""), kCmdError);
    Logged(Error(1, kCount));
}

// The body, its directives and up to three options: push mode, position, position and mode.
TEST_F(TextLayerCommands, TextOptions) {
    ASSERT_EQ(One("text_layer \"t\", 500"), kCmdDone) << Log();
    QVTextLayer* t = QVText::Search("t");
    ASSERT_TRUE(t->font.CreateFont("fake", 20, 0, 0));
    // Cleared so that the 255 checked below can only come from the command, which makes the layer
    // visible again.
    t->mainLayer->second->alpha = 0;

    // The %s takes "い" before options are looked for, so the body becomes あいう, three characters,
    // and no option is left. Without one the block waits.
    EXPECT_EQ(One("text_layer_text \"t\", \"あ%sう\", \"い\""), kCmdDone) << Log();
    EXPECT_EQ(t->chars.size(), 3u);
    EXPECT_EQ(t->blocks.back().wait, 1);
    EXPECT_EQ(t->mainLayer->second->alpha, 255.0);
    EXPECT_TRUE(QVTextLog::Data().entries.empty());  // never logged
    EXPECT_TRUE(text_->chars.empty());               // "0text" untouched

    // wait stores next 0 and continues the page: 3 characters and 1 more make 4. The next option
    // below starts a fresh page, so only its own character remains.
    EXPECT_EQ(One("text_layer_text \"t\", \"え\", wait"), kCmdDone) << Log();
    EXPECT_EQ(t->lastNext, 0);
    EXPECT_EQ(t->chars.size(), 4u);
    EXPECT_EQ(One("text_layer_text \"t\", \"お\", next"), kCmdDone) << Log();
    EXPECT_EQ(t->chars.size(), 1u);
    EXPECT_EQ(One("text_layer_text \"t\", \"か\", 30, 40"), kCmdDone) << Log();
    EXPECT_EQ(t->textX, 30.0f);
    EXPECT_EQ(t->textY, 40.0f);
    // Three options are a position and a push mode; no gives a block that does not wait.
    EXPECT_EQ(One("text_layer_text \"t\", \"き\", 12, 14, no"), kCmdDone) << Log();
    EXPECT_EQ(t->textX, 12.0f);
    EXPECT_EQ(t->blocks.back().wait, 0);

    // A voice cannot be given: a file name is an unknown push mode, four options a count error.
    EXPECT_EQ(One("text_layer_text \"t\", \"く\", \"v.ogg\""), kCmdError);
    Logged("\"v.ogg\" 不明な識別子です\n");
    EXPECT_EQ(One("text_layer_text \"t\", \"く\", 1, 2, no, \"v.ogg\""), kCmdError);
    EXPECT_EQ(One("text_layer_text \"t\", \"\""), kCmdError);
    Logged("テキスト本文に空文字列は指定できません\n");
    EXPECT_EQ(One("text_layer_text \"t\""), kCmdError);
    // The two are the line with four options and the one without a body. The unknown identifier
    // and the empty body have messages of their own.
    EXPECT_EQ(Occurrences(kCount), 2u);
    EXPECT_EQ(One("text_layer_text \"none\", \"あ\""), kCmdError);
    EXPECT_EQ(Occurrences("テキストレイヤー \"none\" は未定義です\n"), 1u);
}

// Release goes name by name and stops at the first undefined one, which it reports once.
TEST_F(TextLayerCommands, ReleaseStopsAtUndefined) {
    ASSERT_EQ(One("text_layer \"t1\", 1, \"t2\", 2"), kCmdDone) << Log();
    // Serves as the output of both searches; after the release it must not be used to reach the
    // layer.
    QVLayerHandle h;
    ASSERT_TRUE(QVLayer::Search("t1", h));
    EXPECT_EQ(One("text_layer_release \"t1\", \"nope\", \"t2\""), kCmdError);
    EXPECT_EQ(Occurrences("テキストレイヤー \"nope\" は未定義です\n"), 1u);
    EXPECT_FALSE(QVText::Search("t1"));
    // Releasing a text also takes away the layer of the same name.
    EXPECT_FALSE(QVLayer::Search("t1", h));
    EXPECT_TRUE(QVText::Search("t2"));
    EXPECT_EQ(One("text_layer_release \"t2\""), kCmdDone) << Log();
    EXPECT_FALSE(QVText::Search("t2"));
}

// Each style command writes its field of the named object only.
TEST_F(TextLayerCommands, StyleCommandsWriteTheNamedText) {
    ASSERT_EQ(One("text_layer \"t\", 500"), kCmdDone) << Log();
    // The reference, and the getters below that capture it, hold only while "t" is not released;
    // no case may release it.
    QVTextLayer& t = *QVText::Search("t");
    auto u8 = [](uint8_t v) { return static_cast<double>(v); };
    struct Case {
        const char* line;
        // A function and not a value, because the field must be read after the command has run,
        // not when the table is built.
        std::function<double()> got;
        // A double holds every 32-bit colour and the fractions used here exactly, so comparing
        // with EXPECT_EQ is sound.
        double want;
    };
    // The order matters, since all cases write the same text. Alpha 16 gives 0x10010203 because
    // the colour 1, 2, 3 was set just before, and shadow colour 4, 5, 6 keeps the alpha 32 (0x20).
    // The END_LINE cases go from 「 to 「（ to （, and an add without characters leaves that. Some
    // getters join two fields: position 11, 12 reads 11 * 100 + 12 = 1112, ruby size 11 in italic
    // reads 111, and font size 22 reads 22 only if the earlier bold is gone.
    const Case cases[] = {
        {"text_layer_form \"t\", VERTICAL", [&] { return u8(t.form); }, 0x40},
        {"text_layer_arrangement \"t\", CENTER", [&] { return u8(t.arrangement); }, 2},
        {"text_layer_font_antialias_off \"t\"", [&] { return u8(t.antialias); }, 0},
        {"text_layer_ruby_antialias_on \"t\"", [&] { return u8(t.rubyAntialias); }, 1},
        {"text_layer_ruby_off \"t\"", [&] { return u8(t.rubyOn); }, 0},
        {"text_layer_auto_line_resize_off \"t\"", [&] { return u8(t.autoLineResize); }, 0},
        {"text_layer_force_zenkaku_on \"t\"", [&] { return u8(t.forceFullWidth); }, 1},
        {"text_layer_force_new_line_off \"t\"", [&] { return u8(t.forceNewLine); }, 0},
        {"text_layer_skip_space_on \"t\"", [&] { return u8(t.skipSpace); }, 1},
        {"text_layer_proportional \"t\"", [&] { return u8(t.proportional); }, 1},
        {"text_layer_typewriter \"t\"", [&] { return u8(t.proportional); }, 0},
        {"text_layer_font_color \"t\", 1, 2, 3", [&] { return double(t.color); }, 0xFF010203u},
        {"text_layer_font_alpha \"t\", 16", [&] { return double(t.color); }, 0x10010203u},
        {"text_layer_shadow_alpha \"t\", 32", [&] { return double(t.shadowColor >> 24); }, 32},
        {"text_layer_shadow_color \"t\", 4, 5, 6", [&] { return double(t.shadowColor); },
         0x20040506u},
        {"text_layer_ruby_color \"t\", 7, 8, 9", [&] { return double(t.rubyColor); }, 0xFF070809u},
        {"text_layer_ruby_alpha \"t\", 1", [&] { return double(t.rubyColor >> 24); }, 1},
        {"text_layer_ruby_shadow_color \"t\", 1, 1, 1",
         [&] { return double(t.rubyShadowColor & 0xFFFFFF); }, 0x010101},
        {"text_layer_ruby_shadow_alpha \"t\", 9", [&] { return double(t.rubyShadowColor >> 24); },
         9},
        {"text_layer_ruby_arrangement \"t\", CENTER", [&] { return double(t.rubyArrangement); },
         kRubyCenter},
        {"text_layer_shadow_position \"t\", 2, 3", [&] { return double(t.shadowY); }, 3},
        {"text_layer_ruby_shadow_position \"t\", 4, 5", [&] { return double(t.rubyShadowX); }, 4},
        {"text_layer_chara_space \"t\", 1.5", [&] { return double(t.charaSpace); }, 1.5},
        {"text_layer_line_space \"t\", 6", [&] { return double(t.lineSpace); }, 6},
        {"text_layer_auto_line_space \"t\", 7", [&] { return double(t.autoLineSpace); }, 7},
        {"text_layer_line_size \"t\", 0.5", [&] { return double(t.lineSize); }, 0.5},
        {"text_layer_speed \"t\", 30", [&] { return double(t.speed); }, 30},
        {"text_layer_tab_size \"t\", 8", [&] { return double(t.tabSize); }, 8},
        {"text_layer_top_indent \"t\", 3", [&] { return double(t.topIndent); }, 3},
        {"text_layer_next_indent \"t\", 4", [&] { return double(t.nextIndent); }, 4},
        {"text_layer_position \"t\", 11, 12", [&] { return double(t.textX * 100 + t.textY); },
         1112},
        {"text_layer_hyphenation_off \"t\", OIDASHI, HANGING", [&] { return u8(t.hyphenMode); }, 0},
        {"text_layer_hyphenation_on \"t\", HANGING", [&] { return u8(t.hyphenMode); },
         kHyphenHanging},
        {"text_layer_hyphenation_size \"t\", OIKOMI, 3", [&] { return double(t.oikomiLimit); }, 3},
        {"text_layer_hyphenation_str_set \"t\", END_LINE, \"「\"",
         [&] { return double(t.endLine == "「"); }, 1},
        {"text_layer_hyphenation_str_add \"t\", END_LINE, \"（\"",
         [&] { return double(t.endLine == "「（"); }, 1},
        {"text_layer_hyphenation_str_delete \"t\", END_LINE, \"「\"",
         [&] { return double(t.endLine == "（"); }, 1},
        {"text_layer_hyphenation_str_add \"t\"", [&] { return double(t.endLine == "（"); }, 1},
        {"text_layer_click_wait_image_type \"t\", CONTINUE",
         [&] { return double(t.clickWaitType); }, kClickWaitContinue},
        {"text_layer_font_size \"t\", 18", [&] { return double(t.font.size); }, 18},
        {"text_layer_font_bold_italic \"t\", bold", [&] { return u8(t.font.bold); }, 1},
        {"text_layer_ruby_size \"t\", 9", [&] { return double(t.rubyFont.size); }, 9},
        {"text_layer_font \"t\", \"fake\", 22", [&] { return double(t.font.size + t.font.bold); },
         22},
        {"text_layer_ruby_font \"t\", \"fake\", 11, italic",
         [&] { return double(t.rubyFont.size + 100 * t.rubyFont.italic); }, 111},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(One(c.line), kCmdDone) << c.line << Log();
        EXPECT_EQ(c.got(), c.want) << c.line;
    }
    EXPECT_EQ(t.font.face, "fake");
    EXPECT_NE(t.font.handle, nullptr);
    // The fixture's own text keeps its form and colour, so the commands did not write to every
    // text.
    EXPECT_EQ(text_->form, kFormHorizontal);
    EXPECT_EQ(text_->color, QVText::DefaultStyle().color);
}

// Wrong counts, ranges and names fail and change nothing.
TEST_F(TextLayerCommands, BadInputFails) {
    ASSERT_EQ(One("text_layer \"t\", 500"), kCmdDone) << Log();
    QVTextLayer& t = *QVText::Search("t");
    // Kept to show after the failures that none of them wrote a part of the colour.
    const uint32_t color = t.color;
    // Too few and too many parameters. An add with END_LINE but no characters fails, although the
    // bare name alone is accepted.
    const char* const counts[] = {
        "text_layer_font_alpha \"t\"",
        "text_layer_font_alpha \"t\", 1, 2",
        "text_layer_hyphenation_str_add \"t\", END_LINE",
        "text_layer_hyphenation_size \"t\", OIKOMI",
        "text_layer_hyphenation_on \"t\"",
        "text_layer_ruby_on",
        "text_layer_font \"t\", \"fake\"",
    };
    for (const char* line : counts) EXPECT_EQ(One(line), kCmdError) << line;
    // One message for each line, so a line added to the list needs no change here. The check has
    // to stay ahead of other commands that log a count error.
    EXPECT_EQ(Occurrences(kCount), std::size(counts));
    EXPECT_EQ(One("text_layer_font_alpha \"t\", 256"), kCmdError);
    Logged("不透明度に指定する数値は 0 以上 255 以下でなければなりません\n");
    // Only the middle component is out of range, so a reader that stored red before checking green
    // would show up in the colour compared below.
    EXPECT_EQ(One("text_layer_font_color \"t\", 0, 300, 0"), kCmdError);
    Logged("色に指定する数値は 0 以上 255 以下でなければなりません\n");
    EXPECT_EQ(One("text_layer_font_size \"t\", 0"), kCmdError);
    Logged("フォントサイズに指定する数値は 1 以上でなければなりません\n");
    EXPECT_EQ(One("text_layer_tab_size \"t\", 0"), kCmdError);
    Logged("サイズに指定する数値は 1 以上でなければなりません\n");
    EXPECT_EQ(t.color, color);
    EXPECT_EQ(One("text_layer_font_color \"ghost\", 1, 2, 3"), kCmdError);
    EXPECT_EQ(Occurrences("テキストレイヤー \"ghost\" は未定義です\n"), 1u);
}

// The end point of the last output goes to numeric variables; a text variable keeps its value.
TEST_F(TextLayerCommands, EndPositionAndAngle) {
    ASSERT_EQ(One("text_layer \"t\", 500"), kCmdDone) << Log();
    QVTextLayer& t = *QVText::Search("t");
    ASSERT_TRUE(t.font.CreateFont("fake", 20, 0, 0));
    // Six commands are read one by one from a single script; end is not read. The second end
    // position names the string s for x and must still succeed.
    Load(
        "value ex, ey;\nstring s;\ntext_layer_text \"t\", \"あい\", 10, 20;\n"
        "text_layer_end_position \"t\", ex, ey;\ntext_layer_end_position \"t\", s, ey;\n"
        "text_layer_angle \"t\", 0, 0, 90;\nend\n");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone) << i << Log();
    QVVariable* ex = nullptr;
    ASSERT_TRUE(QVVariable::Search("ex", &ex));
    ASSERT_TRUE(ex->IsNumber());
    EXPECT_EQ(*ex->Number(), t.endX);
    // The x given to the output, read before a frame has run.
    EXPECT_EQ(t.endX, 10.0f);
    // Angles are stored in angle units and not in degrees, so the check asks only that 90 left
    // something in the third one.
    EXPECT_NE(t.angles[2], 0u);
}

}  // namespace
