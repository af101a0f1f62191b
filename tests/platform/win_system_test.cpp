// Process services of the window module: the single-instance lock, the virtual clock, paths in
// engine form and the metrics.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/win/heap_ahead.h"
#include "platform/win/win.h"
#include "platform/win/win_clock.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_test.h"
#include "tests/support/live_heap.h"

namespace {

class WinSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { win::test::Reset(); }
    void TearDown() override { win::test::Reset(); }
};

TEST_F(WinSystemTest, LockIsHeldByOneHandleAtATime) {
    std::string name = "qv-lock-test " + std::to_string(getpid());
    win::HANDLE first = win::CreateMutex(nullptr, false, name.c_str());
    win::HANDLE second = win::CreateMutex(nullptr, false, name.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(win::WaitForSingleObject(first, 0), win::WAIT_OBJECT_0);
    EXPECT_EQ(win::WaitForSingleObject(first, 0), win::WAIT_OBJECT_0);  // held already
    EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_TIMEOUT);
    win::CloseHandle(first);
    EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_OBJECT_0);
    win::CloseHandle(second);
    EXPECT_EQ(win::WaitForSingleObject(nullptr, 0), win::WAIT_FAILED);
}

TEST_F(WinSystemTest, LockNameCannotLeaveTheFolder) {
    std::string name = "../qv-escape/" + std::to_string(getpid());
    win::HANDLE lock = win::CreateMutex(nullptr, true, name.c_str());
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "qv-escape"));
    win::CloseHandle(lock);
}

// Where the lock file goes: a folder that only this user can own. Another user must not be
// able to take or block the folder first, as one could with a fixed name under /tmp. The holder
// removes its file when it lets go.
TEST_F(WinSystemTest, LockFolderIsPrivateToTheUser) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qv_lockdir_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path s = pattern;
    // The variables and the scratch folder come back however the test ends.
    struct Restore {
        const char* vars[3] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
        std::optional<std::string> saved[3];
        fs::path scratch;
        explicit Restore(fs::path dir) : scratch(std::move(dir)) {
            for (int i = 0; i < 3; ++i)
                if (const char* v = std::getenv(vars[i])) saved[i] = v;
        }
        ~Restore() {
            for (int i = 0; i < 3; ++i)
                saved[i] ? setenv(vars[i], saved[i]->c_str(), 1) : unsetenv(vars[i]);
            std::error_code ec;
            fs::remove_all(scratch, ec);
        }
    } restore(s);

    auto privateDir = [](const fs::path& p, fs::perms mode = fs::perms::owner_all) {
        fs::create_directories(p);
        fs::permissions(p, mode);
    };
    struct Case {
        const char* what;
        // The three variables: null unset, "=x" as it is, else a path in the case's folder.
        const char* runtime;
        const char* cache;
        const char* home;
        std::function<void(const fs::path&)> prepare;
        const char* lockFolder;  // null: no lock can be made
    };
    const Case cases[] = {
        {"no runtime folder: the cache folder, made", nullptr, "c", "h", nullptr, "c/quorvel"},
        {"no cache folder set: ~/.cache", nullptr, nullptr, "h",
         [&](const fs::path& d) { privateDir(d / "h"); }, "h/.cache/quorvel"},
        {"a relative cache folder is not used", nullptr, "=rel", "h",
         [&](const fs::path& d) { privateDir(d / "h"); }, "h/.cache/quorvel"},
        {"the runtime folder", "r", "c", "h", [&](const fs::path& d) { privateDir(d / "r"); }, "r"},
        {"a runtime folder others may write to is passed over", "r", "c", "h",
         [&](const fs::path& d) { privateDir(d / "r", fs::perms::all); }, "c/quorvel"},
        {"a runtime folder that is a link is passed over", "r", "c", "h",
         [&](const fs::path& d) {
             privateDir(d / "real");
             fs::create_directory_symlink(d / "real", d / "r");
         },
         "c/quorvel"},
        {"our folder is a link", nullptr, "c", "h",
         [&](const fs::path& d) {
             privateDir(d / "real");
             privateDir(d / "c");
             fs::create_directory_symlink(d / "real", d / "c/quorvel");
         },
         nullptr},
        {"our folder is a file", nullptr, "c", "h",
         [&](const fs::path& d) {
             privateDir(d / "c");
             std::ofstream(d / "c/quorvel") << "x";
         },
         nullptr},
        {"others may write to our folder", nullptr, "c", "h",
         [&](const fs::path& d) { privateDir(d / "c/quorvel", fs::perms::all); }, nullptr},
        {"another user made our folder", nullptr, "c", "h",
         [&](const fs::path& d) {
             privateDir(d / "c/quorvel");
             if (chown((d / "c/quorvel").c_str(), 65534, 65534) != 0)
                 fs::permissions(d / "c/quorvel", fs::perms::all);  // not root: same refusal
         },
         nullptr},
    };
    const std::string name = "qv-lockdir " + std::to_string(getpid());
    int n = 0;
    for (const Case& c : cases) {
        const fs::path d = s / std::to_string(n++);
        fs::create_directory(d);
        if (c.prepare) c.prepare(d);
        auto set = [&](const char* var, const char* value) {
            if (!value)
                unsetenv(var);
            else
                setenv(var, value[0] == '=' ? value + 1 : (d / value).c_str(), 1);
        };
        set("XDG_RUNTIME_DIR", c.runtime);
        set("XDG_CACHE_HOME", c.cache);
        set("HOME", c.home);
        win::HANDLE lock = win::CreateMutex(nullptr, true, name.c_str());
        if (!c.lockFolder) {
            EXPECT_EQ(lock, nullptr) << c.what;
        } else {
            EXPECT_NE(lock, nullptr) << c.what;
            fs::path folder = d / c.lockFolder;
            EXPECT_TRUE(fs::exists(folder / (name + ".lock"))) << c.what;
            struct stat st {};
            EXPECT_EQ(lstat(folder.c_str(), &st), 0) << c.what;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
            win::CloseHandle(lock);
            lock = nullptr;
            EXPECT_FALSE(fs::exists(folder / (name + ".lock"))) << c.what << ": left behind";
        }
        if (lock) win::CloseHandle(lock);
    }
}

