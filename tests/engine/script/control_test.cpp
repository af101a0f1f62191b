// Labels, if chains, loops, script functions, void and debug blocks, read line by line from one
// script. A script checks its own values with lines such as `calc 1 / (a == 7)`, which divide by
// zero when wrong, so a correct run leaves the log empty.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/script/event.h"
#include "engine/script/function.h"
#include "engine/script/variable.h"
#include "script_run_fixture.h"
#include "tests/engine/script/case_name.h"
#include "tests/support/temp_folder.h"

namespace {

// Shared by the plain tests and by both tables of scripts below. It adds one way to run a script
// to its finish; tests that look at the state between two lines call ReadCommand themselves
// instead.
class Control : public ScriptRun {
  protected:
    // Runs the script until it ends or fails, however many lines that takes.
    QVCommandId RunAll(const std::string& text) {
        // Loading does not empty the log, so a test that runs two scripts finds the reports of
        // both unless it opens the log again.
        Load(text);
        // There is no limit on the lines read, so a script passed here must reach `end` or fail;
        // one that loops for ever would hang the test. The recursion case needs this, as it reads
        // thousands of lines before its error.
        for (;;) {
            // Results other than these two count as progress, so a line passed over under
            // debug_error_ignore does not end the run.
            QVCommandId r = QVCommand::ReadCommand();
            if (r == kCmdError || r == kCmdEnd) return r;
        }
    }
};

// A row needs no expected value of its own, because the script holds the check: `calc 1 / (a ==
// 2)` is 1 / 1 when a is 2 and 1 / 0 otherwise, which is an error.
struct CleanCase {
    // CaseName turns this into the test's name, with spaces and underscores as separators: "goto
    // backwards counts like a loop" is listed as goto_backwards_counts_like_a_loop.
    const char* name;
    const char* script;
};

// Each script runs to its `end` without any report.
const CleanCase kClean[] = {
    {"else branch runs when if is false",
     "value a\nif 0\na = 1\nelse\na = 2\nendif\ncalc 1 / (a == 2)\nend\n"},
    {"a taken if leaves the elseif condition unevaluated",
     "value a\nif 1\na = 1\nelseif 1 / 0\na = 2\nelse\na = 3\nendif\ncalc 1 / (a == 1)\nend\n"},
    {"elseif chain picks the first true condition",
     "value a, b\nb = 3\nif b == 1\na = 1\nelseif b == 3\na = 3\nelseif b > 2\na = 4\nelse\na = "
     "5\nendif\n"
     "calc 1 / (a == 3)\nend\n"},
    {"a text condition is true when not empty",
     "value a\nstring s\nif s\na = 1\nendif\ns = \"x\"\nif s\na = a + 2\nendif\ncalc 1 / (a == "
     "2)\nend\n"},
    {"an if inside a skipped branch is not evaluated and keeps it skipped",
     "value a\nif 0\nif 1 / 0\na = 1\nelseif 1 / 0\na = 2\nelse\na = 3\nendif\nelse\na = a + "
     "10\nendif\n"
     "calc 1 / (a == 10)\nend\n"},
    {"a loop runs while its condition holds",
     "value i, n\nloop i < 5\ni = i + 1\nn = n + 2\nloop_end\ncalc 1 / (i == 5 && n == 10)\nend\n"},
    {"a loop whose condition is false at first skips its body",
     "value i\nloop 0\ni = 1 / 0\nloop_end\ncalc 1 / (i == 0)\nend\n"},
    {"loop_exit inside an if leaves the innermost loop only",
     "value i, j, n\nloop i < 3\ni = i + 1\nj = 0\nloop 1\nj = j + 1\nif j == "
     "4\nloop_exit\nendif\nn = n + 1\n"
     "loop_end\nloop_end\ncalc 1 / (i == 3 && j == 4 && n == 9)\nend\n"},
    {"goto into an if block goes on inside it",
     "value a\ngoto \"inside\"\nif 0\ninside:\na = 1\nelse\na = 2\nendif\ncalc 1 / (a == "
     "1)\nend\n"},
    {"goto backwards counts like a loop",
     "value a\nagain:\na = a + 1\nif a < 4\ngoto \"again\"\nendif\ncalc 1 / (a == 4)\nend\n"},
    {"a call with value and text arguments returns to the caller",
     "value r\nstring t\nfunction_call \"add\", 2, 3, \"ab\"\ncalc 1 / (r == 5 && t == "
     "\"ab!\")\nend\n"
     "function add\nlocal_value x, y\nlocal_string s\nfunction_valparam 1, x, 2, "
     "y\nfunction_strparam 3, s\n"
     "r = x + y\nt = s + \"!\"\nfunction_end\n"},
    {"a number argument read as text has ten digits, a text read as number its digits",
     "string t\nvalue v\nfunction_call \"f\", 3, \"12.5abc\"\ncalc 1 / (t == \"3.0000000000\" && v "
     "== 12.5)\nend\n"
     "function f\nfunction_strparam 1, t\nfunction_valparam 2, v\nfunction_end\n"},
    {"a name that is no command calls the declared-by-search function",
     "value r\nfunction_call \"set\", 7\ncalc 1 / (r == 7)\nend\nfunction set\nfunction_valparam "
     "1, r\n"
     "function_end\n"},
    {"a local variable hides the normal and the global one until function_end",
     "value a\nglobal_value g\na = 1\ng = 2\nfunction_call \"f\"\ncalc 1 / (a == 1 && g == "
     "2)\nend\n"
     "function f\nlocal_value a, g\na = 5\ng = 6\ncalc 1 / (a == 5 && g == 6)\nfunction_end\n"},
    {"recursion keeps a local table per call",
     "value r\nfunction_call \"fact\", 5\ncalc 1 / (r == 120)\nend\n"
     "function fact\nlocal_value n\nfunction_valparam 1, n\nif n <= 1\nr = 1\nelse\nfunction_call "
     "\"fact\", n - 1\n"
     "r = r * n\nendif\nfunction_end\n"},
    {"goto inside a called body searches past other bodies and keeps the call's locals",
     "value r\nfunction_call \"g\"\ncalc 1 / (r == 3)\nend\nfunction other\nlocal_value "
     "n\nfunction_end\n"
     "function g\nlocal_value n\nagain:\nn = n + 1\nif n < 3\ngoto \"again\"\nendif\nr = "
     "n\nfunction_end\n"},
    {"function_exit inside a loop skips to the body's end",
     "value i\nfunction_call \"f\"\ncalc 1 / (i == 3)\nend\nfunction f\nloop 1\ni = i + 1\nif i == "
     "3\n"
     "function_exit\nendif\nloop_end\ni = 100\nfunction_end\n"},
    {"a body met in plain flow runs and returns to nothing",
     "value a\nfunction body\na = 1\nfunction_end\ncalc 1 / (a == 1)\nend\n"},
    {"void and release_only blocks pass over every line, labels and blocks included",
     "value a\nvoid\na = 1 / 0\nif 1\nvoid\nvoid_end\nrelease_only\nx:\nfunction "
     "f\nrelease_only_end\n"
     "debug_only\na = 1\nif 1\ndebug_only_end\na = a + 1\nendif\ncalc 1 / (a == 2)\nend\n"},
    {"debug_only in a skipped branch stays skipped",
     "value a\nif 0\ndebug_only\na = 1\ndebug_only_end\nendif\ncalc 1 / (a == 0)\nend\n"},
    {"time events are made, set and released",
     "time_event \"e1\", \"e2\"\ntime_event_set \"e1\", \"f\", 1000\ntime_event_start \"e1\", "
     "\"e2\"\n"
     "time_event_all_pause\ntime_event_all_stop\ntime_event_release "
     "\"e1\"\nclear_event\ntime_event \"e1\"\nend\n"},
    {"a word that becomes a variable inside a loop is read as it until it is released",
     "value i\nstring t\nloop i < 4\ni = i + 1\nt = w\nif i == 2\nvalue w\nw = 5\nendif\n"
     "if i == 3\ncalc 1 / (t == \"5.0000000000\")\nvariable_release w\nendif\n"
     "if i # 3\ncalc 1 / (t == \"w\")\nendif\nloop_end\ncalc 1 / (i == 4)\nend\n"},
    {"a body line read while a call had a local variable reads the normal one in a call without",
     "value a, i\nloop i < 3\ni = i + 1\nfunction_call \"f\"\nloop_end\ncalc 1 / (a == 1)\nend\n"
     "function f\nif i <= 2\nlocal_value a\nendif\na = a + 1\nfunction_end\n"},
    {"clear_all keeps the running script and takes parameters",
     "value a\nclear_all 1, 2\nclear_variable\nclear_function\nclear_script\nvalue a\nend\n"},
};

// The row comes in through WithParamInterface because Control is already a gtest fixture;
// TestWithParam would bring in a second ::testing::Test base.
class CleanScripts : public Control, public ::testing::WithParamInterface<CleanCase> {};

// The return value alone is not enough: a warning lets a script reach its `end`, and only the
// empty log rules that out.
TEST_P(CleanScripts, RunToTheirEndWithoutReports) {
    EXPECT_EQ(RunAll(GetParam().script), kCmdEnd) << Log();
    EXPECT_EQ(Log(), "");
    // An entry left here would mean that some block was opened and not closed, for instance after
    // a goto into an if or a loop_exit from inside one, even though the values came out right.
    EXPECT_TRUE(QVCommand::State().blocks.empty());
    // Likewise each call, and each body met in plain flow, must have taken its frame away at
    // function_end.
    EXPECT_TRUE(QVFunction::State().frames.empty());
}

// ValuesIn and CaseNames must be given the same array: the generator finds a row's text by the
// index of the parameter, so another table would give wrong names or read past its end.
INSTANTIATE_TEST_SUITE_P(Control, CleanScripts, ::testing::ValuesIn(kClean),
                         CaseNames(kClean, [](const CleanCase& c) { return c.name; }));

// One failing script with the reports expected from it. Both reports carry the same line number.
struct ErrorCase {
    const char* name;
    const char* script;
    int line;
    // Null when the report comes from the evaluator, as for `if 1 / 0`; the test then looks for
    // the syntax error report instead.
    const char* message;  // the first report
    // Null for the four searches that run off the end of the script: the command that began the
    // search had already succeeded, so no failed command is named.
    const char* command;  // the failed command named after it, or null
};

// Shared by the three cases in which a closing command meets a block of another kind on top of the
// stack.
const char kCross[] =
    "if ～ endif, loop ～ loop_end, function ～ function_end を交差するようには使用できません\n";
const char kNoCall[] =
    "関数コールまたは function コマンドを実行していないのに function_end "
    "コマンドが見つかりました\n";
// Shared by three cases. A body met in plain flow has no arguments, so even number 1 is past its
// count; with one argument given, both 2 and 0 are refused, as numbers start at 1.
const char kArgNumber[] = "関数コール時に指定したパラメータ数以上のパラメータ番号を指定しました\n";

// Each script stops with one error report, the failed command's notice after it.
const ErrorCase kErrors[] = {
    {"a missing label", "goto \"nowhere\"\nvalue a\n", 2,
     "ラベル \"nowhere\" が見つかりませんでした\n", nullptr},
    {"an unclosed if", "if 1\nvalue a\n", 2, "\"endif または loop_end\" が見つかりませんでした\n",
     nullptr},
    {"an unclosed loop", "loop 0\nvalue a\n", 2,
     "\"endif または loop_end\" が見つかりませんでした\n", nullptr},
    {"a function never found", "function_call \"none\"\nvalue a\n", 2,
     "関数 \"none\" が見つかりませんでした\n", nullptr},
    {"else twice", "if 0\nelse\nelse\nendif\nend\n", 3, "else は 2 回以上使用できません\n", "else"},
    {"endif with a loop on top", "loop 1\nendif\nend\n", 2, kCross, "endif"},
    {"loop_end with an if on top", "if 1\nloop_end\nend\n", 2, kCross, "loop_end"},
    {"function_end with an if on top", "function f\nif 1\nfunction_end\nend\n", 3, kCross,
     "function_end"},
    {"endif without if", "endif\nend\n", 1, "endif に対応する \"if\" が見つかりませんでした\n",
     "endif"},
    {"elseif without if", "elseif 1\nend\n", 1, "elseif に対応する \"if\" が見つかりませんでした\n",
     "elseif"},
    {"loop_end without loop", "loop_end\nend\n", 1,
     "loop_end に対応する \"loop\" が見つかりませんでした\n", "loop_end"},
    {"loop_exit without loop", "if 1\nloop_exit\nend\n", 2,
     "loop_exit に対応する \"loop\" が見つかりませんでした\n", "loop_exit"},
    {"function_end without a call", "function_end\nend\n", 1, kNoCall, "function_end"},
    {"function_exit without a body", "function_exit\nend\n", 1,
     "関数コールまたは function コマンドを実行していないのに function_exit "
     "コマンドが見つかりました\n",
     "function_exit"},
    {"an argument of a body met in plain flow",
     "value x\nfunction f\nfunction_valparam 1, x\nfunction_end\nend\n", 3, kArgNumber,
     "function_valparam"},
    {"an argument number past the call's arguments",
     "value x\nfunction_call \"f\", 1\nend\nfunction f\nfunction_valparam 2, x\nfunction_end\n", 5,
     kArgNumber, "function_valparam"},
    {"argument number 0",
     "value x\nfunction_call \"f\", 1\nend\nfunction f\nfunction_valparam 0, x\nfunction_end\n", 5,
     kArgNumber, "function_valparam"},
    {"an unpaired argument number",
     "function_call \"f\", 1\nend\nfunction f\nfunction_valparam 1\nfunction_end\n", 4,
     "コマンドパラメータの指定数が間違っています\n", "function_valparam"},
    {"recursion past the limit",
     "function_call \"f\"\nend\nfunction f\nfunction_call \"f\"\nfunction_end\n", 4,
     "関数コールの入れ子が上限 ( 10000 段 ) を超えました\n", "function_call"},
    {"void_end without void", "void_end\nend\n", 1,
     "void_end に対応する \"void\" が見つかりませんでした\n", "void_end"},
    {"debug_only_end without debug_only", "debug_only_end\nend\n", 1,
     "debug_only_end に対応する \"debug_only\" が見つかりませんでした\n", "debug_only_end"},
    {"release_only_end without release_only", "release_only_end\nend\n", 1,
     "release_only_end に対応する \"release_only\" が見つかりませんでした\n", "release_only_end"},
    {"an existing event", "time_event \"e\"\ntime_event \"e\"\nend\n", 2,
     "イベント \"e\" は既に定義されています\n", "time_event"},
    {"an event name against the name rule", "time_event \"1e\"\nend\n", 1,
     "\"1e\" は名前に使用できません\n", "time_event"},
    {"an unknown event", "time_event_start \"e\"\nend\n", 1, "イベント \"e\" は未定義です\n",
     "time_event_start"},
    {"a wrong parameter count", "if 1, 2\nendif\nend\n", 1,
     "コマンドパラメータの指定数が間違っています\n", "if"},
    {"a failed condition", "if 1 / 0\nendif\nend\n", 1, nullptr, "if"},
};

class ErrorScripts : public Control, public ::testing::WithParamInterface<ErrorCase> {};

// Builds the expected log from the row: the message, if there is one, then the notice naming the
// failed command, if there is one.
TEST_P(ErrorScripts, StopWithTheirMessage) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(RunAll(c.script), kCmdError);
    std::string expected = c.message ? Error(c.line, c.message) : "";
    if (c.command)
        expected += Error(c.line, std::string(c.command) + " コマンドの実行に失敗しました\n");
    // With a known message the whole log must match, so an extra report fails the case. Without
    // one, the syntax error and the notice must stand directly one after the other, and whatever
    // the evaluator wrote before them is left open.
    if (c.message)
        EXPECT_EQ(Log(), expected);
    else  // the evaluator's own report comes first
        EXPECT_NE(Log().find(Error(c.line, "文法が間違っています\n") + expected), std::string::npos)
            << Log();
}

