// Replacing a file whole: what a planted link, a stale temporary name, a target that is no
// regular file or a failed write does to the files around the target. Both the primitive and
// the screenshot writer on top of it are shown, since the screenshot once had its own way.
#include "platform/file/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "platform/d3dx/d3dx_save.h"
#include "tests/platform/d3d_test_util.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void Put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// A folder for the title's files and one outside it holding a file that must never change.
class Around : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qv_replace_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "title");
        fs::create_directories(root_ / "outside");
        Put(root_ / "outside" / "victim", "precious");
        dir_ = root_ / "title";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_, dir_;
};

// What is at or beside the target before the write; true when the target may be replaced.
struct Setting {
    const char* name;
    bool (*plant)(const fs::path& target, const fs::path& victim);
};

const Setting kSettings[] = {
    {"nothing there", [](const fs::path&, const fs::path&) { return true; }},
    {"an old file",
     [](const fs::path& t, const fs::path&) {
         Put(t, "old");
         return true;
     }},
    {"a link planted at the old fixed temporary name",
     [](const fs::path& t, const fs::path& v) {
         fs::create_symlink(v, t.string() + ".tmp");
         return true;
     }},
    {"an unrelated file at the old fixed temporary name",
     [](const fs::path& t, const fs::path&) {
         Put(t.string() + ".tmp", "unrelated");
         return true;
     }},
    {"a symbolic link as the target",
     [](const fs::path& t, const fs::path& v) {
         fs::create_symlink(v, t);
         return false;
     }},
    {"a directory as the target",
     [](const fs::path& t, const fs::path&) {
         fs::create_directory(t);
         return false;
     }},
    {"a pipe as the target",
     [](const fs::path& t, const fs::path&) { return ::mkfifo(t.c_str(), 0600) != 0; }},
    {"a device as the target (the same as /dev/full; only root may make one)",
     [](const fs::path& t, const fs::path&) {
         if (::mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return false;
         Put(t, "old");
         return true;
     }},
};

// Runs `write` against every setting: the file outside never changes, a planted neighbour keeps
// its content, nothing new is left beside the target, and what is not a regular file stays
// what it was.
void CheckEverySetting(const fs::path& dir, const fs::path& victim,
                       const std::function<bool(const fs::path&)>& write,
                       const std::function<bool(const fs::path&)>& holdsNew) {
    int n = 0;
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(s.name);
        fs::path case_dir = dir / std::to_string(n++);
        fs::create_directory(case_dir);
        fs::path target = case_dir / "shot.bmp";
        const bool replaces = s.plant(target, victim);
        std::set<std::string> before = Names(case_dir);
        struct stat was {};
        ::lstat(target.c_str(), &was);
        EXPECT_EQ(write(target), replaces);
        EXPECT_EQ(Slurp(victim), "precious");
        before.insert("shot.bmp");
        EXPECT_EQ(Names(case_dir), before);  // no temporary file left, nothing else gone
        fs::path stale = target.string() + ".tmp";
        if (fs::is_regular_file(fs::symlink_status(stale))) {
            EXPECT_EQ(Slurp(stale), "unrelated");
        }
        if (replaces) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_TRUE(holdsNew(target));
        } else {
            struct stat now {};
            ASSERT_EQ(::lstat(target.c_str(), &now), 0);
            EXPECT_EQ(now.st_mode & S_IFMT, was.st_mode & S_IFMT);
            EXPECT_EQ(now.st_rdev, was.st_rdev);
        }
    }
}

TEST_F(Around, ReplaceFileTouchesOnlyARegularTarget) {
    CheckEverySetting(
        dir_, root_ / "outside" / "victim",
        [](const fs::path& t) { return PlatformFile::ReplaceFile(t.c_str(), "new bytes") == 0; },
        [](const fs::path& t) { return Slurp(t) == "new bytes"; });
}

TEST_F(Around, ReplaceFileNamesWhyItRefused) {
    fs::create_directory(dir_ / "d");
    fs::create_symlink(dir_ / "d", dir_ / "l");
    ASSERT_EQ(::mkfifo((dir_ / "p").c_str(), 0600), 0);
    EXPECT_EQ(PlatformFile::ReplaceFile((dir_ / "d").c_str(), "x"), EISDIR);
    EXPECT_EQ(PlatformFile::ReplaceFile((dir_ / "l").c_str(), "x"), ELOOP);
    EXPECT_EQ(PlatformFile::ReplaceFile((dir_ / "p").c_str(), "x"), EINVAL);
    EXPECT_EQ(PlatformFile::ReplaceFile((dir_ / "none" / "f").c_str(), "x"), ENOENT);
    EXPECT_EQ(PlatformFile::ReplaceFile("", "x"), ENOENT);
}

// A write that fails part way (the file-size limit here) removes its temporary file and leaves
// the old content.
TEST_F(Around, FailedWriteKeepsTheOldFile) {
    fs::path target = dir_ / "save.dat";
    Put(target, "old");
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct sigaction ignore {
    }, old_action;
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old_action);
    struct rlimit small = old_limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int error = PlatformFile::ReplaceFile(target.c_str(), std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(Names(dir_), std::set<std::string>{"save.dat"});
}

// Two writers of one file at once: each works on its own temporary file, so the file always
// holds one whole content, never a mix.
TEST_F(Around, ConcurrentWritersNeverMix) {
    fs::path target = dir_ / "shot.png";
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    auto writer = [&](const std::string& content) {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(PlatformFile::ReplaceFile(target.c_str(), content), 0);
    };
    std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
    first.join();
    second.join();
    std::string now = Slurp(target);
    EXPECT_TRUE(now == a || now == b);
    EXPECT_EQ(Names(dir_), std::set<std::string>{"shot.png"});
}

// A replaced file keeps its permission bits.
TEST_F(Around, ReplacedFileKeepsItsMode) {
    fs::path target = dir_ / "save.dat";
    Put(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(PlatformFile::ReplaceFile(target.c_str(), "new"), 0);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace

namespace d3dtest {

class ScreenshotAround : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        root_ = fs::temp_directory_path() / ("qv_shot_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "title");
        fs::create_directories(root_ / "outside");
        Put(root_ / "outside" / "victim", "precious");
    }
    void TearDown() override {
        fs::remove_all(root_);
        DeviceTest::TearDown();
    }
    fs::path root_;
};

TEST_F(ScreenshotAround, ScreenshotTouchesOnlyARegularTarget) {
    Texture* t = MakeTexture(2, 2, {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u});
    CheckEverySetting(
        root_ / "title", root_ / "outside" / "victim",
        [t](const fs::path& p) {
            return d3dx::SaveTextureToFile(p.c_str(), d3dx::IFF_BMP, t, nullptr) == D3D_OK;
        },
        [](const fs::path& p) {
            std::string b = Slurp(p);
            return b.size() == 54 + 16 && b[0] == 'B' && b[1] == 'M';
        });
    t->Release();
}

}  // namespace d3dtest
