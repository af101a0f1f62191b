// The text style, click-wait and text log commands run through the command reader against a
// "0text" without layers.
#include <gtest/gtest.h>

#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/widgets/input.h"
#include "library/core/vesk_font.h"
#include "platform/gdi/gdi_test.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

// Each test runs script lines through the command reader and then looks at three things: the
// result id, the logged message and the engine state the command wrote. The default style, the
// text, the click-wait slots and the log keep their values from one line to the next within a
// test, so later checks often build on earlier commands.
class TextCommands : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        // The fake glyph source is chosen before the font module starts and before any text
        // exists, so fonts made by the test do not depend on what the machine has installed.
        gdi::test::UseFakeGlyphs();
        ASSERT_TRUE(VeskFont::Initialize());
        QVText::InitDefaultStyle();
        QVInput::Init();
        ASSERT_TRUE(QVText::Create("0text", 1000, true, false, &text_));
        QVTextLog::Data() = QVTextLog::State{};
    }
    void TearDown() override {
        QVTextLog::Data() = QVTextLog::State{};
        ScriptRun::TearDown();
        VeskFont::Finalize();
        gdi::test::UseRealGlyphs();
    }
    // Runs one line and ends; the reader's result for that line.
    QVCommandId One(const std::string& line) {
        Load(line + "\nend\n");
        return QVCommand::ReadCommand();
    }
    // Filled in by Create under the name "0text", which the text_ commands act on. It must not be
    // used after QVText::ReleaseAll.
    QVTextLayer* text_ = nullptr;
};

// The flag commands that the reader runs itself take no parameters and write the default
// style, or every text for the ruby switches, or the log.
TEST_F(TextCommands, FlagCommandsWriteTheirFlag) {
    // A reference, so the field addresses in the table point into the live default style and show
    // what each command wrote.
    QVTextStyle& s = QVText::DefaultStyle();
    struct {
        const char* line;
        uint8_t* field;
        uint8_t want;
    } const cases[] = {
        {"default_text_font_antialias_off", &s.antialias, 0},
        {"default_text_font_antialias_on", &s.antialias, 1},
        {"default_text_ruby_antialias_on", &s.rubyAntialias, 1},
        {"default_text_ruby_antialias_off", &s.rubyAntialias, 0},
        {"default_text_ruby_off", &s.rubyOn, 0},
        {"default_text_ruby_on", &s.rubyOn, 1},
        {"default_text_proportional", &s.proportional, 1},
        {"default_text_typewriter", &s.proportional, 0},
        {"default_text_auto_line_resize_off", &s.autoLineResize, 0},
        {"default_text_auto_line_resize_on", &s.autoLineResize, 1},
        {"default_text_force_zenkaku_on", &s.forceFullWidth, 1},
        {"default_text_force_new_line_off", &s.forceNewLine, 0},
        {"default_text_force_new_line_on", &s.forceNewLine, 1},
        {"default_text_skip_space_on", &s.skipSpace, 1},
        {"text_ruby_all_off", &text_->rubyOn, 0},
        {"text_ruby_all_on", &text_->rubyOn, 1},
        {"text_proportional", &text_->proportional, 1},
        {"text_skip_space_on", &text_->skipSpace, 1},
        {"text_wait_key_on", &text_->waitKeyOn, 1},
    };
    // Rows run in order on the same state. Where a pair is listed, the second command has to undo
    // the first, so a command that did nothing would be noticed there.
    for (const auto& c : cases) {
        EXPECT_EQ(One(c.line), kCmdDone) << c.line << Log();
        EXPECT_EQ(*c.field, c.want) << c.line;
    }
    EXPECT_EQ(One("text_log_off"), kCmdDone);
    EXPECT_FALSE(QVTextLog::Data().on);
    EXPECT_EQ(One("text_log_on"), kCmdDone);
    EXPECT_TRUE(QVTextLog::Data().on);
    // A parameter is a count error and changes nothing.
    EXPECT_EQ(One("default_text_skip_space_off 1"), kCmdError);
    // The 1 comes from the default_text_skip_space_on row above; had the refused command run, it
    // would be 0.
    EXPECT_EQ(s.skipSpace, 1);
    Logged(Error(1, "コマンドパラメータの指定数が間違っています\n"));
}

