// Selection settings read from script lines: the fields of the select manager they leave, the
// default layouts they rebuild or leave fixed, and the error texts of bad values.
#include <functional>
#include <string>

#include "engine/widgets/select.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

// Drives the selection settings through script text and checks what they leave in the select
// manager's data. That data is shared between cases, so the fixture puts back a known style of
// size 20, drops the motions and rebuilds the default layouts before a case runs. One test runs
// valid lines and hands the manager's data to a check function for each case. The other reads a
// single bad command, looks for its message in the log and compares the style with a copy taken
// beforehand.
class SelectCommands : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        auto& d = QVSelectMgr::Flags();
        d.style = QVSelectSetting{};
        d.style.size = 20;
        // A layout fixed by an earlier select_rect would otherwise carry over into the next case.
        d.layoutFixed = 0;
        d.appear.clear();
        d.disappear.clear();
        // Comes after the size is set, because the default strips take their height from it.
        QVSelectMgr::BuildDefaultLayout();
    }
    void TearDown() override {
        QVSelectMgr::ReleaseAll();
        ScriptRun::TearDown();
    }
};

using Check = std::function<void(const QVSelectMgr::Data&)>;

struct Case {
    const char* lines;
    Check check;
};

// Each case's lines succeed and leave the manager as its check expects.
TEST_F(SelectCommands, SettingsLeaveTheirFields) {
    // The outer index of layouts, appear and disappear is the number of choices less one, the
    // inner index the choice.
    const Case cases[] = {
        {"select_font_alpha 128\nselect_font_color 255, 0, 0\n",
         [](auto& d) { EXPECT_EQ(d.style.color, 0x80FF0000u); }},
        {"select_font_color 255, 0, 0\nselect_font_alpha 128\n",
         [](auto& d) { EXPECT_EQ(d.style.color, 0x80FF0000u); }},
        {"select_text_shadow_color 1, 2, 3\nselect_ruby_shadow_alpha 7\n",
         [](auto& d) {
             // Setting the colour keeps the alpha byte FF, and setting an alpha keeps the colour
             // bytes, here 0.
             EXPECT_EQ(d.style.shadowColor, 0xFF010203u);
             EXPECT_EQ(d.style.rubyShadowColor, 0x07000000u);
         }},
        {"select_text_angle 90, 0, -90\n",
         [](auto& d) {
             // A full turn is 65535, so 90 degrees gives 65535 * 90 / 360 = 16383.75, cut toward
             // zero for both signs.
             EXPECT_EQ(d.style.angles[0], 16383);
             EXPECT_EQ(d.style.angles[1], 0);
             EXPECT_EQ(d.style.angles[2], -16383);
         }},
        {"select_text_angle 360, 0, 0\n", [](auto& d) { EXPECT_EQ(d.style.angles[0], 65535); }},
        {"select_text_form VERTICAL_HALF90\n", [](auto& d) { EXPECT_EQ(d.style.form, 0x46); }},
        {"select_text_form VERTICAL_HALF90\nselect_text_form VERTICAL_FULL90\n",
         [](auto& d) { EXPECT_EQ(d.style.form, 0x76); }},
        {"select_motion 500, 100, 200, 500, 300, 400\n",
         [](auto& d) {
             // The delay is turned from milliseconds into frames, 500 * 60 / 1000 = 30, while the
             // move and fade times stay as given.
             EXPECT_EQ(d.appear[0][0].delay, 30u);
             EXPECT_EQ(d.appear[0][0].move, 100u);
             EXPECT_EQ(d.disappear[0][0].fade, 400u);
             EXPECT_EQ(d.appear[1].size(), 2u);
         }},
        {"select_font \"a\", 40, bold_italic\n",
         [](auto& d) {
             EXPECT_EQ(d.style.size, 40u);
             EXPECT_EQ(d.style.bold + d.style.italic, 2);
             // Ten choices of 40: 490 high, the first strip starts at 240 - 245.
             EXPECT_EQ(d.layouts[9][0].shown.y, -5.0f);
         }},
        {"select_font_size 30\nselect_text_form VERTICAL\n",
         [](auto& d) {
             // Vertical choices run from right to left: two columns of 30 and a gap of 10 are 70
             // wide, centred on 320, so they start at 285 and 325.
             EXPECT_EQ(d.layouts[1][0].shown.x, 325.0f);
             EXPECT_EQ(d.layouts[1][1].shown.x, 285.0f);
             EXPECT_EQ(d.layouts[1][1].shown.h, 480.0f);
         }},
        {"select_rect 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1\n"
         "select_font_size 50\n",
         [](auto& d) {
             EXPECT_EQ(d.layoutFixed, 1);
             // Each choice takes twelve numbers, a rectangle each for start, shown and end, so 24
             // numbers set the layout for two choices.
             EXPECT_EQ(d.layouts[1][0].start.x, 1.0f);
             EXPECT_EQ(d.layouts[1][0].end.h, 12.0f);
             // Other counts keep the layout of size 20, the font change notwithstanding.
             EXPECT_EQ(d.layouts[0][0].shown.h, 20.0f);
         }},
        {"select_loop_off\nselect_mouse_move_on\nselect_text_proportional\nselect_ruby_off\n",
         [](auto& d) {
             EXPECT_EQ(d.loop, 0);
             EXPECT_EQ(d.mouseMove, 1);
             EXPECT_EQ(d.style.proportional, 1);
             EXPECT_EQ(d.style.rubyOn, 0);
         }},
        {"key_group \"k\", \"KEY_A\"\nselect_key \"k\", push\nselect_next_key\n",
         [](auto& d) {
             // Stops this check before decide[0] is read from an empty list.
             ASSERT_EQ(d.decide.size(), 1u);
             EXPECT_EQ(d.decide[0].state, 2);
             // The command without arguments is accepted and leaves no keys.
             EXPECT_TRUE(d.next.empty());
         }},
    };
    for (const Case& c : cases) {
        // Cases share one test body, so each is set up and torn down by hand.
        SetUp();
        Load(c.lines);
        RunLines(c.lines);
        EXPECT_EQ(Log(), "") << c.lines;
        c.check(QVSelectMgr::Flags());
        TearDown();
    }
    // The last case has already been torn down, so this gives the framework's own TearDown a
    // fixture to release.
    SetUp();
}

