// The contract between the window core and a back end (SDL or headless). The core owns windows,
// the queue and all Windows behaviour; a back end only shows windows and feeds the outside
// world's events through the core's input functions (win_internal.h). Optional calls succeed
// and do nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/win/win.h"

namespace win {

// One open level of a tracked menu, in client coordinates (the strip lies above 0).
struct MenuLevel {
    HMENU menu = nullptr;
    bool bar = false;
    RECT box;                 // the whole level (the strip for the bar)
    std::vector<RECT> items;  // one rectangle per item
    int selected = -1;
};
struct MenuView {
    HWND owner = nullptr;
    std::vector<MenuLevel> levels;  // outermost first
};
// One input of a menu's modal loop, client coordinates.
struct MenuInput {
    enum Kind { Key, Down, Up, Move } kind = Key;
    uint32_t vk = 0;
    int x = 0, y = 0;
};

// What a back end sees of one window.
struct BackendWindow {
    HWND handle = nullptr;
    int clientX = 0, clientY = 0;  // screen position of the client area
    int clientWidth = 0, clientHeight = 0;
    bool fullScreen = false;  // the style has no caption
    bool topmost = false;
    int menuStrip = 0;     // rows of the menu bar above the client area
    void* data = nullptr;  // the back end's own record
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    virtual bool CreateWindow(BackendWindow& window, const char* titleUtf8) = 0;
    virtual void DestroyWindow(BackendWindow&) {}
    virtual void ShowWindow(BackendWindow&, bool /*show*/) {}
    virtual void SetTitle(BackendWindow&, const char* /*titleUtf8*/) {}
    // Position, size, full-screen and topmost changed.
    virtual void Place(BackendWindow&) {}
    virtual void Minimize(BackendWindow&) {}
    virtual void Restore(BackendWindow&) {}
    virtual bool Present(BackendWindow& window, const uint32_t* argb, int width, int height,
                         int pitchBytes) = 0;

    // Translates pending outside events into core input; called by PeekMessage.
    virtual void PumpEvents() {}
    // Text and caption in UTF-8; returns the answer (IDOK ...). -1 when no box could be shown.
    virtual int MessageBox(BackendWindow* owner, const char* textUtf8, const char* captionUtf8,
                           uint32_t type) = 0;

    // The next input of a menu's modal loop, with the view to show meanwhile (drawn over the
    // last frame); false when none will come (the menu is cancelled). Headless: the inputs the
    // test host queued.
    virtual bool NextMenuInput(BackendWindow& window, const MenuView& view, MenuInput& out);

    virtual void SetCursorVisible(bool) {}
    virtual void WarpCursor(BackendWindow&, int /*clientX*/, int /*clientY*/) {}
    virtual void AllowScreenSaver() {}
    virtual void ScreenSize(int& width, int& height) { width = 1920, height = 1080; }
};

// Back ends by preference; each creator returns null when it cannot run here.
Backend* CreateSdlBackend();
Backend* CreateHeadlessBackend();

}  // namespace win
