// Start-up of the system object: the defaults and "main.txt" of a first start, and what a
// second start after reset keeps of the window it runs in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/script/command_lookup.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "shared/path_resolver.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test starts the engine in a folder of its own holding a one-line "main.txt".
class Start : public ::testing::Test {
  protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home_ = cwd;
        dir_ = MakeTempFolder("qv_start_");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        std::ofstream("main.txt", std::ios::binary) << "end;\n";
        ASSERT_TRUE(QVPath::CurrentDirectory(&engineDir_));
        GetReportFlags() = QVReportFlags{};
        QVSystem::State() = QVSystemState{};
    }
    void TearDown() override {
        SystemShutdown(false);
        QVDebugLog::Close(false);
        unlink("main.txt");
        EXPECT_EQ(chdir(home_.c_str()), 0);
        rmdir(dir_.c_str());
    }
    std::string home_, dir_, engineDir_;
};

TEST_F(Start, FirstStartSetsTheDefaultsAndLoadsMain) {
    auto& s = QVSystem::State();
    s.nameCounter = 4;
    s.width = 800;
    s.oneCommand = false;
    ASSERT_TRUE(QVSystem::Init()) << QVDebugLog::GetText();
    EXPECT_EQ(s.title, "QuorvelD version 1.5.1");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.windowX, INT32_MIN);
    EXPECT_EQ(s.windowY, INT32_MIN);
    EXPECT_EQ(s.frameRate, 60);
    EXPECT_TRUE(s.preMain);
    EXPECT_TRUE(s.running);
    EXPECT_TRUE(s.oneCommand);
    EXPECT_TRUE(s.systemLog);
    EXPECT_FALSE(s.errorIgnore);
    EXPECT_EQ(s.imagePath, engineDir_ + "\\");
    EXPECT_EQ(s.scriptPath, engineDir_ + "\\");
    EXPECT_EQ(s.savePath, engineDir_ + "\\");
    EXPECT_EQ(s.nameCounter, 4u);  // internal names are never handed out twice
    EXPECT_TRUE(IsPreMainPhase());
    QVScriptEntry* main = QVScriptList::GetCurrent();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->first, engineDir_ + "\\main.txt");
    EXPECT_EQ(main->second.group_index, 0u);
}

// After reset the window is still there: its size, mode, position and handle stay, and so does
// the number of the shell's "TaskbarCreated" message, registered when the window was created.
TEST_F(Start, StartAfterResetKeepsTheWindow) {
    auto& s = QVSystem::State();
    s.resetFlag = true;
    s.width = 800;
    s.height = 600;
    s.screenMode = 1;
    s.windowX = 10;
    s.windowY = 20;
    s.taskbarCreatedMessage = 0xC123;
    s.running = false;
    ASSERT_TRUE(QVSystem::Init()) << QVDebugLog::GetText();
    EXPECT_TRUE(s.resetFlag);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.screenMode, 1);
    EXPECT_EQ(s.windowX, 10);
    EXPECT_EQ(s.windowY, 20);
    EXPECT_EQ(s.taskbarCreatedMessage, 0xC123u);
    EXPECT_TRUE(s.running);
    EXPECT_TRUE(s.preMain);
}

// Without "main.txt" nothing starts; the log, written at once, names the missing file.
TEST_F(Start, MissingMainFails) {
    unlink("main.txt");
    EXPECT_FALSE(QVSystem::Init());
    std::ifstream in("DebugLog.txt", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        log.find("エラー : ファイル \"" + engineDir_ + "\\main.txt\" が見つかりませんでした\r\n"),
        std::string::npos)
        << log;
    unlink("DebugLog.txt");
}

}  // namespace
