// The real-window tests' X server (tests/support/xvfb.h), the top-level window of a title as X
// sees it and its pixels. Include it last: Xlib's macros (None, Bool, Status ...) would break
// headers included after it.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/program_runner.h"
#include "tests/support/xvfb.h"

namespace programs {

namespace fs = std::filesystem;

inline std::string Utf8Name(Display* x, Window w) {
    Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(x, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// The mapped top-level window with this title; 0 while there is none. Under a window manager
// that frames its windows, the window is a child of its frame.
inline Window FindWindow(Display* x, const std::string& title, Window under = 0, int depth = 0) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(x, under ? under : DefaultRootWindow(x), &root, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
        if (Utf8Name(x, children[i]) == title)
            found = children[i];
        else if (depth < 2)
            found = FindWindow(x, title, children[i], depth + 1);
    }
    if (children) XFree(children);
    return found;
}

// A window manager on the display (openbox) when asked for, running while the object lives;
// running() is false when none is installed or it did not take over the screen.
class WindowManager {
  public:
    WindowManager(Display* x, const std::string& display, bool start) {
        const std::string program = start ? FindProgram("openbox") : "";
        if (program.empty()) return;
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            setenv("DISPLAY", display.c_str(), 1);
            execl(program.c_str(), program.c_str(), "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // It has taken over once the root names its check window.
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        for (Patience patience; pid_ > 0 && !running_ && patience.Left(); usleep(20'000)) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            running_ = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       count == 1;
            if (data) XFree(data);
        }
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return running_; }

  private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// The window's pixel at (px, py) as 0xRRGGBB, read from the screen.
inline uint32_t PixelAt(Display* x, Window w, int px, int py) {
    XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    unsigned long p = XGetPixel(image, 0, 0);
    auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return uint32_t(((p >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    uint32_t rgb = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                   channel(image->blue_mask);
    XDestroyImage(image);
    return rgb;
}

// A connection to the test's own X server; null when the server did not start. A window that
// goes away while it is looked at gives an X error: the calls then fail and are tried again
// instead of Xlib ending the test program.
inline Display* Connect(const Xvfb& server) {
    if (server.display().empty()) return nullptr;
    Display* x = XOpenDisplay(server.display().c_str());
    if (x) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return x;
}

// A window manager's close: WM_DELETE_WINDOW in a WM_PROTOCOLS client message; false when it
// could not be sent.
inline bool SendClose(Display* x, Window w) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = w;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, w, False, NoEventMask, &close);
    XFlush(x);
    return sent;
}

// The window with the title once its pixel at (px, py) shows the colour, or 0 after the wait.
// It is looked up again each time, as the window may not be mapped yet.
inline Window WaitForPixel(Display* x, const std::string& title, int px, int py, uint32_t colour) {
    for (Patience patience; patience.Left(); usleep(20'000)) {
        Window w = FindWindow(x, title);
        if (w && PixelAt(x, w, px, py) == colour) return w;
    }
    return 0;
}

// libdbus, which SDL uses under X, keeps global state until a shutdown that SDL does not call,
// and a sanitizer build's leak check would report it at the end. Its blocks cannot be told apart
// by a suppression (libdbus has no frame pointers for the fast unwinder, and the full unwinder
// makes the engine far too slow), so the real-window runs check no leaks; the headless runs of
// the engine still do.
inline std::string NoLeakCheck() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

// The environment of a program under test that opens its window on the X server at `display`:
// no video driver or Wayland display chosen from outside, and `more` changes on top.
inline std::vector<std::string> WindowEnvironment(const std::string& display,
                                                  const std::vector<std::string>& more = {}) {
    std::vector<std::string> changes = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY=" + display};
    changes.insert(changes.end(), more.begin(), more.end());
    return Environment(changes);
}

// Runs a program of the PATH with the X display given and waits for it; its exit code, -1 when
// it could not run.
inline int RunWithDisplay(const std::vector<std::string>& args, const std::string& display) {
    std::vector<std::string> env = Environment({"DISPLAY=" + display});
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path = FindProgram(args.at(0).c_str());
    if (path.empty()) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid > 0 ? ExitCode(pid) : -1;
}

}  // namespace programs