TEST_F(WinSystemTest, VirtualClockAdvancesBySleepsAndReads) {
    win::test::UseVirtualClock(1000, 1);
    int64_t f = 0, a = 0, b = 0;
    ASSERT_TRUE(win::QueryPerformanceFrequency(&f));
    EXPECT_EQ(f, 1000);
    win::QueryPerformanceCounter(&a);
    win::SleepEx(20, true);
    win::QueryPerformanceCounter(&b);
    EXPECT_EQ(b - a, 21);
    EXPECT_EQ(win::test::Sleeps(), std::vector<uint32_t>{20});
    EXPECT_EQ(win::test::CounterReads(), 2u);
    EXPECT_EQ(win::timeGetTime(), 22u);  // 22 ms of virtual time
}

// The frame pacer sleeps to a counter reading: on the real clock it must not wake before it
// (the spin after it would then be longer, never shorter, but an early wake means a wrong unit),
// and a reading already passed returns at once; on the virtual clock time does not move.
TEST_F(WinSystemTest, SleepUntilCounterWakesAtTheReading) {
    int64_t f = 0, start = 0, end = 0;
    ASSERT_TRUE(win::QueryPerformanceFrequency(&f));
    win::QueryPerformanceCounter(&start);
    const int64_t deadline = start + 3 * f / 1000;
    win::SleepUntilCounter(deadline);
    win::QueryPerformanceCounter(&end);
    EXPECT_GE(end, deadline);
    win::QueryPerformanceCounter(&start);
    win::SleepUntilCounter(start - f);  // a second ago
    win::QueryPerformanceCounter(&end);
    EXPECT_LT(end - start, f / 2);

    win::test::UseVirtualClock(1000, 0);
    win::QueryPerformanceCounter(&start);
    win::SleepUntilCounter(start + 500);
    win::QueryPerformanceCounter(&end);
    EXPECT_EQ(end, start);
    EXPECT_TRUE(win::test::Sleeps().empty());
}

TEST_F(WinSystemTest, PathsInEngineForm) {
    std::string engine;
    ASSERT_TRUE(win::core::ToEnginePath(reinterpret_cast<const char*>(u8"/tmp/表/a"), engine));
    EXPECT_EQ(engine, "\\tmp\\表\\a");  // 表's trail byte 5C stays as it is
    std::string native;
    ASSERT_TRUE(win::core::ToNativePath(engine, native));
    EXPECT_EQ(native, reinterpret_cast<const char*>(u8"/tmp/表/a"));
    EXPECT_FALSE(
        win::core::ToEnginePath(reinterpret_cast<const char*>(u8"/tmp/\U0001F600"), engine));

    char cwd[260], module[260];
    ASSERT_GT(win::GetCurrentDirectory(sizeof cwd, cwd), 0u);
    ASSERT_TRUE(win::SetCurrentDirectory(cwd));
    ASSERT_GT(win::GetModuleFileName(nullptr, module, sizeof module), 0u);
    EXPECT_EQ(module[0], '\\');
    EXPECT_EQ(win::GetCurrentDirectory(2, cwd), 0u);  // does not fit
}

TEST_F(WinSystemTest, MetricsAndBackend) {
    EXPECT_STREQ(win::BackendName(), "headless");
    EXPECT_GT(win::GetSystemMetrics(win::SM_CXSCREEN), 640);
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CXEDGE) + win::GetSystemMetrics(win::SM_CXFIXEDFRAME) +
                  win::GetSystemMetrics(win::SM_CXBORDER),
              6);
    EXPECT_EQ(win::GetSystemMetrics(999), 0);
}

// The heap touched ahead is free again by the time the call returns, before its thread runs:
// the program's next blocks are cut from it, not made beyond it while the thread still holds it,
// which made a process's peak memory depend on how soon the thread ran.
TEST_F(WinSystemTest, HeapTouchedAheadIsFreeWhenTheCallReturns) {
    const size_t before = LiveHeapBytes();
    win::TouchHeapAhead(size_t{16} << 20);
    EXPECT_LT(LiveHeapBytes(), before + (size_t{1} << 20));
}

}  // namespace
