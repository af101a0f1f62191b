// The X server going away under a running title: Xlib's fatal IO error is noted for the core
// instead of ending the process, so the run ends as a lost window, with its log.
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

}  // namespace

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
    dlclose(xlib);  // SDL's own reference keeps it loaded
}

}  // namespace win