// Colours: the text's own font colour becomes opaque, the default keeps its alpha.
TEST_F(TextCommands, ColoursFontsAndRanges) {
    // Both colours start at alpha 0x80 so that the two rules give different results: 0xFFFF0000
    // for the text, 0x80FF0000 for the default.
    text_->color = 0x80000000u;
    QVText::DefaultStyle().color = 0x80000000u;
    EXPECT_EQ(One("text_font_color 255, 0, 0"), kCmdDone) << Log();
    EXPECT_EQ(text_->color, 0xFFFF0000u);
    EXPECT_EQ(One("default_text_font_color 255, 0, 0"), kCmdDone);
    EXPECT_EQ(QVText::DefaultStyle().color, 0x80FF0000u);
    EXPECT_EQ(One("text_shadow_alpha 16"), kCmdDone);
    // 16 is 0x10 and goes into the top byte alone; the colour bits below it stay zero.
    EXPECT_EQ(text_->shadowColor, 0x10000000u);
    EXPECT_EQ(One("text_font_color 256, 0, 0"), kCmdError);
    Logged(Error(1, "色に指定する数値は 0 以上 255 以下でなければなりません\n"));
    EXPECT_EQ(One("text_ruby_alpha -1"), kCmdError);
    Logged(Error(1, "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n"));

    // Both flags are set beforehand to show that a font command without a style word clears them
    // instead of leaving them as they were.
    text_->font.bold = text_->font.italic = 1;
    EXPECT_EQ(One("text_font \"ＭＳ 明朝\", 30"), kCmdDone) << Log();
    EXPECT_EQ(text_->font.face, "ＭＳ 明朝");
    EXPECT_EQ(text_->font.size, 30);
    EXPECT_EQ(text_->font.bold + text_->font.italic, 0);
    EXPECT_EQ(One("default_text_ruby_font \"a\", 12, bold_italic"), kCmdDone) << Log();
    EXPECT_EQ(QVText::DefaultStyle().rubyFont.size, 12);
    EXPECT_EQ(QVText::DefaultStyle().rubyFont.bold, 1);
    EXPECT_EQ(One("text_font_size 0"), kCmdError);
    Logged(Error(1, "フォントサイズに指定する数値は 1 以上でなければなりません\n"));
    EXPECT_EQ(One("text_line_size 1"), kCmdDone);
    EXPECT_EQ(text_->lineSize, 1.0f);
    EXPECT_EQ(One("text_line_size 0.5"), kCmdError);
    Logged(Error(1, "テキストの最大幅に指定する数値は 1 以上でなければなりません\n"));
    // The refused 0.5 must leave the earlier width in place, so the range is checked before the
    // value is stored.
    EXPECT_EQ(text_->lineSize, 1.0f);
}

