// QuorvelD in a real SDL window on an X server of the test's own (Xvfb): the window's title and
// size as X sees them, a frame's pixels read back from the window, the threads that SDL and the
// GL driver start running unpinned, a close from the window manager ending the engine with 0
// (also while the title reads no messages), full screen and back, the multi-boot box, and the X
// server going away under a running title.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win.h"
#include "tests/programs/program_runner.h"
// Last: Xlib's macros (None, Bool, Status ...) would break the headers above.
#include "tests/programs/x_server.h"

namespace {

using namespace programs;
std::string AllowedProcessors(const fs::path& status) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find(':') + 1);
    return "";
}

TEST(RealWindow, TitleRunsInAnXWindowAndTheWindowManagersCloseEndsIt) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    // The script is Shift-JIS (narrow literals are); the window's title reaches X as UTF-8.
    Write(dir / "main.txt",
          "window_title \"窓のテスト\";\n"
          "window_size 320, 240;\n"
          "create_window;\n"
          "screen_clear_color 255, 128, 0;\n"
          "wait 600000;\n"
          "end;\n");
    const std::string asanOptions = NoLeakCheck();
    pid_t pid = Spawn(program, dir, WindowEnvironment(server.display(), {asanOptions}),
                      scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };

    // The window with the title whose frames show the clear colour, once the main phase has set
    // it.
    const std::string title = U8(u8"窓のテスト");
    const uint32_t orange = 0xFF8000;
    Window w = WaitForPixel(x, title, 160, 120, orange);
    if (!w) stop();
    ASSERT_NE(w, 0u) << Read(scratch.path() / "err.txt");
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x, w, &a));
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    EXPECT_EQ(PixelAt(x, w, 0, 0), orange);
    EXPECT_EQ(PixelAt(x, w, 319, 239), orange);

    // The main thread is pinned to one processor; every thread SDL and the GL driver started
    // may use all that this process may.
    const std::string all = AllowedProcessors("/proc/self/status");
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::string main = AllowedProcessors(tasks / std::to_string(pid) / "status");
    EXPECT_FALSE(main.empty());
    EXPECT_EQ(main.find_first_of(",-"), std::string::npos) << main;
    for (const auto& task : fs::directory_iterator(tasks)) {
        if (task.path().filename() == std::to_string(pid)) continue;
        const std::string mask = AllowedProcessors(task.path() / "status");
        if (!mask.empty()) {  // empty: the thread has ended
            EXPECT_EQ(mask, all) << task.path();
        }
    }

    // A window manager's close.
    ASSERT_TRUE(SendClose(x, w));
    int status = 0;
    pid_t ended = 0;
    for (Patience patience; ended == 0 && patience.Left();) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10'000);
    }
    if (ended != pid) stop();
    ASSERT_EQ(ended, pid) << "the close did not end the engine";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(scratch.path() / "err.txt"), "");
    XCloseDisplay(x);
}

// A key pressed on the real keyboard (XTEST through xdotool) reaches the title's key group,
// whose function repaints the screen, while the frames go on.
TEST(RealWindow, AKeyOnTheKeyboardStartsTheKeyGroupsFunction) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    // The orange screen comes after the binding, so once it shows the key can only be late.
    // A started function's body is read by the command reader, which a running wait keeps shut:
    // the title waits one frame at a time, so the body runs in the frames right after the key.
    Write(dir / "main.txt",
          "window_title \"keys\";\n"
          "window_size 320, 240;\n"
          "create_window;\n"
          "key_group \"go\", \"KEY_SPACE\";\n"
          "key_set_function \"go\", \"turn_blue\", now_push;\n"
          "screen_clear_color 255, 128, 0;\n"
          "loop 1;\n"
          "wait 20;\n"
          "loop_end;\n"
          "end;\n"
          "function turn_blue;\n"
          "screen_clear_color 0, 0, 255;\n"
          "function_end;\n");
    pid_t pid = Spawn(program, dir, WindowEnvironment(server.display(), {NoLeakCheck()}),
                      scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    Window w = WaitForPixel(x, "keys", 160, 120, 0xFF8000);
    if (!w) stop();
    ASSERT_NE(w, 0u) << Read(scratch.path() / "err.txt");
    // Without a window manager the window gets the keyboard only when given it.
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    XSync(x, False);
    // The key stays down until the screen answers.
    const bool pressed = RunWithDisplay({"xdotool", "keydown", "space"}, server.display()) == 0;
    const Window blue = pressed ? WaitForPixel(x, "keys", 160, 120, 0x0000FF) : 0;
    RunWithDisplay({"xdotool", "keyup", "space"}, server.display());
    stop();
    EXPECT_TRUE(pressed);
    EXPECT_NE(blue, 0u) << "the key did not start the function: "
                        << Read(scratch.path() / "err.txt");
    XCloseDisplay(x);
}

