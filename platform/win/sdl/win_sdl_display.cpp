// The X server going away under a running title: Xlib's fatal IO error is noted for the core
// instead of ending the process, so the run ends as a lost window, with its log. And the close
// button while the main thread reads no events: the core's watchdog looks from its own thread
// for the window manager's close request waiting unread in Xlib's queue.
#include <dlfcn.h>

#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win_internal.h"
// Last: Xlib's macros (None, Bool, Status ...) would break the headers above.
#include <SDL_syswm.h>

namespace win {
namespace {

// Xlib's default IO error handler prints "XIO: fatal IO error" and exits; returning from ours
// lets Xlib go on to the display's exit handler.
int NoteIoError(Display*) {
    core::OnDisplayLost();
    return 0;
}
// The display's exit handler, whose default exits too. Once it returns, the call under way
// fails and returns; from the next message on the core leaves SDL's video alone (some of its
// calls, its clean-up at exit among them, would wait for the dead server for ever).
void StayAfterIoError(Display*, void*) {}

// The display the watchdog looks at for a close, set for the first window made (the main
// window). Any window's close counts: SDL makes the main window's X window again when it gives
// it a renderer, and the message boxes, its only other windows, read their own events.
struct CloseWatch {
    using CheckIfEvent = Bool (*)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer),
                                  XPointer);
    SDL_Window* sdlWindow = nullptr;
    Display* display = nullptr;
    Atom protocols = 0, deleteWindow = 0;
    CheckIfEvent checkIfEvent = nullptr;
};
CloseWatch g_closeWatch;  // main thread; the watchdog reads it only while its probe is set

struct CloseLook {
    const CloseWatch* watch;
    bool found;
    unsigned long serial;
};

// Notes a WM_DELETE_WINDOW and takes nothing from the queue, so SDL reads every event as before
// when its loop comes round.
Bool NoteClose(Display*, XEvent* e, XPointer arg) {
    auto* look = reinterpret_cast<CloseLook*>(arg);
    const CloseWatch& w = *look->watch;
    if (!look->found && e->type == ClientMessage && e->xclient.message_type == w.protocols &&
        Atom(e->xclient.data.l[0]) == w.deleteWindow) {
        look->found = true;
        look->serial = e->xany.serial;
    }
    return False;
}

// On the watchdog's thread: Xlib locks the display for it (the library runs thread-safe, which
// WatchDisplay checks before it sets the probe).
bool ClosePending(void* context, unsigned long* request) {
    CloseLook look{static_cast<const CloseWatch*>(context), false, 0};
    XEvent unused;
    look.watch->checkIfEvent(look.watch->display, &unused, NoteClose,
                             reinterpret_cast<XPointer>(&look));
    if (look.found) *request = look.serial;
    return look.found;
}

void WatchClose(void* xlib, const SDL_SysWMinfo& info, SDL_Window* window) {
    if (g_closeWatch.sdlWindow) return;
    // Set by XInitThreads, which SDL calls (and libX11 1.8 on its own) before opening the display.
    auto** threadLock = reinterpret_cast<void**>(dlsym(xlib, "_Xglobal_lock"));
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto checkIfEvent = reinterpret_cast<CloseWatch::CheckIfEvent>(dlsym(xlib, "XCheckIfEvent"));
    if (!threadLock || !*threadLock || !internAtom || !checkIfEvent) return;
    CloseWatch& w = g_closeWatch;
    w.sdlWindow = window;
    w.display = info.info.x11.display;
    w.protocols = internAtom(w.display, "WM_PROTOCOLS", False);
    w.deleteWindow = internAtom(w.display, "WM_DELETE_WINDOW", False);
    w.checkIfEvent = checkIfEvent;
    core::SetPendingCloseProbe(ClosePending, &w);
}

}  // namespace

// Before the window or the display goes: the watchdog has stopped looking once this returns.
void SdlBackend::UnwatchClose(SDL_Window* window) {
    if (!g_closeWatch.sdlWindow || (window && window != g_closeWatch.sdlWindow)) return;
    core::SetPendingCloseProbe(nullptr, nullptr);
    g_closeWatch = CloseWatch{};
}

// Both hooks come from the Xlib that SDL has loaded already (no link of our own to it); an Xlib
// older than 1.7 has no exit handler, and then the default end is kept.
void SdlBackend::WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    auto setExitHandler = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
    if (setHandler && setExitHandler) {
        setExitHandler(info.info.x11.display, StayAfterIoError, nullptr);
        setHandler(NoteIoError);
    }
    WatchClose(xlib, info, window);
    dlclose(xlib);  // SDL's own reference keeps it loaded
}

}  // namespace win
