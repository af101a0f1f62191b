// Tool hints frame by frame at 60 frames a second: the tip after the show time, gone after the
// hide time or when the mouse leaves, the show function started once, and the commands' errors.
#include "engine/widgets/tool_hint.h"

#include "engine/script/function.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widgets.h"
#include "tests/engine/script/case_name.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class ToolHints : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        QVInput::Init();
    }
    void TearDown() override {
        QVToolHint::ReleaseAll();
        ScriptRun::TearDown();
    }
    // `n` frames with the mouse at (x, y); the functions started run to their end.
    void Frames(int n, int x, int y) {
        for (int k = 0; k < n; ++k) {
            QVInput::State().mouseX = x;
            QVInput::State().mouseY = y;
            ASSERT_TRUE(QVToolHint::Execute()) << Log();
            for (int guard = 0; !QVFunction::State().frames.empty() && guard < 100; ++guard) {
                QVCommandId r = QVCommand::ReadCommand();
                ASSERT_TRUE(r == kCmdDone || r == kCmdSkipped) << r << Log();
            }
        }
    }
    std::string Tip(const char* name) { return QVToolHint::SearchName(name)->tip; }
    // Frames with the mouse at (x, y) until the tip of "h" is shown (or hidden); at most 2000.
    int Until(bool shown, int x, int y) {
        int n = 0;
        while (n < 2000 && (QVToolHint::SearchName("h")->shown != 0) != shown) {
            Frames(1, x, y);
            ++n;
        }
        return n;
    }
};

// Default times over a resting mouse: the tip after 500 ms (30 frames), gone 5000 ms (300
// frames) later, back 500 ms after that; leaving hides it at once; the right edge is outside.
TEST_F(ToolHints, ShowAndHideTimes) {
    ASSERT_EQ(RunAll("value n\n"
                     "tool_hint \"h\"\n"
                     "tool_hint_text \"h\", \"%s pages\", n\n"
                     "tool_hint_rect \"h\", 10, 10, 20, 20\n"
                     "end\n"),
              kCmdEnd)
        << Log();
    EXPECT_NEAR(Until(true, 15, 15), 30, 1);
    EXPECT_EQ(Tip("h"), "0.0000000000 pages");
    EXPECT_NEAR(Until(false, 15, 15), 300, 1);
    EXPECT_EQ(Tip("h"), "");
    EXPECT_NEAR(Until(true, 15, 15), 30, 1);
    Frames(1, 30, 15);  // the right edge
    EXPECT_EQ(Tip("h"), "");
    // A hide time of 0 keeps the tip until the mouse leaves.
    ASSERT_EQ(RunAll("tool_hint_show_timing \"h\", 100, 0\nend\n"), kCmdEnd) << Log();
    EXPECT_NEAR(Until(true, 29, 29), 6, 1);
    Frames(1000, 29, 29);
    EXPECT_EQ(Tip("h"), "0.0000000000 pages");
}

// A show function starts once and shows no tip; leaving and coming back does not start it again;
// tool_hint_show shows the tip, and once that is hidden the function can start once more.
TEST_F(ToolHints, ShowFunctionStartsOnce) {
    const std::string setup =
        "value n\n"
        "tool_hint \"h\"\n"
        "tool_hint_rect \"h\", 0, 0, 10, 10\n"
        "tool_hint_text \"h\", \"tip\"\n"
        "tool_hint_show_function \"h\", \"f\"\n";
    Load(setup + "tool_hint_show \"h\"\nend\nfunction f\nn = n + 1\nfunction_end\n");
    RunLines(setup);
    Frames(40, 5, 5);
    EXPECT_EQ(Number("n"), 1);
    EXPECT_EQ(Tip("h"), "");
    Frames(5, 50, 50);
    Frames(100, 5, 5);
    EXPECT_EQ(Number("n"), 1);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Tip("h"), "tip");
    Frames(1, 50, 50);
    Frames(40, 5, 5);
    EXPECT_EQ(Number("n"), 2);
}

struct LineError {
    const char* line;
    const char* message;
    const char* command;
};

#define E(m) "エラー : t 2 行目 " m
const LineError kLineErrors[] = {
    {"tool_hint \"h\"", E("ツールヒント \"h\" は既に定義されています\n"), "tool_hint"},
    {"tool_hint_balloon \"2b\"", E("\"2b\" は名前に使用できません\n"), "tool_hint_balloon"},
    {"tool_hint_rect \"h\", 0, 0, 1, 1, \"h\", 0, 0, 1",
     E("コマンドパラメータの指定数が間違っています\n"), "tool_hint_rect"},
    {"tool_hint_text \"x\", \"t\"", E("ツールヒント \"x\" は未定義です\n"), "tool_hint_text"},
    {"tool_hint_text \"h\", \"t\", \"h\"", E("コマンドパラメータの指定数が間違っています\n"),
     "tool_hint_text"},
    {"tool_hint_back_color \"h\", 0, 256, 0",
     E("色に指定する数値は 0 以上 255 以下でなければなりません\n"), "tool_hint_back_color"},
    {"tool_hint_position \"h\", -1, 0", E("位置に指定する数値は 0 以上でなければなりません\n"),
     "tool_hint_position"},
    {"tool_hint_width \"h\", -5", E("幅に指定する数値は 0 以上でなければなりません\n"),
     "tool_hint_width"},
    {"tool_hint_release \"h\", \"x\"", E("ツールヒント \"x\" は未定義です\n"), "tool_hint_release"},
};
#undef E

class ToolHintLineErrors : public ToolHints, public ::testing::WithParamInterface<LineError> {};

TEST_P(ToolHintLineErrors, FailWithTheirMessage) {
    const LineError& c = GetParam();
    Load(std::string("tool_hint \"h\"\n") + c.line + "\nend\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_EQ(Log(),
              c.message + Error(2, std::string(c.command) + " コマンドの実行に失敗しました\n"));
}

INSTANTIATE_TEST_SUITE_P(ToolHints, ToolHintLineErrors, ::testing::ValuesIn(kLineErrors),
                         CaseNames(kLineErrors, [](const LineError& c) { return c.line; }));

// The count is checked before any hint changes.
TEST_F(ToolHints, CountCheckedFirst) {
    EXPECT_EQ(RunAll("tool_hint \"h\"\ntool_hint_rect \"h\", 1, 2, 3, 4, \"h\", 5, 6, 7\nend\n"),
              kCmdError);
    EXPECT_EQ(QVToolHint::SearchName("h")->right, 0);
}

}  // namespace
