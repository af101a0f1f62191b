// The SDL back end: one SDL window per window, presented through a streaming texture; SDL's
// events are translated into the core's input calls.
#pragma once
#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win/win_backend.h"

namespace win {

// Every window draws through SDL's software renderer into an X image of its own: everything then
// reaches the X display through Xlib, whose error handlers end the run when the display or the
// window goes (SdlBackend::CatchDisplayLoss). The GL renderer's driver talks to the display past
// Xlib too, and on a dead connection it reads replies that never came and crashes.
constexpr Uint32 kRendererFlags = SDL_RENDERER_SOFTWARE;

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
};

// Where a picture of picWidth x picHeight stands in an output of outWidth x outHeight: scaled
// by the largest factor that fits, keeping its aspect ratio, and centred, black around it.
SDL_Rect FitPicture(int outWidth, int outHeight, int picWidth, int picHeight);

// A message box's picture: its text's lines (Shift-JIS) over its buttons in a row, button
// `focus` framed, and where each button lies.
struct MessageBoxPicture {
    struct Button {
        int id;
        SDL_Rect rect;
    };
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    std::vector<Button> buttons;
};
MessageBoxPicture DrawMessageBox(const std::string& text, uint32_t type, int focus);

class SdlBackend : public Backend {
  public:
    ~SdlBackend() override;
    const char* Name() const override { return "sdl"; }
    bool CreateWindow(BackendWindow& window, const char* titleUtf8) override;
    void DestroyWindow(BackendWindow& window) override;
    void ShowWindow(BackendWindow& window, bool show) override;
    void SetTitle(BackendWindow& window, const char* titleUtf8) override;
    void Place(BackendWindow& window) override;
    void Minimize(BackendWindow& window) override;
    void Restore(BackendWindow& window) override;
    bool Present(BackendWindow& window, const uint32_t* argb, int width, int height,
                 int pitchBytes) override;
    void PumpEvents() override;
    bool NextMenuInput(BackendWindow& window, const MenuView& view, MenuInput& out) override;
    int MessageBox(BackendWindow* owner, const char* textUtf8, const char* captionUtf8,
                   uint32_t type) override;
    void SetCursorVisible(bool visible) override;
    void WarpCursor(BackendWindow& window, int clientX, int clientY) override;
    void AllowScreenSaver() override;
    void ScreenSize(int& width, int& height) override;

    // The virtual key of an SDL key, 0 for keys the menus and shortcuts do not use.
    static uint32_t VirtualKey(SDL_Keycode key);

    // Before SDL opens the display: the loss of an X display or of a window of ours, as Xlib
    // reports it, ends the run through the core (win::SetDisplayLostEnd) instead of letting Xlib
    // end the process or SDL go on.
    static void CatchDisplayLoss();

  private:
    // Lets the core's watchdog look for the first window's close request while the main thread
    // reads no events (X displays only); UnwatchClose (null: whichever window) takes that back.
    static void WatchDisplay(SDL_Window* window);
    static void UnwatchClose(SDL_Window* window);
    // From SDL window pixels to client coordinates (they differ while full screen stretches).
    void ToClient(HWND handle, int& x, int& y);
    std::map<uint32_t, HWND> byId_;  // SDL window id -> our handle
};

}  // namespace win
