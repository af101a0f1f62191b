// Whole titles on the test host: a main.txt beside the program, the engine booted and run to
// its end on the virtual clock, then "DebugLog.txt" kept as Shift-JIS bytes for comparison.
// Each run is recorded (title_cases.h). Built for the release engine (the differential runner),
// the same tests convert each title and run it in QuorvelR instead, compare the run with the
// development engine's record of it, and read that record's log as their own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/win_test.h"
#include "shared/path_resolver.h"
#include "tests/e2e/title_cases.h"
#include "tests/support/fresh_boot.h"
#include "tests/support/title_files.h"
#ifdef QV_RELEASE
#include "converter/qk_system.h"
#include "engine/release/object_pack.h"
#include "engine/release/release_report.h"
#include "tests/support/temp_folder.h"
#endif

// LF -> CR LF, as the debug log reaches the disk in text mode.
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string Banner(const char* words) {
    return std::string("_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n_/  ") + words +
           "\n_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";
}

// Calls that a test makes itself between two frames (loads of files it damaged) are not the
// title's. The development engine logs what they report and goes on; the release engine ends
// its run at any reported error, so there their reports are taken back at the end of the scope.
class TestsOwnCalls {
#ifdef QV_RELEASE
  public:
    TestsOwnCalls() : mark_(QVReleaseLog::Now()) {}
    ~TestsOwnCalls() {
        QVReleaseLog::Rewind(mark_);
    }
    TestsOwnCalls(const TestsOwnCalls&) = delete;
    TestsOwnCalls& operator=(const TestsOwnCalls&) = delete;

  private:
    QVReleaseLog::Mark mark_;
#endif
};

class Title : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ProgramDir();
        std::string engine;
        ASSERT_TRUE(QVPath::ToEnginePath(dir_ + "/main.txt", &engine));
        mainPath_ = mainName_ = engine;
        Skip();  // before the test writes its title
        unlink((dir_ + "/DebugLog.txt").c_str());
        found_ = title_cases::List(dir_, Skip());
    }
    // Whatever the test left beside the program goes (its title, its saves and screenshots), so
    // that the next test's title, and the release engine's conversion of it, holds only its own.
    void TearDown() override {
        unlink((dir_ + "/main.txt").c_str());
        unlink((dir_ + "/DebugLog.txt").c_str());
        for (const auto& [rel, stamp] : title_cases::List(dir_, Skip()))
            if (!found_.count(rel)) std::filesystem::remove(dir_ + "/" + rel);
    }

    static constexpr int64_t kFrameTicks = 10'000'000 / 60;

    // Writes main.txt (the literal is Shift-JIS already; each line gets its ";"), boots the
    // engine and runs it to its end; the log and the exit code are kept. `prepare` runs on the
    // freshly reset test host before the boot, to schedule input and messages.
    uint32_t Run(const std::string& script, const std::function<void()>& prepare = {},
                 bool writeMain = true) {
        if (writeMain) {
            WriteMain(dir_, script);
        } else {
            unlink((dir_ + "/main.txt").c_str());
        }
        ResetForBoot();
        if (prepare) prepare();
        GetReportFlags() = QVReportFlags{};
        title_cases::Record record;
        const title_cases::Listing before = title_cases::List(dir_, Skip());
#ifdef QV_RELEASE
        title_cases::Record want;
        const std::string id = CaseId();
        if (!title_cases::Load(QV_E2E_CASES_DIR "/" + id, want))
            ADD_FAILURE() << "no record of the development engine's run " << id
                          << ": run the e2e test first";
        if (!Convert()) return ~0u;
#endif
        uint32_t code;
        {
            title_cases::Watch watch(record);
            code = Vesk::Boot(nullptr, 0, nullptr);
            watch.Outputs(dir_, before, Skip());
        }
        record.exit = code;
        frames_ = win::test::ClockNow() / kFrameTicks;
        dinput::test::Reset();
#ifdef QV_RELEASE
        // The development engine ran the title in its folder (the records lie there), the
        // release engine the title as converted in the staging folder.
        std::string theirs, ours;
        QVPath::ToEnginePath(std::filesystem::path(QV_E2E_CASES_DIR).parent_path().string(),
                             &theirs);
        QVPath::ToEnginePath(dir_, &ours);
        // The development engine's saves name the title's files from "." (below its folder).
        title_cases::ExpectSame(want, record, {".", stage_});
        // Kept beside the record, to look into a difference.
        title_cases::Save(record, QV_E2E_CASES_DIR "/" + id + "/release");
        const std::string errors = ReadAll(dir_ + "/Error.dmp");
        std::string plain;
        if (!errors.empty() && want.log.find("エラー") == std::string::npos)
            ADD_FAILURE() << "Error.dmp: "
                          << (EncryptionFile::Unscramble(errors, &plain) ? plain : errors);
        for (const char* f : {"Error.dmp", "script.qvo", "image.qvo", "audio.qvo", "movie.qvo"})
            unlink((dir_ + "/" + f).c_str());
        // The log as the development engine wrote it in its folder, that folder's name made
        // this one's.
        log_ = want.log;
        for (size_t at = 0; (at = log_.find(theirs, at)) != std::string::npos; at += ours.size())
            log_.replace(at, theirs.size(), ours);
#else
        log_ = ReadAll(dir_ + "/DebugLog.txt");
#ifdef QV_E2E_CASES_DIR  // the e2e tests keep their runs for the release engine's
        record.log = log_;
        title_cases::Save(record, QV_E2E_CASES_DIR "/" + CaseId());
#endif
#endif
        ++runs_;
        return code;
    }
    static void At(int64_t frame, std::function<void()> action) {
        win::test::RunAt(frame * kFrameTicks, std::move(action));
    }
    static void PostAtFrame(int64_t frame, uint32_t message, win::WPARAM w, win::LPARAM l) {
        win::test::PostAt(frame * kFrameTicks, nullptr, message, w, l);
    }

    // "<kind> : <main.txt> <line> 行目 <message>"
    std::string Line(const char* kind, int line, const std::string& message) {
        return std::string(kind) + " : " + mainPath_ + " " + std::to_string(line) + " 行目 " +
               message;
    }
    std::string Error(int line, const std::string& message) {
        return Line("エラー", line, message);
    }

    std::string MainRun(const std::string& body) {
        return Crlf(Banner("PreMain Script Begin!!") + Banner("PreMain Script End!!") +
                    Banner("Main Script Begin!!") + body + Banner("Main Script End!!"));
    }

    std::string dir_, mainPath_, log_;
    // The main script's name in the engine's script table: its path, in the release engine its
    // path as converted, in lower case.
    std::string mainName_;
    int64_t frames_ = 0;

  private:
    // The run's name in the records: the test's and the run's number within it.
    std::string CaseId() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string id = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : id)
            if (c == '/') c = '_';
        return id + "/" + std::to_string(runs_);
    }
    // Not the title's: the program and the build's files and folders beside it, the records,
    // and what the engines write of their own.
    const std::set<std::string>& Skip() const {
        static const std::set<std::string> skip = [this] {
            std::set<std::string> s{"cases",     "DebugLog.txt", "Error.dmp", "script.qvo",
                                    "image.qvo", "audio.qvo",    "movie.qvo"};
            for (const std::filesystem::directory_entry& e :
                 std::filesystem::directory_iterator(dir_)) {
                const std::string name = e.path().filename().string();
                if (e.is_directory() || name.ends_with(".cmake") ||
                    e.path() == std::filesystem::read_symlink("/proc/self/exe"))
                    s.insert(name);
            }
            return s;
        }();
        return skip;
    }
