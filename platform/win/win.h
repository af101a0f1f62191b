// Our stand-in for the Windows platform that the game library is written against: windows and
// their procedures, the message queue, message boxes, the single-instance lock, the counter and
// sleeps, the program's path, the cursor count and system metrics.
#pragma once
#include <cstddef>
#include <cstdint>

namespace win {

// ---- handles and records -------------------------------------------------------------------
struct WindowTag;
struct InstanceTag;
struct IconTag;
using HWND = WindowTag*;  // an id, never a pointer into memory; null = none
using HINSTANCE = InstanceTag*;
using HICON = IconTag*;
using HANDLE = void*;  // single-instance lock handles
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct POINT {
    int32_t x = 0, y = 0;
};
struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct MSG {
    HWND window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;  // timeGetTime when posted
};
struct WNDCLASS {
    uint32_t style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0, windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    int cursor = 0;      // IDC_ARROW or 0
    int background = 0;  // BLACK_BRUSH or 0
    const char* menuName = nullptr;
    const char* className = nullptr;
};

// ---- numbers that saved state and engine logic depend on (the Windows values) ---------------
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_SETICON = 0x0080,
    WM_NCHITTEST = 0x0084,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    MM_MCINOTIFY = 0x03B9,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};
// WM_SYSCOMMAND commands (the low four bits are the system's own and are masked off).
enum : uint32_t {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_KEYMENU = 0xF100,
    SC_RESTORE = 0xF120,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};
// Window styles; a style without WS_CAPTION is shown full screen by the SDL back end.
enum : uint32_t {
    WS_POPUP = 0x80000000,
    WS_VISIBLE = 0x10000000,
    WS_CAPTION = 0x00C00000,
    WS_SYSMENU = 0x00080000,
    WS_MINIMIZEBOX = 0x00020000,
    CS_DBLCLKS = 0x0008,
};
enum : int {
    GWL_STYLE = -16,
    SW_HIDE = 0,
    SW_SHOW = 5,
    IDC_ARROW = 32512,
    BLACK_BRUSH = 4,
    ICON_SMALL = 0,
    ICON_BIG = 1,
};
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
enum : uint32_t {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040,
};
enum : uint32_t { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// Message boxes: button sets, icons and answers.
enum : uint32_t {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// Mouse-message wParam key flags and the virtual keys of the mouse buttons.
enum : uint32_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_MBUTTON = 0x10 };
enum : int { VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04 };
// Virtual-key codes of the keyboard (letters and digits are their upper-case ASCII codes).
enum : uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,  // keypad 5
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,  // Alt
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_CONVERT = 0x1C,     // 変換
    VK_NONCONVERT = 0x1D,  // 無変換
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // Page Up
    VK_NEXT = 0x22,   // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_MULTIPLY = 0x6A,  // keypad *
    VK_ADD = 0x6B,       // keypad +
    VK_SUBTRACT = 0x6D,  // keypad -
    VK_DIVIDE = 0x6F,    // keypad /
    VK_F1 = 0x70,        // F1 to F24 follow in order
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,             // : on a Japanese keyboard
    VK_OEM_PLUS = 0xBB,          // ; +
    VK_OEM_COMMA = 0xBC,         // , <
    VK_OEM_MINUS = 0xBD,         // - =
    VK_OEM_PERIOD = 0xBE,        // . >
    VK_OEM_2 = 0xBF,             // / ?
    VK_OEM_3 = 0xC0,             // @ `
    VK_OEM_4 = 0xDB,             // [ {
    VK_OEM_5 = 0xDC,             // ￥ |
    VK_OEM_6 = 0xDD,             // ] }
    VK_OEM_7 = 0xDE,             // ^ ~
    VK_OEM_102 = 0xE2,           // ろ (\ _)
    VK_DBE_ALPHANUMERIC = 0xF0,  // 英数 (Caps Lock)
    VK_DBE_HIRAGANA = 0xF2,      // カタカナ/ひらがな
    VK_DBE_SBCSCHAR = 0xF3,      // 半角/全角
};
enum : uint32_t { MAPVK_VSC_TO_VK = 1 };
enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXFIXEDFRAME = 7,
    SM_CYFIXEDFRAME = 8,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CYMENU = 15,
    SM_CXEDGE = 45,
    SM_CYEDGE = 46,
    SM_CXSMICON = 49,
    SM_CYSMICON = 50,
};
enum : uint32_t { WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFF };
enum : uint32_t { COINIT_APARTMENTTHREADED = 0x2 };

