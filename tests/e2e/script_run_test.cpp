// Whole titles on the test host: a main.txt beside the program, the engine booted and run to
// its end on the virtual clock, then "DebugLog.txt" compared as Shift-JIS bytes. A title checks
// its own values with lines such as `calc 1 / (a == 7)`, which divide by zero when wrong.
#include <unistd.h>

#include <fstream>

#include "platform/text/text_cp932.h"
#include "tests/e2e/title_fixture.h"

namespace {

// Variables, arrays and expressions before and after create_window, checked by the title itself;
// a clean run leaves only the banners, the end notice and the leftover variables.
TEST_F(Title, VariablesAndExpressionsRunInBothPhases) {
    uint32_t code =
        Run("value a, b@2@3\n"
            "string s\n"
            "a = 1 + 2 * 3\n"
            "calc 1 / (a == 7)\n"
            "b@2@3 = a * 2\n"
            "calc 1 / (b@2@3 == 14)\n"
            "calc 1 / (b == 0)\n"
            "s = \"ab\" + 1\n"
            "calc 1 / (s == \"ab1.0000000000\")\n"
            "create_window\n"
            "a = (a = 3) + a\n"
            "calc 1 / (a == 6)\n"
            "s = s / 2 * 3\n"
            "calc 1 / (s == \"ababab\")\n"
            "end\n");
    EXPECT_EQ(code, 0u);
    // The leftovers are released after the end banner.
    EXPECT_EQ(
        log_,
        MainRun("スクリプトの実行を終了します\n") +
            Crlf(
                "解放されずに残った変数 \"a\" を自動解放しました。問題なければ無視してください\n"
                "解放されずに残った変数 \"b\" を自動解放しました。問題なければ無視してください\n"
                "解放されずに残った変数 \"s\" を自動解放しました。問題なければ無視してください\n"));
}

// Before create_window a name that is no pre-main command is read as a calc line, so the
// failure names calc; the program ends without a window, on an error.
TEST_F(Title, PreMainReadsOtherCommandsAsCalc) {
    uint32_t code =
        Run("value a\n"
            "text \"a\", \"b\"\n"
            "create_window\n"
            "end\n");
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(log_, Crlf(Banner("PreMain Script Begin!!") +
                         Error(2, "コマンドパラメータの指定数が間違っています\n") +
                         Error(2, "calc コマンドの実行に失敗しました\n")));
    EXPECT_EQ(win::test::LastFrame().count, 0u);
}

// An error in the main phase carries the file and line and stops the script; the leftover
// notices are silent after an error.
TEST_F(Title, MainPhaseErrorStopsWithFileAndLine) {
    Run("value a\n"
        "create_window\n"
        "a = 1\n"
        "a = a / 0\n"
        "a = 2\n"
        "end\n");
    EXPECT_EQ(log_, MainRun(Error(4, "左辺値が 0 での剰余算はできません\n") +
                            Error(4, "calc コマンドの実行に失敗しました\n")));
}

// In the main phase an unknown word alone is text, shown like any text line, and a command that
// is not built fails visibly under its own name.
TEST_F(Title, UnknownNamesAndUnbuiltCommandsFailVisibly) {
    Run("create_window\n"
        "hello\n"
        "end\n");
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    Run("create_window\n"
        "tool_hint_hide \"a\"\n"
        "end\n");
    EXPECT_EQ(log_, MainRun(Error(2, "ツールヒント \"a\" は未定義です\n") +
                            Error(2, "tool_hint_hide コマンドの実行に失敗しました\n")));
}

// A line that names a declared function calls that function, whatever a variable of the same
// name holds: a text naming another function, or a number.
TEST_F(Title, ALineNamingAFunctionCallsItWhateverVariablesHaveThatName) {
    std::ofstream(dir_ + "/funcs.txt", std::ios::binary) << "function hello;\n"
                                                            "  n = n + 1;\n"
                                                            "function_end;\n"
                                                            "function other;\n"
                                                            "  n = n + 10;\n"
                                                            "function_end;\n"
                                                            "function count;\n"
                                                            "  n = n + 2;\n"
                                                            "function_end;\n";
    // Lines that begin with a function's name call it, so the variables are set through calc.
    Run("function_declaration hello, \"funcs.txt\"\n"
        "function_declaration other, \"funcs.txt\"\n"
        "function_declaration count, \"funcs.txt\"\n"
        "create_window\n"
        "value n, count\n"
        "string hello\n"
        "calc hello = \"other\"\n"
        "calc count = 7\n"
        "hello\n"
        "calc 1 / (n == 1)\n"
        "count\n"
        "calc 1 / (n == 3)\n"
        "variable_release n, count, hello\n"
        "end\n");
    const std::string funcs = mainPath_.substr(0, mainPath_.rfind('\\') + 1) + "funcs.txt";
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n") +
                        Crlf("解放されずに残ったスクリプト \"" + funcs +
                             "\" を自動解放しました。問題なければ無視してください\n"));
}