#ifdef QV_RELEASE
    // The title's files copied into a folder of their own and converted there, as a studio's
    // build does; the object files go beside the program. False (and a failure) when the
    // converter does not succeed.
    bool Convert() {
        const std::string stage = MakeTempFolder("qvstage");
        QVPath::ToEnginePath(stage, &stage_);
        mainName_ = LowerPackName(stage_ + "\\main.txt");
        for (const auto& [rel, stamp] : title_cases::List(dir_, Skip())) {
            std::filesystem::create_directories(
                std::filesystem::path(stage + "/" + rel).parent_path());
            std::filesystem::copy_file(dir_ + "/" + rel, stage + "/" + rel);
        }
        char cwd[4096];
        std::string console;
        if (!::getcwd(cwd, sizeof cwd) || ::chdir(stage.c_str()) != 0) return false;
        QKSystem::SetOutput([&console](std::string_view s) { console += s; });
        const char* argv[] = {"QVConverter"};
        QKSystem::Run(1, argv, false);
        QKSystem::SetOutput(nullptr);
        const bool ok =
            ::chdir(cwd) == 0 && console.find("\n結果 : 成功 / エラー 0件") != std::string::npos;
        for (const char* name : {"script.qvo", "image.qvo", "audio.qvo", "movie.qvo"})
            if (std::filesystem::exists(stage + "/" + name))
                std::filesystem::rename(stage + "/" + name, dir_ + "/" + name);
        std::filesystem::remove_all(stage);
        if (!ok) ADD_FAILURE() << "the converter failed:\n" << console;
        return ok;
    }
    std::string stage_;  // the folder of the last conversion, in engine form
#endif
    int runs_ = 0;
    title_cases::Listing found_;  // the folder's files as the test found them
};