// A menu bar on a real window: its strip lies above the client area (the window is taller by
// it); a click on the strip opens the bar's menu, drawn over the frame, and a click on its item
// starts the item's function.
TEST(RealWindow, AClickOnTheMenuBarPicksAnItem) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    Write(dir / "main.txt",
          "window_title \"menus\";\n"
          "window_size 320, 240;\n"
          "create_window;\n"
          "menu_main_bar \"bar\";\n"
          "menu \"bar\", \"file\", \"blue\";\n"
          "menu_set \"bar\", \"file\", \"File\", 1;\n"
          "menu_sub_set \"bar\", \"file\", \"blue\", \"Blue\", 1;\n"
          "menu_function_set \"bar\", \"blue\", \"turn_blue\";\n"
          "menu_main_bar_set \"bar\";\n"
          "screen_clear_color 255, 128, 0;\n"
          "loop 1;\n"
          "wait 20;\n"
          "loop_end;\n"
          "end;\n"
          "function turn_blue;\n"
          "screen_clear_color 0, 0, 255;\n"
          "function_end;\n");
    pid_t pid = Spawn(program, dir, WindowEnvironment(server.display(), {NoLeakCheck()}),
                      scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    const int strip = 19;
    Window w = WaitForPixel(x, "menus", 160, strip + 120, 0xFF8000);
    if (w) w = WaitForPixel(x, "menus", 300, 5, 0xF0F0F0);  // the strip's face
    if (!w) stop();
    ASSERT_NE(w, 0u) << Read(scratch.path() / "err.txt");
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x, w, &a));
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240 + strip);
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    XSync(x, False);
    const std::string id = std::to_string(w);
    // Open the bar: its first item is selected and its menu drawn below the strip.
    bool clicked = RunWithDisplay({"xdotool", "mousemove", "--window", id, "10", "8", "click", "1"},
                                  server.display()) == 0;
    Window open = clicked ? WaitForPixel(x, "menus", 4, 5, 0x3070C0) : 0;
    if (open) open = WaitForPixel(x, "menus", 60, strip + 12, 0xF0F0F0);
    // Then the item.
    if (open)
        clicked = RunWithDisplay({"xdotool", "mousemove", "--window", id, "20", "31", "click", "1"},
                                 server.display()) == 0;
    const Window blue = open && clicked ? WaitForPixel(x, "menus", 160, strip + 120, 0x0000FF) : 0;
    stop();
    EXPECT_NE(open, 0u) << "the bar's menu did not open: " << Read(scratch.path() / "err.txt");
    EXPECT_NE(blue, 0u) << "the item did not start its function: "
                        << Read(scratch.path() / "err.txt");
    XCloseDisplay(x);
}

