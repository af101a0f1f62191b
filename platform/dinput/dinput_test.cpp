// The test host's side of the input module (see dinput_test.h).
#include "platform/dinput/dinput_test.h"

#include "platform/dinput/dinput_internal.h"

namespace dinput {
namespace {
bool g_forcedHeadless = false;

// Reads the whole state, edits one control and writes it all back, because the core takes only
// complete states; starting from a blank one would disturb the other controls. An unknown instance
// is ignored. The edit is a plain function pointer, so the lambdas passed in cannot capture and
// get index and value as arguments.
void Change(uint32_t instance, void (*edit)(JoyState&, int, uint32_t), int index, uint32_t value) {
    JoyState s;
    if (!core::JoystickState(instance, s)) return;
    edit(s, index, value);
    core::SetJoystickState(instance, s);
}
}  // namespace

namespace core {
bool ForcedHeadless() {
    return g_forcedHeadless;
}
}  // namespace core

namespace test {

void Reset() {
    core::ResetCore();
    g_forcedHeadless = true;
}

void AllowRealBackend() {
    g_forcedHeadless = false;
}

void SetKey(uint8_t code, bool down) {
    core::SetKey(code, down);
}

uint32_t PlugIn(const Controller& c) {
    core::JoystickShape s;
    s.name = c.name;
    s.key = c.key;
    // With `axes` 2, axes 0 and 1 get the range; the rest keep `hasAxis` false, and a count above
    // AXIS_COUNT is cut off.
    for (int a = 0; a < AXIS_COUNT && a < c.axes; ++a) {
        s.hasAxis[a] = true;
        s.minimum[a] = c.minimum;
        s.maximum[a] = c.maximum;
    }
    s.buttons = c.buttons;
    s.povs = c.povs;
    s.polled = c.polled;
    s.forceFeedback = c.forceFeedback;
    uint32_t id = core::AttachJoystick(s);
    // At rest: every axis at its centre.
    JoyState rest;
    core::JoystickState(id, rest);
    // The sum is taken in 64 bits so that wide ranges cannot overflow: 0 to 65535 gives 32767.
    for (int a = 0; a < AXIS_COUNT; ++a)
        rest.axis[a] = s.hasAxis[a] ? int32_t((int64_t{c.minimum} + c.maximum) / 2) : 0;
    core::SetJoystickState(id, rest);
    return id;
}

void Unplug(uint32_t instance) {
    core::DetachJoystick(instance);
}

void SetAxis(uint32_t instance, int axis, int32_t value) {
    if (axis < 0 || axis >= AXIS_COUNT) return;
    // The value travels as unsigned and is cast back, so -5 arrives as -5.
    Change(
        instance, [](JoyState& s, int i, uint32_t v) { s.axis[i] = int32_t(v); }, axis,
        uint32_t(value));
}

void SetPov(uint32_t instance, int index, uint32_t hundredths) {
    if (index < 0 || index >= kJoyPovs) return;
    Change(
        instance, [](JoyState& s, int i, uint32_t v) { s.pov[i] = v; }, index, hundredths);
}

// Down is stored as 0x80, the high bit that marks a pressed button.
void SetButton(uint32_t instance, int index, bool down) {
    if (index < 0 || index >= kJoyButtons) return;
    Change(
        instance, [](JoyState& s, int i, uint32_t v) { s.buttons[i] = uint8_t(v); }, index,
        down ? 0x80 : 0);
}

}  // namespace test
}  // namespace dinput