INSTANTIATE_TEST_SUITE_P(Control, ErrorScripts, ::testing::ValuesIn(kErrors),
                         CaseNames(kErrors, [](const ErrorCase& c) { return c.name; }));

// The block-kind stack after lines of an if chain: the entries that the reader keeps.
TEST_F(Control, IfChainEntries) {
    // The first four lines walk one chain from a false if to its endif; the two ifs after it stay
    // open to show a nested stack.
    Load("if 0\nelseif 1\nelse\nendif\nif 1\nif 0\nend\n");
    // Reads the innermost entry. The stack must not be empty here, so it is not used after the
    // endif.
    auto top = [] { return QVCommand::State().blocks.back(); };
    QVCommand::ReadCommand();
    // An if whose condition is 0 leaves 0x10; the ifs with condition 1 further down leave 0x11.
    EXPECT_EQ(top(), 0x10u);
    QVCommand::ReadCommand();
    // The elseif replaces the entry of its if and adds none, which is why a single endif is enough
    // to empty the stack below.
    EXPECT_EQ(top(), 0x22u);
    QVCommand::ReadCommand();
    // The entry of an else that follows a branch already taken, so its lines are to be skipped.
    EXPECT_EQ(top(), 0x40000042u);
    QVCommand::ReadCommand();
    EXPECT_TRUE(QVCommand::State().blocks.empty());
    QVCommand::ReadCommand();
    QVCommand::ReadCommand();
    // The outer block stands at the front and the inner one at the back: `if 1` gives 0x11, then
    // `if 0` inside it gives 0x10.
    EXPECT_EQ(QVCommand::State().blocks, (std::deque<uint32_t>{0x11, 0x10}));
}