// A declared function called by its name takes the rest of the line as its arguments, however
// many there are, as function_call does.
TEST_F(Title, ADeclaredFunctionCalledByItsNameTakesItsArguments) {
    EXPECT_EQ(Run("value a, b, c\n"
                  "string s\n"
                  "function_declaration \"seta\", \"main.txt\"\n"
                  "function_declaration \"setc\", \"main.txt\"\n"
                  "create_window\n"
                  "seta 5\n"
                  "function_call \"setb\", 7\n"
                  "setc -a, \"x\" + \"y\"\n"
                  "if a == 5\n"
                  "  save_screen \"a_ok.png\", png\n"
                  "endif\n"
                  "if b == 7\n"
                  "  save_screen \"b_ok.png\", png\n"
                  "endif\n"
                  "calc 1 / (c == -5 && s == \"xy\")\n"
                  "end\n"
                  "function seta\n"
                  "function_valparam 1, a\n"
                  "function_end\n"
                  "function setb\n"
                  "function_valparam 1, b\n"
                  "function_end\n"
                  "function setc\n"
                  "function_valparam 1, c\n"
                  "function_strparam 2, s\n"
                  "function_end\n"),
              0u)
        << log_;
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/a_ok.png"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/b_ok.png"));
}

// A function that is defined but was never declared is not called by its name: the line reads
// as an expression, which assigns nothing and is refused at its line.
TEST_F(Title, AFunctionNeverDeclaredIsNotCalledByItsName) {
    Run("value n\n"
        "create_window\n"
        "greet 5\n"
        "end\n"
        "function greet\n"
        "n = 1\n"
        "function_end\n");
    EXPECT_EQ(log_, MainRun(Error(3,
                                  "\"greet\" はコマンドでも function_declaration "
                                  "で宣言された関数でもなく、この行は何も代入しない式です\n") +
                            Error(3, "calc コマンドの実行に失敗しました\n")));
}

// A script that runs past its last line stops with the end-of-file error, in either phase.
TEST_F(Title, RunningPastTheLastLineIsAnError) {
    Run("value a\n");
    EXPECT_EQ(log_, Crlf(Banner("PreMain Script Begin!!") +
                         Error(1, "読み込み中にファイルの終端が見つかりました\n")));
    Run("create_window\n"
        "value a\n");
    EXPECT_EQ(log_, MainRun(Error(2, "読み込み中にファイルの終端が見つかりました\n")));
}

// One command runs per frame; after stop_command_execute the lines run back to back in one
// frame until start_command_execute.
TEST_F(Title, OneCommandPerFrameUnlessStopped) {
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "a = a + 1\n";
    Run("value a\ncreate_window\n" + lines + "end\n");
    int64_t normal = frames_;
    EXPECT_GE(normal, 31);
    Run("value a\ncreate_window\nstop_command_execute\n" + lines +
        "calc 1 / (a == 30)\nstart_command_execute\nend\n");
    EXPECT_LT(frames_, 6);
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
}

