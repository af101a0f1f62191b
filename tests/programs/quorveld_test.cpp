// QuorvelD as a program: it runs headless until SIGTERM and ends with 0; a second copy with the
// same title shows the multi-boot box and ends with 0 without a window. Whatever ends a run
// from outside (the quit signals at any phase, an allocation failure) still writes the debug
// log, and a log that cannot be written is said on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/programs/program_runner.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using programs::ExitCode;
using programs::Patience;
using programs::Read;

class QuorvelDTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A runtime directory of our own, so no other run's lock is in the way.
        dir_ = fs::temp_directory_path() / ("qv_programs_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        env_ = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                "XDG_RUNTIME_DIR=" + dir_.string()};
        // The engine runs the main.txt of its own folder: one that opens the window and waits.
        programDir_ = fs::path(QV_QUORVELD).parent_path();
        std::ofstream(programDir_ / "main.txt") << "create_window;\nwait 600000;\nend;\n";
    }
    void TearDown() override {
        fs::remove_all(dir_);
        fs::remove(programDir_ / "main.txt");
        fs::remove(programDir_ / "DebugLog.txt");
    }

    // Starts QuorvelD with its standard error in `errFile`.
    pid_t Spawn(const fs::path& errFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> envp;
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(QV_QUORVELD), nullptr};
        pid_t pid = -1;
        int rc = posix_spawn(&pid, QV_QUORVELD, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }
    // True once the process has its lock file open, i.e. holds the title's lock.
    static bool HoldsLock(pid_t pid) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            auto target = fs::read_symlink(fd.path(), ec);
            if (!ec && target.string().find("QuorvelD version 1.5.1.lock") != std::string::npos)
                return true;
        }
        return false;
    }

    fs::path dir_, programDir_;
    std::vector<std::string> env_;
};

TEST_F(QuorvelDTest, SecondCopyShowsTheMultiBootBoxAndBothEndWithZero) {
    pid_t first = Spawn(dir_ / "first.txt");
    ASSERT_GT(first, 0);
    for (Patience patience; !HoldsLock(first) && patience.Left();) usleep(10'000);
    ASSERT_TRUE(HoldsLock(first));

    pid_t second = Spawn(dir_ / "second.txt");
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitCode(second), 0);
    EXPECT_NE(Read(dir_ / "second.txt")
                  .find(reinterpret_cast<const char*>(u8"[ERROR] 多重起動は許可されてません")),
              std::string::npos);

    kill(first, SIGTERM);  // closes the window like the close button
    EXPECT_EQ(ExitCode(first), 0);
    EXPECT_EQ(Read(dir_ / "first.txt").find("ERROR"), std::string::npos);
}

// A copy of QuorvelD in a folder of its own (it runs the main.txt beside it), so cases can run
// side by side.
class OwnFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qv_program_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        program_ = dir_ / "QuorvelD";
        std::error_code ec;
        fs::create_hard_link(QV_QUORVELD, program_, ec);
        if (ec) fs::copy_file(QV_QUORVELD, program_);
        env_ = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                "XDG_RUNTIME_DIR=" + dir_.string()};
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A resource limit of the started program (its soft value).
    struct Limit {
        int resource;
        rlim_t value;
    };

    // Writes main.txt (";" added to each line) and starts the program, standard error to
    // err.txt. The limits hold for the program only: they are set around the start.
    pid_t Start(const std::string& script, std::initializer_list<Limit> limits = {}) {
        std::ofstream out(dir_ / "main.txt", std::ios::binary);
        for (char c : script) {
            if (c == '\n') out << ';';
            out << c;
        }
        out.close();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> envp;
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program_.string();
        char* argv[] = {path.data(), nullptr};
        pid_t pid = -1;
        std::vector<std::pair<int, rlimit>> saved;
        for (const Limit& limit : limits) {
            rlimit old_limit{}, changed{};
            if (getrlimit(limit.resource, &old_limit) != 0) continue;
            changed = old_limit;
            changed.rlim_cur = std::min(limit.value, old_limit.rlim_max);
            if (setrlimit(limit.resource, &changed) == 0)
                saved.emplace_back(limit.resource, old_limit);
        }
        int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
        for (const auto& [resource, old_limit] : saved) setrlimit(resource, &old_limit);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }
    // True once the process has its title's lock file open (the pre-main phase is over).
    static bool HoldsLock(pid_t pid) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            auto target = fs::read_symlink(fd.path(), ec);
            if (!ec && target.string().find(".lock") != std::string::npos) return true;
        }
        return false;
    }
    // True once the process catches `sig` (its handlers are in place).
    static bool Catches(pid_t pid, int sig) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
        }
        return false;
    }
    // The wait status once the process ended; a process still running after a generous while
    // is killed (and the status says so), so a fault cannot hang the suite.
    // `usage` receives what the process used (its peak resident size among it).
    static int Wait(pid_t pid, rusage* usage = nullptr) {
        int status = 0;
        rusage unused{};
        rusage& u = usage ? *usage : unused;
        for (Patience patience; patience.Left(); usleep(10'000))
            if (wait4(pid, &status, WNOHANG, &u) == pid) return status;
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &u);
        return status;
    }
    // The engine's temporary files left in the folder.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(".qv-", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    }
    std::string Log() const { return ReadFile(dir_ / "DebugLog.txt"); }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_, program_;
    std::vector<std::string> env_;
};

