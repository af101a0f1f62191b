// Key, mouse and date commands read from scripts without a window: their errors, what they leave
// in the key groups, the key wait with the frame loop, functions started by key states, the
// pseudo-keys of window messages, and the date on a fixed clock.
#include <time.h>

#include "engine/widgets/input.h"
#include "library/core/vesk.h"
#include "platform/win/win_test.h"
#include "tests/engine/script/case_name.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class KeyCommands : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        QVInput::Init();
    }
    QVKeyGroup* Group(const char* name) {
        QVKeyGroup* g = QVInput::SearchKeyGroup(name);
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) QVSystem::ExeScript();
    }
};

struct LineError {
    const char* line;
    const char* message;  // the reported line, kind word included
    const char* command;
};

#define E(m) "エラー : t 2 行目 " m
#define I(m) "内部エラー : t 2 行目 " m
const char kCount[] = "コマンドパラメータの指定数が間違っています\n";
const LineError kLineErrors[] = {
    {"key_group \"g\"", E("コマンドパラメータの指定数が間違っています\n"), "key_group"},
    {"key_group \"KEY_A\", \"KEY_B\"", E("キーグループ \"KEY_A\" は既に定義されています\n"),
     "key_group"},
    {"key_group \"g\", \"KEY_NOPE\"", E("キー \"KEY_NOPE\" は存在しません\n"), "key_group"},
    {"set_key \"g\", \"KEY_A\"", E("キーグループ \"g\" は未定義です\n"), "set_key"},
    {"set_key \"KEY_A\"", E("コマンドパラメータの指定数が間違っています\n"), "set_key"},
    {"delete_key \"KEY_A\", \"KEY_NOPE\"", E("キー \"KEY_NOPE\" は存在しません\n"), "delete_key"},
    {"set_and_key \"KEY_A\", \"KEY_B\"", E("コマンドパラメータの指定数が間違っています\n"),
     "set_and_key"},
    {"set_wait_key \"KEY_A\", now_push, \"KEY_B\"",
     E("コマンドパラメータの指定数が間違っています\n"), "set_wait_key"},
    {"set_wait_key \"KEY_A\", up", E("キー状態 \"up\" は存在しないか、指定できません\n"),
     "set_wait_key"},
    {"delete_wait_key \"KEY_A\"", I("ReadCmdDeleteWaitKey(5) ウェイトキーの解除に失敗\n"),
     "delete_wait_key"},
    {"key_wait 1", E("コマンドパラメータの指定数が間違っています\n"), "key_wait"},
    {"key_set_function \"g\", \"f\", push", E("キーグループ \"g\" は未定義です\n"),
     "key_set_function"},
    {"key_reset_function \"KEY_A\", held", E("キー状態 \"held\" は存在しないか、指定できません\n"),
     "key_reset_function"},
    {"key_lock_interval \"KEY_A\", -1", E("時間に指定する数値は 0 以上でなければなりません\n"),
     "key_lock_interval"},
    {"get_key_state \"KEY_A\"", E("コマンドパラメータの指定数が間違っています\n"), "get_key_state"},
    {"input_key push", E("コマンドパラメータの指定数が間違っています\n"), "input_key"},
    {"free_key push, \"g\"", E("キーグループ \"g\" は未定義です\n"), "free_key"},
    {"key_group_release \"g\"", E("キーグループ \"g\" は未定義です\n"), "key_group_release"},
    {"get_mouse_x", E("コマンドパラメータの指定数が間違っています\n"), "get_mouse_x"},
    {"set_mouse_y \"a\"", E("数値を指定するところには文字列を指定できません\n"), "set_mouse_y"},
    {"year s", E("文字列型変数 \"s\" に数値を代入しようとしました\n"), "year"},
    {"second", E("コマンドパラメータの指定数が間違っています\n"), "second"},
    {"week n, n", E("コマンドパラメータの指定数が間違っています\n"), "week"},
};
#undef E
#undef I

class LineErrors : public KeyCommands, public ::testing::WithParamInterface<LineError> {};