TEST_F(TextCommands, LineBreakingAndLayoutValues) {
    EXPECT_EQ(One("text_hyphenation_size OIKOMI, 3"), kCmdDone) << Log();
    EXPECT_EQ(text_->oikomiLimit, 3u);
    // Only the named kind gets a limit; the other two stay at zero.
    EXPECT_EQ(text_->oidashiLimit + text_->hangingLimit, 0u);
    EXPECT_EQ(One("text_hyphenation_size"), kCmdDone);
    // HANGING has no number after it. The whole line is refused before its first pair is applied,
    // so the OIDASHI limit stays 0 and not 1.
    EXPECT_EQ(One("text_hyphenation_size OIDASHI, 1, HANGING"), kCmdError);
    EXPECT_EQ(text_->oidashiLimit, 0u);
    EXPECT_EQ(One("text_hyphenation_off OIDASHI, HANGING"), kCmdDone);
    EXPECT_EQ(text_->hyphenMode, 0);
    EXPECT_EQ(One("default_text_hyphenation_str_add BEGIN_LINE, \"ああ\", HANGING, \"x\""),
              kCmdDone);
    // "ああ" adds a single "あ": a character that is already in the set is not appended again.
    EXPECT_EQ(QVText::DefaultStyle().beginLine, std::string(kDefaultBeginLine) + "あ");
    EXPECT_EQ(QVText::DefaultStyle().hanging, std::string(kDefaultHanging) + "x");
    EXPECT_EQ(One("text_hyphenation_str_set END_LINE, \"「\""), kCmdDone);
    EXPECT_EQ(text_->endLine, "「");
    EXPECT_EQ(One("text_tab_size 0"), kCmdError);
    Logged(Error(1, "サイズに指定する数値は 1 以上でなければなりません\n"));
    EXPECT_EQ(One("text_interval 1000"), kCmdDone);
    // The text holds its interval in frames, 1000 ms at 60 frames a second giving 60, while the
    // default style below keeps the milliseconds as given.
    EXPECT_EQ(text_->interval, 60u);
    EXPECT_EQ(One("default_text_interval 1000"), kCmdDone);
    EXPECT_EQ(QVText::DefaultStyle().interval, 1000u);
    EXPECT_EQ(One("text_angle 360, -90, 0"), kCmdDone);
    // A full turn maps to 65535, the top of the 16-bit range, so 360 degrees does not wrap round
    // to 0.
    EXPECT_EQ(text_->angles[0], 65535u);
    EXPECT_EQ(One("text_position 10, 20"), kCmdDone);
    EXPECT_EQ(text_->textX, 10.0f);
    EXPECT_EQ(text_->penY, 20.0f);
    // The end position is planted by hand, since nothing is typed out here. The three reads below
    // are the two declarations and the command itself; the string variable given for y is accepted
    // but stays empty, and 9 is not written to it.
    text_->endX = 7;
    text_->endY = 9;
    Load("value x\nstring y\ntext_end_position x, y\nend\n");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(Number("x"), 7.0);
    EXPECT_EQ(Text("y"), "");
}

// Key bindings: a bound group is removed, one that exists but is not bound fails silently.
TEST_F(TextCommands, WaitAndForceViewKeys) {
    EXPECT_EQ(One("text_wait_key \"KEY_SPACE\", now_push, \"KEY_Z\", push"), kCmdDone) << Log();
    ASSERT_EQ(text_->waitKeys.size(), 2u);
    EXPECT_EQ(One("text_wait_key_delete \"KEY_Z\""), kCmdDone);
    EXPECT_EQ(text_->waitKeys.size(), 1u);
    // The log grows over the test, so only what is added from here on is compared. This shows that
    // the general failure message is all that the second delete writes.
    std::string before = Log();
    EXPECT_EQ(One("text_wait_key_delete \"KEY_Z\""), kCmdError);
    EXPECT_EQ(Log().substr(before.size()),
              Error(1, "text_wait_key_delete コマンドの実行に失敗しました\n"));
    EXPECT_EQ(One("text_force_view_key \"nothing\", push"), kCmdError);
    Logged(Error(1, "キーグループ \"nothing\" は未定義です\n"));
    // A key group without its push mode is an incomplete pair and is refused.
    EXPECT_EQ(One("text_force_view_key \"KEY_SPACE\""), kCmdError);
    EXPECT_EQ(One("text_force_view_key_interval 100, 0"), kCmdDone);
    EXPECT_EQ(text_->forceViewInterval, 100u);
}

// Without "0text": the text_ commands and default_text_form fail with the lookup message, other
// default_text_ commands still work.
TEST_F(TextCommands, ReleasedBuiltInText) {
    // From here text_ no longer points to a usable text, so the checks below read only the default
    // style and the log.
    QVText::ReleaseAll(false);
    EXPECT_EQ(One("default_text_form VERTICAL"), kCmdError);
    Logged(Error(1, "テキストレイヤーが削除されています\n"));
    EXPECT_EQ(One("default_text_font_size 30"), kCmdDone) << Log();
    EXPECT_EQ(QVText::DefaultStyle().font.size, 30);
    EXPECT_EQ(One("text_speed 10"), kCmdError);
}