// The window's geometry once it is the size given, or false after the wait. Every read of its
// picture meanwhile succeeds: a window that lies partly outside the screen, or a picture of
// the wrong depth, cannot be read back (a screenshot fails with BadMatch).
bool WaitForSize(Display* x, const std::string& title, int width, int height, int& unreadable) {
    for (Patience patience; patience.Left(); usleep(20'000)) {
        Window w = FindWindow(x, title);
        XWindowAttributes a;
        if (!w || !XGetWindowAttributes(x, w, &a)) continue;
        XImage* image = XGetImage(x, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (image)
            XDestroyImage(image);
        else
            ++unreadable;
        if (a.width == width && a.height == height) return true;
    }
    return false;
}

// Where a 640 x 480 picture stands on a screen.
struct Screen {
    int width, height;
    int x, y, w, h;
};

// Full screen on an X server (with a window manager or without), on a screen of another shape
// than the picture: the window covers the screen and shows the whole picture, scaled by the
// largest factor that fits and centred, black around it; the pointer is mapped through the same
// transform; back in the window, the window has its size with the menu bar's strip again. The
// window can be read back all along.
void FullScreenAndBack(const std::string& xvfb, const Screen& screen, bool managed) {
    Xvfb server(xvfb, std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24");
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";
    WindowManager manager(x, server.display(), managed);
    if (managed && !manager.running()) {
        XCloseDisplay(x);
        GTEST_SKIP() << "no window manager (openbox) to run";
    }

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    // Blue and green squares in two corners of an orange picture; full screen until the
    // pointer stands on the picture's centre, which turns it magenta.
    Write(dir / "main.txt",
          "window_title \"fs\";\n"
          "create_window;\n"
          "menu_main_bar \"bar\";\n"
          "menu \"bar\", \"file\";\n"
          "menu_set \"bar\", \"file\", \"File\", 1;\n"
          "menu_main_bar_set \"bar\";\n"
          "layer \"tl\", 10, 32, 32;\n"
          "layer_color_fill \"tl\", 0, 0, 255;\n"
          "layer_show \"tl\", 0, 0, 0, 0;\n"
          "layer \"br\", 10, 32, 32;\n"
          "layer_color_fill \"br\", 0, 255, 0;\n"
          "layer_show \"br\", 608, 448, 0, 0;\n"
          "screen_clear_color 255, 128, 0;\n"
          "value mx, my;\n"
          "wait 300;\n"
          "window_mode \"full_screen\";\n"
          "look:\n"
          "wait 20;\n"
          "get_mouse_x mx;\n"
          "get_mouse_y my;\n"
          "if mx # 320 || my # 240;\n"
          "goto \"look\";\n"
          "endif;\n"
          "screen_clear_color 255, 0, 255;\n"
          "wait 300;\n"
          "window_mode \"window\";\n"
          "wait 600000;\n"
          "end;\n");
    pid_t pid = Spawn(program, dir, WindowEnvironment(server.display(), {NoLeakCheck()}),
                      scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    const int strip = 19;
    int unreadable = 0;
    Window w = WaitForPixel(x, "fs", 320, strip + 240, 0xFF8000);
    if (!w) stop();
    ASSERT_NE(w, 0u) << Read(scratch.path() / "err.txt");
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x, w, &a));
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 480 + strip);

    // Full screen: a picture point (px, py) is at (sx, sy) on the screen.
    auto sx = [&](int px) { return screen.x + px * screen.w / 640; };
    auto sy = [&](int py) { return screen.y + py * screen.h / 480; };
    const bool full = WaitForSize(x, "fs", screen.width, screen.height, unreadable);
    w = full ? WaitForPixel(x, "fs", sx(16), sy(16), 0x0000FF) : 0;
    if (!w) stop();
    ASSERT_NE(w, 0u) << "no full screen: " << Read(scratch.path() / "err.txt");
    EXPECT_EQ(PixelAt(x, w, sx(624), sy(464)), 0x00FF00u);
    EXPECT_EQ(PixelAt(x, w, sx(320), sy(240)), 0xFF8000u);
    EXPECT_EQ(PixelAt(x, w, screen.x, screen.y), 0x0000FFu);  // the corners are in
    EXPECT_EQ(PixelAt(x, w, screen.x + screen.w - 1, screen.y + screen.h - 1), 0x00FF00u);
    // Black around the picture, on both sides.
    EXPECT_EQ(PixelAt(x, w, screen.x == 0 ? 400 : screen.x - 1, screen.y == 0 ? 360 : 199), 0u);
    EXPECT_EQ(PixelAt(x, w, screen.x == 0 ? 400 : screen.x + screen.w,
                      screen.y == 0 ? 360 : screen.y + screen.h),
              0u);
    // The pointer on the picture's centre reaches the script as (320, 240).
    XWarpPointer(x, 0, DefaultRootWindow(x), 0, 0, 0, 0, sx(320), sy(240));
    XFlush(x);
    const Window magenta = WaitForPixel(x, "fs", sx(320), sy(240), 0xFF00FF);
    if (!magenta) stop();
    ASSERT_NE(magenta, 0u) << "the pointer was not mapped to the picture";

    // Back in the window: its size with the strip, the picture whole below the strip.
    const bool back = WaitForSize(x, "fs", 640, 480 + strip, unreadable);
    w = back ? WaitForPixel(x, "fs", 320, strip + 240, 0xFF00FF) : 0;
    if (w) w = WaitForPixel(x, "fs", 300, 5, 0xF0F0F0);  // the strip's face
    const uint32_t blue = w ? PixelAt(x, w, 16, strip + 16) : 0;
    const uint32_t green = w ? PixelAt(x, w, 624, strip + 464) : 0;
    stop();
    ASSERT_NE(w, 0u) << "the window did not come back";
    EXPECT_EQ(blue, 0x0000FFu);
    EXPECT_EQ(green, 0x00FF00u);
    EXPECT_EQ(unreadable, 0);
    XCloseDisplay(x);
}

TEST(RealWindow, FullScreenFitsTheWholePictureAndTheWindowComesBack) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const Screen screens[] = {{1280, 720, 160, 0, 960, 720}, {800, 1000, 0, 200, 800, 600}};
    for (bool managed : {false, true}) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height) +
                         (managed ? " under openbox" : " without a window manager"));
            FullScreenAndBack(xvfb, screen, managed);
            if (HasFatalFailure() || IsSkipped()) return;
        }
    }
}