TEST_P(LineErrors, FailWithTheirMessage) {
    const LineError& c = GetParam();
    Load(std::string("string s\n") + c.line + "\nend\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_EQ(Log(),
              c.message + Error(2, std::string(c.command) + " コマンドの実行に失敗しました\n"));
}

INSTANTIATE_TEST_SUITE_P(KeyCommands, LineErrors, ::testing::ValuesIn(kLineErrors),
                         CaseNames(kLineErrors, [](const LineError& c) { return c.line; }));

// Groups made and changed by commands; keys before a failing name stay in.
TEST_F(KeyCommands, GroupsAndTheirKeys) {
    EXPECT_EQ(RunAll("key_group \"g\", \"KEY_B\", \"KEY_A\", \"KEY_A\"\n"
                     "set_key \"g\", \"MOUSE_LEFT\"\n"
                     "delete_key \"g\", \"KEY_B\", \"KEY_C\"\n"
                     "set_and_key \"g\"\n"
                     "key_lock_interval \"g\", 100\n"
                     "key_dpush_interval \"g\", 10\n"
                     "key_group \"h\", \"KEY_Z\", \"KEY_NOPE\"\n"),
              kCmdError);
    QVKeyGroup* g = Group("g");
    EXPECT_EQ(g->keys, (std::vector<uint8_t>{30, 240}));
    EXPECT_EQ(g->allKeys, 1);
    EXPECT_EQ(g->lockInterval, 6u);
    EXPECT_EQ(g->dpushInterval, 0u);
    EXPECT_TRUE(Logged("警告 : t 3 行目 キーグループに含まれないキー \"KEY_C\" を指定しました\n"));
    EXPECT_EQ(Group("h")->keys, std::vector<uint8_t>{44});
}

// get_key_state by the state's bits: a lock-out reads pull, a double push dpush, a hold its
// held state; the number into a number variable, the keyword into a text variable.
TEST_F(KeyCommands, GetKeyState) {
    const struct {
        uint8_t state;
        double number;
        const char* word;
    } rows[] = {{1, 0, "pull"},   {9, 1, "now_pull"}, {2, 2, "push"},        {10, 3, "now_push"},
                {14, 4, "dpush"}, {0x21, 0, "pull"},  {0x2a, 3, "now_push"}, {0x12, 2, "push"}};
    for (const auto& r : rows) {
        Group("KEY_A")->state = r.state;
        ASSERT_EQ(RunAll("value n\nstring s\nget_key_state \"KEY_A\", n\n"
                         "get_key_state \"KEY_A\", s\nend\n"),
                  kCmdEnd)
            << Log();
        EXPECT_EQ(Number("n"), r.number) << int(r.state);
        EXPECT_EQ(Text("s"), r.word) << int(r.state);
        QVVariable::ReleaseNormalAll(false);
    }
    Group("KEY_A")->state = 0;
    EXPECT_EQ(RunAll("value n\nget_key_state \"KEY_A\", n\n"), kCmdError);
    EXPECT_TRUE(Logged("内部エラー : t 2 行目 ReadCmdGetKeyState(6) キー状態が不明\n"));
}

// input_key holds each group in a state, free_key ends the hold; the switches and functions.
TEST_F(KeyCommands, HoldsSwitchesAndFunctions) {
    EXPECT_EQ(RunAll("input_key push, \"KEY_A\", \"KEY_B\"\n"
                     "free_key pull, \"KEY_B\"\n"
                     "key_invalid\nleft_click_invalid\nwheel_click_invalid\n"
                     "key_set_function \"KEY_C\", \"f\", dpush\n"
                     "key_set_function \"KEY_C\", \"g\", now_pull\n"
                     "key_reset_function \"KEY_C\", dpush\nend\n"),
              kCmdEnd)
        << Log();
    EXPECT_EQ(Group("KEY_A")->state, 0x12);
    EXPECT_EQ(Group("KEY_B")->state, 2);
    const auto& in = QVInput::State();
    EXPECT_FALSE(in.keyValid);
    EXPECT_FALSE(in.clickValid[0]);
    EXPECT_TRUE(in.clickValid[1]);
    EXPECT_FALSE(in.clickValid[2]);
    EXPECT_EQ(Group("KEY_C")->functions[1], "g");
    EXPECT_EQ(Group("KEY_C")->functions[4], "");
    EXPECT_EQ(RunAll("key_valid\nleft_click_valid\nwheel_click_valid\nend\n"), kCmdEnd);
    EXPECT_TRUE(in.keyValid && in.clickValid[0] && in.clickValid[2]);
}

