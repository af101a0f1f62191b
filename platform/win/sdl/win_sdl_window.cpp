// SDL windows: creation (declining when SDL has no real display), placement, full screen and
// the present through a streaming texture fitted into the window.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_thread.h"

namespace win {

namespace {
SdlWindow* Rec(BackendWindow& w) {
    return static_cast<SdlWindow*>(w.data);
}

// SDL starts threads of its own while the video starts, a window is made and a renderer is made;
// made while the main thread is pinned, they would all inherit its single processor.
SDL_Renderer* MakeRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = nullptr;
    RunUnpinned([&] { renderer = SDL_CreateRenderer(window, -1, kRendererFlags); });
    return renderer;
}

// The picture a window shows: the client area with the menu bar's strip above it.
int PictureHeight(const BackendWindow& w) {
    return w.clientHeight + std::max(w.menuStrip, 0);
}

// offset + a * b / c rounded down (c > 0), in 64 bits and held within 32.
int Scale(int64_t offset, int64_t a, int64_t b, int64_t c) {
    const int64_t p = a * b;
    int64_t q = p / c;
    if (p % c != 0 && p < 0) --q;
    return static_cast<int>(std::clamp<int64_t>(offset + q, INT32_MIN, INT32_MAX));
}
}  // namespace

SDL_Rect FitPicture(int outWidth, int outHeight, int picWidth, int picHeight) {
    if (outWidth <= 0 || outHeight <= 0 || picWidth <= 0 || picHeight <= 0)
        return SDL_Rect{0, 0, std::max(outWidth, 0), std::max(outHeight, 0)};
    SDL_Rect r;
    if (int64_t{outWidth} * picHeight <= int64_t{outHeight} * picWidth) {
        r.w = outWidth;
        r.h = static_cast<int>((int64_t{outWidth} * picHeight * 2 + picWidth) / (picWidth * 2));
    } else {
        r.h = outHeight;
        r.w = static_cast<int>((int64_t{outHeight} * picWidth * 2 + picHeight) / (picHeight * 2));
    }
    r.x = (outWidth - r.w) / 2;
    r.y = (outHeight - r.h) / 2;
    return r;
}

// Picks SDL only when it reaches a real display: no video device, or SDL's own offscreen or
// dummy driver (SDL_VIDEODRIVER=dummy included), leaves the windows to the headless back end.
Backend* CreateSdlBackend() {
    // Without a display server to reach (and no driver asked for), SDL would only probe and
    // complain on standard error.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((!asked || !*asked) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return nullptr;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours
    // The software renderer's window surface is the window's X image, not a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SdlBackend::CatchDisplayLoss();
    int started = -1;
    RunUnpinned([&] { started = SDL_InitSubSystem(SDL_INIT_VIDEO); });
    if (started != 0) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen") ||
        SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    return new SdlBackend;
}

