// The end of a run whose display went away, as the window module takes it from the back end that
// met the loss inside the display's library: on the main thread at once or at its next message,
// on the thread that met it once the main thread is held, and with the run's own exit code once
// the run has ended. Each case runs in a child process, which the end finishes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/win/win.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_test.h"
#include "tests/support/patience.h"

namespace {

int g_record = -1;  // the child's end of the pipe the end reports through

// The programs' end stands in: it says how it was called and ends the process with 3.
void RecordEnd(win::DisplayLoss cause, bool mainThread) {
    const std::string said = std::to_string(int(cause)) + (mainThread ? " main" : " other");
    (void)!write(g_record, said.data(), said.size());
    _exit(3);
}

enum class Where { MainThread, OtherThreadWhileReading, OtherThreadWhileHeld };

struct Case {
    const char* name;
    bool endSet;
    int runOver;  // the exit code LetGoOfDisplay is given first; -1: the run goes on
    Where where;
    win::DisplayLoss cause;
    int exit;
    const char* said;  // what the end was told; "" when it was not called
};

const Case kCases[] = {
    {"met on the main thread", true, -1, Where::MainThread, win::DisplayLoss::Window, 3, "1 main"},
    {"met elsewhere, the main thread reads messages", true, -1, Where::OtherThreadWhileReading,
     win::DisplayLoss::Connection, 3, "0 main"},
    {"met elsewhere, the main thread held", true, -1, Where::OtherThreadWhileHeld,
     win::DisplayLoss::Refused, 3, "2 other"},
    {"no end set", false, -1, Where::MainThread, win::DisplayLoss::Window, 1, ""},
    {"after the run's end", true, 5, Where::OtherThreadWhileHeld, win::DisplayLoss::Connection, 5,
     ""},
};

[[noreturn]] void Child(const Case& c) {
    win::test::Reset();
    if (c.endSet) win::SetDisplayLostEnd(RecordEnd);
    if (c.runOver >= 0) win::LetGoOfDisplay(c.runOver);
    if (c.where == Where::MainThread) win::core::EndAfterDisplayLoss(c.cause);
    std::thread([&] { win::core::EndAfterDisplayLoss(c.cause); }).detach();
    for (;;) {
        if (c.where == Where::OtherThreadWhileReading) {
            win::MSG msg;
            win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE);
        }
        usleep(10'000);
    }
}

TEST(DisplayLoss, TheEndIsTakenOnceWhereItCanBe) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            g_record = fds[1];
            Child(c);
        }
        close(fds[1]);
        int status = 0;
        const bool ended = programs::EndsInTime(pid, &status);
        std::string said;
        char buffer[64];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
        close(fds[0]);
        ASSERT_TRUE(ended) << "the child did not end";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit);
        EXPECT_EQ(said, c.said);
    }
}

}  // namespace