// Lines enough (20 MB) that reading main.txt outlasts the half second a quit signal is given,
// on a quiet machine too (a busy one reads about 3 MB a second).
constexpr int kLongScriptLines = 2'000'000;

// Every quit signal, while main.txt is read (one so long that reading it takes seconds), before
// the window (a pre-main loop that never ends) and while commands run back to back in the main
// phase, passing over lines or not: the run ends normally and the log is on disk, the reading
// cut short with a last line that says so.
TEST_F(OwnFolder, QuitSignalsEndTheRunWithItsLog) {
    std::string longScript = "value i\n";
    for (int i = 0; i < kLongScriptLines; ++i) longScript += "i = i + 1\n";
    longScript += "end\n";
    // The loop begins a frame after ready.dat is written.
    std::string passingOver =
        "value i\ncreate_window\nsave_global \"ready.dat\"\nstop_command_execute\nloop 1\nif i\n";
    for (int i = 0; i < 200; ++i) passingOver += "i = i + 1\n";
    passingOver += "endif\nloop_end\n";
    const struct {
        const char* phase;
        const std::string script;
        bool main;  // the signal waits until the pre-main phase is over (the title's lock held)
        const char* logged;
        const char* ready = nullptr;  // and until the title has written this file (and a while)
    } phases[] = {
        {"reading main.txt", longScript, false,
         "終了の要求を受けたため、実行中の処理の終わりを待たずに終了しました"},
        {"pre-main", "value i\nloop 1\ni = i + 1\nloop_end\n", false, "PreMain Script Begin!!"},
        {"main, back to back",
         "value i\ncreate_window\nstop_command_execute\nloop 1\ni = i + 1\nloop_end\n", true,
         "Main Script End!!"},
        {"main, passing over lines", passingOver, true, "Main Script End!!", "ready.dat"},
    };
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const auto& p : phases) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + p.phase);
            fs::remove(dir_ / "DebugLog.txt");
            if (p.ready) fs::remove(dir_ / p.ready);
            pid_t pid = Start(p.script);
            ASSERT_GT(pid, 0);
            for (Patience patience;
                 !(p.main ? HoldsLock(pid) : Catches(pid, sig)) && patience.Left();)
                usleep(10'000);
            if (p.ready) {
                for (Patience patience; !fs::exists(dir_ / p.ready) && patience.Left();)
                    usleep(10'000);
                usleep(200'000);  // some frames, so that the loop is under way
            }
            kill(pid, sig);
            int status = Wait(pid);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_NE(Log().find(p.logged), std::string::npos) << Log();
            EXPECT_EQ(Log().find("エラー"), std::string::npos) << Log();
        }
    }
}

// A log that cannot reach the disk (a folder or a link under its name) is said in one line.
TEST_F(OwnFolder, UnwritableLogIsSaid) {
    const char* kinds[] = {"folder", "link"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        fs::remove_all(dir_ / "DebugLog.txt");
        if (std::string(kind) == "folder")
            fs::create_directory(dir_ / "DebugLog.txt");
        else
            fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "DebugLog.txt");
        pid_t pid = Start("end\n");
        ASSERT_GT(pid, 0);
        int status = Wait(pid);
        EXPECT_TRUE(WIFEXITED(status));
        std::string err = ReadFile(dir_ / "err.txt");
        EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"デバッグログを書き込めませんでした")),
                  std::string::npos)
            << err;
        EXPECT_FALSE(fs::exists(dir_ / "elsewhere.txt"));
    }
}

