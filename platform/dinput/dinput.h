// Our stand-in for DirectInput 8 as the game library uses it: the keyboard as 256 key bytes
// indexed by DirectInput key code, and game controllers with six axes, two sliders, four POV
// hats and buttons. Devices are acquired in the foreground: while the main window lacks focus
// an acquisition fails and reading an acquired device reports the loss.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/win.h"

namespace dinput {

// ---- key codes (DirectInput's numbering; scripts and saved key groups use these numbers) ----
enum : uint8_t {
    DIK_ESCAPE = 0x01,
    DIK_1 = 0x02,
    DIK_2 = 0x03,
    DIK_3 = 0x04,
    DIK_4 = 0x05,
    DIK_5 = 0x06,
    DIK_6 = 0x07,
    DIK_7 = 0x08,
    DIK_8 = 0x09,
    DIK_9 = 0x0A,
    DIK_0 = 0x0B,
    DIK_MINUS = 0x0C,   // - on the main keyboard
    DIK_EQUALS = 0x0D,  // = (US layout)
    DIK_BACK = 0x0E,    // backspace
    DIK_TAB = 0x0F,
    DIK_Q = 0x10,
    DIK_W = 0x11,
    DIK_E = 0x12,
    DIK_R = 0x13,
    DIK_T = 0x14,
    DIK_Y = 0x15,
    DIK_U = 0x16,
    DIK_I = 0x17,
    DIK_O = 0x18,
    DIK_P = 0x19,
    DIK_LBRACKET = 0x1A,
    DIK_RBRACKET = 0x1B,
    DIK_RETURN = 0x1C,  // Enter on the main keyboard
    DIK_LCONTROL = 0x1D,
    DIK_A = 0x1E,
    DIK_S = 0x1F,
    DIK_D = 0x20,
    DIK_F = 0x21,
    DIK_G = 0x22,
    DIK_H = 0x23,
    DIK_J = 0x24,
    DIK_K = 0x25,
    DIK_L = 0x26,
    DIK_SEMICOLON = 0x27,
    DIK_APOSTROPHE = 0x28,  // ' (US layout)
    DIK_GRAVE = 0x29,       // ` (US layout)
    DIK_LSHIFT = 0x2A,
    DIK_BACKSLASH = 0x2B,  // \ (US layout); ろ (\ _) on a Japanese keyboard
    DIK_Z = 0x2C,
    DIK_X = 0x2D,
    DIK_C = 0x2E,
    DIK_V = 0x2F,
    DIK_B = 0x30,
    DIK_N = 0x31,
    DIK_M = 0x32,
    DIK_COMMA = 0x33,
    DIK_PERIOD = 0x34,
    DIK_SLASH = 0x35,
    DIK_RSHIFT = 0x36,
    DIK_MULTIPLY = 0x37,  // * on the numeric keypad
    DIK_LMENU = 0x38,     // left Alt
    DIK_SPACE = 0x39,
    DIK_CAPITAL = 0x3A,  // Caps Lock (英数 on a Japanese keyboard)
    DIK_F1 = 0x3B,
    DIK_F2 = 0x3C,
    DIK_F3 = 0x3D,
    DIK_F4 = 0x3E,
    DIK_F5 = 0x3F,
    DIK_F6 = 0x40,
    DIK_F7 = 0x41,
    DIK_F8 = 0x42,
    DIK_F9 = 0x43,
    DIK_F10 = 0x44,
    DIK_NUMLOCK = 0x45,
    DIK_SCROLL = 0x46,  // Scroll Lock
    DIK_NUMPAD7 = 0x47,
    DIK_NUMPAD8 = 0x48,
    DIK_NUMPAD9 = 0x49,
    DIK_SUBTRACT = 0x4A,  // - on the numeric keypad
    DIK_NUMPAD4 = 0x4B,
    DIK_NUMPAD5 = 0x4C,
    DIK_NUMPAD6 = 0x4D,
    DIK_ADD = 0x4E,  // + on the numeric keypad
    DIK_NUMPAD1 = 0x4F,
    DIK_NUMPAD2 = 0x50,
    DIK_NUMPAD3 = 0x51,
    DIK_NUMPAD0 = 0x52,
    DIK_DECIMAL = 0x53,  // . on the numeric keypad
    DIK_OEM_102 = 0x56,  // the extra key of 102-key keyboards (< > |)
    DIK_F11 = 0x57,
    DIK_F12 = 0x58,
    DIK_F13 = 0x64,
    DIK_F14 = 0x65,
    DIK_F15 = 0x66,
    DIK_KANA = 0x70,  // かな (カタカナ/ひらがな)
    DIK_ABNT_C1 = 0x73,
    DIK_CONVERT = 0x79,    // 変換
    DIK_NOCONVERT = 0x7B,  // 無変換
    DIK_YEN = 0x7D,        // ￥ (| on the Japanese keyboard's top row)
    DIK_ABNT_C2 = 0x7E,
    DIK_NUMPADEQUALS = 0x8D,
    DIK_CIRCUMFLEX = 0x90,  // ^ on a Japanese keyboard
    DIK_AT = 0x91,          // @ on a Japanese keyboard
    DIK_COLON = 0x92,       // : on a Japanese keyboard
    DIK_UNDERLINE = 0x93,
    DIK_KANJI = 0x94,  // 半角/全角
    DIK_STOP = 0x95,
    DIK_AX = 0x96,
    DIK_UNLABELED = 0x97,
    DIK_NEXTTRACK = 0x99,
    DIK_NUMPADENTER = 0x9C,
    DIK_RCONTROL = 0x9D,
    DIK_MUTE = 0xA0,
    DIK_CALCULATOR = 0xA1,
    DIK_PLAYPAUSE = 0xA2,
    DIK_MEDIASTOP = 0xA4,
    DIK_VOLUMEDOWN = 0xAE,
    DIK_VOLUMEUP = 0xB0,
    DIK_WEBHOME = 0xB2,
    DIK_NUMPADCOMMA = 0xB3,
    DIK_DIVIDE = 0xB5,  // / on the numeric keypad
    DIK_SYSRQ = 0xB7,   // Print Screen
    DIK_RMENU = 0xB8,   // right Alt
    DIK_PAUSE = 0xC5,
    DIK_HOME = 0xC7,
    DIK_UP = 0xC8,
    DIK_PRIOR = 0xC9,  // Page Up
    DIK_LEFT = 0xCB,
    DIK_RIGHT = 0xCD,
    DIK_END = 0xCF,
    DIK_DOWN = 0xD0,
    DIK_NEXT = 0xD1,  // Page Down
    DIK_INSERT = 0xD2,
    DIK_DELETE = 0xD3,
    DIK_LWIN = 0xDB,
    DIK_RWIN = 0xDC,
    DIK_APPS = 0xDD,  // the application (menu) key
    DIK_POWER = 0xDE,
    DIK_SLEEP = 0xDF,
    DIK_WAKE = 0xE3,
    DIK_WEBSEARCH = 0xE5,
    DIK_WEBFAVORITES = 0xE6,
    DIK_WEBREFRESH = 0xE7,
    DIK_WEBSTOP = 0xE8,
    DIK_WEBFORWARD = 0xE9,
    DIK_WEBBACK = 0xEA,
    DIK_MYCOMPUTER = 0xEB,
    DIK_MAIL = 0xEC,
    DIK_MEDIASELECT = 0xED,
};

// ---- results ----
using HRESULT = int32_t;
inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT DI_NOEFFECT = 1;  // already acquired / nothing to poll
inline constexpr HRESULT DIERR_NOTACQUIRED = int32_t(0x8007000C);
inline constexpr HRESULT DIERR_INPUTLOST = int32_t(0x8007001E);
inline constexpr HRESULT DIERR_INVALIDPARAM = int32_t(0x80070057);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = int32_t(0x80070005);
inline constexpr HRESULT DIERR_UNPLUGGED = int32_t(0x80040209);
inline constexpr HRESULT DIERR_DEVICENOTREG = int32_t(0x80040154);
inline constexpr bool Failed(HRESULT r) {
    return r < 0;
}

// Cooperative levels.
enum : uint32_t {
    DISCL_EXCLUSIVE = 0x01,
    DISCL_NONEXCLUSIVE = 0x02,
    DISCL_FOREGROUND = 0x04,
    DISCL_BACKGROUND = 0x08,
};

// Capability flags.
enum : uint32_t {
    DIDC_ATTACHED = 0x00000001,
    DIDC_POLLEDDEVICE = 0x00000002,
    DIDC_FORCEFEEDBACK = 0x00000100,
    DIDC_POLLEDDATAFORMAT = 0x00008000,
};

// The six absolute axes of a game controller, in the order of the state record.
enum Axis : int { AXIS_X = 0, AXIS_Y, AXIS_Z, AXIS_RX, AXIS_RY, AXIS_RZ, AXIS_COUNT };

inline constexpr int kKeyCount = 256;
inline constexpr int kMaxJoysticks = 16;  // what the multimedia joystick count reports at most
inline constexpr int kJoyButtons = 16;    // button bytes in the state record
inline constexpr int kJoyPovs = 4;
inline constexpr uint32_t kPovCentred = 0xFFFFFFFF;  // a POV hat at rest

// A game controller's state in the library's own data format (136 bytes, absolute axes). Axes
// lie within the device's range (GetAxisRange); a POV is hundredths of a degree clockwise from
// north (0 to 35999), or kPovCentred; a button byte has its high bit set while down.
struct JoyState {
    int32_t axis[AXIS_COUNT];  // X, Y, Z, Rx, Ry, Rz positions
    int32_t velocity[AXIS_COUNT];
    int32_t acceleration[AXIS_COUNT];
    int32_t force[AXIS_COUNT];
    int32_t slider[2];
    uint32_t pov[kJoyPovs];
    uint8_t buttons[kJoyButtons];
};
static_assert(sizeof(JoyState) == 136, "the state record's layout");

struct DeviceCaps {
    uint32_t flags = 0;  // DIDC_*
    uint32_t axes = 0, buttons = 0, povs = 0;
};

// One attached game controller as enumeration gives it.
struct DeviceInstance {
    uint32_t instance = 0;  // stays with the controller while it is plugged in
    std::string name;       // product name (UTF-8)
};

struct DeviceTag;
using HDEVICE = DeviceTag*;  // an id, never a pointer into memory

// ---- the DirectInput object ----
// Creating it picks the back end (SDL when the windows are SDL's, else the headless one that
// the test host feeds). Release drops every device still made.
HRESULT Create();
void Release();
bool Created();

// The multimedia joystick count (joyGetNumDevs): how many controllers may exist, 16.
uint32_t JoyGetNumDevs();

// ---- devices ----
HRESULT CreateKeyboard(HDEVICE* device);
// Calls `callback` for each attached controller, in attachment order, until it returns false.
HRESULT EnumJoysticks(bool (*callback)(const DeviceInstance& instance, void* context),
                      void* context);
HRESULT CreateJoystick(uint32_t instance, HDEVICE* device);
// Unacquires and forgets the device; the handle never names another one.
void ReleaseDevice(HDEVICE device);

// Flags DISCL_*; the window whose focus a foreground device follows.
HRESULT SetCooperativeLevel(HDEVICE device, win::HWND window, uint32_t flags);
HRESULT GetCapabilities(HDEVICE device, DeviceCaps* caps);
HRESULT GetDeviceName(HDEVICE device, std::string* nameUtf8);
// The range of one axis; DIERR_INVALIDPARAM when the device has no such axis.
HRESULT GetAxisRange(HDEVICE device, int axis, int32_t* minimum, int32_t* maximum);
// A foreground device can be acquired only while its window has the focus; losing the focus
// unacquires it (its next read reports DIERR_INPUTLOST). An unplugged controller cannot be
// acquired again (DIERR_UNPLUGGED).
HRESULT Acquire(HDEVICE device);
HRESULT Unacquire(HDEVICE device);
HRESULT Poll(HDEVICE device);
// The keyboard: 256 bytes (high bit: down). A controller: sizeof(JoyState).
HRESULT GetDeviceState(HDEVICE device, uint32_t size, void* data);
// Buffered key events: takes up to *count of them and sets *count to how many were taken.
HRESULT GetDeviceData(HDEVICE device, uint32_t* count);
// Buffered events kept for the keyboard (DIPROP_BUFFERSIZE).
HRESULT SetBufferSize(HDEVICE device, uint32_t events);

// Which back end feeds the devices ("sdl" or "headless"); empty before Create.
const char* BackendName();

}  // namespace dinput
