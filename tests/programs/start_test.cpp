// How QuorvelD starts as a program: the test processes' own lock folders, the lock folder
// itself, and the program folder that every script is taken from.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/program_runner.h"

namespace {

using namespace programs;

constexpr const char* kRunsAndEnds = "create_window;\nend;\n";
constexpr const char* kWaits = "create_window;\nwait 600000;\nend;\n";

// The environment this test program was started with, before its main gave it private lock
// folders (setenv leaves the process's original environment block alone).
std::vector<std::string> StartingEnvironment() {
    std::string block = Read("/proc/self/environ");
    std::vector<std::string> env;
    for (size_t at = 0; at < block.size();) {
        size_t end = block.find('\0', at);
        if (end == std::string::npos) end = block.size();
        if (end > at) env.push_back(block.substr(at, end - at));
        at = end + 1;
    }
    return env;
}

// True once the process has the default title's lock file open, i.e. holds its lock.
bool HoldsDefaultLock(pid_t pid) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        auto target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.string().find("QuorvelD version 1.5.1.lock") != std::string::npos)
            return true;
    }
    return false;
}

// A user plays a title with the default name while the tests run: the title the tests start
// still runs, since the tests' lock folders are their own.
TEST(ProgramStart, TitleRunsWhileTheUserRunsOneWithTheSameName) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path holderDir = scratch.path() / "holder", titleDir = scratch.path() / "title";
    fs::path holder = CopyQuorvelD(holderDir), title = CopyQuorvelD(titleDir);
    Write(holderDir / "main.txt", kWaits);
    Write(titleDir / "main.txt", kRunsAndEnds);

    std::vector<std::string> userEnv = StartingEnvironment();
    userEnv.push_back("SDL_VIDEODRIVER=dummy");
    pid_t user = Spawn(holder, holderDir, userEnv, scratch.path() / "holder.txt");
    ASSERT_GT(user, 0);
    for (int i = 0; i < 500 && !HoldsDefaultLock(user); ++i) usleep(10'000);
    ASSERT_TRUE(HoldsDefaultLock(user)) << Read(scratch.path() / "holder.txt");

    pid_t test = Spawn(title, titleDir, Environment(), scratch.path() / "title.txt");
    ASSERT_GT(test, 0);
    EXPECT_EQ(ExitCode(test), 0);
    EXPECT_EQ(Read(scratch.path() / "title.txt"), "");
    EXPECT_NE(Read(titleDir / "DebugLog.txt").find("Main Script End!!"), std::string::npos);

    kill(user, SIGTERM);
    EXPECT_EQ(ExitCode(user), 0);
}

}  // namespace