// debug_only_end removes only its own entry; an if opened inside the region stays open.
TEST_F(Control, DebugOnlyEndKeepsInnerBlocks) {
    Load("if 1\ndebug_only\nif 1\ndebug_only_end\nend\n");
    // Reads up to and including debug_only_end and stops before `end`, so that the stack can be
    // seen as that line leaves it.
    for (int i = 0; i < 4; ++i) QVCommand::ReadCommand();
    // The region's entry lay between the two ifs. Had the command simply taken the top entry, the
    // inner if would be lost and the region's entry would remain.
    EXPECT_EQ(QVCommand::State().blocks, (std::deque<uint32_t>{0x11, 0x11}));
    EXPECT_EQ(Log(), "");
}

// A warned redeclaration keeps the second file; the warning names the function.
TEST_F(Control, RedeclarationWarnsAndReplaces) {
    // The exact log below also shows that this first declaration writes nothing; only the second
    // one warns.
    QVFunction::Regist("f", "one");
    QVFunction::Regist("f", "two");
    std::string file;
    ASSERT_TRUE(QVFunction::Search("f", file));
    EXPECT_EQ(file, "two");
    EXPECT_EQ(Log(),
              "警告 : 関数 \"f\" は既に宣言されています。強制的に今回の宣言で上書きします\n");
}

