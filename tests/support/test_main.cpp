// The main of every test program. Each test process gets folders of its own for the
// single-instance lock (the session's runtime folder and the cache folder), so a title that runs
// on this machine, or another test run, never holds the lock a test needs, and a temporary folder
// (TMPDIR) for its scratch files; the engine processes that tests start inherit them. The folders
// go when the tests are done.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class PrivateFolders {
  public:
    PrivateFolders() {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        std::string pattern = (ec ? fs::path("/tmp") : tmp) / "qv_test_XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        root_ = pattern;
        fs::path runtime = root_ / "runtime", cache = root_ / "cache", scratch = root_ / "tmp";
        for (const fs::path& dir : {runtime, cache, scratch}) {
            fs::create_directory(dir, ec);
            fs::permissions(dir, fs::perms::owner_all, ec);
        }
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        setenv("TMPDIR", scratch.c_str(), 1);
    }
    ~PrivateFolders() {
        // A forked child that leaves through here must not take the parent's folders along.
        if (root_.empty() || getpid() != owner_) return;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    bool ok() const { return !root_.empty(); }

  private:
    fs::path root_;
    pid_t owner_ = getpid();
};

}  // namespace

int main(int argc, char** argv) {
    PrivateFolders folders;
    if (!folders.ok()) {
        std::fprintf(stderr, "cannot make the private lock folders of the tests\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
