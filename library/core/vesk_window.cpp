// The library's window: its class and creation, the window procedure, the message pump that
// takes one message a frame, the screen-mode toggle, the end request and the message box.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_input.h"
#include "library/core/vesk_media.h"
#include "library/core/vesk_services.h"
#include "platform/win/win.h"

namespace Vesk {
namespace {

constexpr uint32_t kFullScreenStyle = win::WS_POPUP;  // 0x80000000
constexpr uint32_t kWindowedStyle = 0x80CA0000;       // popup, caption, system menu, minimize box
constexpr uint32_t kToggleFullScreenStyle = win::WS_VISIBLE;  // 0x10000000
constexpr uint32_t kToggleWindowedStyle =
    0x10CA0000;  // visible, caption, system menu, minimize box

// A sum of script-given sizes and positions, held within what a window coordinate can take.
int Clamped(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The outer size of the windowed window around the client size (at most INT32_MAX).
void OuterSize(int& width, int& height) {
    width = Clamped(int64_t{App().width} + win::GetSystemMetrics(win::SM_CXEDGE) +
                    win::GetSystemMetrics(win::SM_CXFIXEDFRAME) +
                    win::GetSystemMetrics(win::SM_CXBORDER));
    height =
        Clamped(int64_t{App().height} + win::GetSystemMetrics(win::SM_CYEDGE) +
                win::GetSystemMetrics(win::SM_CYFIXEDFRAME) +
                win::GetSystemMetrics(win::SM_CYBORDER) + win::GetSystemMetrics(win::SM_CYCAPTION));
}

// The windowed window's outer size as the screen mode and the position are changed: with a
// menu bar its rows too, so that the client area keeps the screen's size.
void WindowedOuterSize(int& width, int& height) {
    OuterSize(width, height);
    if (App().window && win::GetMenu(App().window))
        height = Clamped(int64_t{height} + win::GetSystemMetrics(win::SM_CYMENU));
}

// x or y as given, or centred on the screen when 0.
int Centred(int given, int screenMetric, int outer) {
    return given != 0 ? given
                      : Clamped(int64_t{win::GetSystemMetrics(screenMetric)} / 2 - outer / 2);
}

// Window style and placement for the current screen mode, as the toggle sets them.
void ApplyWindowStyle() {
    Application& app = App();
    if (!app.window) return;
    if (!app.windowed) {
        win::SetWindowLong(app.window, win::GWL_STYLE, kToggleFullScreenStyle);
        win::SetWindowPos(app.window, win::HWND_TOPMOST, 0, 0, app.width, app.height,
                          win::SWP_SHOWWINDOW);
        return;
    }
    int w, h;
    WindowedOuterSize(w, h);
    win::SetWindowLong(app.window, win::GWL_STYLE, kToggleWindowedStyle);
    win::SetWindowPos(app.window, win::HWND_NOTOPMOST, Centred(0, win::SM_CXSCREEN, w),
                      Centred(0, win::SM_CYSCREEN, h), w, h, win::SWP_SHOWWINDOW);
}

// Every message of the window: the engine's hook first, then the library's own handling, then
// the default procedure.
win::LRESULT WindowProc(win::HWND window, uint32_t message, win::WPARAM wParam,
                        win::LPARAM lParam) {
    Application& app = App();
    if (!MessageProc(message, wParam, lParam)) return 0;
    switch (message) {
        case win::WM_CREATE:
            if (!app.cursorEnabled) {
                win::ShowCursor(false);
                app.cursorHidden = true;
            }
            break;
        case win::WM_DESTROY:
            win::PostQuitMessage(0);
            break;
        case win::WM_CLOSE:
            // The window counts as gone from here on: the pump sees the null handle and ends.
            if (app.cursorHidden) {
                win::ShowCursor(true);
                app.cursorHidden = false;
            }
            app.window = nullptr;
            app.frameNumber = uint32_t(-1);
            win::SendMessage(window, win::WM_DESTROY, 0, 0);
            break;  // the default procedure destroys the window
        case win::WM_ACTIVATEAPP:
            app.active = wParam != 0;
            break;
        case win::WM_CHAR:
            VeskIme::OnChar(uint8_t(wParam));
            break;
        case win::WM_SYSCOMMAND:
            // Neither screen saver nor monitor power-off while the program runs.
            if ((wParam & 0xFFF0) == win::SC_SCREENSAVE ||
                (wParam & 0xFFF0) == win::SC_MONITORPOWER)
                return 0;
            break;
        case win::WM_LBUTTONDBLCLK:
            VeskInput::OnDoubleClick(0);
            break;
        case win::WM_RBUTTONDBLCLK:
            VeskInput::OnDoubleClick(1);
            break;
        case win::WM_MBUTTONDBLCLK:
            VeskInput::OnDoubleClick(2);
            break;
        case win::WM_MOUSEWHEEL:
            VeskInput::OnMouseWheel(int16_t(win::HIWORD(wParam)));
            break;
        case win::MM_MCINOTIFY:
            VeskCdda::OnNotify(wParam, lParam);
            break;
        case win::WM_USER + 1:
            VeskNetwork::OnSocketEvent(window, wParam, lParam);
            break;
        case win::WM_USER + 2:
            VeskMedia::OnGraphEvent();
            break;
        default:
            break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// Registers the class named by the application name and creates, sizes and shows the window.
bool CreateMainWindow() {
    Application& app = App();
    win::WNDCLASS wc;
    wc.style = win::CS_DBLCLKS;
    wc.procedure = WindowProc;
    wc.instance = app.instance;
    wc.cursor = win::IDC_ARROW;
    wc.background = win::BLACK_BRUSH;
    wc.className = app.name;
    if (!win::RegisterClass(wc)) return false;
    win::HWND window;
    if (!app.windowed) {
        window = win::CreateWindowEx(0, app.name, app.name, kFullScreenStyle, 0, 0, app.width,
                                     app.height, nullptr, nullptr, app.instance, nullptr);
    } else {
        int w, h;
        OuterSize(w, h);
        window = win::CreateWindowEx(
            0, app.name, app.name, kWindowedStyle, Centred(app.x, win::SM_CXSCREEN, w),
            Centred(app.y, win::SM_CYSCREEN, h), w, h, nullptr, nullptr, app.instance, nullptr);
    }
    if (!window) return false;
    app.window = window;
    win::HICON small = win::LoadIcon(app.instance, 101, win::GetSystemMetrics(win::SM_CXSMICON),
                                     win::GetSystemMetrics(win::SM_CYSMICON));
    win::HICON big = win::LoadIcon(app.instance, 101, win::GetSystemMetrics(win::SM_CXICON),
                                   win::GetSystemMetrics(win::SM_CYICON));
    win::SendMessage(window, win::WM_SETICON, win::ICON_SMALL,
                     reinterpret_cast<win::LPARAM>(small));
    win::SendMessage(window, win::WM_SETICON, win::ICON_BIG, reinterpret_cast<win::LPARAM>(big));
    win::UpdateWindow(window);
    win::ShowWindow(window, win::SW_SHOW);
    return true;
}

// One call a frame. A close dispatched here nulls the window handle, so this same call returns
// false and the quit message stays queued. While inactive (and not runWhenInactive) the call
// keeps taking one message every 50 ms; the quit message then returns true once.
bool MessageLoop(bool runWhenInactive) {
    Application& app = App();
    for (;;) {
        win::MSG msg;
        if (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            app.lastMessage = msg;
            if (msg.message == win::WM_QUIT) {
                app.active = true;
                return true;
            }
            if (!AcceleratorProc(&msg)) {
                win::TranslateMessage(&msg);
                win::DispatchMessage(&msg);
            }
        }
        if (runWhenInactive || app.active) {
            if (!app.window) return false;
            SyncFrame();
            // A movie's window shows its next picture whether or not the frame presents.
            win::RefreshOverlays(app.window);
            VeskInput::Update();
            VeskInput::UpdatePads();
            return true;
        }
        win::SleepEx(50, true);
    }
}

// Switches between full screen and windowed; the device is reset and the engine rebuilds its
// pictures.
void ChangeScreenMode() {
    Application& app = App();
    app.windowed = !app.windowed;
    // The back buffer follows the new mode: going windowed, the device is reset before the
    // window takes its framed style; going full screen, after the window covers the screen.
    if (app.windowed) {
        Vesk3D::ResetDevice(true);
        ApplyWindowStyle();
    } else {
        ApplyWindowStyle();
        Vesk3D::ResetDevice(true);
    }
    ScreenRefresh();
}

void SetWindowPosition(int x, int y) {
    Application& app = App();
    if (!app.windowed || !app.window) return;
    int w, h;
    WindowedOuterSize(w, h);
    win::SetWindowLong(app.window, win::GWL_STYLE, kToggleWindowedStyle);
    win::SetWindowPos(app.window, win::HWND_NOTOPMOST, x, y, w, h, win::SWP_SHOWWINDOW);
}

void Exit() {
    Application& app = App();
    app.quitRequested = true;
    if (app.window) win::PostMessage(app.window, win::WM_CLOSE, 0, 0);
    LogLineBreak();
    LogTitle("アプリケーション終了");
    LogLineBreak();
}

int MsgBox(uint32_t type, const char* caption, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The device steps aside while the box is up. There is no default input-method window to
    // close afterwards on this platform.
    Vesk3D::SetDialogBoxMode(true);
    int result = win::MessageBox(App().window, text, caption, type);
    Vesk3D::SetDialogBoxMode(false);
    return result;
}

}  // namespace Vesk