// Bad values: the error text (no internal error), and the setting left as it was.
TEST_F(SelectCommands, BadValuesReportAndChangeNothing) {
    // One failure can log several messages, so the same line may appear twice, each time with
    // another message to find.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"select_font_alpha 256\n", "不透明度に指定する数値は 0 以上 255 以下でなければなりません"},
        {"select_font_color 0, -1, 0\n", "色に指定する数値は 0 以上 255 以下でなければなりません"},
        {"select_font_size 0\n", "フォントサイズに指定する数値は 1 以上でなければなりません"},
        {"select_text_tab_size -1\n", "サイズに指定する数値は 0 以上でなければなりません"},
        {"select_key \"nothing\", push\n", "キーグループ \"nothing\" は未定義です"},
        {"select_key \"nothing\"\n", "コマンドパラメータの指定数が間違っています"},
        {"select_motion 1, 2, 3, 4, 5\n", "コマンドパラメータの指定数が間違っています"},
        {"select_rect\n", "コマンドパラメータの指定数が間違っています"},
        {"select_loop_on 1\n", "コマンドパラメータの指定数が間違っています"},
        {"select_cancel\n", "選択肢を実行していない状態でキャンセルをしようとしました"},
        {"select \"A\", \"a\", \"B\"\n", "select コマンドの実行に失敗しました"},
        // Choices come in pairs of a text and a label.
        {"select \"A\", \"a\", \"B\"\n", "コマンドパラメータの指定数が間違っています"},
        {"select \"A\", \"a\", \"B\", \"b\", \"C\"\n",
         "コマンドパラメータの指定数が間違っています"},
    };
    for (const auto& c : cases) {
        SetUp();
        // A copy, since the manager's own style could change under a reference.
        const QVSelectSetting before = QVSelectMgr::Flags().style;
        Load(c.line);
        EXPECT_EQ(QVCommand::ReadCommand(), kCmdError) << c.line;
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.line << Log();
        EXPECT_EQ(Log().find("内部エラー"), std::string::npos) << c.line << Log();
        EXPECT_EQ(QVSelectMgr::Flags().style.color, before.color);
        EXPECT_EQ(QVSelectMgr::Flags().style.size, before.size);
        // A refused select must not leave a list of choices behind.
        EXPECT_EQ(QVSelectMgr::Flags().list, nullptr);
        TearDown();
    }
    SetUp();
}

}  // namespace