// A line takes the frames it takes in the development engine, in both engines: an `if` or
// `loop` whose condition holds and each `loop_end` take the frame's command; a false `if`,
// `elseif`, `else`, `endif`, `loop_exit`, `function_exit`, label jumps and `void` blocks pass
// lines over and take none; a call takes one, for the function's head; and the lines that the
// converter leaves out take theirs.
TEST_F(Title, LinesTakeTheFramesOfTheDevelopmentEngine) {
    const std::string functions =
        "function f\n"
        "n = n + 1\n"
        "function_end\n"
        "function g\n"
        "function_exit\n"
        "n = 5\n"
        "function_end\n";
    auto frames = [&](const std::string& lines) {
        Run("value n\n"
            "function_declaration \"f\", \"main.txt\"\n"
            "create_window\n" +
            lines + "end\n" + functions);
        EXPECT_EQ(log_.find("エラー"), std::string::npos) << lines << log_;
        return frames_;
    };
    const int64_t none = frames("");
    const struct {
        const char* lines;
        int64_t frames;
    } cases[] = {
        {"if 1\nendif\n", 1},
        {"if 0\nendif\n", 0},
        {"if 1\nelse\nendif\n", 1},
        {"if 0\nelse\nendif\n", 0},
        {"if 0\nelseif 0\nelseif 1\nelse\nendif\n", 0},
        {"if 1\nelseif 1\nelse\nendif\n", 1},
        {"if 0\nelseif 1\nif 1\nendif\nendif\n", 1},
        {"loop n < 3\nn = n + 1\nloop_end\n", 10},
        {"loop 0\nloop_end\n", 1},
        {"loop 1\nloop_exit\nloop_end\n", 2},
        {"loop n < 2\nn = n + 1\nif n == 1\nloop_exit\nendif\nloop_end\n", 4},
        {"if 0\nn = 1\nelse\nloop n < 1\nn = n + 1\nloop_end\nendif\n", 4},
        {"goto \"a\"\nn = 1\na:\n", 0},
        {"function_call \"f\"\n", 3},
        {"f\n", 3},
        {"function_call \"g\"\n", 2},
        {"void\nn = 1\nvoid_end\n", 0},
        {"debug_message \"x\"\nfunction_declaration \"h\", \"main.txt\"\n", 2},
        // The call of a time event waits for the wait, then reads the head and the body.
        {"time_event \"t\"\ntime_event_set \"t\", \"f\", 500\ntime_event_start \"t\"\nwait 600\n"
         "time_event_stop \"t\"\n",
         3 + 36 + 3 + 1},
    };
    for (const auto& c : cases) EXPECT_EQ(frames(c.lines) - none, c.frames) << c.lines;
}

// Two time events whose functions test their counters leave the script enough frames to make
// the key groups before the second one presses them, in both engines (the release engine spent
// a frame on each compiled jump, so the functions took nearly every frame, the script fell
// seconds behind, and the press met a key group not yet made).
TEST_F(Title, TimeEventsLeaveTheScriptItsFrames) {
    EXPECT_EQ(Run("value step, counter\n"
                  "function_declaration \"tick\", \"main.txt\"\n"
                  "function_declaration \"drive\", \"main.txt\"\n"
                  "create_window\n"
                  "time_event \"ticker\"\n"
                  "time_event_set \"ticker\", \"tick\", 200\n"
                  "time_event_start \"ticker\"\n"
                  "time_event \"auto\"\n"
                  "time_event_set \"auto\", \"drive\", 100\n"
                  "time_event_start \"auto\"\n"
                  "layer \"a\", 0, 8, 8\n"
                  "layer \"b\", 0, 8, 8\n"
                  "layer \"c\", 0, 8, 8\n"
                  "layer \"d\", 0, 8, 8\n"
                  "layer \"e\", 0, 8, 8\n"
                  "layer \"f\", 0, 8, 8\n"
                  "key_group \"up\", \"KEY_UP\"\n"
                  "key_group \"down\", \"KEY_DOWN\"\n"
                  "loop step < 12\n"
                  "  wait 50\n"
                  "loop_end\n"
                  "time_event_stop \"ticker\", \"auto\"\n"
                  "end\n"
                  "function tick\n"
                  "counter = counter + 1\n"
                  "if counter == 1000\n"
                  "  counter = 0\n"
                  "endif\n"
                  "if counter == 2000\n"
                  "  counter = 1\n"
                  "endif\n"
                  "function_end\n"
                  "function drive\n"
                  "step = step + 1\n"
                  "if step == 10\n"
                  "  input_key now_push, \"up\"\n"
                  "  free_key now_push, \"up\"\n"
                  "elseif step == 11\n"
                  "  input_key now_push, \"down\"\n"
                  "  free_key now_push, \"down\"\n"
                  "elseif step == 1000\n"
                  "  step = 0\n"
                  "endif\n"
                  "function_end\n"),
              0u)
        << log_;
}

// wait counts frames; between stop and start_command_execute it is skipped with its warning.
TEST_F(Title, WaitCountsFramesAndIsIgnoredWhenStopped) {
    Run("create_window\nwait 1000\nend\n");
    EXPECT_GE(frames_, 60);
    Run("create_window\nstop_command_execute\nwait 1000\nend\n");
    EXPECT_LT(frames_, 10);
    EXPECT_EQ(
        log_,
        MainRun(
            Line("警告", 3,
                 "stop_command_execute コマンドと start_command_execute コマンド間で\n"
                 "wait コマンドを使用すると実行が停止してしまうため、このコマンドを無視します\n") +
            "スクリプトの実行を終了します\n"));
}

