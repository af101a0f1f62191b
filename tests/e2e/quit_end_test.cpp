// A quit signal and the end of a run: an end that takes long (the tables of a title that holds
// gigabytes take seconds to free) is cut short half a second after the signal, as a long
// command is, with the log written as far as it goes and the line that says so. A child process
// runs the title, its end held up where the tables are freed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/script/system.h"
#include "tests/e2e/title_fixture.h"
#include "tests/support/patience.h"

namespace {

class QuitAndTheEnd : public Title {};

TEST_F(QuitAndTheEnd, AnEndThatTakesLongEndsSoonAfterTheSignal) {
    const struct {
        const char* when;
        const char* script;
        bool signalInFrames;  // the signal ends the frames; otherwise it comes during the end
    } cases[] = {
        {"during the end", "create_window\nend\n", false},
        {"in the frames", "create_window\nwait 600000\nend\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        unlink((dir_ + "/DebugLog.txt").c_str());
        ASSERT_TRUE(WriteMain(dir_, c.script));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            win::test::Reset();
            dinput::test::Reset();
            win::test::UseVirtualClock();
            win::SetQuitOverdue(EndAfterOverdueQuit);
            if (c.signalInFrames) At(10, [] { kill(getpid(), SIGTERM); });
            const bool signalNow = !c.signalInFrames;
            SetShutdownWatch([signalNow] {
                if (signalNow) kill(getpid(), SIGTERM);
                for (;;) pause();  // an end that does not finish by itself
            });
            Vesk::Boot(nullptr, 0, nullptr);
            std::_Exit(99);  // the end went on to the finish
        }
        int status = 0;
        if (!programs::EndsInTime(pid, &status)) {
            ADD_FAILURE() << "the run did not end";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string log = ReadAll(dir_ + "/DebugLog.txt");
        EXPECT_NE(log.find(Crlf(Banner("Main Script End!!"))), std::string::npos) << log;
        const std::string last =
            "終了の要求を受けたため、実行中の処理の終わりを待たずに終了しました\r\n";
        EXPECT_TRUE(log.ends_with(last)) << log;
    }
}

}  // namespace
