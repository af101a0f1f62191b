// The reporters' lines as Shift-JIS bytes, their flags, and the debug log's life.
#include "engine/script/reporters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/script/system.h"
#include "platform/win/win.h"
#include "shared/qv_file.h"
#include "tests/support/patience.h"

namespace {

namespace fs = std::filesystem;

bool FakeScript(std::string* path, uint32_t* line) {
    *path = "C:\\game\\100%s\\main.txt";
    *line = 3;
    return true;
}

class ReportersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_reporters_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        GetReportFlags() = {};
        saved_source_ = SetScriptPositionSource(nullptr);
        ASSERT_TRUE(QVDebugLog::Open());
    }
    void TearDown() override {
        QVDebugLog::Close(false);
        SetScriptPositionSource(saved_source_);
        GetReportFlags() = {};
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
    QVScriptPositionSource saved_source_ = nullptr;
};

TEST_F(ReportersTest, LinesWithAndWithoutScript) {
    ReportError("\"%s\" は名前に使用できません\n", "1a");
    SetScriptPositionSource(&FakeScript);
    ReportWarning("値 %i と %d\n", 7, 0.5);
    ReportInternalError("QVSystem::ExeScript(2) レイヤーの実行に失敗\n");
    EXPECT_EQ(QVDebugLog::GetText(),
              "エラー : \"1a\" は名前に使用できません\r\n"
              "警告 : C:\\game\\100%s\\main.txt 3 行目 値 7 と 0.5000000000\r\n"
              "内部エラー : C:\\game\\100%s\\main.txt 3 行目 QVSystem::ExeScript(2) "
              "レイヤーの実行に失敗\r\n");
}

// The log holds Shift-JIS: the kind word and the line marker as their CP932 bytes.
TEST_F(ReportersTest, LinesAreShiftJisBytes) {
    SetScriptPositionSource(&FakeScript);
    ReportError("x");
    const std::string& log = QVDebugLog::GetText();
    EXPECT_EQ(log.substr(0, 9), "\x83\x47\x83\x89\x81\x5B : ");              // エラー
    EXPECT_NE(log.find(" 3 \x8D\x73\x96\xDA x"), std::string::npos) << log;  // 行目
}

TEST_F(ReportersTest, SuppliedTextIsNeverAFormat) {
    SetScriptPositionSource(&FakeScript);
    ReportError("%s\n", "50%d %s");
    EXPECT_EQ(QVDebugLog::GetText(), "エラー : C:\\game\\100%s\\main.txt 3 行目 50%d %s\r\n");
}

TEST_F(ReportersTest, FlagsByKind) {
    ReportWarning("w\n");
    EXPECT_FALSE(GetReportFlags().script_error);
    EXPECT_FALSE(GetReportFlags().error_seen);
    ReportInternalError("i\n");
    EXPECT_FALSE(GetReportFlags().script_error);
    EXPECT_TRUE(GetReportFlags().error_seen);
    GetReportFlags() = {};
    ReportError("e\n");
    EXPECT_TRUE(GetReportFlags().script_error);
    EXPECT_TRUE(GetReportFlags().error_seen);
    // A closed log drops the line but still sets the flags.
    QVDebugLog::Close(false);
    GetReportFlags() = {};
    EXPECT_FALSE(ReportError("e\n"));
    EXPECT_TRUE(GetReportFlags().error_seen);
}

TEST_F(ReportersTest, ReadErrorNamesTheFileAndItsLine) {
    std::ofstream("s.txt") << "a\nb\nc";
    QVFile f;
    ASSERT_TRUE(f.Open(1, "s.txt"));
    f.Seek(3, 0);
    SetScriptPositionSource(&FakeScript);
    ReportReadError(f, "数値の取得に失敗しました\n");
    EXPECT_EQ(QVDebugLog::GetText(), "エラー : s.txt 2 行目 数値の取得に失敗しました\r\n");
    EXPECT_TRUE(GetReportFlags().script_error);
}

TEST_F(ReportersTest, LeftoversAndBanner) {
    WriteLeftover("変数", "a");
    WriteLeftover("変数", "#tmp");
    WriteBanner("Main Script End!!");
    EXPECT_EQ(QVDebugLog::GetText(),
              "解放されずに残った変数 \"a\" を自動解放しました。問題なければ無視してください\r\n"
              "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\r\n_/  Main Script End!!\r\n"
              "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\r\n");
    ReportInternalError("x\n");
    std::string before = QVDebugLog::GetText();
    WriteLeftover("変数", "b");  // after an error: no leftover reports
    EXPECT_EQ(QVDebugLog::GetText(), before);
}

