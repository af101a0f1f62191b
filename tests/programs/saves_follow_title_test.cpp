// Saves that follow their title: a title folder moved, copied or renamed with its saves loads
// them in both engines and runs the scripts of the folder it is in now, saves written while the
// development engine named its files by full paths too. A save whose scripts lie outside both the
// folder it was made in and the title's folder tree is refused before any of them runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/encryption_file.h"
#include "tests/platform/media_fixture.h"
#include "tests/programs/program_runner.h"
#include "tests/support/bmp_write.h"
#include "tests/support/patience.h"

namespace {

using namespace programs;

// A title that saves inside a function of a script in a subfolder, with a picture shown and a
// sound made: the save names scripts (loaded, current, call frame, declared function) and files
// of every kind it keeps. Its first run saves; a run that finds the save loads it, and goes on
// from the line after the save. Each script says whose it is.
void WriteTitle(const fs::path& dir, const std::string& tag) {
    fs::create_directories(dir / "sub");
    Write(dir / "main.txt",
          "value found;\n"
          "function_declaration \"part\", \"sub\\part.txt\";\n"
          "create_window;\n"
          "layer \"bg\", 0, \"bg.bmp\";\n"
          "layer_show \"bg\", center;\n"
          "sound \"se\", \"se.wav\";\n"
          "check_file \"s.dat\", found;\n"
          "function_call \"part\";\n"
          "debug_message \"main of " +
              tag +
              "\\n\";\n"
              "save_global \"done.dat\";\n"
              "end;\n");
    Write(dir / "sub" / "part.txt",
          "function part;\n"
          "if found == 1;\n"
          "load \"s.dat\";\n"
          "endif;\n"
          "save \"s.dat\";\n"
          "debug_message \"part of " +
              tag +
              " %v\\n\", found;\n"
              "function_end;\n");
    bmp_files::WriteBmp((dir / "bg.bmp").string(), 8, 8, [](int, int) { return 0x336699u; });
    Write(dir / "se.wav", media_fixture::SineWave(4410, 0.5f));
}

// Runs a program in `dir` to its end, with its lock in `runtime` and its standard error in
// err.txt there (beside the title, where the converter would take it for a script); its exit
// code (128 + the signal of one that was killed; -1 when it did not end in time).
int RunIn(const fs::path& program, const fs::path& dir, const fs::path& runtime) {
    const std::vector<std::string> env = Environment(
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.string()});
    pid_t pid = Spawn(program, dir, env, runtime / "err.txt");
    if (pid <= 0) return -1;
    int status = 0;
    pid_t done = 0;
    for (Patience patience; (done = waitpid(pid, &status, WNOHANG)) == 0 && patience.Left();)
        usleep(10'000);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A string record of a save stream.
std::string Record(const std::string& text) {
    std::string out;
    media_fixture::Put32(out, static_cast<uint32_t>(text.size()));
    return out + text;
}

std::string EnginePath(const fs::path& path) {
    std::string out = path.string();
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// The save at `save` with each of its names of the title's files (".\" and the part below the
// folder) written as `rename` makes them.
void RewriteNames(const fs::path& save,
                  const std::function<std::string(const std::string&)>& rename) {
    std::string data;
    ASSERT_TRUE(EncryptionFile::Unscramble(Read(save), &data));
    for (const char* name : {"main.txt", "sub\\part.txt", "bg.bmp", "se.wav"}) {
        const std::string from = Record(std::string(".\\") + name), to = Record(rename(name));
        size_t found = 0;
        for (size_t at = data.find(from); at != std::string::npos;
             at = data.find(from, at + to.size()), ++found)
            data.replace(at, from.size(), to);
        EXPECT_GT(found, 0u) << name;
    }
    Write(save, EncryptionFile::Scramble(data));
}

class SavesFollowTitle : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
    fs::path Path(const char* name) const { return scratch_.path() / name; }
    // The debug log of a development run in `dir`.
    static std::string Log(const fs::path& dir) { return Read(dir / "DebugLog.txt"); }

    Scratch scratch_;
};

// The folder a save was made in is moved, copied (the old one kept, its scripts different) or
// renamed: the load in the new place runs that place's scripts and shows its picture. So does a
// save that names the files by their full paths in the old place, as saves written before did.
TEST_F(SavesFollowTitle, AMovedCopiedOrRenamedFolderLoadsItsSavesInTheDevelopmentEngine) {
    enum Move { kMoved, kCopied, kRenamed };
    const struct {
        Move move;
        bool fullPaths;
    } cases[] = {
        {kMoved, false}, {kCopied, false}, {kRenamed, false}, {kMoved, true}, {kCopied, true},
    };
    for (const auto& c : cases) {
        const Move move = c.move;
        SCOPED_TRACE(std::string(move == kMoved    ? "moved"
                                 : move == kCopied ? "copied"
                                                   : "renamed") +
                     (c.fullPaths ? ", full paths" : ""));
        const fs::path a = Path("A"), b = Path("B");
        fs::remove_all(a);
        fs::remove_all(b);
        WriteTitle(a, "A");
        CopyQuorvelD(a);
        ASSERT_EQ(RunIn(a / "QuorvelD", a, scratch_.path()), 0) << Log(a);
        ASSERT_NE(Log(a).find("part of A 0"), std::string::npos) << Log(a);
        if (c.fullPaths)
            RewriteNames(a / "s.dat",
                         [&](const std::string& name) { return EnginePath(a) + "\\" + name; });
        if (move == kRenamed) {
            fs::rename(a, b);
        } else {
            fs::copy(a, b, fs::copy_options::recursive);
            if (move == kMoved) fs::remove_all(a);
        }
        WriteTitle(b, "B");
        fs::remove(b / "done.dat");
        EXPECT_EQ(RunIn(b / "QuorvelD", b, scratch_.path()), 0) << Log(b);
        // The saved value of `found` (0) shows that the state came from the save.
        EXPECT_NE(Log(b).find("part of B 0\r\nmain of B"), std::string::npos) << Log(b);
        EXPECT_EQ(Log(b).find(" of A"), std::string::npos) << Log(b);
        EXPECT_TRUE(fs::exists(b / "done.dat"));
    }
}

// The release engine names its files by the keys of the packs the converter wrote, wherever it
// runs: the converted title moved with its saves loads them.
TEST_F(SavesFollowTitle, AMovedFolderLoadsItsSavesInTheReleaseEngine) {
    const fs::path a = Path("A"), b = Path("B");
    WriteTitle(a, "A");
    ASSERT_EQ(RunIn(QV_QVCONVERTER, a, scratch_.path()), 0) << Read(Path("err.txt"));
    CopyProgram(QV_QUORVELR, a, "QuorvelR");
    ASSERT_EQ(RunIn(a / "QuorvelR", a, scratch_.path()), 0) << Read(Path("err.txt"));
    ASSERT_TRUE(fs::exists(a / "s.dat"));
    fs::remove(a / "done.dat");
    fs::rename(a, b);
    EXPECT_EQ(RunIn(b / "QuorvelR", b, scratch_.path()), 0) << Read(Path("err.txt"));
    EXPECT_FALSE(fs::exists(b / "Error.dmp"));
    EXPECT_TRUE(fs::exists(b / "done.dat"));
}

// Saves whose names are full paths, as the development engine wrote them before: those inside
// the title's folder tree load as they did, and so do those below the folder of the save's main
// script (another title's save runs this title's scripts); a script outside both (beside
// another title's main script, or a name that climbs out of the folder) is refused with the
// reason, and none of those scripts runs.
TEST_F(SavesFollowTitle, FullPathsInsideTheFolderLoadAndScriptsOutsideItAreRefused) {
    const fs::path title = Path("T"), other = Path("O");
    WriteTitle(other, "O");
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> rename;
        bool loads;
    } cases[] = {
        {"full paths in the folder",
         [&](const std::string& name) { return EnginePath(title) + "\\" + name; }, true},
        {"full paths in another title",
         [&](const std::string& name) { return EnginePath(other) + "\\" + name; }, true},
        {"a script beside another title's",
         [&](const std::string& name) {
             return EnginePath(name == "main.txt" ? title : other) + "\\" + name;
         },
         false},
        {"a climb out of the folder", [&](const std::string& name) { return "..\\O\\" + name; },
         false},
        {"a climb out below the folder",
         [&](const std::string& name) { return ".\\..\\O\\" + name; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(title);
        WriteTitle(title, "T");
        CopyQuorvelD(title);
        ASSERT_EQ(RunIn(title / "QuorvelD", title, scratch_.path()), 0) << Log(title);
        RewriteNames(title / "s.dat", c.rename);
        fs::remove(title / "done.dat");
        const int code = RunIn(title / "QuorvelD", title, scratch_.path());
        const std::string log = Log(title);
        EXPECT_EQ(log.find(" of O"), std::string::npos) << log;
        if (c.loads) {
            EXPECT_EQ(code, 0) << log;
            EXPECT_NE(log.find("part of T 0\r\nmain of T"), std::string::npos) << log;
        } else {
            EXPECT_EQ(code, 1) << log;
            EXPECT_NE(log.find("はタイトルのフォルダの外にあるため読み込めません"),
                      std::string::npos)
                << log;
            EXPECT_FALSE(fs::exists(title / "done.dat"));
        }
    }
}

}  // namespace
