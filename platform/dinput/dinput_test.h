// TEST HOST ONLY: seams into the input module for tests (never called by the programs). Keys
// and controllers are set through the same core functions the back ends use.
#pragma once
#include <cstdint>
#include <string>

namespace dinput::test {

// Forgets every device, key and controller and forces the headless back end. Call at the start
// of each test (besides win::test::Reset).
void Reset();
// Right after Reset: the back end is picked as the programs pick it (SDL where the windows are
// SDL's), for tests on an X server of the test's own. The next Reset forces the headless one.
void AllowRealBackend();

// A key (DIK_*) down or up.
void SetKey(uint8_t code, bool down);

// A controller to plug in: its first `axes` axes (X, Y, Z, Rx, Ry, Rz) have the range
// [minimum, maximum].
struct Controller {
    std::string name = "Test Pad";
    std::string key;  // set: a controller that comes back with the same key is the same one
    int axes = 2;
    int32_t minimum = 0, maximum = 65535;
    uint32_t buttons = 4, povs = 1;
    bool polled = false, forceFeedback = false;
};
// Returns the controller's instance.
uint32_t PlugIn(const Controller& controller);
void Unplug(uint32_t instance);
// Raw values: an axis within its range, a POV in hundredths of a degree (0xFFFFFFFF centred).
void SetAxis(uint32_t instance, int axis, int32_t value);
void SetPov(uint32_t instance, int index, uint32_t hundredths);
void SetButton(uint32_t instance, int index, bool down);

}  // namespace dinput::test