// The mouse position of the record; a text variable is left as it was.
TEST_F(KeyCommands, MousePosition) {
    ASSERT_EQ(RunAll("value x, y\nstring s\ns = \"keep\"\nset_mouse_x 12\nset_mouse_y 34\n"
                     "get_mouse_x x\nget_mouse_y y\nget_mouse_x s\nset_mouse_x -5000000\nend\n"),
              kCmdEnd)
        << Log();
    EXPECT_EQ(Number("x"), 12);
    EXPECT_EQ(Number("y"), 34);
    EXPECT_EQ(Text("s"), "keep");
    EXPECT_EQ(QVInput::State().mouseX, -5000000);
}

// The wait-key set: pairs appended, a group once only (with its warning); the wait ends on its
// key and state and not on others, and nothing is read while it is pending.
TEST_F(KeyCommands, KeyWaitEndsOnItsKeyOnly) {
    Load(
        "value n\n"
        "set_wait_key \"TASKTRAY_LEFT\", now_push, \"TASKTRAY_RIGHT\", pull\n"
        "delete_wait_key \"TASKTRAY_RIGHT\"\n"
        "set_wait_key \"TASKTRAY_LEFT\", push\n"
        "key_wait\n"
        "n = 1\n"
        "end\n");
    Frames(5);
    EXPECT_TRUE(
        Logged("警告 : t 4 行目 キーグループに既に含まれているキーを指定しました\n"
               "このキーは追加しませんでした\n"));
    ASSERT_EQ(QVCommand::State().waitKeys.size(), 1u);
    Frames(10);
    EXPECT_EQ(Number("n"), 0);
    QVInput::State().trayRight = true;  // another key
    Frames(3);
    EXPECT_EQ(Number("n"), 0);
    QVInput::State().trayLeft = true;
    Frames(1);  // the wait ends in this frame and the next line is read at once
    EXPECT_EQ(Number("n"), 1);
    EXPECT_FALSE(QVCommand::State().keyWaitActive);
    EXPECT_EQ(QVCommand::State().waitKeys.size(), 1u);  // kept for the next wait
}

// key_wait_hold ended by a now_push: the updates stop, so the group keeps reading now_push,
// and its now_push function starts once, not again in every frozen frame. After
// key_hold_release a press, a release and a press in the next frame make a double push, which
// starts the dpush function.
TEST_F(KeyCommands, FunctionsStartOncePerEdge) {
    Load(
        "value n, d, s\n"
        "key_set_function \"TASKTRAY_LEFT\", \"f\", now_push\n"
        "key_set_function \"TASKTRAY_LEFT\", \"g\", dpush\n"
        "set_wait_key \"TASKTRAY_LEFT\", now_push\n"
        "key_wait_hold\n"
        "get_key_state \"TASKTRAY_LEFT\", s\n"
        "key_hold_release\n"
        "loop 1\n"
        "loop_end\n"
        "end\n"
        "function f\n"
        "n = n + 1\n"
        "function_end\n"
        "function g\n"
        "d = d + 1\n"
        "function_end\n");
    Frames(6);
    QVInput::State().trayLeft = true;
    Frames(10);
    EXPECT_EQ(Number("n"), 1);
    EXPECT_EQ(Number("s"), 3);  // still now_push, frozen
    EXPECT_TRUE(QVSystem::State().inputUpdate);
    EXPECT_EQ(Group("TASKTRAY_LEFT")->state, kKeyPull);
    QVInput::State().trayLeft = true;
    Frames(2);
    QVInput::State().trayLeft = true;
    Frames(10);
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(Number("d"), 1);
    EXPECT_EQ(QVSystem::GetStatus(), 0u) << Log();
}

