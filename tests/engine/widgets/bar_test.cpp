// Bars without pictures (made with the pictures-optional flag), frame by frame: the range and the
// value, a drag in the track, the function at the drag's end, an empty range; the bar commands'
// errors.
#include "engine/widgets/bar.h"

#include "engine/script/function.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widgets.h"
#include "tests/engine/script/case_name.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class Bars : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        QVInput::Init();
        std::string none[7];
        bar_ = QVBar::CreateSlideBar("b", none, true);
        ASSERT_NE(bar_, nullptr);
    }
    void TearDown() override {
        QVBar::ReleaseAll(false);
        QVButton::ReleaseAll(false);
        ScriptRun::TearDown();
    }
    // One frame: the mouse at (x, y), the left button as given, then the bars and the buttons;
    // the functions started run to their end.
    void Frame(int x, int y, bool left) {
        auto& in = QVInput::State();
        in.mouseX = x;
        in.mouseY = y;
        in.down[kKeyMouseLeft] = left ? 1 : 0;
        ASSERT_TRUE(QVBar::Execute()) << Log();
        ASSERT_TRUE(QVButton::Execute()) << Log();
        for (int guard = 0; !QVFunction::State().frames.empty() && guard < 100; ++guard) {
            QVCommandId r = QVCommand::ReadCommand();
            ASSERT_TRUE(r == kCmdDone || r == kCmdSkipped) << r << Log();
        }
    }
    QVBarRecord* bar_ = nullptr;
};

// bar_range lowers a value above the new maximum; a drag in a 100-pixel track follows the mouse
// while the button is down and the mouse stays in the track, bar_set_value meanwhile does
// nothing, and the release starts the function once.
TEST_F(Bars, RangeValueAndDrag) {
    const std::string setup =
        "value d, v\n"
        "bar_set_value \"b\", 150\n"
        "bar_range \"b\", 0, 100\n"
        "bar_get_value \"b\", v\n"
        "bar_set_func \"b\", \"done\"\n";
    Load(setup + "bar_set_value \"b\", 10\nend\nfunction done\nd = d + 1\nfunction_end\n");
    RunLines(setup);
    EXPECT_EQ(Number("v"), 100);
    QVBar::SetValid(*bar_, true);  // as bar_show has it
    QVBar::Show(*bar_, VESKRECT{10, 10, 100, 10}, 0);
    const struct {
        int x, y;
        bool left;
        double value;
        int done;
    } rows[] = {
        {60, 15, false, 100, 0},  // up: nothing
        {60, 15, true, 50, 0},   {85, 12, true, 75, 0}, {110, 20, true, 100, 0},
        {10, 10, true, 0, 0},    {10, 10, false, 0, 1}, {40, 15, false, 0, 1},
        {40, 30, true, 0, 1},  // down outside the track
    };
    int frame = 0;
    for (const auto& r : rows) {
        Frame(r.x, r.y, r.left);
        SCOPED_TRACE("frame " + std::to_string(frame++));
        EXPECT_DOUBLE_EQ(bar_->value, r.value);
        EXPECT_EQ(Number("d"), r.done);
        if (frame == 3) {
            ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);  // bar_set_value during the drag
            EXPECT_DOUBLE_EQ(bar_->value, 75);
        }
    }
    EXPECT_EQ(Log(), "");
}

// A disabled bar takes no click in its track: the value stays and the function does not start;
// enabled again, the same click drags.
TEST_F(Bars, DisabledBarTakesNoClick) {
    Load("value d\nend\nfunction done\nd = d + 1\nfunction_end\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    bar_->function = "done";
    QVBar::SetValid(*bar_, true);
    QVBar::Show(*bar_, VESKRECT{10, 10, 100, 10}, 0);
    QVBar::SetValid(*bar_, false);
    for (bool left : {true, false}) Frame(60, 15, left);
    EXPECT_DOUBLE_EQ(bar_->value, 0);
    EXPECT_EQ(bar_->dragging, 0);
    EXPECT_EQ(Number("d"), 0);
    QVBar::SetValid(*bar_, true);
    for (bool left : {true, false}) Frame(60, 15, left);
    EXPECT_DOUBLE_EQ(bar_->value, 127.5);
    EXPECT_EQ(Number("d"), 1);
}

// Maximum equal to minimum: values and drags give the minimum, never a division by zero.
TEST_F(Bars, EmptyRange) {
    ASSERT_EQ(RunAll("bar_range \"b\", 5, 5\nbar_set_value \"b\", 7\nend\n"), kCmdEnd) << Log();
    EXPECT_EQ(bar_->value, 5);
    QVBar::Show(*bar_, VESKRECT{0, 0, 0, 0}, 0);
    Frame(0, 0, true);
    EXPECT_EQ(bar_->value, 5);
}

struct LineError {
    const char* line;
    const char* message;
    const char* command;
};

#define E(m) "エラー : t 2 行目 " m
const LineError kLineErrors[] = {
    {"bar \"c\", \"\", \"\", \"\"",
     E("バーレイヤーが設定されていません\n")
         E("\"バーレイヤー名\" 指定した名前が間違っている可能性があります\n間違っていない場合は"
           "内部エラーです\n"),
     "bar"},
    {"bar \"b\", \"\", \"\", \"\"", E("バー \"b\" は既に定義されています\n"), "bar"},
    {"bar \"c\", \"\", \"\", \"\", \"knob\", \"\", \"\", \"\"",
     E("\"knob\" レイヤーでもアニメーションでもありません\n")
         E("\"バーレイヤー名\" 指定した名前が間違っている可能性があります\n間違っていない場合は"
           "内部エラーです\n"),
     "bar"},
    {"bar \"c\", \"\", \"\"", E("コマンドパラメータの指定数が間違っています\n"), "bar"},
    {"bar_show \"x\", 0, 0, 1, 1", E("バー \"x\" は未定義です\n"), "bar_show"},
    {"bar_get_value \"b\", s", E("文字列型変数 \"s\" に数値を代入しようとしました\n"),
     "bar_get_value"},
    {"bar_get_value \"b\", nothing", E("変数 \"nothing\" は未定義です\n"), "bar_get_value"},
    {"bar_on_alpha \"b\", 300", E("不透明度に指定する数値は 0 以上 255 以下でなければなりません\n"),
     "bar_on_alpha"},
    {"bar_release \"b\", \"x\"", E("バー \"x\" は未定義です\n"), "bar_release"},
};
#undef E

class BarLineErrors : public Bars, public ::testing::WithParamInterface<LineError> {};

TEST_P(BarLineErrors, FailWithTheirMessage) {
    const LineError& c = GetParam();
    Load(std::string("string s\n") + c.line + "\nend\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_EQ(Log(),
              c.message + Error(2, std::string(c.command) + " コマンドの実行に失敗しました\n"));
}

INSTANTIATE_TEST_SUITE_P(Bars, BarLineErrors, ::testing::ValuesIn(kLineErrors),
                         CaseNames(kLineErrors, [](const LineError& c) { return c.line; }));

// A knob that cannot be made (its picture is missing) leaves no button behind.
TEST_F(Bars, FailedKnobLeavesNoButton) {
    std::string names[7] = {"", "", "", "nolayer"};
    EXPECT_EQ(QVBar::CreateSlideBar("c", names, true), nullptr);
    EXPECT_TRUE(QVButton::Buttons().empty());
}

}  // namespace
