// Taps in a real SDL window on an X server of the test's own, in both engines: keys and clicks
// let go within a frame (xdotool's taps) end key waits that wait for push, a tapped Ctrl chord
// fires its shortcut, and Alt with a letter, Alt+Space, Enter and Escape open and close the menus
// every time, each press counted once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/programs/program_runner.h"
// Last: Xlib's macros would break the headers above.
#include "tests/programs/x_server.h"

namespace {

using namespace programs;

// Both titles count what they answer and show the count as the screen's green (16 a press).
uint32_t CountColour(int n) {
    return uint32_t(n * 16) << 8 | 0xFF;
}

const char kHead[] =
    "window_title \"taps\";\n"
    "window_size 320, 240;\n"
    "create_window;\n"
    "value n, c;\n";

// Key waits for push, ended by a key and by a click.
const char kWaits[] =
    "key_group \"click\", \"MOUSE_LEFT\";\n"
    "set_wait_key \"KEY_SPACE\", push, \"click\", push;\n"
    "screen_clear_color 0, 0, 255;\n"
    "loop 1;\n"
    "key_wait;\n"
    "n = n + 1;\n"
    "c = n * 16;\n"
    "screen_clear_color 0, c, 255;\n"
    "loop_end;\n";

// A bar item with a Ctrl+Q shortcut, another reached by Alt+F, and one in the system menu.
const char kMenus[] =
    "menu_main_bar \"bar\";\n"
    "menu \"bar\", \"file\", \"count\", \"quit\";\n"
    "menu_set \"bar\", \"file\", \"&File\", 1;\n"
    "menu_sub_set \"bar\", \"file\", \"count\", \"&Count\", 1, \"quit\", \"&Quit\", 2;\n"
    "menu_function_set \"bar\", \"count\", \"count_up\", \"quit\", \"count_up\";\n"
    "menu_shortcut_key \"bar\", \"quit\", \"KEY_LCTRL\", \"KEY_Q\";\n"
    "menu_main_bar_set \"bar\";\n"
    "menu_system_bar \"sys\";\n"
    "menu \"sys\", \"keep\";\n"
    "menu_set \"sys\", \"keep\", \"&Keep\", 1;\n"
    "menu_function_set \"sys\", \"keep\", \"count_up\";\n"
    "screen_clear_color 0, 0, 255;\n"
    "loop 1;\n"
    "wait 20;\n"
    "loop_end;\n"
    "end;\n"
    "function count_up;\n"
    "n = n + 1;\n"
    "c = n * 16;\n"
    "screen_clear_color 0, c, 255;\n"
    "function_end;\n";

// One path: what one press is (xdotool runs, each a tap), and how often it is sent.
struct Path {
    const char* name;
    std::vector<std::vector<std::string>> press;
    int times;
};

struct Case {
    const char* script;
    std::vector<Path> paths;
};

std::vector<std::string> Tap(const std::string& keys) {
    return {"xdotool", "key", "--delay", "0", keys};
}

const Case kCases[] = {
    {kWaits,
     {{"wait key tapped", {Tap("space")}, 6},
      {"click on the wait", {{"xdotool", "click", "1"}}, 6}}},
    {kMenus,
     {{"Ctrl+Q tapped", {Tap("ctrl+q")}, 6},
      {"Alt+F, Enter", {Tap("alt+f"), Tap("Return")}, 3},
      {"Alt+Space, K", {Tap("alt+space"), Tap("k")}, 3},
      {"Alt+F, Escape, Alt+F, Enter",
       {Tap("alt+f"), Tap("Escape"), Tap("alt+f"), Tap("Return")},
       3}}},
};

class RealWindowTaps : public ::testing::TestWithParam<bool> {};

// Whether the window shows the count within the wait: the project's whole patience, or, with
// QV_TAPS_MEASURE set (to count the presses lost without waiting a minute for each), two seconds.
bool ShowsCount(Display* x, int px, int py, int n) {
    if (!std::getenv("QV_TAPS_MEASURE")) return WaitForPixel(x, "taps", px, py, CountColour(n));
    for (int tries = 0; tries < 100; ++tries, usleep(20'000))
        if (PixelAt(x, FindWindow(x, "taps"), px, py) == CountColour(n)) return true;
    return false;
}

// Runs one case in the engine (QuorvelR: the title converted first): every press of every path
// in turn, each once the count of the one before shows, then no further count may come.
void RunCase(const Case& c, bool release) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title";
    fs::create_directories(dir);
    Write(dir / "main.txt", std::string(kHead) + c.script);
    fs::path program;
    if (release) {
        pid_t converter = Spawn(QV_QVCONVERTER, dir, Environment(), scratch.path() / "conv.txt");
        ASSERT_EQ(ExitCode(converter), 0) << Read(scratch.path() / "conv.txt");
        program = CopyProgram(QV_QUORVELR, dir, "QuorvelR");
    } else {
        program = CopyQuorvelD(dir);
    }
    pid_t pid = Spawn(program, dir, WindowEnvironment(server.display(), {NoLeakCheck()}),
                      scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    // Away from the menus, which open at the top left.
    const int px = 300, py = 225;
    Window w = WaitForPixel(x, "taps", px, py, CountColour(0));
    if (!w) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_NE(w, 0u) << Read(scratch.path() / "err.txt");
    // Without a window manager the window gets the keyboard only when given it.
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    XSync(x, False);
    RunWithDisplay({"xdotool", "mousemove", "--window", std::to_string(w), "160", "120"},
                   server.display());

    const char* engine = release ? "QuorvelR" : "QuorvelD";
    int seen = 0;
    for (const Path& path : c.paths) {
        int before = seen;
        for (int sent = 0; sent < path.times; ++sent) {
            for (const auto& run : path.press) RunWithDisplay(run, server.display());
            if (ShowsCount(x, px, py, seen + 1)) ++seen;
            // The next press comes once the title waits again (a few commands, a frame each).
            usleep(250'000);
        }
        std::cout << "[taps] " << engine << ", " << path.name << ": sent " << path.times
                  << ", seen " << seen - before << "\n";
        EXPECT_EQ(seen - before, path.times) << engine << ", " << path.name;
    }
    // Never twice: the count stays where the presses took it.
    usleep(500'000);
    EXPECT_EQ(PixelAt(x, FindWindow(x, "taps"), px, py), CountColour(seen))
        << engine << ": more answers than presses";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(x);
}

TEST_P(RealWindowTaps, KeyWaits) {
    RunCase(kCases[0], GetParam());
}

TEST_P(RealWindowTaps, Menus) {
    RunCase(kCases[1], GetParam());
}

INSTANTIATE_TEST_SUITE_P(Engines, RealWindowTaps, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "QuorvelR" : "QuorvelD"; });

}  // namespace