// Time events count frames: an event of 1000 ms at 60 frames a second starts its call at every
// 60th update; one below a frame's length at every update; pause toggles, stop zeroes.
TEST_F(Control, TimeEventsFireAtTheirInterval) {
    // No line of this script is read during the test, so a call that an event starts is never
    // finished and its frame stays on the stack to be counted.
    Load("end\nfunction f\nfunction_end\n");
    QVEvent::Entry *slow = nullptr, *fast = nullptr;
    ASSERT_TRUE(QVEvent::Create(&slow, "slow"));
    ASSERT_TRUE(QVEvent::Create(&fast, "fast"));
    QVEvent::Set(slow, 1000, "f");
    QVEvent::Set(fast, 10, "");
    // 1000 ms * 60 / 1000 is 60 frames, while 10 ms * 60 / 1000 is 0.6 and is cut down to 0.
    EXPECT_EQ(slow->second->interval, 60u);
    EXPECT_EQ(fast->second->interval, 0u);
    // Only the slow event is started, so the fast one, though already set, takes no part in the
    // counts until it is started further down.
    QVEvent::Start(slow);
    auto calls = [] { return QVFunction::State().frames.size(); };
    // One update short of the interval: 59 updates must start nothing and the 60th must start the
    // call.
    for (int i = 0; i < 59; ++i) ASSERT_TRUE(QVEvent::Execute());
    EXPECT_EQ(calls(), 0u);
    ASSERT_TRUE(QVEvent::Execute());
    EXPECT_EQ(calls(), 1u);
    // The function was never declared, so the call begins as a search for its name in the script.
    EXPECT_EQ(QVCommand::State().searchFunction, "f");

    // Pause keeps the count, stop zeroes it; a stopped event stays stopped when paused.
    for (int i = 0; i < 30; ++i) QVEvent::Execute();
    QVEvent::Pause(slow);
    QVEvent::Execute();
    // 30 updates were counted since the call, and the one made while paused was not. That it is 30
    // and not 90 shows that firing set the counter back to 0.
    EXPECT_EQ(slow->second->counter, 30u);
    // The second Pause resumes the event, which goes back to running.
    QVEvent::Pause(slow);
    EXPECT_EQ(slow->second->state, uint32_t{QVEvent::kRunning});
    QVEvent::Stop(slow);
    QVEvent::Pause(slow);
    EXPECT_EQ(slow->second->state, uint32_t{QVEvent::kStopped});
    EXPECT_EQ(slow->second->counter, 0u);

    // An event without a function counts and fires every frame, calling nothing.
    QVEvent::Start(fast);
    QVEvent::Execute();
    // With an interval of 0 a single update is enough to fire, and firing sets the counter back to
    // 0.
    EXPECT_EQ(fast->second->counter, 0u);
    // Still the one frame from the slow event, which is stopped by now.
    EXPECT_EQ(calls(), 1u);
}

