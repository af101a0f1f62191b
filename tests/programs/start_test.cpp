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
    for (Patience patience; !HoldsDefaultLock(user) && patience.Left();) usleep(10'000);
    ASSERT_TRUE(HoldsDefaultLock(user)) << Read(scratch.path() / "holder.txt");

    pid_t test = Spawn(title, titleDir, Environment(), scratch.path() / "title.txt");
    ASSERT_GT(test, 0);
    EXPECT_EQ(ExitCode(test), 0);
    EXPECT_EQ(Read(scratch.path() / "title.txt"), "");
    EXPECT_NE(Read(titleDir / "DebugLog.txt").find("Main Script End!!"), std::string::npos);

    kill(user, SIGTERM);
    EXPECT_EQ(ExitCode(user), 0);
}

// With no runtime folder and no private cache folder to be had, no lock can be made: the box
// says so instead of taking the program for a second copy.
TEST(ProgramStart, NoLockFolderIsReportedAsSuch) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    Write(dir / "main.txt", kRunsAndEnds);
    fs::create_directories(scratch.path() / "cache");
    Write(scratch.path() / "cache/quorvel", "not a folder");

    pid_t pid = Spawn(
        program, dir,
        Environment({"XDG_RUNTIME_DIR", "XDG_CACHE_HOME=" + (scratch.path() / "cache").string()}),
        scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ExitCode(pid), 0);
    EXPECT_EQ(Read(scratch.path() / "err.txt"),
              U8(u8"[ERROR] 多重起動の確認に使うフォルダを用意できないため起動できません\n"));
}

// A program folder that cannot be named in engine form (not Shift-JIS, or a path of 260 bytes or
// more) ends the start with a box, wherever the program is started from: the folder it was
// started from is not used instead, so its main.txt does not run and no log appears there.
TEST(ProgramStart, ProgramFolderThatCannotBeNamedEndsTheStart) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path other = scratch.path() / "other";
    fs::create_directories(other);
    Write(other / "main.txt", kRunsAndEnds);
    struct Case {
        fs::path folder;
        std::string box;
    };
    const Case cases[] = {
        {scratch.path() / U8(u8"한국\U0001F600"),
         U8(u8"[ERROR] プログラムのフォルダの名前を Shift-JIS で表せないため起動できません\n")},
        {scratch.path() / std::string(120, 'a') / std::string(120, 'b') / std::string(30, 'c'),
         U8(u8"[ERROR] プログラムのフォルダのパスが長すぎるため起動できません\n")},
    };
    ASSERT_GE(cases[1].folder.string().size(), 260u);
    for (const Case& c : cases) {
        fs::path program = CopyQuorvelD(c.folder);
        Write(c.folder / "main.txt", kRunsAndEnds);
        for (const fs::path& from : {other, c.folder}) {
            pid_t pid = Spawn(program, from, Environment(), scratch.path() / "err.txt");
            ASSERT_GT(pid, 0);
            EXPECT_EQ(ExitCode(pid), 0) << from;
            EXPECT_EQ(Read(scratch.path() / "err.txt"), c.box) << from;
            EXPECT_FALSE(fs::exists(from / "DebugLog.txt")) << from;
        }
    }
}

}  // namespace
