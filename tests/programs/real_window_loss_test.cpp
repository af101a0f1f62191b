// The X display or the window going away under a running title, in both engines: the X server
// killed (as a crash ends it), or the window destroyed from outside (XDestroyWindow, what
// `xdotool windowclose` does), at each moment of a run: as the window is made, as it maps, during
// frames, while the title switches to full screen and back, and while the run ends on its close.
// Each case runs several times, the runs side by side, each on an X server of its own. Every run
// ends, without a crash or an abort: with exit code 1, its log telling why and the one error line
// on standard error, or, when the run's own end came first, as that end (0, no line).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/program_runner.h"
// Last: Xlib's macros would break the headers above.
#include "tests/programs/x_server.h"

namespace {

using namespace programs;

constexpr char kWaits[] =
    "window_title \"lost\";\n"
    "window_size 320, 240;\n"
    "create_window;\n"
    "screen_clear_color 255, 128, 0;\n"
    "wait 600000;\n"
    "end;\n";
constexpr char kSwitches[] =
    "window_title \"lost\";\n"
    "window_size 320, 240;\n"
    "create_window;\n"
    "screen_clear_color 255, 128, 0;\n"
    "loop 1;\n"
    "wait 100;\n"
    "window_mode full_screen;\n"
    "wait 100;\n"
    "window_mode window;\n"
    "loop_end;\n";

// When the display or the window goes: at the engine's window's CreateNotify or MapNotify (before
// any frame), or some time after the first frame shows, or after the window manager's close.
enum class When { Made, Mapped, Frames, Switching, Closing };
enum class How { KillServer, DestroyWindow };

struct Case {
    const char* name;
    const char* script;
    When when;
};
const Case kCases[] = {
    {"as the window is made", kWaits, When::Made},
    {"as the window maps", kWaits, When::Mapped},
    {"during frames", kWaits, When::Frames},
    {"during switches to full screen and back", kSwitches, When::Switching},
    {"while the run ends on its close", kWaits, When::Closing},
};
constexpr int kRuns = 4;  // of each case and way, the n-th a little later after its moment

struct Outcome {
    std::string what;     // the case, the way and the run
    std::string problem;  // empty: the run ended as it should
};

// The next top-level window that the engine's connection creates or maps (SubstructureNotify on
// the root, selected before the engine started); 0 when none comes.
Window NextTopLevel(Display* x, int type) {
    for (Patience patience; patience.Left();) {
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (type == CreateNotify && e.type == CreateNotify) return e.xcreatewindow.window;
            if (type == MapNotify && e.type == MapNotify) return e.xmap.window;
        }
        usleep(1'000);
    }
    return 0;
}

// Waits for the engine's end, SIGKILL after the project's patience; the status, or -1 for a hang.
int WaitForEnd(pid_t pid) {
    int status = 0;
    for (Patience patience; patience.Left(); usleep(5'000))
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// One run: the engine started in `dir` (the title in place) on its own X server, the display or
// the window taken away at the case's moment, `late` seconds after it, and its end judged.
std::string RunOnce(const std::string& xvfb, const fs::path& scratch, const fs::path& dir,
                    const fs::path& program, const Case& c, How how, double late, bool release) {
    Xvfb server(xvfb);
    Display* x = Connect(server);
    if (!x) return "Xvfb did not start";
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
    const fs::path errFile = scratch / "err.txt";
    const pid_t pid = Spawn(
        program, dir,
        WindowEnvironment(server.display(), {NoLeakCheck(), "XDG_RUNTIME_DIR=" + scratch.string()}),
        errFile);
    if (pid <= 0) return "the engine did not start";
    Window w = 0;
    switch (c.when) {
        case When::Made:
            w = NextTopLevel(x, CreateNotify);
            break;
        case When::Mapped:
            w = NextTopLevel(x, MapNotify);
            break;
        case When::Frames:
        case When::Switching:
        case When::Closing:
            w = WaitForPixel(x, "lost", 160, 120, 0xFF8000);
            if (w && c.when == When::Closing) SendClose(x, w);
            break;
    }
    if (!w) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        XCloseDisplay(x);
        return "the window did not come: " + Read(errFile);
    }
    if (late > 0) usleep(useconds_t(late * 1e6));
    if (how == How::KillServer) {
        XCloseDisplay(x);  // this connection would end the test program with the server
        server.Kill();
    } else {
        // Under a full-screen switch the window is looked up again (it may be unmapped).
        if (c.when == When::Frames || c.when == When::Switching)
            if (Window now = FindWindow(x, "lost")) w = now;
        XDestroyWindow(x, w);
        XSync(x, False);
    }
    const int status = WaitForEnd(pid);
    if (how == How::DestroyWindow) XCloseDisplay(x);
    const std::string err = Read(errFile);
    if (status == -1) return "hung: " + err;
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + ": " + err;
    const int code = WEXITSTATUS(status);
    const char* engine = release ? "QuorvelR" : "QuorvelD";
    const char* logName = release ? "Error.dmp" : "DebugLog.txt";
    const std::string log = Read(dir / logName);
    const std::string why = how == How::KillServer
                                ? "ウィンドウを表示していたディスプレイとの接続が切れました"
                                : "ウィンドウが外部から破棄されました";
    // The close may end the run before the loss reaches it: a closed window's end.
    if (code == 0 && c.when == When::Closing) {
        if (!err.empty()) return "ended with 0 but said: " + err;
        if (log.find(why) != std::string::npos) return "ended with 0 after the loss: " + log;
        return "";
    }
    if (code != 1) return "exit code " + std::to_string(code) + ": " + err;
    const std::string line = std::string(engine) + U8(u8": エラーで終了しました。") + logName +
                             U8(u8" を見てください\n");
    if (err != line)
        return "standard error: \"" + err + "\", " + logName +
               (log.empty() ? " missing" : " written");
    if (log.empty()) return std::string("no ") + logName;
    if (!release && log.find(why) == std::string::npos) return "the log does not say why: " + log;
    // Once the main script runs, its end is marked as at any other end.
    if (!release && (c.when == When::Frames || c.when == When::Switching) &&
        log.find("Main Script End!!") == std::string::npos)
        return "the log has no end banner: " + log;
    return "";
}

class RealWindowLoss : public ::testing::TestWithParam<bool> {};

TEST_P(RealWindowLoss, EveryRunEndsWithItsLog) {
    const bool release = GetParam();
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());

    // Each case's title, converted once for the release engine; each run gets a copy.
    struct Run {
        const Case* c;
        How how;
        int n;
        fs::path scratch, dir, program;
        Outcome outcome;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const fs::path title = scratch.path() / ("title" + std::to_string(i));
        fs::create_directories(title);
        Write(title / "main.txt", kCases[i].script);
        if (release) {
            pid_t converter =
                Spawn(QV_QVCONVERTER, title, Environment(), scratch.path() / "conv.txt");
            ASSERT_EQ(ExitCode(converter), 0) << Read(scratch.path() / "conv.txt");
            fs::remove(title / "main.txt");
        }
        for (How how : {How::KillServer, How::DestroyWindow}) {
            for (int n = 0; n < kRuns; ++n) {
                Run r{&kCases[i], how, n, {}, {}, {}, {}};
                r.scratch = scratch.path() / ("run" + std::to_string(runs.size()));
                r.dir = r.scratch / "title";
                fs::create_directories(r.dir);
                for (const auto& f : fs::directory_iterator(title))
                    fs::copy_file(f.path(), r.dir / f.path().filename());
                r.program =
                    release ? CopyProgram(QV_QUORVELR, r.dir, "QuorvelR") : CopyQuorvelD(r.dir);
                r.outcome.what =
                    std::string(kCases[i].name) +
                    (how == How::KillServer ? ", server killed" : ", window destroyed") + ", run " +
                    std::to_string(n + 1);
                runs.push_back(r);
            }
        }
    }
    // A few side by side, each run on a thread of its own with its own server.
    constexpr size_t kSideBySide = 6;
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t k = 0; k < kSideBySide; ++k) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < runs.size();) {
                Run& r = runs[i];
                // Later and later after the moment: at once for the first run, then further into
                // the start, the switches (a tenth of a second each way) or the end.
                const double late = 0.07 * r.n;
                r.outcome.problem =
                    RunOnce(xvfb, r.scratch, r.dir, r.program, *r.c, r.how, late, release);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    for (const Run& r : runs)
        EXPECT_EQ(r.outcome.problem, "")
            << (release ? "QuorvelR, " : "QuorvelD, ") << r.outcome.what;
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RealWindowLoss, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "QuorvelR" : "QuorvelD";
                         });

}  // namespace
