// QVConverter as a build runs it: standard input a pipe that stays open, the result on standard
// output, exit code 0, and no wait for Enter.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/programs/program_runner.h"
#include "tests/support/patience.h"

namespace {

using namespace programs;

TEST(QVConverterProgram, ConvertsWithoutWaitingForEnterWhenInputIsNoTerminal) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    Write(scratch.path() / "main.txt", "create_window;\nend;\n");
    // Nothing is written to this pipe and its write end stays open, so a read of standard input
    // would block instead of meeting end of file.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const fs::path out = scratch.path() / "out.log";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed step ends the child with 127, which the exit status check below rejects; _exit
        // keeps it from running the test process's exit handlers.
        if (fd < 0 || dup2(input[0], 0) < 0 || dup2(fd, 1) < 0 ||
            chdir(scratch.path().c_str()) != 0)
            _exit(127);
        execl(QV_QVCONVERTER, "QVConverter", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    // Must precede the wait and the kill, where a pid of -1 would mean more than one process.
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, 0 means still running, so done is 0 afterwards only if patience ran out.
    for (Patience patience; (done = waitpid(pid, &status, WNOHANG)) == 0 && patience.Left();)
        usleep(10'000);
    if (done == 0) kill(pid, SIGKILL);
    close(input[1]);
    ASSERT_EQ(done, pid) << "QVConverter waited for input";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(Read(out).find("結果 : 成功 / エラー 0件 / 警告 0件"), std::string::npos)
        << Read(out);
    EXPECT_TRUE(fs::exists(scratch.path() / "script.qvo"));
}

}  // namespace