// Leftover events are reported at the end, but for "#" names.
TEST_F(Control, LeftoverEventsAreReported) {
    // Only the success of each Create matters; the entry pointer is overwritten and is not used
    // after the release.
    QVEvent::Entry* e = nullptr;
    ASSERT_TRUE(QVEvent::Create(&e, "left"));
    ASSERT_TRUE(QVEvent::Create(&e, "#hidden"));
    QVEvent::ReleaseAll(true);
    // The exact match shows that "#hidden" is released without a word, while the table check below
    // shows that it is released all the same.
    EXPECT_EQ(
        Log(),
        "解放されずに残ったイベント \"left\" を自動解放しました。問題なければ無視してください\n");
    EXPECT_TRUE(QVEvent::GetTable().empty());
}

// With debug_error_ignore a failed line is passed over and the script goes on.
TEST_F(Control, ErrorIgnoreGoesOn) {
    EXPECT_EQ(RunAll("value a\ndebug_error_ignore\nendif\na = 1\ndebug_error_stop\ncalc 1 / (a == "
                     "1)\nend\n"),
              kCmdEnd);
    // Ignoring an error changes only what happens next: both the message and the notice are still
    // written.
    EXPECT_EQ(Log(), Error(3, "endif に対応する \"if\" が見つかりませんでした\n") +
                         Error(3, "endif コマンドの実行に失敗しました\n"));
}