TEST_F(TextCommands, TextLog) {
    for (const char* t : {"a", "b", "c", "d", "e"}) QVTextLog::Add(t, std::string(t) + ".ogg");
    // Cutting the log to 2 drops the oldest entries, leaving "d" and "e". Positions count from 1
    // at the oldest one kept, so 1 gives "d" and 2 gives "e.ogg".
    EXPECT_EQ(One("text_log_size 2"), kCmdDone);
    Load(
        "string s\nvalue n\ntext_log_get_text 1, s\ntext_log_now_size n\n"
        "text_log_get_voice 2, s\nend\n");
    // Stops before the voice command, which writes to the same variable s, so that the text result
    // can be checked first.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(Text("s"), "d");
    EXPECT_EQ(Number("n"), 2.0);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(Text("s"), "e.ogg");
    Load("string s\ntext_log_get_text 0, s\nend\n");
    QVCommand::ReadCommand();
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    Logged(Error(2, "テキストログの取得位置が現在の採取数を越えています\n"));
    Load("string s\ntext_log_get_text -1, s\nend\n");
    QVCommand::ReadCommand();
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    Logged(Error(2, "テキストログの取得位置に指定する数値は 0 以上でなければなりません\n"));
    // 0 empties the log and lifts the limit.
    EXPECT_EQ(One("text_log_size 0"), kCmdDone);
    EXPECT_TRUE(QVTextLog::Data().entries.empty());
    for (int i = 0; i < 4; ++i) QVTextLog::Add("x", "");
    EXPECT_EQ(QVTextLog::Data().entries.size(), 4u);
    QVTextLog::SetMaxSize(3);
    QVTextLog::Add("y", "");
    // Four "x" and a limit of 3: adding "y" pushes out the oldest, leaving x, x, y.
    EXPECT_EQ(QVTextLog::Data().entries.front().text, "x");
    EXPECT_EQ(QVTextLog::Data().entries.back().text, "y");
    EXPECT_EQ(QVTextLog::Data().entries.size(), 3u);
}

TEST_F(TextCommands, ClickWaitSlots) {
    // Each slot name needs both x and y, so a lone x is a count error.
    EXPECT_EQ(One("click_wait_position NEW, 1"), kCmdError);
    Logged(Error(1, "コマンドパラメータの指定数が間違っています\n"));
    EXPECT_EQ(One("click_wait_position NEW, 1, 2, CONTINUE, 3, 4"), kCmdDone) << Log();
    // NEW is slot 0 and CONTINUE slot 1, and one line may set both.
    EXPECT_EQ(QVClickWait::Slot(0).y, 2.0f);
    EXPECT_EQ(QVClickWait::Slot(1).x, 3.0f);
    EXPECT_EQ(One("click_wait_position_type CONTINUE, TEXT_EXTEND"), kCmdDone) << Log();
    EXPECT_EQ(QVClickWait::Slot(1).positionType, kWaitTextExtend);
    // The type has to be a bare identifier; a quoted string is refused as unknown.
    EXPECT_EQ(One("click_wait_position_type NEW, \"text_end\""), kCmdError);
    Logged(Error(1, "\"text_end\" 不明な識別子です\n"));
    EXPECT_EQ(One("click_wait_hide_alpha NEW, 300"), kCmdError);
    EXPECT_EQ(One("click_wait_show_fade_time NEW, 250, CONTINUE, 500"), kCmdDone);
    EXPECT_EQ(QVClickWait::Slot(1).fadeInTime, 500u);
    EXPECT_EQ(One("click_wait_play_number NEW"), kCmdError);
    EXPECT_EQ(One("click_wait_image"), kCmdDone);
    EXPECT_EQ(One("click_wait_image NEW, \"none\""), kCmdError);
    Logged(Error(1, "\"none\" レイヤーでもアニメーションでもありません\n"));
    // Resetting the default style also resets the click-wait slots: the fade time of 500 set above
    // returns to 0.
    QVText::InitDefaultStyle();
    EXPECT_EQ(QVClickWait::Slot(1).fadeInTime, 0u);
    EXPECT_EQ(QVClickWait::Slot(0).image, nullptr);
}

}  // namespace