// Window messages as pseudo-keys: the close and the minimise are kept from the window only when
// a group on their key has a function, which then starts once; the tray buttons always arrive.
TEST_F(KeyCommands, CloseMinimiseAndTrayMessages) {
    EXPECT_TRUE(Vesk::MessageProc(win::WM_CLOSE, 0, 0));
    EXPECT_TRUE(Vesk::MessageProc(win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0));
    Load(
        "value c, m, t\n"
        "key_set_function \"WIN_CLOSE\", \"onclose\", now_push\n"
        "key_group \"both\", \"WIN_MINIMIZE\", \"TASKTRAY_RIGHT\"\n"
        "key_set_function \"both\", \"onmin\", now_push\n"
        "key_set_function \"TASKTRAY_LEFT\", \"ontray\", now_push\n"
        "loop 1\n"
        "loop_end\n"
        "end\n"
        "function onclose\nc = c + 1\nfunction_end\n"
        "function onmin\nm = m + 1\nfunction_end\n"
        "function ontray\nt = t + 1\nfunction_end\n");
    Frames(6);
    EXPECT_FALSE(Vesk::MessageProc(win::WM_CLOSE, 0, 0));
    Frames(5);
    EXPECT_FALSE(Vesk::MessageProc(win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0));
    Frames(5);
    EXPECT_TRUE(Vesk::MessageProc(win::WM_USER + 100, 0, win::WM_LBUTTONDOWN));
    Frames(5);
    EXPECT_TRUE(Vesk::MessageProc(win::WM_USER + 100, 0, win::WM_RBUTTONDOWN));
    Frames(5);
    EXPECT_EQ(Number("c"), 1);
    EXPECT_EQ(Number("m"), 2);
    EXPECT_EQ(Number("t"), 1);
    // Without its function the close goes ahead again.
    Group("WIN_CLOSE")->SetFunction(kKeyNowPush, "");
    EXPECT_TRUE(Vesk::MessageProc(win::WM_CLOSE, 0, 0));
}

// A key group released while a key wait holds it: the wait no longer names it.
TEST_F(KeyCommands, ReleasedGroupLeavesTheWait) {
    ASSERT_EQ(RunAll("key_group \"g\", \"KEY_A\"\nset_wait_key \"g\", push, \"KEY_B\", push\n"
                     "key_group_release \"g\"\nend\n"),
              kCmdEnd)
        << Log();
    ASSERT_EQ(QVCommand::State().waitKeys.size(), 1u);
    EXPECT_EQ(QVCommand::State().waitKeys[0].group, Group("KEY_B"));
    EXPECT_EQ(QVInput::SearchKeyGroup("g"), nullptr);
}

// The date and time fields on a fixed clock, each read afresh: two reads across the change of
// an hour come from two moments.
TEST_F(KeyCommands, DateAndTimeOnAFixedClock) {
    win::test::Reset();
    win::test::UseVirtualClock(1000, 0);
    tm fixed{};
    fixed.tm_year = 2024 - 1900;
    fixed.tm_mon = 1;  // February
    fixed.tm_mday = 29;
    fixed.tm_hour = 10;
    fixed.tm_min = 59;
    fixed.tm_sec = 59;
    fixed.tm_isdst = -1;
    time_t at = mktime(&fixed);  // local time
    win::test::FixCalendarTime(at);
    Load(
        "value y, mo, d, w, h, mi, s, h2, mi2\n"
        "year y\nmonth mo\nday d\nweek w\nhour h\nminute mi\nsecond s\n"
        "hour h2\nminute mi2\nend\n");
    for (int i = 0; i < 8; ++i) ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    win::test::AdvanceClock(1000);  // one second on: 11:00:00
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Number("y"), 2024);
    EXPECT_EQ(Number("mo"), 2);
    EXPECT_EQ(Number("d"), 29);
    EXPECT_EQ(Number("w"), 4);  // a Thursday
    EXPECT_EQ(Number("h"), 10);
    EXPECT_EQ(Number("mi"), 59);
    EXPECT_EQ(Number("s"), 59);
    EXPECT_EQ(Number("h2"), 11);
    EXPECT_EQ(Number("mi2"), 0);
    win::test::Reset();
}

}  // namespace