// Without main.txt nothing starts: exit code 1 (a start that fails), no window, and the missing
// file in the log.
TEST_F(Title, MissingMainScriptEndsBeforeTheWindow) {
    uint32_t code = Run("", {}, false);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(log_, Crlf("エラー : ファイル \"" + mainPath_ + "\" が見つかりませんでした\n"));
    EXPECT_EQ(win::test::LastFrame().count, 0u);
}

// A main.txt saved as UTF-8 with a byte-order mark is refused with a word of why, instead of its
// first line being read as a calculation and the title ending in silence.
TEST_F(Title, Utf8MainScriptIsRefusedWithAReport) {
    uint32_t code = Run("\xEF\xBB\xBFvalue a\ncreate_window\nend\n");
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(log_,
              Crlf(Error(1, "スクリプトが Shift-JIS ではありません (UTF-8 の BOM があります)\n")));
    EXPECT_EQ(win::test::LastFrame().count, 0u);
}

// A run that ends on an error exits with 1 and says on standard error, in the terminal's
// encoding, which log tells why (or that none was written); one that ends with `end` exits with
// 0 and says nothing there.
TEST_F(Title, ARunThatEndsOnAnErrorSaysSoOnStandardError) {
#ifdef QV_RELEASE
    const std::string told = "QuorvelR: エラーで終了しました。Error.dmp を見てください";
    const std::string unlogged = "QuorvelR: エラーで終了しました (ログは書き出していません)";
#else
    const std::string told = "QuorvelD: エラーで終了しました。DebugLog.txt を見てください";
    const std::string unlogged = "QuorvelD: エラーで終了しました (ログは書き出していません)";
#endif
    const struct {
        const char* what;
        const char* script;
        uint32_t code;
        const std::string* line;
    } cases[] = {
        {"end", "create_window\nend\n", 0, nullptr},
        {"end before the window", "end\n", 0, nullptr},
        {"a failed command", "create_window\nlayer \"bg\", 0, \"missing.bmp\"\nend\n", 1, &told},
        {"a failed line before the window", "calc 1 / 0\ncreate_window\nend\n", 1, &told},
        {"a damaged save loaded", "create_window\nload \"bad.dat\"\nend\n", 1, &told},
        {"a failed command with the log off", "system_log_off\ncreate_window\ncalc 1 / 0\nend\n", 1,
         &unlogged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir_ + "/bad.dat", std::ios::binary) << std::string(40, 'x');
        testing::internal::CaptureStderr();
        const uint32_t code = Run(c.script);
        const std::string err = testing::internal::GetCapturedStderr();
        unlink((dir_ + "/bad.dat").c_str());
        EXPECT_EQ(code, c.code);
        std::string line;
        if (c.line) {
            ASSERT_TRUE(PlatformText::Cp932ToTerminal(*c.line + "\n", &line));
        }
        const std::string any = "エラーで終了しました";
        std::string anyShown;
        ASSERT_TRUE(PlatformText::Cp932ToTerminal(any, &anyShown));
        if (!c.line) {
            EXPECT_EQ(err.find(anyShown), std::string::npos) << err;
            continue;
        }
        const size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(anyShown, at + line.size()), std::string::npos) << "said twice: " << err;
    }
}

// The display server going away under the window (the X server ended) ends the run on an error
// at the next frame, whatever the script waits for: its cause in the log, the error line on
// standard error, exit code 1.
TEST_F(Title, ADisplayThatGoesAwayEndsTheRunOnAnError) {
#ifdef QV_RELEASE
    const std::string told = "QuorvelR: エラーで終了しました。Error.dmp を見てください\n";
#else
    const std::string told = "QuorvelD: エラーで終了しました。DebugLog.txt を見てください\n";
#endif
    testing::internal::CaptureStderr();
    const uint32_t code =
        Run("create_window\nwait 600000\nend\n", [] { At(30, win::test::DisplayGone); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1u);
    std::string line;
    ASSERT_TRUE(PlatformText::Cp932ToTerminal(told, &line));
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(log_.find("内部エラー : "), std::string::npos) << log_;
    EXPECT_NE(log_.find("ウィンドウを表示していたディスプレイとの接続が切れました"),
              std::string::npos)
        << log_;
    EXPECT_LT(frames_, 40);
}

// system_log_off drops the log at the end.
TEST_F(Title, SystemLogOffWritesNoLog) {
    Run("system_log_off\ncreate_window\nend\n");
    EXPECT_TRUE(log_.empty());
}

}  // namespace