// An allocation that fails (a data limit stands in for a full machine) is an internal error in
// the log and a clean end with exit code 1, not an abort. The address sanitizer's allocator
// ends the process itself on a failed allocation, so that build cannot show it.
TEST_F(OwnFolder, AllocationFailureIsLoggedAndEndsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on a failed allocation";
#else
    // A running engine holds about 35 MiB of data: under an 80 MiB limit the longest string a
    // script may make (64 MiB) is refused at its one allocation, before any of it is written.
    const std::string script = "string a\ncreate_window\na = \"aaaaaaaa\" * 8388608\nend\n";
    struct rlimit old_limit, small;
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &old_limit), 0);
    small = old_limit;
    small.rlim_cur = 80u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &small), 0);
    pid_t pid = Start(script);  // the limit is inherited
    setrlimit(RLIMIT_DATA, &old_limit);
    ASSERT_GT(pid, 0);
    int status = Wait(pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Log().find("内部エラー : "), std::string::npos) << Log();
    EXPECT_NE(Log().find("メモリの割り当てに失敗したため実行を終了します"), std::string::npos)
        << Log();
#endif
}

// A file-size limit makes the write that passes it fail: the command's error says why, the
// temporary file is gone, and the run ends normally with its log on disk.
TEST_F(OwnFolder, FileSizeLimitFailsTheWriteAndKeepsTheLog) {
    pid_t pid = Start("create_window\nsave_screen \"shot.bmp\", \"bmp\"\nend\n",
                      {{RLIMIT_FSIZE, 64 << 10}});  // a 640x480 BMP takes 900 KiB
    ASSERT_GT(pid, 0);
    int status = Wait(pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(Log().find("save_screen コマンドの実行に失敗しました"), std::string::npos) << Log();
    EXPECT_NE(Log().find("原因 : ファイルの大きさの上限を超えました"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Main Script End!!"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(dir_ / "shot.bmp"));
    EXPECT_TRUE(Leftovers().empty());
}

// Everything a title writes stays in its folder tree: a name through "..", an absolute path
// elsewhere, a folder that is a link and a save path outside are refused with their cause and
// touch nothing; names below the folder, absolute or not, are written as before.
TEST_F(OwnFolder, WritesStayInsideTheTitleFolder) {
    const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    fs::create_directories(dir_ / "sub");
    fs::create_directory_symlink(outside, dir_ / "link");
    const std::string up = "..\\" + outside.filename().string() + "\\";
    const std::string script =
        "debug_error_ignore\ncreate_window\n"
        "save_screen \"" +
        up +
        "up.bmp\", \"bmp\"\n"
        "save_screen \"" +
        (outside / "absolute.bmp").string() +
        "\", \"bmp\"\n"
        "save_screen \"link\\through.bmp\", \"bmp\"\n"
        "save_screen \"sub\\in.bmp\", \"bmp\"\n"
        "save_screen \"" +
        (dir_ / "sub" / "absolute_in.bmp").string() +
        "\", \"bmp\"\n"
        "save \"slot.dat\"\n"
        "save_path \"" +
        up +
        "\"\nsave \"up.dat\"\n"
        "save_path \"link\\\"\nsave \"link.dat\"\nend\n";
    pid_t pid = Start(script);
    ASSERT_GT(pid, 0);
    int status = Wait(pid);
    const std::string log = Log();
    const size_t refused = [&] {
        size_t n = 0;
        const std::string cause = "原因 : タイトルのフォルダの外やリンクの先には書き込めません";
        for (size_t at = log.find(cause); at != std::string::npos; at = log.find(cause, at + 1))
            ++n;
        return n;
    }();
    std::vector<std::string> escaped;
    for (const auto& e : fs::directory_iterator(outside)) escaped.push_back(e.path().string());
    fs::remove(dir_ / "link");
    fs::remove_all(outside);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(refused, 5u) << log;
    EXPECT_TRUE(escaped.empty()) << escaped.front();
    EXPECT_TRUE(fs::exists(dir_ / "sub" / "in.bmp"));
    EXPECT_TRUE(fs::exists(dir_ / "sub" / "absolute_in.bmp"));
    EXPECT_TRUE(fs::exists(dir_ / "slot.dat"));
    EXPECT_NE(log.find("Main Script End!!"), std::string::npos) << log;
}

// The debug log leaves memory as it grows: a title that logs 12 MiB peaks at about what one
// that logs 1 MiB does, and the whole log reaches the disk.
TEST_F(OwnFolder, LongDebugLogKeepsMemoryBounded) {
    // Freed copies of the long line stay out of the address sanitizer's quarantine, which would
    // otherwise hold hundreds of MiB whatever the log does.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=1");
    auto peak = [&](int lines, size_t* logSize) {
        pid_t pid = Start(
            "string a\nvalue i\ncreate_window\nstop_command_execute\n"
            "a = \"aaaaaaaa\" * 131072\nloop i < " +
            std::to_string(lines) + "\ndebug_message a\ni = i + 1\nloop_end\nend\n");
        rusage usage{};
        int status = Wait(pid, &usage);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        *logSize = fs::exists(dir_ / "DebugLog.txt") ? fs::file_size(dir_ / "DebugLog.txt") : 0;
        return int64_t{usage.ru_maxrss} << 10;
    };
    size_t shortLog = 0, longLog = 0;
    const int64_t base = peak(1, &shortLog);
    const int64_t grown = peak(12, &longLog);
    EXPECT_GT(longLog, size_t{12} << 20);
    EXPECT_LT(grown - base, int64_t{6} << 20) << base << " then " << grown;
    EXPECT_NE(Log().find("Main Script End!!"), std::string::npos);
}

// Small files that claim huge pictures (an RLE8 BMP that ends at once, a JPEG whose header was
// patched) are refused, with their cause, before their picture is allocated: a title that loads
// them peaks at what a title that loads a small good picture does.
TEST_F(OwnFolder, PictureBombsAreRefusedBeforeTheirPictures) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=1");
    // 8192 x 8192 at 8 bits, two palette entries, RLE8 data "end of picture".
    std::string bmp = "BM";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += char(v >> 8 * i);
    };
    put32(64);
    put32(0);
    put32(62);
    put32(40);
    put32(8192);
    put32(8192);
    bmp += std::string("\x01\x00\x08\x00", 4);
    put32(1);  // RLE8
    put32(2);
    put32(2835);
    put32(2835);
    put32(2);
    put32(0);
    put32(0x00FF0000);
    put32(0x0000FF00);
    bmp += std::string("\x00\x01", 2);
    std::ofstream(dir_ / "bomb.bmp", std::ios::binary) << bmp;

    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=size=64x48 "
                           "-frames:v 1 '" +
                           (dir_ / "small.jpg").string() + "' </dev/null >/dev/null 2>&1")
                              .c_str()),
              0);
    std::string jpeg = ReadFile(dir_ / "small.jpg");
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = char(0x20);  // 8192
            jpeg[i + 6] = jpeg[i + 8] = 0;
            break;
        }
    std::ofstream(dir_ / "bomb.jpg", std::ios::binary) << jpeg;

    // One title loads the good picture, one both bombs.
    auto peak = [&](const std::string& lines) {
        pid_t pid = Start("debug_error_ignore\ncreate_window\n" + lines + "end\n");
        rusage usage{};
        int status = Wait(pid, &usage);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        return int64_t{usage.ru_maxrss} << 10;
    };
    const int64_t base = peak("layer \"a\", 0, \"small.jpg\"\n");
    EXPECT_EQ(Log().find("エラー"), std::string::npos) << Log();
    const int64_t bombs = peak("layer \"b\", 0, \"bomb.bmp\"\nlayer \"c\", 0, \"bomb.jpg\"\n");
    const std::string log = Log();
    for (const char* bomb : {"bomb.bmp", "bomb.jpg"}) {
        const size_t at = log.find(std::string(bomb) + "\" 指定した名前が間違っている");
        ASSERT_NE(at, std::string::npos) << bomb << log;
        EXPECT_NE(log.find("原因 : 画像のデータが画像の大きさに対して少なすぎます", at),
                  std::string::npos)
            << bomb << log;
    }
    EXPECT_LT(bombs - base, int64_t{64} << 20) << base;
}