// A call whose script cannot be loaded leaves no frame behind: with debug_error_ignore the
// caller goes on inside its own blocks.
TEST_F(Control, FailedCallLeavesNoFrame) {
    // Declared directly with a path that does not exist, so the failure comes when `gone 1` tries
    // to load the script, not at the declaration.
    QVFunction::Regist("gone", "/nonexistent/gone.txt");
    EXPECT_EQ(
        RunAll("value a\ndebug_error_ignore\nif 1\ngone 1\na = 1\nendif\ncalc 1 / (a == 1)\nend\n"),
        kCmdEnd);
    // A function called by its bare name is reported under function_call, not under its own name.
    EXPECT_NE(Log().find("function_call コマンドの実行に失敗しました"), std::string::npos) << Log();
    // The frame, the call kind and the arguments are kept apart, so each has to be undone when the
    // call fails.
    EXPECT_TRUE(QVFunction::State().frames.empty());
    EXPECT_TRUE(QVFunction::State().callKinds.empty());
    EXPECT_TRUE(QVFunction::State().arguments.empty());
    // This is how the report of a division by zero begins. Errors are still ignored when the final
    // calc runs, so a wrong value of a would not stop the script; only the missing report shows
    // that a is 1.
    EXPECT_EQ(Log().find("左辺値"), std::string::npos) << Log();
}