inline constexpr WPARAM MAKEWPARAM(uint32_t lo, uint32_t hi) {
    return (lo & 0xFFFF) | ((hi & 0xFFFF) << 16);
}
inline constexpr LPARAM MAKELPARAM(int32_t lo, int32_t hi) {
    return LPARAM(uint32_t(lo & 0xFFFF) | (uint32_t(hi & 0xFFFF) << 16));
}
inline constexpr uint16_t LOWORD(uintptr_t v) {
    return uint16_t(v & 0xFFFF);
}
inline constexpr uint16_t HIWORD(uintptr_t v) {
    return uint16_t((v >> 16) & 0xFFFF);
}

// ---- window classes and windows ----------------------------------------------------------
// A class name can be registered once; a second registration fails (0).
ATOM RegisterClass(const WNDCLASS& windowClass);
bool UnregisterClass(const char* className, HINSTANCE instance);
// Creates a window of a registered class: WM_CREATE is sent to its procedure before this
// returns; null when the class is unknown, the back end cannot make the window, or the
// procedure answers WM_CREATE with -1. Width and height are the outer size (frame included).
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                    int x, int y, int width, int height, HWND parent, void* menu,
                    HINSTANCE instance, void* param);
// Sends WM_DESTROY, then removes the window; its handle never names another window.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
// SW_SHOW shows the window and activates it (WM_ACTIVATEAPP with 1 is sent) when it was not
// active yet, so frames run without a window manager granting focus.
bool ShowWindow(HWND window, int command);
bool UpdateWindow(HWND window);
bool SetWindowText(HWND window, const char* title);
int GetWindowText(HWND window, char* buffer, int size);
intptr_t SetWindowLong(HWND window, int index, intptr_t value);  // GWL_STYLE only
intptr_t GetWindowLong(HWND window, int index);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  uint32_t flags);
bool GetWindowRect(HWND window, RECT* rect);  // outer rectangle in screen coordinates
bool GetClientRect(HWND window, RECT* rect);  // 0, 0, client width, client height
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);
// The small and big icon; only resource 101 (the program icon) exists.
HICON LoadIcon(HINSTANCE instance, int resource, int width, int height);
HINSTANCE GetModuleHandle(const char* name);  // null: the program itself
// Lets the process heap keep what is freed for later allocations, as a Windows process heap
// does, instead of handing large blocks back to the system at once: the programs free and make
// again buffers of the same sizes (a script's tokens, a file's bytes, a picture's pixels), and a
// page fresh from the system costs far more than one used before. Each program calls it first.
void KeepFreedMemory();

// ---- messages -----------------------------------------------------------------------------
// Takes at most one message: first a message sent from another thread (handled here, false
// result), then the oldest posted message in the filter range, then WM_QUIT once after
// PostQuitMessage when nothing else is posted. The back end's events are translated first.
bool PeekMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t remove);
// Appends to the queue; safe from any thread. A null window posts a message for the thread.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and returns its result; from another thread the call waits until
// the main thread's PeekMessage handles it.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The same name (ASCII case ignored) always gives the same number, from 0xC000 up; 0 on failure.
uint32_t RegisterWindowMessage(const char* name);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// WM_CLOSE destroys the window; WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE; SC_MINIMIZE and
// SC_RESTORE change the window; SC_SCREENSAVE and SC_MONITORPOWER let the screen saver run;
// WM_SETICON keeps the icon; everything else gives 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// ---- message boxes ------------------------------------------------------------------------
// Text and caption are Shift-JIS. SDL's box with a display; headless: the test answerer when
// one is set, otherwise the text on standard error and the first button's answer.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type);

// ---- single-instance lock (the named mutex) ------------------------------------------------
// A lock file named by the name (bytes outside [A-Za-z0-9 ._-] written as %XX) in a folder
// private to this user: $XDG_RUNTIME_DIR, else "quorvel" in the cache folder ($XDG_CACHE_HOME,
// else ~/.cache), made with mode 0700. The folder must be a real directory of this user that
// nobody else may write to. Null when no such folder can be had or the file cannot be made.
// The handle that holds the lock removes the file when it is closed, so a run leaves none.
HANDLE CreateMutex(void* attributes, bool initialOwner, const char* name);
// Timeout 0 only: WAIT_OBJECT_0 when this handle holds the lock (taken now or before),
// WAIT_TIMEOUT when another handle or process holds it.
uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds);
bool CloseHandle(HANDLE handle);

