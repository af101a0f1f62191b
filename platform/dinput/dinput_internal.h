// Inside the input module: the core's input functions, through which the back ends and the test
// host feed keys and controllers (so both run the same paths).
#pragma once
#include <cstdint>
#include <string>

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_backend.h"

namespace dinput::core {

// The back end in use; null before Create.
Backend* ActiveBackend();

// One key (DIK_*) went down or up; a change is also a buffered key event. A key that went down
// reads down at the next read of the keyboard even when it is up again by then.
void SetKey(uint8_t code, bool down);
// Every key up at once (the keyboard went away or its window lost the focus).
void ReleaseKeys();

// What a controller offers. Axes the device lacks have `hasAxis` false.
struct JoystickShape {
    std::string name;  // product name (UTF-8)
    std::string key;   // what names the same controller when it comes back (its GUID)
    bool hasAxis[AXIS_COUNT] = {};
    int32_t minimum[AXIS_COUNT] = {};
    int32_t maximum[AXIS_COUNT] = {};
    uint32_t buttons = 0, povs = 0;
    bool polled = false, forceFeedback = false;
};
// A controller was plugged in; returns its instance. One that comes back (same key as a
// detached one) gets its old instance again, so a device made for it reads again.
uint32_t AttachJoystick(const JoystickShape& shape);
// The controller went away: its devices read as lost and cannot be acquired until it returns.
void DetachJoystick(uint32_t instance);
// Its state now (axes raw within its ranges, POVs in hundredths of a degree or kPovCentred,
// button bytes with the high bit while down).
void SetJoystickState(uint32_t instance, const JoyState& state);
// The controller's current state; false for an unknown instance.
bool JoystickState(uint32_t instance, JoyState& state);

// Forgets every device and controller and every key, and drops the back end (test host).
void ResetCore();
// Test host hook (dinput_test.cpp): the headless back end is forced.
bool ForcedHeadless();

}  // namespace dinput::core