// The window's whole picture as 0xRRGGBB values, row by row; empty when it cannot be read.
std::vector<uint32_t> Picture(Display* x, Window w, int& width, int& height) {
    XWindowAttributes a;
    std::vector<uint32_t> out;
    if (!XGetWindowAttributes(x, w, &a)) return out;
    XImage* image = XGetImage(x, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return out;
    width = a.width, height = a.height;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) out.push_back(XGetPixel(image, px, py) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

// The close button while the title reads no messages (commands back to back without end): the
// run ends with 0 and its log as far as it went, as for a quit signal; a script that keeps the
// window open on its close key is left to take the close when it comes round.
TEST(RealWindow, TheCloseEndsARunThatReadsNoMessages) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const struct {
        const char* what;
        const char* closeKey;  // lines before the endless commands
        bool ends;
    } kCases[] = {
        {"no close key", "", true},
        {"a close key with a function",
         "key_group \"close\", \"WIN_CLOSE\";\n"
         "key_set_function \"close\", \"closing\", now_push;\n",
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Xvfb server(xvfb);
        Display* x = Connect(server);
        ASSERT_NE(x, nullptr) << "Xvfb did not start";
        Scratch scratch;
        ASSERT_FALSE(scratch.path().empty());
        fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
        Write(dir / "main.txt", std::string("window_title \"stuck\";\n"
                                            "window_size 320, 240;\n"
                                            "create_window;\n") +
                                    c.closeKey +
                                    "screen_clear_color 255, 128, 0;\n"
                                    "wait 100;\n"
                                    "debug_message \"before the endless loop\\n\";\n"
                                    "screen_clear_color 0, 0, 255;\n"
                                    "stop_command_execute;\n"
                                    "loop 1;\n"
                                    "loop_end;\n"
                                    "end;\n"
                                    "function closing;\n"
                                    "function_end;\n");
        pid_t pid =
            Spawn(program, dir,
                  WindowEnvironment(server.display(),
                                    {NoLeakCheck(), "XDG_RUNTIME_DIR=" + scratch.path().string()}),
                  scratch.path() / "err.txt");
        ASSERT_GT(pid, 0);
        // The endless loop starts in the frame after the blue one.
        const Window w = WaitForPixel(x, "stuck", 160, 120, 0x0000FF);
        usleep(100'000);
        const bool sent = w && SendClose(x, w);
        int status = 0;
        pid_t ended = 0;
        if (c.ends) {
            for (Patience patience; sent && ended == 0 && patience.Left(); usleep(10'000))
                ended = waitpid(pid, &status, WNOHANG);
        } else {
            // Kept: still running well after the half second the close may wait unread.
            usleep(2'000'000);
            ended = waitpid(pid, &status, WNOHANG);
        }
        if (ended != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        XCloseDisplay(x);
        const std::string err = Read(scratch.path() / "err.txt");
        ASSERT_NE(w, 0u) << err;
        ASSERT_TRUE(sent);
        if (!c.ends) {
            EXPECT_EQ(ended, 0) << "the close kept by the script ended the run";
            continue;
        }
        ASSERT_EQ(ended, pid) << "the close did not end the run: " << err;
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(err, "");
        EXPECT_NE(Read(dir / "DebugLog.txt").find("before the endless loop"), std::string::npos);
    }
}

// The X server ending under a running title (killed, as a crash would end it): the run ends on
// an error with its log on disk, the cause in the log and the error line on standard error,
// not through Xlib's own end of the process ("XIO: fatal IO error", no log).
TEST(RealWindow, AnXServerThatGoesAwayEndsTheRunWithItsLog) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    Write(dir / "main.txt",
          "window_title \"lost\";\n"
          "window_size 320, 240;\n"
          "create_window;\n"
          "screen_clear_color 255, 128, 0;\n"
          "wait 600000;\n"
          "end;\n");
    pid_t pid =
        Spawn(program, dir,
              WindowEnvironment(server.display(),
                                {NoLeakCheck(), "XDG_RUNTIME_DIR=" + scratch.path().string()}),
              scratch.path() / "err.txt");
    ASSERT_GT(pid, 0);
    const bool shown = WaitForPixel(x, "lost", 160, 120, 0xFF8000) != 0;
    XCloseDisplay(x);  // this connection would end the test program with the server
    server.Kill();
    int status = 0;
    pid_t ended = 0;
    for (Patience patience; ended == 0 && patience.Left(); usleep(10'000))
        ended = waitpid(pid, &status, WNOHANG);
    if (ended != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    const std::string err = Read(scratch.path() / "err.txt");
    ASSERT_TRUE(shown) << err;
    ASSERT_EQ(ended, pid) << "the run did not end without its display";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err.find("XIO"), std::string::npos) << err;
    EXPECT_NE(err.find(U8(u8"QuorvelD: エラーで終了しました。DebugLog.txt を見てください")),
              std::string::npos)
        << err;
    const std::string log = Read(dir / "DebugLog.txt");
    EXPECT_NE(log.find("ウィンドウを表示していたディスプレイとの接続が切れました"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Main Script End!!"), std::string::npos) << log;
}

// The second copy's multi-boot box on a real X server: a window of its own showing the message
// as the engine draws it (in the Japanese menu font; X's own boxes have no Japanese font and
// showed the text as Latin letters), and Enter on it ends that copy with 0.
TEST(RealWindow, TheMultiBootBoxShowsItsJapaneseText) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server(xvfb);
    Display* x = Connect(server);
    ASSERT_NE(x, nullptr) << "Xvfb did not start";

    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::path dir = scratch.path() / "title", program = CopyQuorvelD(dir);
    Write(dir / "main.txt", "window_title \"multi\";\ncreate_window;\nwait 600000;\nend;\n");
    const std::vector<std::string> env = WindowEnvironment(
        server.display(), {NoLeakCheck(), "XDG_RUNTIME_DIR=" + scratch.path().string()});
    pid_t first = Spawn(program, dir, env, scratch.path() / "first.txt");
    ASSERT_GT(first, 0);
    Window main = 0;
    for (Patience patience; !main && patience.Left(); usleep(20'000)) main = FindWindow(x, "multi");
    pid_t second = main ? Spawn(program, dir, env, scratch.path() / "second.txt") : -1;
    auto stop = [&] {
        for (pid_t pid : {first, second}) {
            if (pid <= 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    };
    if (second <= 0) stop();
    ASSERT_GT(second, 0) << "the first copy showed no window: "
                         << Read(scratch.path() / "first.txt");

    const win::MessageBoxPicture want =
        win::DrawMessageBox("多重起動は許可されてません", win::MB_ICONERROR, 0);
    Window box = 0;
    bool same = false;
    for (Patience patience; !same && patience.Left(); usleep(20'000)) {
        box = FindWindow(x, "ERROR");
        int width = 0, height = 0;
        const std::vector<uint32_t> got =
            box ? Picture(x, box, width, height) : std::vector<uint32_t>{};
        same = width == want.width && height == want.height && !got.empty();
        for (size_t i = 0; same && i < got.size(); ++i) same = got[i] == (want.argb[i] & 0xFFFFFF);
    }
    if (!same) stop();
    ASSERT_TRUE(same) << "no box with the message: " << Read(scratch.path() / "second.txt");
    XSetInputFocus(x, box, RevertToParent, CurrentTime);
    XSync(x, False);
    EXPECT_EQ(RunWithDisplay({"xdotool", "key", "Return"}, server.display()), 0);
    int status = -1;
    pid_t ended = 0;
    const pid_t boxed = second;
    for (Patience patience; ended == 0 && patience.Left(); usleep(10'000))
        ended = waitpid(boxed, &status, WNOHANG);
    const bool closed = ended == boxed;
    if (closed) second = -1;
    stop();
    ASSERT_TRUE(closed) << "Enter did not close the box";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    XCloseDisplay(x);
}

}  // namespace