SdlBackend::~SdlBackend() {
    UnwatchClose(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

bool SdlBackend::CreateWindow(BackendWindow& w, const char* titleUtf8) {
    uint32_t flags = SDL_WINDOW_HIDDEN | (w.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = nullptr;
    RunUnpinned([&] {
        window =
            SDL_CreateWindow(titleUtf8, w.clientX, w.clientY, w.clientWidth > 0 ? w.clientWidth : 1,
                             w.clientHeight > 0 ? w.clientHeight : 1, flags);
    });
    if (!window) return false;
    WatchDisplay(window);
    auto* rec = new SdlWindow;
    rec->window = window;
    w.data = rec;
    byId_[SDL_GetWindowID(window)] = w.handle;
    return true;
}

void SdlBackend::DestroyWindow(BackendWindow& w) {
    SdlWindow* rec = Rec(w);
    if (!rec) return;
    byId_.erase(SDL_GetWindowID(rec->window));
    if (rec->texture) SDL_DestroyTexture(rec->texture);
    if (rec->renderer) SDL_DestroyRenderer(rec->renderer);
    UnwatchClose(rec->window);
    SDL_DestroyWindow(rec->window);
    delete rec;
    w.data = nullptr;
}

void SdlBackend::ShowWindow(BackendWindow& w, bool show) {
    SdlWindow* rec = Rec(w);
    if (!rec) return;
    if (show) {
        SDL_ShowWindow(rec->window);
        SDL_RaiseWindow(rec->window);
        // The class's black background until the first frame is presented.
        if (!rec->renderer) rec->renderer = MakeRenderer(rec->window);
        if (rec->renderer && !rec->texture) {
            SDL_SetRenderDrawColor(rec->renderer, 0, 0, 0, 255);
            SDL_RenderClear(rec->renderer);
            SDL_RenderPresent(rec->renderer);
        }
    } else {
        SDL_HideWindow(Rec(w)->window);
    }
}

void SdlBackend::SetTitle(BackendWindow& w, const char* titleUtf8) {
    if (Rec(w)) SDL_SetWindowTitle(Rec(w)->window, titleUtf8);
}

void SdlBackend::Place(BackendWindow& w) {
    SdlWindow* rec = Rec(w);
    if (!rec) return;
    const bool full = SDL_GetWindowFlags(rec->window) & SDL_WINDOW_FULLSCREEN;
    if (w.fullScreen) {
        if (!full) {
            // Without a window manager (the window has no frame) nothing answers the request
            // for full screen, and SDL would take the window for the display's size while it
            // keeps its own: it is made the display's size first, moved before it grows so
            // that it never reaches past the screen (it could not be read back meanwhile).
            int top = 0, left = 0, bottom = 0, right = 0;
            const bool framed =
                SDL_GetWindowBordersSize(rec->window, &top, &left, &bottom, &right) == 0 &&
                top + left + bottom + right > 0;
            SDL_Rect bounds;
            const int display = SDL_GetWindowDisplayIndex(rec->window);
            if (!framed && display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
                SDL_SetWindowBordered(rec->window, SDL_FALSE);
                SDL_SetWindowPosition(rec->window, bounds.x, bounds.y);
                SDL_SetWindowSize(rec->window, bounds.w, bounds.h);
            }
            SDL_SetWindowFullscreen(rec->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else {
        if (full) {
            SDL_SetWindowFullscreen(rec->window, 0);
            SDL_SetWindowBordered(rec->window, SDL_TRUE);
        }
        // The menu bar's strip is part of the SDL window, above the client area.
        SDL_SetWindowSize(rec->window, w.clientWidth, PictureHeight(w));
        SDL_SetWindowPosition(rec->window, w.clientX, w.clientY - w.menuStrip);
    }
    SDL_SetWindowAlwaysOnTop(rec->window, w.topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::Minimize(BackendWindow& w) {
    if (Rec(w)) SDL_MinimizeWindow(Rec(w)->window);
}

void SdlBackend::Restore(BackendWindow& w) {
    if (Rec(w)) SDL_RestoreWindow(Rec(w)->window);
}

bool SdlBackend::Present(BackendWindow& w, const uint32_t* argb, int width, int height,
                         int pitchBytes) {
    SdlWindow* rec = Rec(w);
    if (!rec) return false;
    if (!rec->renderer) {
        rec->renderer = MakeRenderer(rec->window);
        if (!rec->renderer) return false;
    }
    if (!rec->texture || rec->textureWidth != width || rec->textureHeight != height) {
        if (rec->texture) SDL_DestroyTexture(rec->texture);
        rec->texture = SDL_CreateTexture(rec->renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!rec->texture) return false;
        rec->textureWidth = width;
        rec->textureHeight = height;
    }
    if (SDL_UpdateTexture(rec->texture, nullptr, argb, pitchBytes) != 0) return false;
    SDL_SetRenderDrawColor(rec->renderer, 0, 0, 0, 255);
    SDL_RenderClear(rec->renderer);
    // Full screen shows the whole picture at its aspect ratio, black around it.
    int outWidth = 0, outHeight = 0;
    if (SDL_GetRendererOutputSize(rec->renderer, &outWidth, &outHeight) != 0) return false;
    const SDL_Rect to = FitPicture(outWidth, outHeight, width, height);
    SDL_RenderCopy(rec->renderer, rec->texture, nullptr, &to);
    SDL_RenderPresent(rec->renderer);
    return true;
}

void SdlBackend::SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// The pointer goes through the transform the picture is shown with. Client coordinates may be
// anything a script gave: scaled in 64 bits.
void SdlBackend::WarpCursor(BackendWindow& w, int clientX, int clientY) {
    SdlWindow* rec = Rec(w);
    if (!rec || w.clientWidth <= 0 || w.clientHeight <= 0) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(rec->window, &ww, &wh);
    const SDL_Rect to = FitPicture(ww, wh, w.clientWidth, PictureHeight(w));
    SDL_WarpMouseInWindow(rec->window, Scale(to.x, clientX, to.w, w.clientWidth),
                          Scale(to.y, int64_t{clientY} + w.menuStrip, to.h, PictureHeight(w)));
}

void SdlBackend::AllowScreenSaver() {
    SDL_EnableScreenSaver();
}

void SdlBackend::ScreenSize(int& width, int& height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        Backend::ScreenSize(width, height);
    }
}

void SdlBackend::ToClient(HWND handle, int& x, int& y) {
    BackendWindow* w = core::FindBackendWindow(handle);
    if (!w || !Rec(*w)) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(Rec(*w)->window, &ww, &wh);
    const SDL_Rect from = FitPicture(ww, wh, w->clientWidth, PictureHeight(*w));
    if (from.w > 0 && from.h > 0) {
        x = Scale(0, int64_t{x} - from.x, w->clientWidth, from.w);
        y = Scale(-w->menuStrip, int64_t{y} - from.y, PictureHeight(*w), from.h);
    }
}

}  // namespace win
