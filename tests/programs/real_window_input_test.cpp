// The input module in a real SDL window on an X server of the test's own: a key pressed through
// the XTEST extension (xdotool) reaches the library's key state under its DirectInput code, also
// when it is let go within the frame, and the mouse over a window stretched to twice the back
// buffer reads in back-buffer pixels.
#include <gtest/gtest.h>

#include <string>

#include "tests/programs/program_runner.h"
// Last: Xlib's macros would break the headers above.
#include "tests/programs/x_server.h"

namespace {

using namespace programs;

// Waits until the probe's report holds `line`; false when it never does.
bool WaitForLine(const fs::path& report, const std::string& line) {
    for (Patience patience; patience.Left(); usleep(10'000))
        if (Read(report).find(line + "\n") != std::string::npos) return true;
    return false;
}

TEST(RealWindowInput, KeysAndTheMouseReachTheInputModule) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string title = "qv-input-probe-" + std::to_string(getpid());
    const fs::path report = scratch.path() / "report.txt";
    pid_t pid = Spawn(
        QV_INPUT_PROBE, scratch.path(),
        WindowEnvironment(server.display(), {"QV_PROBE_TITLE=" + title, NoLeakCheck()}), report);
    ASSERT_GT(pid, 0);
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    if (!WaitForLine(report, "ready sdl")) {
        stop();
        FAIL() << "the probe did not run in an SDL window: " << Read(report);
    }
    Window w = 0;
    for (Patience patience; !w && patience.Left(); usleep(10'000)) w = FindWindow(x, title);
    if (!w) stop();
    ASSERT_NE(w, 0u);
    // Without a window manager the window gets the keyboard only when given it.
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    XSync(x, False);

    struct KeyCase {
        const char* key;  // xdotool's name (an X keysym)
        int code;         // the DirectInput code the library reports
    };
    const KeyCase keys[] = {{"a", 30}, {"Return", 28}, {"space", 57}, {"Left", 203}};
    for (const KeyCase& k : keys) {
        const std::string code = std::to_string(k.code);
        bool seen = RunWithDisplay({"xdotool", "keydown", k.key}, server.display()) == 0 &&
                    WaitForLine(report, "key " + code + " down") &&
                    RunWithDisplay({"xdotool", "keyup", k.key}, server.display()) == 0 &&
                    WaitForLine(report, "key " + code + " up");
        if (!seen) {
            stop();
            FAIL() << k.key << " did not arrive as key " << code << ":\n" << Read(report);
        }
    }

    // A key pressed and let go at once, within one frame, is seen down and then up.
    if (!(RunWithDisplay({"xdotool", "key", "--delay", "0", "Tab"}, server.display()) == 0 &&
          WaitForLine(report, "key 15 down") && WaitForLine(report, "key 15 up"))) {
        stop();
        FAIL() << "a tap of Tab did not arrive as key 15:\n" << Read(report);
    }

    // Stretched to 640 x 480, the window still shows the 320 x 240 back buffer: a pointer at
    // (400, 200) of the window is at (200, 100) of the back buffer.
    XResizeWindow(x, w, 640, 480);
    XSync(x, False);
    for (Patience patience; patience.Left(); usleep(10'000)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, w, &a) && a.width == 640) break;
    }
    // SDL hears of the new size through its event queue, however late: a move it read before
    // lands at the old scale, so the pointer goes off and back until the place reads right.
    const std::string id = std::to_string(w);
    bool there = false;
    for (Patience patience; !there && patience.Left();) {
        ASSERT_EQ(
            RunWithDisplay({"xdotool", "mousemove", "--window", id, "0", "0"}, server.display()),
            0);
        ASSERT_EQ(RunWithDisplay({"xdotool", "mousemove", "--window", id, "400", "200"},
                                 server.display()),
                  0);
        for (int look = 0; look < 20 && !there; ++look, usleep(10'000))
            there = Read(report).find("mouse 200 100\n") != std::string::npos;
    }
    if (!there) {
        stop();
        FAIL() << Read(report);
    }

    SendClose(x, w);
    int status = 0;
    pid_t ended = 0;
    for (Patience patience; ended == 0 && patience.Left(); usleep(10'000))
        ended = waitpid(pid, &status, WNOHANG);
    if (ended != pid) stop();
    ASSERT_EQ(ended, pid) << "the close did not end the probe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(report);
    XCloseDisplay(x);
}

}  // namespace