// ---- time ---------------------------------------------------------------------------------
bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);
uint32_t SleepEx(uint32_t milliseconds, bool alertable);  // 0 yields; returns 0
void Sleep(uint32_t milliseconds);
uint32_t timeGetTime();                     // milliseconds since an arbitrary start
uint32_t timeBeginPeriod(uint32_t period);  // succeeds (0); our sleeps are precise already
uint32_t timeEndPeriod(uint32_t period);
// The calendar time as the C library's time() gives it (seconds since 1970, UTC); the test host
// can fix it (win::test::FixCalendarTime).
int64_t GetCalendarTime();
// The counter runs on the test host's virtual clock: frames pass without waiting for anything,
// so a player whose pictures come from a thread of its own must wait for them itself.
bool CounterIsVirtual();

// ---- process ------------------------------------------------------------------------------
// The program's full path in engine form (Shift-JIS, '\' separators); the length, 0 on failure.
uint32_t GetModuleFileName(HINSTANCE module, char* buffer, uint32_t size);
// The working directory in engine form; 0 when it does not fit or cannot be written in CP932.
uint32_t GetCurrentDirectory(uint32_t size, char* buffer);
bool SetCurrentDirectory(const char* path);  // engine form
// Pins the calling thread. Threads started later by the calling thread would inherit the mask;
// the platform layer's own threads start unpinned (win_thread.h).
uintptr_t SetThreadAffinityMask(uintptr_t mask);
uint32_t SetThreadIdealProcessor(uint32_t processor);
int32_t CoInitializeEx(void* reserved, uint32_t flags);  // succeeds, carries nothing
void CoUninitialize();

// ---- cursor and metrics -------------------------------------------------------------------
// The display counter: the cursor is shown while it is >= 0; returns the new count.
int ShowCursor(bool show);
bool GetCursorPos(POINT* point);  // screen coordinates
bool SetCursorPos(int x, int y);
int16_t GetKeyState(int virtualKey);  // mouse buttons: high bit set while down
// The high bit while down; bit 0 when the key or button went down since the previous call for it
// (a press shorter than the caller's interval is seen this way).
int16_t GetAsyncKeyState(int virtualKey);
// Map type MAPVK_VSC_TO_VK: the virtual key of a keyboard scan code (set 1, without the E0
// prefix) under the Japanese 106/109-key layout, with Shift, Ctrl and Alt as VK_SHIFT,
// VK_CONTROL and VK_MENU. 0 for a code without a key, and for every other map type.
uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType);
// The window that has the focus (the main window while the program is active); null when none.
HWND GetForegroundWindow();
// True while the window is minimised.
bool IsIconic(HWND window);
int GetSystemMetrics(int index);

// ---- menus and accelerators --------------------------------------------------------------
// Our own menu objects: a menu bar shown in a strip above the client area (the client area keeps
// its size; the outer window grows), pop-up menus and sub-menus drawn over the frame and tracked
// in a modal loop. Choosing an item posts WM_COMMAND with its id (WM_SYSCOMMAND for an item of a
// window's system menu). Menu text is Shift-JIS; '&' marks the next letter as the item's key.
struct MenuTag;
struct AccelTag;
using HMENU = MenuTag*;  // an id, never a pointer into memory; null = none
using HACCEL = AccelTag*;

