// Whole titles of several scripts on the test host: jumps and calls across files, time events
// on the virtual clock, reset, screenshots and message boxes. Titles check their own values with
// lines such as `calc 1 / (a == 7)`, which divide by zero when wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/win/win_test.h"
#include "shared/path_resolver.h"
#include "tests/e2e/title_fixture.h"

namespace {

uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t U32BigEndian(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

class ControlTitle : public Title {
  protected:
    void TearDown() override {
        for (const std::string& f : written_) unlink((dir_ + "/" + f).c_str());
        Title::TearDown();
    }

    // Writes a script beside the program (each line gets its ";").
    void Write(const std::string& name, const std::string& script) {
        std::ofstream out(dir_ + "/" + name, std::ios::binary);
        for (char c : script) {
            if (c == '\n') out << ';';
            out << c;
        }
        written_.push_back(name);
    }

    // Boots the engine on main.txt and runs it to its end; the log is kept. A close can be posted
    // at a frame to end titles that never end by themselves.
    uint32_t Run(const std::string& main, int64_t closeAtFrame = -1) {
        return Title::Run(main, [closeAtFrame] {
            if (closeAtFrame >= 0) PostAtFrame(closeAtFrame, win::WM_CLOSE, 0, 0);
        });
    }

    // The engine's form of a file beside the program.
    std::string EnginePath(const std::string& name) {
        std::string engine;
        EXPECT_TRUE(QVPath::ToEnginePath(dir_ + "/" + name, &engine));
        return engine;
    }
    std::string ErrorLine(const std::string& file, int line, const std::string& message) {
        return "エラー : " + EnginePath(file) + " " + std::to_string(line) + " 行目 " + message +
               "\r\n";
    }
    bool Clean() const {
        return log_.find("エラー") == std::string::npos && log_.find("警告") == std::string::npos;
    }

    static constexpr int64_t kTicksPerFrame = 10'000'000 / 60;
    std::vector<std::string> written_;
};

// A jump into another script's label, a call of a function declared in a third file with value
// and text arguments (also by a line that names it, its first argument signed or bracketed), a
// script_change back, a goto and an if chain, all checked by the title.
TEST_F(ControlTitle, LabelsAndFunctionsAcrossScripts) {
    Write("ctl_sub.txt",
          "step = step + 1\n"
          "jump \"main.txt\", \"back\"\n");
    Write("ctl_lib.txt",
          "function join\n"
          "local_value n\n"
          "local_string s\n"
          "function_valparam 1, n\n"
          "function_strparam 2, s\n"
          "if n == 1\n"
          "out = s\n"
          "elseif n == 2\n"
          "out = s + s\n"
          "else\n"
          "out = \"many\"\n"
          "endif\n"
          "function_end\n");
    Run("value step\n"
        "string out\n"
        "function_declaration \"join\", \"ctl_lib.txt\"\n"
        "create_window\n"
        "step = 1\n"
        "script_change \"ctl_sub.txt\"\n"
        "back:\n"
        "calc 1 / (step == 2)\n"
        "join 2, \"ab\"\n"
        "calc 1 / (out == \"abab\")\n"
        "join - 1 + 2, \"cd\"\n"
        "calc 1 / (out == \"cd\")\n"
        "join (1 + 1) * 1, \"e\"\n"
        "calc 1 / (out == \"ee\")\n"
        "function_call \"join\", 7, \"x\"\n"
        "calc 1 / (out == \"many\")\n"
        "end\n");
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("スクリプトの実行を終了します"), std::string::npos) << log_;
}

// An if chain inside nested loops with loop_exit, one command a frame; the title writes what it
// met into the log, which is compared whole.
TEST_F(ControlTitle, IfChainsAndNestedLoops) {
    Run("value i, j\n"
        "create_window\n"
        "loop i < 3\n"
        "i = i + 1\n"
        "j = 0\n"
        "loop 1\n"
        "j = j + 1\n"
        "if j > i\n"
        "loop_exit\n"
        "elseif j == 1\n"
        "debug_message \"%s:first \", i\n"
        "else\n"
        "debug_message \"%s:%s \", i, j\n"
        "endif\n"
        "loop_end\n"
        "loop_end\n"
        "variable_release i, j\n"
        "end\n");
    std::string expected =
        "1.0000000000:first 2.0000000000:first 2.0000000000:2.0000000000 "
        "3.0000000000:first 3.0000000000:2.0000000000 3.0000000000:3.0000000000 "
        "スクリプトの実行を終了します\r\n";
    EXPECT_NE(log_.find(expected), std::string::npos) << log_;
    EXPECT_TRUE(Clean()) << log_;
}

// A jump to a file that does not exist reports the file and stops the title. (A call into a file
// removed after its declaration needs the file taken away in mid-run; the script tests do that.)
TEST_F(ControlTitle, MissingJumpTargetStopsTheTitle) {
    Run("create_window\n"
        "jump \"ctl_none.txt\", \"x\"\n"
        "debug_message \"after the jump\"\n"
        "end\n");
    EXPECT_NE(log_.find(ErrorLine(
                  "main.txt", 2,
                  "ファイル \"" + EnginePath("ctl_none.txt") + "\" が見つかりませんでした")),
              std::string::npos)
        << log_;
    EXPECT_NE(log_.find("jump コマンドの実行に失敗しました"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("after the jump"), std::string::npos) << log_;
}

// The running script and a script that a call returns into cannot be released.
TEST_F(ControlTitle, RunningScriptsCannotBeReleased) {
    Write("ctl_rel.txt", "function f\nscript_release \"main.txt\"\nfunction_end\n");
    Run("create_window\n"
        "function_declaration \"f\", \"ctl_rel.txt\"\n"
        "f\n"
        "end\n");
    EXPECT_NE(log_.find(ErrorLine("ctl_rel.txt", 2, "実行中のスクリプトは解放できません")),
              std::string::npos)
        << log_;
    Run("create_window\n"
        "script_load \"ctl_rel.txt\"\n"
        "script_release \"ctl_rel.txt\"\n"
        "script_release \"ctl_rel.txt\"\n"
        "end\n");
    EXPECT_NE(log_.find(ErrorLine(
                  "main.txt", 4,
                  "ファイル \"" + EnginePath("ctl_rel.txt") + "\" は読み込まれていません")),
              std::string::npos)
        << log_;
}

// Time events on the virtual clock: "a" every 60 frames, "b" every 90. While the title waits the
// calls pile up (60: a, 90: b, 120: a, 180: a then b, in name order); when the wait ends they run
// one after the other, the last one first.
TEST_F(ControlTitle, TimeEventsFireAtTheirIntervals) {
    Run("value n\n"
        "string order\n"
        "create_window\n"
        "time_event \"a\", \"b\"\n"
        "time_event_set \"a\", \"tick\", 1000\n"
        "time_event_set \"b\", \"tock\", 1500\n"
        "time_event_all_start\n"
        "wait 950\n"
        "calc 1 / (n == 0)\n"
        "wait 2450\n"
        "time_event_stop \"a\", \"b\"\n"
        "calc 1 / (n == 3 && order == \"baaba\")\n"
        "time_event_release \"a\"\n"
        "end\n"
        "function tick\n"
        "n = n + 1\n"
        "order = order + \"a\"\n"
        "function_end\n"
        "function tock\n"
        "order = order + \"b\"\n"
        "function_end\n");
    EXPECT_TRUE(Clean()) << log_;
    // The event left at the end is reported by name.
    EXPECT_NE(log_.find("解放されずに残ったイベント \"b\""), std::string::npos) << log_;
    EXPECT_EQ(log_.find("イベント \"a\""), std::string::npos) << log_;
}

// A time event calls its function at its interval also while the last call still runs: with a
// body of a dozen frames and an interval of six, the second call runs inside the first, which
// goes on when it has ended. The second call stops the event.
TEST_F(ControlTitle, ATimeEventCallsAgainWhileItsFunctionRuns) {
    Run("value n\n"
        "string order\n"
        "create_window\n"
        "time_event \"t\"\n"
        "time_event_set \"t\", \"tick\", 100\n"
        "time_event_start \"t\"\n"
        "loop n < 2\n"
        "no_operation\n"
        "loop_end\n"
        "calc 1 / (order == \"(())\")\n"
        "time_event_release \"t\"\n"
        "end\n"
        "function tick\n"
        "order = order + \"(\"\n"
        "n = n + 1\n"
        "if n == 2\n"
        "time_event_stop \"t\"\n"
        "endif\n"
        "no_operation\n"
        "no_operation\n"
        "no_operation\n"
        "no_operation\n"
        "no_operation\n"
        "no_operation\n"
        "order = order + \")\"\n"
        "function_end\n");
    EXPECT_TRUE(Clean()) << log_;
}

// reset releases everything and runs the pre-main lines again (the box is shown each time), in
// the same window; window_size and window_mode are passed over then (the mode that the main
// phase chose stays), and the log keeps only the last run.
TEST_F(ControlTitle, ResetRunsThePreMainLinesAgain) {
    Run("window_size 320, 240\n"
        "window_mode \"full_screen\"\n"
        "message_box \"c\", \"pre-main %s\", 1\n"
        "debug_message \"run\\n\"\n"
        "create_window\n"
        "wait 1000\n"
        "window_mode \"window\"\n"
        "wait 100\n"
        "reset\n",
        100);  // during the first wait after the reset
    bool windowed = false;
    Vesk::GetScreenInfo(nullptr, nullptr, &windowed);
    EXPECT_TRUE(windowed);
    auto boxes = win::test::MessageBoxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "pre-main 1.0000000000");
    EXPECT_EQ(boxes[1].caption, "c");
    EXPECT_EQ(win::test::LastFrame().width, 320);
    // Only the text after the last reset: one "run" line.
    size_t first = log_.find("run\r\n");
    ASSERT_NE(first, std::string::npos) << log_;
    EXPECT_EQ(log_.find("run\r\n", first + 1), std::string::npos) << log_;
    EXPECT_TRUE(Clean()) << log_;
}

// The back buffer, cleared to the clear colour, saved in each format and read back; a path
// that cannot be written fails the command.
TEST_F(ControlTitle, SaveScreenWritesEachFormat) {
    written_.insert(written_.end(), {"ctl_shot.bmp", "ctl_shot.png", "ctl_shot.jpg"});
    Run("window_size 64, 48\n"
        "create_window\n"
        "screen_clear_color 255, 128, 0\n"
        "wait 50\n"
        "save_screen \"ctl_shot.bmp\", \"bmp\"\n"
        "save_screen \"ctl_shot.png\", \"PNG\"\n"
        "save_screen \"ctl_shot.jpg\", \"jpeg\"\n"
        "end\n");
    EXPECT_TRUE(Clean()) << log_;
    std::string bmp = ReadAll(dir_ + "/ctl_shot.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 18), 64u);
    uint32_t offset = U32(bmp, 10);
    ASSERT_GE(bmp.size(), offset + 3);
    EXPECT_EQ(uint8_t(bmp[offset]), 0);        // blue
    EXPECT_EQ(uint8_t(bmp[offset + 1]), 128);  // green
    EXPECT_EQ(uint8_t(bmp[offset + 2]), 255);  // red
    std::string png = ReadAll(dir_ + "/ctl_shot.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(U32BigEndian(png, 16), 64u);
    EXPECT_EQ(U32BigEndian(png, 20), 48u);
    std::string jpg = ReadAll(dir_ + "/ctl_shot.jpg");
    ASSERT_GE(jpg.size(), 4u);
    EXPECT_EQ(uint8_t(jpg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpg[1]), 0xD8);
    // Each failure in a title of its own (it ends the run), so that the release engine, which
    // always stops at a failed line, runs each as the development engine does.
    const struct {
        const char* line;
        const char* message;
    } failures[] = {
        {"save_screen \"ctl_shot.gif\", \"gif\"", "\"gif\" 不明な識別子です"},
        {"save_screen \"ctl_no_dir/shot.bmp\", \"bmp\"",
         "\"ctl_no_dir/shot.bmp\" 指定した名前が間違っている可能性があります\r\n"
         "間違っていない場合は内部エラーです"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.line);
        EXPECT_EQ(Run(std::string("window_size 64, 48\ncreate_window\n") + f.line + "\nend\n"), 1u);
        EXPECT_NE(log_.find(ErrorLine("main.txt", 3, f.message)), std::string::npos) << log_;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ctl_shot.gif"));
}

// vmessage_box stores the answer as a number and a text; the box carries the buttons and icon.
TEST_F(ControlTitle, MessageBoxAnswersAreStored) {
    Run("value v\n"
        "string s\n"
        "create_window\n"
        "vmessage_box \"cap\", \"%s%%\", 50, \"YES_NO\", \"QUESTION\", v\n"
        "vmessage_box \"cap\", \"m\", s\n"
        "calc 1 / (v == 2 && s == \"OK\")\n"
        "end\n");
    EXPECT_TRUE(Clean()) << log_;
    auto boxes = win::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].type, uint32_t{win::MB_YESNO | win::MB_ICONQUESTION});
    EXPECT_EQ(boxes[1].type, uint32_t{win::MB_OK});
}

// Window commands in the wrong phase and the task tray's warnings.
TEST_F(ControlTitle, WindowAndTrayCommands) {
    Run("value x, y\n"
        "get_window_position x, y\n"
        "calc 1 / (x == -2147483647 - 1 && y == x)\n"
        "create_window\n"
        "task_tray_icon_set \"0123456789012345678901234567890123456789012345678901234567890123\"\n"
        "task_tray_tool_tip \"012345678901234567890123456789012345678901234567890123456789012\"\n"
        "task_tray_icon_delete\n"
        "task_tray_icon_delete\n"
        "debug_error_ignore\n"
        "window_size 10, 10\n"
        "end\n");
    EXPECT_NE(log_.find("ツールチップに設定できる文字数"), std::string::npos) << log_;
    // The 63-byte tip is kept whole: one warning only.
    EXPECT_EQ(log_.find("ツールチップに設定できる文字数",
                        log_.find("ツールチップに設定できる文字数") + 1),
              std::string::npos);
    EXPECT_NE(
        log_.find("タスクトレイ未設定のアイコンを削除しようとしたため、このコマンドは無視します"),
        std::string::npos);
    EXPECT_NE(log_.find(ErrorLine("main.txt", 10,
                                  "\"window_size\" メイン処理中には使用できないコマンドです")),
              std::string::npos)
        << log_;
}

}  // namespace
