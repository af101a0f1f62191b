// Inside the window module: the core's input functions, through which the back ends and the
// test host feed the outside world (so both run the same paths), and the text conversions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/win_backend.h"

namespace win::core {

// The back end in use, picked on first need (the SDL one unless it declines).
Backend& ActiveBackend();
// The back end's view of a live window; null for an unknown handle.
BackendWindow* FindBackendWindow(HWND window);
// The first window still alive (the main window); null when none.
HWND MainWindow();

// Focus came or went: WM_ACTIVATEAPP is posted when the state changes.
void OnActivate(bool active);
// The user asked to close the window (close button, signal): WM_CLOSE is posted.
void OnCloseRequest(HWND window);
void OnSysCommand(HWND window, uint32_t command);
// The client area moved on the screen (window manager).
void OnMoved(HWND window, int clientX, int clientY);
void OnMouseMove(HWND window, int clientX, int clientY);
// button 0 left, 1 right, 2 middle; clicks counts quick presses (2, 4 ... are double clicks
// when the class has CS_DBLCLKS).
void OnMouseButton(HWND window, int button, bool down, int clientX, int clientY, int clicks);
void OnMouseWheel(HWND window, int delta);
// Typed text (UTF-8): one WM_CHAR per Shift-JIS byte, lead byte first.
void OnText(HWND window, const char* utf8);
void OnChar(HWND window, uint8_t code);
// What the quit-signal handler does (the test host calls it directly).
void SignalArrived(int signalNumber);
// The display server went away, as the test host plays it: noted for PeekMessage.
void OnDisplayLost();
// The back end met the display's loss inside the display's library, on any thread (in Xlib's
// error handlers): the run ends through SetDisplayLostEnd's `end`, and the call never returns to
// the library, which would go on on a dead or broken connection.
[[noreturn]] void EndAfterDisplayLoss(DisplayLoss cause);
// How the watchdog thread sees, while the main thread reads no messages, a close request that
// waits unread at the display: `probe` answers whether one is there and gives a number that
// tells one request from the next; it is called on the watchdog's thread, never after it has
// been taken back (null), which waits for a call under way. A back end that cannot look from
// another thread sets none.
using PendingCloseProbe = bool (*)(void* context, unsigned long* request);
void SetPendingCloseProbe(PendingCloseProbe probe, void* context);

// Shift-JIS (CP932) and UTF-8; characters that do not convert are dropped.
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);
// Engine form (CP932, '\') and the system's form (UTF-8, '/'); false when a name cannot be
// converted.
bool ToEnginePath(const std::string& native, std::string& engine);
bool ToNativePath(const std::string& engine, std::string& native);

// The answer of a box's first button (MB_OK, MB_OKCANCEL: IDOK; MB_YESNO...: IDYES ...).
int FirstAnswer(uint32_t type);

// ---- menus (win_menu.cpp, win_menu_track.cpp, win_menu_draw.cpp) ----
// What the tracker and the drawing read of one item.
struct MenuItemView {
    uint32_t type = 0, state = 0, id = 0;
    HMENU sub = nullptr;
    std::string text;
};
bool MenuItemAt(HMENU menu, int position, MenuItemView& out);
bool IsSystemMenu(HMENU menu);
void ResetMenus();
// A menu bar was attached (the outer window grows by the strip) or detached.
void SetMenuStrip(HWND window, bool shown);
// The strip's height above the client area (0 without a menu bar).
int MenuStripHeight(HWND window);
// A key went down or up (virtual key): the state for GetAsyncKeyState, then WM_KEYDOWN /
// WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is held, and for Alt and F10 themselves), which
// moves GetKeyState's state on when it is taken from the queue.
void OnKey(HWND window, uint32_t virtualKey, bool down);
// The key state alone (both readers), without a message: a menu's own loop takes the keys and
// buttons it consumes through these, so that a release inside the loop is not lost (a held Alt,
// a button that reads pressed after the menu); a press taken by the menu is no press for
// GetAsyncKeyState.
void NoteKey(uint32_t virtualKey, bool down);
void NoteButton(int button, bool down);

// Runs a menu's modal loop over the owner window and gives the chosen id (0: cancelled). A bar
// starts with `first` selected; `opener` is the input that opened it (a click on the strip, or
// the key that opens the selected item), handled first.
uint32_t TrackMenu(HWND owner, HMENU menu, bool bar, int x, int y, int first,
                   const MenuInput* opener);
// The position of the first item of the menu whose caption marks `key` (a letter, either case,
// or a digit) with '&'; -1 when none does.
int MnemonicItem(HMENU menu, uint32_t key);
// The laid-out levels of a pop-up at (x, y) and of the bar.
MenuLevel LayOutPopup(HWND owner, HMENU menu, int x, int y);
MenuLevel LayOutBar(HWND owner, HMENU menu);
// Draws the window's menu bar (when it has one) and the view's open pop-ups onto a picture whose
// first `strip` rows are the strip and whose remaining rows are the client area.
void DrawMenus(HWND owner, const MenuView* view, uint32_t* argb, int width, int height, int strip);
int MenuTextWidth(const std::string& text);
// The first key press posted to the owner and not yet taken, for a menu's loop that has just
// begun (key releases before it are taken as well); false when none waits.
bool TakeQueuedMenuKey(HWND owner, MenuInput& out);
// The next input of a modal menu loop queued by the test host; false when none is left. The
// host's picture hook sees the view first.
bool TakeTestMenuInput(const MenuView& view, MenuInput& out);
// The last frame presented to the window, as the menus are drawn over it.
bool LastPresented(HWND window, std::vector<uint32_t>& pixels, int& width, int& height);

// Test host hooks (win_test.cpp).
// True when the test host answers this box (then `answer` is set and the box is recorded).
bool AnswerTestBox(HWND owner, const char* text, const char* caption, uint32_t type, int& answer);
bool ForcedHeadless();
// The test host's look at each frame the headless back end presents (rows packed).
void TestFramePresented(const uint32_t* argb, int width, int height);
void ResetCore();
void ResetTime();
// True while the test host runs the counter on its virtual clock.
bool VirtualClock();
// The present path with the window's overlays (win_overlay.cpp).
bool PresentWithOverlays(HWND window, const uint32_t* argb, int width, int height, int pitchBytes);
// Shows a finished picture of the client area (with the menu strip when the window has a bar).
bool ShowFrame(HWND window, const uint32_t* argb, int width, int height, int pitchBytes);
// The picture ShowFrame last handed to the back end (menu strip included), or null when the
// window does not exist.
const std::vector<uint32_t>* ShownPicture(HWND window);
void ResetOverlays();
// Forgets every tooltip control (win_tooltip.cpp).
void ResetToolTips();
void DeliverDuePosts();

}  // namespace win::core