// A function whose file is removed after its declaration: the call names the file, fails, and
// leaves nothing of itself behind, so the caller's own blocks close as written.
TEST_F(Control, CallIntoARemovedFileStops) {
    const std::string dir = MakeTempFolder("qv_removed_");
    ASSERT_FALSE(dir.empty());
    // A script on disk needs its ";" at the end of each line written out. The temporary stream
    // closes at the end of this statement, so the file is complete before the script is read.
    std::ofstream(dir + "/lib.txt", std::ios::binary) << "function f;\nfunction_end;\n";
    // Ends with a slash because script names are joined to it as they are: "lib.txt" becomes the
    // folder's path followed by /lib.txt.
    QVSystem::State().scriptPath = dir + "/";
    Load(
        "value a\nfunction_declaration \"f\", \"lib.txt\"\ndebug_error_ignore\nif 1\n"
        "function_call \"f\", 1\na = 1\nendif\ncalc 1 / (a == 1)\nend\n");
    for (int line = 0; line < 2; ++line) ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    std::string full;
    // The registered path is kept because the reports quote it, so the expected text follows
    // whatever form the declaration stored.
    ASSERT_TRUE(QVFunction::Search("f", full));
    ASSERT_EQ(unlink((dir + "/lib.txt").c_str()), 0);
    rmdir(dir.c_str());

    QVCommandId r = kCmdDone;
    // Seven lines are left to read, so 100 is ample. The limit makes a caller that never gets back
    // to its own lines fail the test instead of hanging it.
    for (int guard = 0; guard < 100 && r != kCmdEnd && r != kCmdError; ++guard)
        r = QVCommand::ReadCommand();
    EXPECT_EQ(r, kCmdEnd) << Log();
    EXPECT_EQ(Log(), Error(5, "ファイル \"" + full + "\" が見つかりませんでした\n") +
                         Error(5, "\"" + full + "\" が見つかりませんでした\n\"" + full +
                                      "\" 指定した名前が間違っている可能性があります\n"
                                      "間違っていない場合は内部エラーです\n") +
                         Error(5, "function_call コマンドの実行に失敗しました\n"));
    EXPECT_TRUE(QVFunction::State().frames.empty());
    EXPECT_TRUE(QVFunction::State().callKinds.empty());
    EXPECT_TRUE(QVFunction::State().arguments.empty());
    // A started call leaves the name it searches for here, as the time event test shows; after a
    // failed call none may remain.
    EXPECT_TRUE(QVCommand::State().searchFunction.empty());
}

