// Whole titles on the test host: a main.txt beside the program, the engine booted and run to
// its end on the virtual clock, then "DebugLog.txt" kept as Shift-JIS bytes for comparison.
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
#include "tests/support/title_files.h"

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

class Title : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ProgramDir();
        std::string engine;
        ASSERT_TRUE(QVPath::ToEnginePath(dir_ + "/main.txt", &engine));
        mainPath_ = engine;
        unlink((dir_ + "/DebugLog.txt").c_str());
    }
    void TearDown() override {
        unlink((dir_ + "/main.txt").c_str());
        unlink((dir_ + "/DebugLog.txt").c_str());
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
        win::test::Reset();
        dinput::test::Reset();
        win::test::UseVirtualClock();
        if (prepare) prepare();
        GetReportFlags() = QVReportFlags{};
        uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
        frames_ = win::test::ClockNow() / kFrameTicks;
        log_ = ReadAll(dir_ + "/DebugLog.txt");
        dinput::test::Reset();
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
    int64_t frames_ = 0;
};
