// The variable and numeric commands, run through the command reader.
#include <string>

#include "engine/script/function.h"
#include "engine/script/variable.h"
#include "library/core/vesk_math.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

using Commands = ScriptRun;

TEST_F(Commands, DefinitionsAndTheirErrors) {
    EXPECT_EQ(RunAll("value a@2@3, b\nstring s\nglobal_value g\nend\n"), kCmdEnd) << Log();
    QVVariable* v;
    EXPECT_TRUE(QVVariable::SearchGlobal("g", &v));
    EXPECT_TRUE(QVVariable::SearchNormal("s", &v));

    EXPECT_EQ(RunAll("value a\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "変数 \"a\" は既に定義されています\n")));
    EXPECT_TRUE(Logged(Error(1, "value コマンドの実行に失敗しました\n")));
    EXPECT_EQ(RunAll("global_value a\n"), kCmdError);
    EXPECT_EQ(RunAll("value 1x\n"), kCmdError);
    EXPECT_EQ(RunAll("value\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "コマンドパラメータの指定数が間違っています\n")));
    // A definition before a failing one on the same line stays.
    EXPECT_EQ(RunAll("value c, a\n"), kCmdError);
    EXPECT_TRUE(QVVariable::Search("c", &v));
}

// Inside a script-function call local_value makes a variable that hides the normal one of the
// same name until the call's local table is popped; outside a call it is a normal variable.
TEST_F(Commands, LocalTablesHideNormalAndGlobalVariables) {
    EXPECT_EQ(RunAll("value a\nglobal_string g\nlocal_value n\ncalc a = 1\ncalc g = \"x\"\nend\n"),
              kCmdEnd)
        << Log();
    QVVariable* v;
    EXPECT_TRUE(QVVariable::SearchNormal("n", &v));
    // Entering a called body.
    QVFunction::State().callKinds.push_back(kCallByCall);
    QVVariable::PushLocalTable();
    EXPECT_EQ(
        RunAll("local_value a\nlocal_string g\ncalc a = 5\ncalc g = \"local\"\nlocal_value a\n"),
        kCmdError);
    EXPECT_TRUE(Logged(Error(5, "変数 \"a\" は既に定義されています\n")));
    EXPECT_EQ(Number("a"), 5);
    EXPECT_EQ(Text("g"), "local");
    // Leaving it.
    QVVariable::PopLocalTable();
    QVFunction::State().callKinds.pop_back();
    EXPECT_EQ(Number("a"), 1);
    EXPECT_EQ(Text("g"), "x");
}

TEST_F(Commands, CalcTextStringAndSearch) {
    EXPECT_EQ(RunAll("value n, found\nstring s, w\n"
                     "calc n = 4\n"
                     "text_string \"%s-%s\", \"a\", n, s\n"
                     "variable_search \"n\", found\n"
                     "variable_search \"zz\", w\n"
                     "end\n"),
              kCmdEnd)
        << Log();
    EXPECT_EQ(Text("s"), "a-4.0000000000");
    EXPECT_EQ(Number("found"), 1);
    EXPECT_EQ(Text("w"), "false");
    EXPECT_EQ(RunAll("text_string \"x\", n\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "数値型変数 \"n\" に文字列を代入しようとしました\n")));
    EXPECT_EQ(RunAll("calc 1 +\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "calc コマンドの実行に失敗しました\n")));
}

TEST_F(Commands, NumericFunctions) {
    EXPECT_EQ(RunAll("value r, x, y, z, i\nstring s\n"
                     "rand 10, 1, r\n"
                     "rand 1, 10, s\n"
                     "sin 90, x\n"
                     "cos 0, y\n"
                     "atan 0, 1, z\n"
                     "calc i = -2.7\n"
                     "to_integer i\n"
                     "to_integer s\n"
                     "end\n"),
              kCmdEnd)
        << Log();
    EXPECT_TRUE(
        Logged("警告 : t 3 行目 最小値が最大値よりも大きいです。値を入れ替えて実行します\n"));
    EXPECT_GE(Number("r"), 1);
    EXPECT_LE(Number("r"), 10);
    EXPECT_EQ(Text("s"), "");
    EXPECT_EQ(Number("x"), VeskMath::Sin(16384));
    EXPECT_EQ(Number("y"), VeskMath::Cos(0));
    EXPECT_EQ(Number("z"), 90);
    EXPECT_EQ(Number("i"), -2);
    EXPECT_TRUE(Logged("警告 : t 10 行目 \"to_integer\" 数値型変数にのみ使用可能なコマンドです\n"));
}

TEST_F(Commands, ReleaseStopsAtTheFirstMissingName) {
    EXPECT_EQ(RunAll("value a\nvariable_release a, b\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(2, "変数 \"b\" は未定義です\n")));
    QVVariable* v;
    EXPECT_FALSE(QVVariable::Search("a", &v));
}

// A line that is only a word is text; a word with an expression after it is a calc line; in
// the pre-main phase every other command is a calc line.
TEST_F(Commands, UnknownNamesAndThePreMainRule) {
    EXPECT_EQ(RunAll("value a\na = 5\nend\n"), kCmdEnd) << Log();
    EXPECT_EQ(Number("a"), 5);
    EXPECT_EQ(RunAll("a\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "text コマンドの実行に失敗しました\n")));

    BuildCommandTable(true);
    QVSystem::State().preMain = true;
    // A line that is only a number is an expression too.
    EXPECT_EQ(RunAll("1\nend\n"), kCmdEnd) << Log();
    EXPECT_EQ(RunAll("layer_show = 3\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "左辺 \"layer_show\" が変数ではありません\n")));
    EXPECT_TRUE(Logged(Error(1, "calc コマンドの実行に失敗しました\n")));
}

// Lines in void and release_only regions are passed over; a wait holds the reader.
TEST_F(Commands, SkippedRegionsAndWaits) {
    Load("a = 1\nend\n");
    QVCommand::State().blocks.push_back(kBlockVoid);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdSkipped);
    QVCommand::State().blocks.clear();
    SetWaitFrames(50);  // 3 frames at 60 a second
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(QVCommand::ExeCommand(kCmdDone));
    EXPECT_TRUE(QVCommand::State().waitReady);
    SetWaitFrames(10);  // below one frame: no wait
    EXPECT_TRUE(QVCommand::State().waitReady);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdEnd);
    EXPECT_FALSE(QVCommand::ExeCommand(kCmdEnd));
    EXPECT_TRUE(Logged("スクリプトの実行を終了します\n"));
}

}  // namespace
