// The X display under the windows. Xlib's fatal IO error (the X server ended) and the protocol
// errors that SDL does not catch itself (a window of ours destroyed from outside) end the run from
// inside Xlib's handler, so that neither SDL nor Xlib ever goes on on a dead or broken
// connection. And the close button while the main thread reads no events: the core's watchdog
// looks from its own thread for the window manager's close request waiting unread in Xlib's queue.
#include <dlfcn.h>

#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win_internal.h"
// Last: Xlib's macros (None, Bool, Status, min, max ...) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlibint.h>
#undef min
#undef max

namespace win {
namespace {

// Xlib's own protocol error handler, which ours replaced: it prints the error and ends the process.
XErrorHandler g_xlibErrorHandler = nullptr;

// The connection broke. Xlib's default prints "XIO: fatal IO error" and exits, running the
// library finalisers, which wait for the dead display for ever; returning would let the call
// under way go on.
int EndOnIoError(Display*) {
    core::EndAfterDisplayLoss(DisplayLoss::Connection);
}

// A request failed that SDL did not expect to fail (SDL catches the ones it does, with handlers of
// its own around those calls). One that names a window or drawable of ours means that it is gone:
// only another client can have destroyed it.
int EndOnProtocolError(Display* display, XErrorEvent* error) {
    // Xlib itself goes on after this one.
    if (error->error_code == BadImplementation && g_xlibErrorHandler)
        return g_xlibErrorHandler(display, error);
    const bool ours = (error->resourceid & ~display->resource_mask) == display->resource_base;
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable ||
                      error->error_code >= 128;  // an extension's (GLX's bad drawable)
    core::EndAfterDisplayLoss(ours && gone ? DisplayLoss::Window : DisplayLoss::Refused);
}

// The display the watchdog looks at for a close, set for the first window made (the main
// window). Any window's close counts: the message boxes, its only other windows, read their own
// events.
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

// Xlib's handlers are the process's, and SDL keeps ours below its own: it calls the one it
// found when it opens the display for the errors it does not take, and puts it back whenever it
// has caught errors itself. The library is the one SDL loads (no link of our own to it); it stays
// loaded, as our handlers are in it.
void SdlBackend::CatchDisplayLoss() {
    static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib) return;
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    auto setIoErrorHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (!setErrorHandler || !setIoErrorHandler) return;
    const XErrorHandler before = setErrorHandler(EndOnProtocolError);
    if (before != EndOnProtocolError) g_xlibErrorHandler = before;
    setIoErrorHandler(EndOnIoError);
}

void SdlBackend::WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    WatchClose(xlib, info, window);
    dlclose(xlib);  // SDL's own reference keeps it loaded
}

}  // namespace win
