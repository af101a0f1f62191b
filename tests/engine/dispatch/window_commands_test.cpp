// System and window commands read from a script without a window: the settings they leave in
// the system object and the errors of their parameters.
#include "engine/script/event.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk_app.h"
#include "platform/win/win_test.h"
#include "tests/engine/script/case_name.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class WindowCommands : public ScriptRun {
  protected:
    // Runs a one-line script (plus `end`); the result of that line.
    QVCommandId RunLine(const std::string& line) {
        Load(line + "\nend\n");
        return QVCommand::ReadCommand();
    }
};

struct LineError {
    const char* line;
    const char* message;
    const char* command;
};

// Each line fails with its message and the failed command's notice.
const LineError kLineErrors[] = {
    {"window_size 640, 480", "\"window_size\" メイン処理中には使用できないコマンドです\n",
     "window_size"},
    {"new_command \"x\", \"text\"", "\"new_command\" メイン処理中には使用できないコマンドです\n",
     "new_command"},
    {"screen_clear_color 0, 256, 0", "色に指定する数値は 0 以上 255 以下でなければなりません\n",
     "screen_clear_color"},
    {"screen_clear_color -1, 0, 0", "色に指定する数値は 0 以上 255 以下でなければなりません\n",
     "screen_clear_color"},
    {"window_mode \"full\"", "\"full\" 不明な識別子です\n", "window_mode"},
    {"save_screen \"a.bmp\", \"tga\"", "\"tga\" 不明な識別子です\n", "save_screen"},
    {"message_box \"c\", \"m\", \"OK\", \"INFO\", 1",
     "コマンドパラメータの指定数が間違っています\n", "message_box"},
    {"message_box \"c\", \"m\", \"MAYBE\"", "\"MAYBE\" 不明な識別子です\n", "message_box"},
    {"window_flash 1, -1", "間隔に指定する数値は 0 以上でなければなりません\n", "window_flash"},
    {"get_fps s", "文字列型変数 \"s\" に数値を代入しようとしました\n", "get_fps"},
    {"set_mouse_pointer \"p\"", "\"p\" レイヤーでもアニメーションでもありません\n",
     "set_mouse_pointer"},
    {"task_tray_menu_show \"m\"", "メニューバー \"m\" は未定義です\n", "task_tray_menu_show"},
    {"void_end", "void_end に対応する \"void\" が見つかりませんでした\n", "void_end"},
    {"mouse_show 1", "コマンドパラメータの指定数が間違っています\n", "mouse_show"},
};

class LineErrors : public WindowCommands, public ::testing::WithParamInterface<LineError> {};

TEST_P(LineErrors, FailWithTheirMessage) {
    const LineError& c = GetParam();
    Load(std::string("string s\n") + c.line + "\nend\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_EQ(Log(), Error(2, c.message) +
                         Error(2, std::string(c.command) + " コマンドの実行に失敗しました\n"));
}

INSTANTIATE_TEST_SUITE_P(WindowCommands, LineErrors, ::testing::ValuesIn(kLineErrors),
                         CaseNames(kLineErrors, [](const LineError& c) { return c.line; }));

// Before create_window: a size of 0 is accepted and a negative one names its parameter.
TEST_F(WindowCommands, WindowSizeBeforeTheWindow) {
    QVSystem::State().preMain = true;
    EXPECT_EQ(RunLine("window_size 0, 0"), kCmdDone);
    EXPECT_EQ(QVSystem::State().width, 0);
    EXPECT_EQ(QVSystem::State().height, 0);
    EXPECT_EQ(RunLine("window_size 1, -2"), kCmdError);
    EXPECT_EQ(Log(), Error(1, "高さに指定する数値は 0 以上でなければなりません\n") +
                         Error(1, "window_size コマンドの実行に失敗しました\n"));
}

// Settings that the commands leave in the system object.
TEST_F(WindowCommands, SettingsReachTheSystemObject) {
    auto& s = QVSystem::State();
    ASSERT_EQ(RunLine("script_path \"scripts\""), kCmdDone);
    EXPECT_EQ(s.scriptPath, "scripts");  // no separator is added
    ASSERT_EQ(RunLine("screen_clear_color 1, 2, 255"), kCmdDone);
    EXPECT_EQ(s.clearColor[0], 1);
    EXPECT_EQ(s.clearColor[2], 255);
    ASSERT_EQ(RunLine("full_active"), kCmdDone);
    EXPECT_TRUE(s.fullActive);
    ASSERT_EQ(RunLine("invalid_effect"), kCmdDone);
    EXPECT_TRUE(s.effectsOff);
    ASSERT_EQ(RunLine("stop_screen_update"), kCmdDone);
    EXPECT_FALSE(s.screenUpdate);
    ASSERT_EQ(RunLine("mouse_pointer_offset 3, -4"), kCmdDone);
    EXPECT_EQ(s.pointerOffsetY, -4);
    // Without a window a mode change only sets the mode; the same mode changes nothing.
    ASSERT_EQ(RunLine("window_mode \"full_screen\""), kCmdDone);
    EXPECT_EQ(s.screenMode, 2);
    ASSERT_EQ(RunLine("window_mode \"window\""), kCmdDone);
    EXPECT_EQ(s.screenMode, 0);
    ASSERT_EQ(RunLine("reset"), kCmdDone);
    EXPECT_TRUE(s.resetFlag);
    EXPECT_EQ(QVSystem::GetStatus(), 1u);
    EXPECT_EQ(Log(), "");
}

// With the library's window open (headless), as the main phase has it.
class WithWindow : public WindowCommands {
  protected:
    void SetUp() override {
        WindowCommands::SetUp();
        win::test::Reset();
        Vesk::App() = Vesk::Application{};
        Vesk::SetTitle(kClass);
        Vesk::SetScreenInfo(0, 0, 64, 48, true);
        ASSERT_TRUE(Vesk::Init());
        window_ = Vesk::GetWindowHandle();
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        Vesk::App().started = true;  // Init's services are stopped by Finalize
        Vesk::Finalize();
        if (win::IsWindow(window_)) win::DestroyWindow(window_);
        win::UnregisterClass(kClass, nullptr);
        win::test::Reset();
        WindowCommands::TearDown();
    }
    static constexpr const char* kClass = "qv_window_commands_test";
    win::HWND window_ = nullptr;
};

// window_title retitles the open window, not only the setting kept for the next one.
TEST_F(WithWindow, WindowTitleRetitlesTheWindow) {
    EXPECT_EQ(RunLine("window_title \"T\""), kCmdDone);
    char title[64] = {};
    win::GetWindowText(window_, title, sizeof title);
    EXPECT_STREQ(title, "T");
    EXPECT_EQ(QVSystem::State().title, "T");
    EXPECT_EQ(Log(), "");
}

// A void inside a void is itself passed over, so the first void_end closes the outer block.
TEST_F(WindowCommands, VoidBlocksDoNotNest) {
    Load("void\nvoid\nvoid_end\nvoid_end\nend\n");
    for (int i = 0; i < 3; ++i) QVCommand::ReadCommand();
    EXPECT_TRUE(QVCommand::State().blocks.empty());
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_NE(Log().find("void_end に対応する \"void\" が見つかりませんでした"), std::string::npos);
}

}  // namespace