enum : uint32_t {
    MIIM_STATE = 0x001,
    MIIM_ID = 0x002,
    MIIM_SUBMENU = 0x004,
    MIIM_CHECKMARKS = 0x008,
    MIIM_TYPE = 0x010,
    MIIM_DATA = 0x020,
    MIIM_STRING = 0x040,
    MIIM_BITMAP = 0x080,
    MIIM_FTYPE = 0x100,
    MFT_STRING = 0x000,
    MFT_RADIOCHECK = 0x200,
    MFT_SEPARATOR = 0x800,
    MFS_ENABLED = 0x000,
    MFS_GRAYED = 0x003,  // disabled and grayed
    MFS_CHECKED = 0x008,
    MFS_HILITE = 0x080,
    MF_BYCOMMAND = 0x000,
    MF_BYPOSITION = 0x400,
    TPM_RETURNCMD = 0x100,
    TPM_NONOTIFY = 0x080,
};
// Accelerator flags: FVIRTKEY (the key is a virtual key) and the modifiers that must be held.
enum : uint8_t { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
// Hit-test codes of WM_NCHITTEST and WM_SETCURSOR.
enum : uint32_t { HTCLIENT = 1, HTCAPTION = 2, HTMENU = 5 };

struct MENUITEMINFO {
    uint32_t size = 48;
    uint32_t mask = 0;
    uint32_t type = 0;
    uint32_t state = 0;
    uint32_t id = 0;
    HMENU subMenu = nullptr;
    void* checkedBitmap = nullptr;
    void* uncheckedBitmap = nullptr;
    uintptr_t data = 0;
    char* typeData = nullptr;  // the text; on reading a buffer of `cch` bytes (or null)
    uint32_t cch = 0;          // on reading: the text's length is written back
    void* itemBitmap = nullptr;
};
struct ACCEL {
    uint8_t virt = 0;  // FVIRTKEY and the modifier flags
    uint16_t key = 0;  // the virtual key
    uint16_t cmd = 0;  // the command id of WM_COMMAND
};

HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();  // a pop-up menu
// Destroys the menu and the sub-menus its items hold. False for a menu that is none.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);  // -1 for a menu that is none
// Inserts before `item` (a position with byPosition; otherwise the item of that command id);
// a position past the end appends.
bool InsertMenuItemA(HMENU menu, uint32_t item, bool byPosition, const MENUITEMINFO* info);
// The fields named by info->mask. By command the item is also sought in sub-menus.
bool SetMenuItemInfoA(HMENU menu, uint32_t item, bool byPosition, const MENUITEMINFO* info);
bool GetMenuItemInfoA(HMENU menu, uint32_t item, bool byPosition, MENUITEMINFO* info);
HMENU GetSubMenu(HMENU menu, int position);
// Removes an item (flags MF_BYCOMMAND or MF_BYPOSITION) and destroys its sub-menu.
bool DeleteMenu(HMENU menu, uint32_t item, uint32_t flags);
// Attaches a menu bar to the window (null detaches it); the outer window grows or shrinks by
// the strip so the client area keeps its size.
bool SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
bool DrawMenuBar(HWND window);
// The window's system menu; `revert` gives the window its default one back (and returns null).
HMENU GetSystemMenu(HWND window, bool revert);
// Shows the menu at the screen point and runs the menu's modal loop until an item is chosen or
// the menu is cancelled. Without TPM_RETURNCMD the choice is posted to the owner and the result
// says whether the menu could be shown; with it the chosen id is returned (0 cancelled).
int TrackPopupMenu(HMENU menu, uint32_t flags, int x, int y, int reserved, HWND owner,
                   const RECT* rect);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
// With a null `entries` the number of entries; otherwise copies up to `count` and returns them.
int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);
bool DestroyAcceleratorTable(HACCEL table);
// A key-down message that matches an entry (its key, and exactly its Ctrl, Shift and Alt) is
// sent to the window as WM_COMMAND with the entry's id (high word 1); true then.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);

// ---- present hook (the software device's output) -------------------------------------------
// Shows one frame of 32-bit 0xAARRGGBB pixels, rows pitchBytes apart. SDL: uploaded to a
// streaming texture and drawn scaled to the window's client size. Headless: a copy is kept for
// the test host (win::test::LastFrame). False for an unknown window or a bad size.
bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchBytes);

// Pictures kept in front of a window's frames, as child windows over its client area are (a
// movie's video window). Each present draws them over a copy of the frame, in the order they were
// attached; the window's own frame is kept, so a picture that changes between two presents of
// the program (a movie playing while the scene is not drawn) can be shown over it again.
// Main thread only.
class PresentOverlay {
  public:
    // Draws the overlay over the frame about to be shown.
    virtual void Compose(uint32_t* argb, int width, int height, int pitchBytes) = 0;
    // A newer picture than the one last composed is due.
    virtual bool Changed() = 0;

  protected:
    ~PresentOverlay() = default;
};
void AttachOverlay(HWND window, PresentOverlay* overlay);
void DetachOverlay(PresentOverlay* overlay);  // from whatever window holds it
// Shows the window's last frame again with its overlays composed anew when one of them has
// changed; called once a frame. True when it presented.
bool RefreshOverlays(HWND window);