TEST_F(ReportersTest, LogReachesDiskOnlyWithTheSystemLog) {
    WriteLog("one\n");
    ASSERT_TRUE(QVDebugLog::Close(false));
    EXPECT_FALSE(fs::exists("DebugLog.txt"));
    ASSERT_TRUE(QVDebugLog::Open());
    WriteLog("two\n");
    ASSERT_TRUE(QVDebugLog::Open());  // a reset drops what was written before
    WriteLog("three\n");
    ASSERT_TRUE(QVDebugLog::Close(true));
    std::ifstream in("DebugLog.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "three\r\n");
}

// The file class reports into the log once the reporters are linked in.
TEST_F(ReportersTest, FileClassMessagesReachTheLog) {
    QVFile f;
    f.FileClose(false);
    EXPECT_EQ(QVDebugLog::GetText(),
              "内部エラー : QVFile::FileClose(2) 閉じられたファイルをさらに閉じようとした\r\n");
}

// The log stops before the file class's 32-bit positions would wrap (a smaller limit stands
// in for 4 GiB): what was written stays, one notice takes the place of the first refused
// message, and nothing follows it. A reset starts a fresh log under the same limit.
TEST_F(ReportersTest, LogRefusesMessagesPastItsLimit) {
    const std::string notice =
        "内部エラー : "
        "デバッグログが大きさの上限に達したため、これより後のメッセージは書き込みません\r\n";
    const uint64_t limit = 64 + notice.size();
    QVDebugLog::SetSizeLimit(limit);
    std::string expected;
    int written = 0;
    for (int i = 0; i < 20; ++i) {
        bool ok = WriteLog("line %i\n", i);  // 8 bytes on disk each
        if (ok) {
            expected += "line " + std::to_string(i) + "\r\n";
            ++written;
        }
        EXPECT_EQ(ok, i < 8) << i;
    }
    EXPECT_FALSE(ReportError("after\n"));
    EXPECT_EQ(written, 8);
    EXPECT_EQ(QVDebugLog::GetText(), expected + notice);
    EXPECT_LE(QVDebugLog::GetText().size(), limit);
    ASSERT_TRUE(QVDebugLog::Close(true));
    std::ifstream in("DebugLog.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected + notice);
    ASSERT_TRUE(QVDebugLog::Open());
    EXPECT_TRUE(WriteLog("again\n"));
    QVDebugLog::SetSizeLimit(UINT32_MAX);
}

// A log that cannot be written says so on standard error and the run goes on.
TEST_F(ReportersTest, UnwritableLogIsSaidOnStandardError) {
    fs::create_directory("DebugLog.txt");
    WriteLog("lost\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(QVDebugLog::Close(true));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"デバッグログを書き込めませんでした")),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("DebugLog.txt"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(QVDebugLog::IsOpen());
    ASSERT_TRUE(QVDebugLog::Open());
}

// A quit signal that arrives while a command runs on and on ends the run all the same, soon after,
// with the log written as far as it goes and a last line that says why it stops there: a child
// process stands in for the engine, its endless wait for the long command.
TEST_F(ReportersTest, QuitSignalEndsARunStuckInACommand) {
    WriteLog("before the long command\n");
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        win::InstallQuitSignals();
        win::SetQuitOverdue(EndAfterOverdueQuit);
        kill(getpid(), SIGTERM);
        for (;;) pause();
    }
    int status = 0;
    if (!programs::EndsInTime(pid, &status)) FAIL() << "the run did not end";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in("DebugLog.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "before the long command\r\n"
              "終了の要求を受けたため、実行中の処理の終わりを待たずに終了しました\r\n");
}

// A run whose display went away ends at once, in a child process here: the cause as an internal
// error (at the script's position only when the end is taken on the main thread, which alone may
// read it), the main script's end banner while the main script runs, the log written, exit 1.
TEST_F(ReportersTest, DisplayLossEndsTheRunWithItsCause) {
    const std::string banner =
        "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\r\n_/  Main Script End!!\r\n"
        "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\r\n";
    const struct {
        win::DisplayLoss cause;
        bool mainThread, mainScriptRunning;
        std::string log;
    } kCases[] = {
        {win::DisplayLoss::Connection, true, true,
         "内部エラー : C:\\game\\100%s\\main.txt 3 行目 "
         "ウィンドウを表示していたディスプレイとの接続が切れました\r\n" +
             banner},
        {win::DisplayLoss::Window, false, true,
         "内部エラー : ウィンドウが外部から破棄されました\r\n" + banner},
        {win::DisplayLoss::Refused, true, false,
         "内部エラー : C:\\game\\100%s\\main.txt 3 行目 "
         "ウィンドウを表示していたディスプレイが要求を受け付けませんでした\r\n"},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(QVDebugLog::Open());
        WriteLog("before the loss\n");
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);  // the error line
            SetScriptPositionSource(&FakeScript);
            SetMainScriptRunning(c.mainScriptRunning);
            EndAfterDisplayLoss(c.cause, c.mainThread);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in("DebugLog.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  "before the loss\r\n" + c.log);
        QVDebugLog::Close(false);
    }
    ASSERT_TRUE(QVDebugLog::Open());
}

// The end taken on another thread while the main thread is in a probe that keeps standard error
// quiet (the sound device's) still says its line there; what the probe writes stays unseen.
TEST_F(ReportersTest, DisplayLossEndSaysItsLineWhileAProbeKeepsStandardErrorQuiet) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        win::QuietStandardError quiet;
        std::fputs("the probe's noise\n", stderr);
        std::thread([] { EndAfterDisplayLoss(win::DisplayLoss::Connection, false); }).detach();
        for (;;) pause();
    }
    close(fds[1]);
    int status = 0;
    const bool ended = programs::EndsInTime(pid, &status);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(fds[0]);
    ASSERT_TRUE(ended) << "the run did not end";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said.rfind("QuorvelD: ", 0), 0u) << said;
    EXPECT_NE(said.find("DebugLog.txt"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
