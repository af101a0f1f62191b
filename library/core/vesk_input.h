// The library's input module: keyboard, mouse and joystick state, read once a frame by the
// message pump. Key codes are DirectInput's (dinput::DIK_*, 0 to 255); the mouse is in back-buffer
// pixels, with the wheel and double clicks taken from the window procedure.
#pragma once
#include <cstdint>

#include "platform/dinput/dinput.h"

// The mouse as this frame's update left it.
struct VESKMOUSEDATA {
    int32_t x = 0, y = 0;    // cursor position in back-buffer pixels (may lie outside)
    int32_t wheel = 0;       // sum of every wheel delta since the start (120 a notch), never reset
    int32_t dx = 0, dy = 0;  // movement since the previous update
    uint8_t left = 0, right = 0, middle = 0;                    // 1 while down at this update
    uint8_t leftDouble = 0, rightDouble = 0, middleDouble = 0;  // 1 for the update after a
                                                                // double click
    uint32_t leftState = 0, rightState = 0, middleState = 0;    // VESKMOUSE_UP ...
};

// A mouse button's state in VESKMOUSEDATA.
enum : uint32_t {
    VESKMOUSE_UP = 0,
    VESKMOUSE_RELEASED = 1,  // went up at this update
    VESKMOUSE_PRESSED = 2,   // went down at this update
    VESKMOUSE_HELD = 3,
};

// One joystick as this frame's update left it: axes scaled to -65535 ... 65535 around the
// device's centre (within ±3275, 5 %, they read 0), POVs in degrees clockwise from north
// (0 to 359) or -1 when centred, buttons 0 or 1. A missing or unreadable joystick reads centred.
struct VESKJOYDATA {
    int32_t axis[dinput::AXIS_COUNT] = {};  // X, Y, Z, Rx, Ry, Rz
    int32_t pov[dinput::kJoyPovs] = {-1, -1, -1, -1};
    uint8_t buttons[15] = {};
};

namespace VeskInput {

inline constexpr int kKeyCount = dinput::kKeyCount;          // key codes 0 to 255
inline constexpr int kMaxJoysticks = dinput::kMaxJoysticks;  // 16
inline constexpr int32_t kAxisRange = 65535;                 // scaled axes: -65535 ... 65535
inline constexpr int32_t kAxisDeadZone = 3275;               // |scaled| <= this reads 0
inline constexpr int kJoyButtons = 15;                       // buttons converted per joystick

// Starts the module (DirectInput object, keyboard, joysticks); false only when the DirectInput
// object or the joystick table cannot be had. Keyboard and joystick problems are logged and the
// device reads as idle.
bool Initialize();
// Stops the module and releases what it holds; nothing when it was not started.
void Finalize();
bool IsStarted();

// Once a frame from the message pump: joysticks, keyboard, mouse. A device that cannot be read
// (focus lost, unplugged) is acquired again and reads as idle for that frame.
void Update();
// The pad mapping; no pad is configured here, so it does nothing.
void UpdatePads();
// From the window procedure: the wheel delta (WM_MOUSEWHEEL) and a double click (0 left,
// 1 right, 2 middle).
void OnMouseWheel(int delta);
void OnDoubleClick(int button);

// The key was down at this frame's update (code 0 to 255; other values: false).
bool IsKeyDown(uint32_t code);
// The 256 key bytes of this frame's update (1 down, 0 up).
const uint8_t* GetKeyStates();
// Copies this frame's mouse record.
void GetMouseData(VESKMOUSEDATA* data);
// Moves the system cursor to a back-buffer position of the main window.
void SetMousePos(int x, int y);

// How many joysticks were set up at the start (0 to 16).
int GetJoystickCount();
// This frame's state of joystick `index`; false (and a centred record) for an index without one.
bool GetJoystickData(int index, VESKJOYDATA* data);

}  // namespace VeskInput