// ---- tooltip control -------------------------------------------------------------------------
// One tip per control, drawn in front of the owner's frames (as the present overlays are) while
// its text is not empty: a box with a one-pixel border in the text colour, the text in the
// desktop's small font wrapped at spaces and between double-byte characters to the maximum
// width (a word wider than that widens the box). The box sits at the tracked position, or, with
// none, below-right of the pointer where it was when the text came; it is moved left and up to
// stay inside the owner's client area, never past its top-left corner. Main thread only.
struct ToolTipTag;
using HTOOLTIP = ToolTipTag*;  // an id, never a pointer into memory; null = none
enum : uint32_t {
    TTS_ALWAYSTIP = 0x01,
    TTS_NOPREFIX = 0x02,  // '&' is shown as it is (always so here)
    TTS_BALLOON = 0x40,   // a balloon with a stem to its point
};
// Null when `owner` is given but is no window. A tip without an owner exists but is never seen.
HTOOLTIP CreateToolTip(HWND owner, uint32_t style);
bool DestroyToolTip(HTOOLTIP tip);
bool IsToolTip(HTOOLTIP tip);
// Shift-JIS; an empty text takes the tip away, a text after an empty one brings it up.
bool SetToolTipText(HTOOLTIP tip, const char* text);
// COLORREF values (red in the low byte); white and black at creation.
bool SetToolTipColors(HTOOLTIP tip, uint32_t backColor, uint32_t textColor);
// The text's largest width in pixels (100 at creation; negative: no limit).
bool SetToolTipMaxWidth(HTOOLTIP tip, int width);
// The box's top-left corner in screen coordinates; null puts the tip at the pointer again.
bool SetToolTipPosition(HTOOLTIP tip, const POINT* screen);

// Which back end runs the windows ("sdl" or "headless"); picked at the first window or box.
const char* BackendName();

// ---- the end of the run asked from outside (no Windows counterpart) ------------------------
// From this call on, SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the run to end instead of killing
// the process: the handler only records the request. PeekMessage turns it into WM_CLOSE for the
// main window (once, as soon as there is one), and QuitSignalled lets the engine notice it
// where no message is taken (before the window, commands run back to back). A signal repeated
// five seconds or more after the first ends the process at once, for a run that hangs.
void InstallQuitSignals();
// True once such a signal arrived.
bool QuitSignalled();
// A run that has not ended half a second after the first such signal (a command or a frame
// that takes longer, which nothing can interrupt) is ended by `end`, called on a thread of its
// own while the main thread goes on: it writes what must reach the disk and ends the process.
// Null takes it back (the engine does so as it begins its own end); a call under way is waited
// for. Only the programs set it, so the signals a test host simulates end nothing.
void SetQuitOverdue(void (*end)());
// The window's close button answers the same way while nothing reads the window's messages: a
// close request that has waited unread for half a second (the title is stuck in a command, or
// runs commands back to back without end) ends the run through that `end` too, unless the
// script keeps the window open on its close key. The engine says which, once a frame; a title
// that holds the close is left to take it when its command returns.
void SetCloseKeptByScript(bool kept);
// True once the display that showed the windows went away (the X server ended), or told that a
// window of ours is gone (destroyed from outside) or refused a request.
bool DisplayLost();

// How the display went: its connection broke (the X server ended), it reports that a window of
// ours is gone (destroyed from outside), or it refused another request.
enum class DisplayLoss { Connection, Window, Refused };
// The end of a run whose display went away. Nothing may reach the display's library from the
// loss on, neither the call under way (SDL would go on after a failed call) nor the library
// finalisers of a normal exit (they wait for the dead display for ever): `end` writes what must
// reach the disk and ends the process without returning. It is called once, on the main thread
// when it can be: at the loss when the main thread meets it, else at the main thread's next
// PeekMessage; when the main thread has not taken it half a second after another thread met the
// loss (it is held inside the display's library then, or in a command that runs on), on that
// thread, and `mainThread` is false. Set once by a program, from its main thread. Without it a
// loss met inside the display's library ends the process with exit code 1, and the loss that the
// test host plays (win::test::DisplayGone) is answered in PeekMessage: the windows go on in the
// headless back end and the main window is closed as if by its close button.
void SetDisplayLostEnd(void (*end)(DisplayLoss cause, bool mainThread));
// The run has ended with `exitCode`, its log written: the windows' back end lets go of the
// display now, while a loss can still be answered (it ends the process with `exitCode` at once),
// rather than in the process's exit.
void LetGoOfDisplay(int exitCode);

// Standard error points at /dev/null while one lives, for a library's probe that reports there
// what is no fault of the run (ALSA, a machine without a sound card). One at a time.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};
// Writes to the real standard error, also while it is quiet: an end taken on another thread
// while the main thread probes must still say its line.
void WriteStandardError(const char* text, size_t size);

}  // namespace win