// An argument whose evaluation fails is reported, and the call still goes ahead with what the
// evaluator left: no value, read as 0 and as the empty text.
TEST_F(Control, FailedArgumentEvaluationStillCalls) {
    // r and t start as 5 and "x" so that the final check can tell an argument read as 0 or as the
    // empty text from one that was never stored.
    EXPECT_EQ(RunAll("value r\nstring t\nr = 5\nt = \"x\"\nfunction_call \"f\", 1 / 0, 1 / 0\n"
                     "calc 1 / (r == 0 && t == \"\")\nend\n"
                     "function f\nfunction_valparam 1, r\nfunction_strparam 2, t\nfunction_end\n"),
              kCmdEnd);
    EXPECT_EQ(Log(), Error(5, "左辺値が 0 での剰余算はできません\n") +
                         Error(5, "左辺値が 0 での剰余算はできません\n"));
    EXPECT_TRUE(QVFunction::State().frames.empty());
}

// A script that script_load cannot load is named twice: by the path that the loader looked for
// (or failed to open), then as the script gave it.
TEST_F(Control, ScriptLoadNamesTheFileAsGiven) {
    const std::string dir = MakeTempFolder("qv_script_load_");
    ASSERT_FALSE(dir.empty());
    // A folder with a script's name gives a path that exists but cannot be read as a script, the
    // second way for the load to fail.
    ASSERT_EQ(mkdir((dir + "/folder.txt").c_str(), 0700), 0);
    QVSystem::State().scriptPath = dir + "/";
    const std::string missing = "ファイル \"missing.txt\" が見つかりませんでした\n";
    const std::string folder = "ファイル \"folder.txt\" が見つかりませんでした\n";
    const std::string failed = "script_load コマンドの実行に失敗しました\n";

    EXPECT_EQ(RunAll("script_load \"missing.txt\"\nend\n"), kCmdError);
    // First the full path that was looked for, then the name as written in the script, then the
    // failed command.
    EXPECT_EQ(Log(), Error(1, "ファイル \"" + dir + "/missing.txt\" が見つかりませんでした\n") +
                         Error(1, missing) + Error(1, failed));

    QVDebugLog::Open();
    EXPECT_EQ(RunAll("script_load \"folder.txt\"\nend\n"), kCmdError);
    // For the folder only the last two reports are fixed word for word; of what the loader writes
    // before them, just one phrase is checked.
    const std::string tail = Error(1, folder) + Error(1, failed);
    // Keeps the subtraction below from wrapping round on a short log, which would make substr
    // throw, and requires that the loader has written something before the tail.
    ASSERT_GT(Log().size(), tail.size()) << Log();
    EXPECT_EQ(Log().substr(Log().size() - tail.size()), tail) << Log();
    EXPECT_NE(Log().find("指定した名前が間違っている可能性があります\n"), std::string::npos)
        << Log();
    // The inner folder goes first, since rmdir removes only an empty one.
    rmdir((dir + "/folder.txt").c_str());
    rmdir(dir.c_str());
}

// debug_message writes its expanded text as it is.
TEST_F(Control, DebugMessageWritesItsText) {
    // With its value taken by %s, the text keeps "%%" as two signs, while the number is written
    // with ten digits and the script's \n becomes a line break.
    EXPECT_EQ(RunAll("value a\na = 2\ndebug_message \"a=%s 100%%\\n\", a\nend\n"), kCmdEnd);
    EXPECT_EQ(Log(), "a=2.0000000000 100%%\n");
    // A value that no directive takes leaves the text formatted.
    EXPECT_EQ(RunAll("debug_message \"A 100%% B\\n\", 0\nend\n"), kCmdEnd);
    // The log still holds the first run's line. In the second text "%%" has become a single "%",
    // unlike in the first.
    EXPECT_EQ(Log(), "a=2.0000000000 100%%\nA 100% B\n");
}

}  // namespace
