// The boot: each failure's box and exit code 0, a second process with the same title, the exit
// code of a close, and the order in which the modules start and stop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk_app.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/win/win_test.h"
#include "tests/library/core/engine_stub.h"

namespace {

namespace fs = std::filesystem;

class BootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        win::test::UseVirtualClock(10'000'000, 100);
        engine_stub::Reset();
    }
    void TearDown() override {
        Vesk::SetLogFileName("");
        d3d::ResetTestHooks();
        win::test::Reset();
    }
    // Boots with a close posted after a few frames, so the default main phase ends.
    static uint32_t BootAndClose(win::WPARAM closeCode = 0) {
        win::test::PostAt(10'000'000 / 10, nullptr, win::WM_CLOSE, closeCode, 0);
        char name[] = "test";
        char* argv[] = {name, nullptr};
        return Vesk::Boot(win::GetModuleHandle(nullptr), 1, argv);
    }
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : win::test::MessageBoxes()) {
            EXPECT_EQ(box.caption, "ERROR");
            EXPECT_EQ(box.type, uint32_t(win::MB_ICONERROR));
            texts.push_back(box.text);
        }
        return texts;
    }
};

TEST_F(BootTest, RunsUntilTheWindowClosesAndReturnsTheCloseCode) {
    bool ran = false;
    engine_stub::Get().main = [&](int argc, char**) {
        EXPECT_EQ(argc, 1);
        ran = true;
        ASSERT_TRUE(Vesk::Start());
        EXPECT_NE(Vesk::GetWindowHandle(), nullptr);
        while (Vesk::MessageLoop(false)) {
        }
        Vesk::Finalize();
    };
    EXPECT_EQ(BootAndClose(7), 7u);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(Vesk::App().started);
    // The base directory is the program's own, and it is current.
    char cwd[260];
    ASSERT_GT(win::GetCurrentDirectory(sizeof cwd, cwd), 0u);
    EXPECT_STREQ(Vesk::App().baseDirectory, cwd);
}

TEST_F(BootTest, PreMainFailureEndsSilently) {
    engine_stub::Get().preMain = [] { return false; };
    EXPECT_EQ(BootAndClose(9), 0u);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Vesk::GetWindowHandle(), nullptr);
}

TEST_F(BootTest, UserInitFailureShowsItsBox) {
    engine_stub::Get().userInit = [] { return false; };
    EXPECT_EQ(BootAndClose(9), 0u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ユーザー初期化に失敗"});
}

TEST_F(BootTest, WindowFailureShowsBothBoxes) {
    // A class of the same name already exists, so the window class cannot be registered.
    win::WNDCLASS taken;
    std::string title = engine_stub::UniqueTitle();
    taken.className = title.c_str();
    ASSERT_NE(win::RegisterClass(taken), 0);
    EXPECT_EQ(BootAndClose(9), 0u);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"ウィンドウ生成に失敗", "DirectXの初期化に失敗"}));
}

TEST_F(BootTest, DeviceFailureShowsItsBoxAndTheEngineFinalizes) {
    d3d::GetTestHooks().failCreate = [](d3d::DevType, uint32_t) { return true; };
    bool started = true;
    engine_stub::Get().main = [&](int, char**) {
        started = Vesk::Start();
        Vesk::Finalize();
        EXPECT_FALSE(Vesk::App().started);
    };
    EXPECT_EQ(BootAndClose(9), 0u);
    EXPECT_FALSE(started);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"３Ｄシステムの起動に失敗"});
}

TEST_F(BootTest, SecondProcessWithTheSameTitleShowsTheMultiBootBox) {
    // The first instance is another process holding the title's lock.
    std::string title = engine_stub::UniqueTitle();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(done[1]);
        win::HANDLE lock = win::CreateMutex(nullptr, false, title.c_str());
        char ok = lock && win::WaitForSingleObject(lock, 0) == win::WAIT_OBJECT_0 ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        (void)!read(done[0], &ok, 1);  // hold the lock until the parent is done
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    bool mainRan = false;
    engine_stub::Get().main = [&](int, char**) { mainRan = true; };
    EXPECT_EQ(BootAndClose(9), 0u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"多重起動は許可されてません"});
    EXPECT_FALSE(mainRan);
    EXPECT_EQ(Vesk::GetWindowHandle(), nullptr);

    // With multi-boot allowed the second copy runs beside the first.
    win::test::Reset();
    win::test::UseVirtualClock(10'000'000, 100);
    engine_stub::Reset();
    engine_stub::Get().userInit = [inner = engine_stub::Get().userInit] {
        Vesk::EnableMultiBoot();
        return inner();
    };
    EXPECT_EQ(BootAndClose(0), 0u);
    EXPECT_TRUE(BoxTexts().empty());

    close(done[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]), close(ready[1]), close(done[0]);
}

// The modules log their start and stop as titles; with a log file set the order shows there.
TEST_F(BootTest, ModulesStartAndStopInOrder) {
    fs::path log =
        fs::temp_directory_path() / ("qv_boot_order_" + std::to_string(getpid()) + ".html");
    Vesk::SetLogFileName(log.c_str());
    BootAndClose();
    Vesk::SetLogFileName("");
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(log);
    const std::string s = text.str();
    const std::vector<std::string> order = {
        "Library Version",         "VeskMediaクラスの初期化", "VeskVMR9クラスの初期化",
        "VeskSoundクラスの初期化", "VeskInputクラスの初期化", "アプリケーション開始",
        "VeskInputクラスの解放",   "VeskSoundクラスの解放",   "VeskMediaクラスの解放",
        "VeskVMR9クラスの解放",
    };
    size_t at = 0;
    for (const std::string& step : order) {
        size_t found = s.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order";
        at = found + step.size();
    }
}

// The pre-main phase may move the current directory. Only opening a log returns to the base
// directory, so that the log's file lies there; without a log the directory stays as it was.
TEST_F(BootTest, LogOpensInTheBaseDirectory) {
    const fs::path cwd = fs::current_path();
    const fs::path temp = fs::canonical(fs::temp_directory_path());
    const fs::path programDir = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string name = "qv_boot_log_" + std::to_string(getpid()) + ".html";
    for (bool withLog : {false, true}) {
        engine_stub::Reset().preMain = [&] {
            fs::current_path(temp);
            return true;
        };
        Vesk::SetLogFileName(withLog ? name.c_str() : "");
        BootAndClose();
        const fs::path after = fs::current_path();
        fs::current_path(cwd);
        EXPECT_EQ(after, withLog ? programDir : temp) << withLog;
        EXPECT_EQ(fs::remove(programDir / name), withLog);
        EXPECT_FALSE(fs::remove(temp / name));
    }
}

}  // namespace
