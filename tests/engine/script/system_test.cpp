// The system object's frame driver, status, error-ignore rule, internal names and window hooks.
#include "engine/script/func_set.h"
#include "engine/script/function.h"
#include "engine/script/variable.h"
#include "engine/widgets/input.h"
#include "engine/widgets/select.h"
#include "library/core/vesk.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class SystemObject : public ScriptRun {
  protected:
    double Number(const char* name) {
        QVVariable* v = nullptr;
        return QVVariable::Search(name, &v) ? *v->Number() : -1;
    }
};

TEST_F(SystemObject, StatusFollowsTheRunningAndResetFlags) {
    auto& s = QVSystem::State();
    EXPECT_EQ(QVSystem::GetStatus(), 0u);
    s.running = false;
    EXPECT_EQ(QVSystem::GetStatus(), 2u);
    s.resetFlag = true;
    EXPECT_EQ(QVSystem::GetStatus(), 1u);
}

TEST_F(SystemObject, InternalNamesCountUp) {
    std::string a, b;
    QVSystem::State().nameCounter = 0;
    EXPECT_TRUE(QVSystem::GetOriginalString(a));
    EXPECT_TRUE(QVSystem::GetOriginalString(b));
    EXPECT_EQ(a, "#0");
    EXPECT_EQ(b, "#1");
}

// One command a frame; lines passed over do not use up the frame; after stop_command_execute
// the lines run back to back until start_command_execute.
TEST_F(SystemObject, OneCommandAFrameAndSkippedLinesAreFree) {
    Load(
        "value a\na = 1\na = 2\nstop_command_execute\na = 3\na = 4\nstart_command_execute\na = "
        "5\nend\n");
    QVSystem::ExeScript();
    EXPECT_EQ(Number("a"), 0);  // only the definition ran
    QVSystem::ExeScript();
    EXPECT_EQ(Number("a"), 1);
    QVSystem::ExeScript();
    EXPECT_EQ(Number("a"), 2);
    QVSystem::ExeScript();  // stop_command_execute, a = 3, a = 4, start_command_execute
    EXPECT_EQ(Number("a"), 4);
    QVSystem::ExeScript();
    EXPECT_EQ(Number("a"), 5);
    EXPECT_EQ(QVSystem::GetStatus(), 0u);
    QVSystem::ExeScript();  // end
    EXPECT_EQ(QVSystem::GetStatus(), 2u);
}

// While a label is sought every line is passed over in the same frame, up to the end of the
// script, which then names the label.
TEST_F(SystemObject, ASearchPassesLinesInOneFrame) {
    Load("value a\na = 1\nend\n");
    QVCommand::SetSearchLabel("far");
    QVSystem::ExeScript();
    EXPECT_EQ(QVSystem::GetStatus(), 2u);
    EXPECT_NE(Log().find(Error(3, "ラベル \"far\" が見つかりませんでした\n")), std::string::npos)
        << Log();
}

// With the error-ignore flag a failed command whose error was reported counts as done.
TEST_F(SystemObject, IgnoredErrorsLetTheScriptGoOn) {
    QVSystem::State().errorIgnore = true;
    Load("value a\ncalc 1 / 0\na = 7\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_NE(Log().find(Error(2, "calc コマンドの実行に失敗しました\n")), std::string::npos);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Number("a"), 7);
    QVSystem::State().errorIgnore = false;
    Load("calc 1 / 0\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
}

// A wait holds command reading for its frames.
TEST_F(SystemObject, WaitHoldsTheReader) {
    Load("value a\nwait 50\na = 1\nend\n");
    QVSystem::ExeScript();
    QVSystem::ExeScript();  // wait: 3 frames at 60 a second, this one the first
    QVSystem::ExeScript();
    QVSystem::ExeScript();
    EXPECT_EQ(Number("a"), 0);
    QVSystem::ExeScript();
    EXPECT_EQ(Number("a"), 1);
}

TEST_F(SystemObject, WindowHooks) {
    QVInput::State().wheel = 0;
    EXPECT_TRUE(
        Vesk::MessageProc(win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(uint32_t(-120) << 16), 0));
    EXPECT_EQ(QVInput::State().wheel, -120);
    // Without a key group on WIN_CLOSE the close goes ahead.
    EXPECT_TRUE(Vesk::MessageProc(win::WM_CLOSE, 0, 0));
    EXPECT_TRUE(Vesk::MessageProc(win::WM_USER + 100, 0, win::WM_RBUTTONDOWN));
    EXPECT_TRUE(QVInput::State().trayRight);
}

}  // namespace

namespace {

// A call sets itself up and returns at once: arguments and call kind pushed, the caller kept in
// a frame, the current script searched from its first line for the function's name.
TEST_F(SystemObject, CallFunctionSetsUpTheSearch) {
    Load("value a\na = 1\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    QVCommand::State().blocks.push_back(kBlockIf | kBlockIfRuns);
    std::vector<QVElement> args(1);
    args[0].type = kTypeNumber;
    args[0].number = 5;
    ASSERT_TRUE(QVFuncSet::CallFunction("f", &args));
    auto& calls = QVFunction::State();
    ASSERT_EQ(calls.frames.size(), 1u);
    EXPECT_EQ(calls.frames.back().line, 2u);  // the caller's next group
    EXPECT_EQ(calls.callKinds.back(), uint32_t{kCallByCall});
    EXPECT_EQ(calls.arguments.back().size(), 1u);
    EXPECT_STREQ(QVCommand::GetSearchFunction(), "f");
    EXPECT_TRUE(QVCommand::State().blocks.empty());
    EXPECT_EQ(QVScriptList::GetCurrent()->second.group_index, 0u);
    // Returning restores the caller's position, stacks and search.
    ASSERT_TRUE(QVCommand::PopCallFrame());
    EXPECT_EQ(QVScriptList::GetCurrent()->second.group_index, 2u);
    EXPECT_EQ(QVCommand::State().blocks.size(), 1u);
    EXPECT_EQ(QVCommand::GetSearchFunction(), nullptr);
    EXPECT_FALSE(QVCommand::PopCallFrame());
}

}  // namespace

namespace {

// The refresh after a device reset keeps the save flags.
TEST_F(SystemObject, ScreenRefreshKeepsTheSaveFlags) {
    auto& s = QVSystem::State();
    s.saveFlags[1] = false;
    ScreenRefresh();
    EXPECT_TRUE(s.running);
    EXPECT_FALSE(s.saveFlags[1]);
    EXPECT_EQ(Log().find("ScreenRefresh"), std::string::npos) << Log();
}

// Every texture keeps its pixels, so the refresh writes no save stream: a state that no save
// could hold (a running selection whose choice names no button) does not end the engine.
TEST_F(SystemObject, ScreenRefreshWritesNoSaveStream) {
    auto& list = QVSelectMgr::Flags().list;
    list = std::make_unique<QVSelect>();
    list->items.emplace_back();
    ScreenRefresh();
    list.reset();
    EXPECT_TRUE(QVSystem::State().running);
    EXPECT_EQ(Log().find("内部エラー"), std::string::npos) << Log();
}

}  // namespace