// A movie rectangle far larger than any window (a hostile title) plays and ends within a memory
// cap that one picture of that size would pass: its pictures are made no larger than the window.
// The address sanitizer reserves more address space than the cap allows.
TEST_F(OwnFolder, HugeMovieRectanglesPlayWithinAMemoryCap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space cap";
#else
    const std::string movie = (dir_ / "m.mpg").string();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc=size=160x120:rate=30:duration=1 -c:v mpeg1video '" +
                           movie + "' </dev/null >/dev/null 2>&1")
                              .c_str()),
              0);
    for (const char* size : {"24000, 24000", "100000, 100000"}) {
        SCOPED_TRACE(size);
        fs::remove(dir_ / "DebugLog.txt");
        struct rlimit old_limit, cap;
        ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
        cap = old_limit;
        cap.rlim_cur = 2048ull << 20;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
        pid_t pid =
            Start(std::string("value s, n\ncreate_window\nmovie \"m\", \"m.mpg\", 0, 0, ") + size +
                  "\nmovie_play \"m\"\ns = 1\nloop s > 0 && n < 300\nwait 100\n"
                  "movie_state s, \"m\"\nn = n + 1\nloop_end\n"
                  "calc 1 / (s == 0)\nmovie_release \"m\"\nend\n");
        setrlimit(RLIMIT_AS, &old_limit);
        ASSERT_GT(pid, 0);
        int status = Wait(pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Log().find("エラー"), std::string::npos) << Log();
        EXPECT_NE(Log().find("Main Script End!!"), std::string::npos) << Log();
    }
#endif
}

}  // namespace
