// Controllers on SDL: every attached joystick is opened and mirrored into the core (six axes,
// two sliders, four hats, sixteen buttons); one that goes away is detached, one that comes back
// gets its old instance again.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/dinput/dinput_internal.h"
#include "platform/dinput/sdl/dinput_sdl.h"
#include "platform/win/win_thread.h"

namespace dinput {
namespace {

// SDL's hat positions as POV hundredths of a degree, clockwise from north.
uint32_t PovOf(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return kPovCentred;
    }
}

core::JoystickShape ShapeOf(SDL_Joystick* js) {
    core::JoystickShape s;
    const char* name = SDL_JoystickName(js);
    s.name = name ? name : "Joystick";
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(js), guid, sizeof guid);
    s.key = guid;
    int axes = std::max(0, SDL_JoystickNumAxes(js));
    for (int a = 0; a < AXIS_COUNT && a < axes; ++a) {
        s.hasAxis[a] = true;
        s.minimum[a] = -32768;  // SDL's range for every axis
        s.maximum[a] = 32767;
    }
    s.buttons = uint32_t(std::max(0, SDL_JoystickNumButtons(js)));
    s.povs = uint32_t(std::clamp(SDL_JoystickNumHats(js), 0, kJoyPovs));
    return s;
}

JoyState StateOf(SDL_Joystick* js) {
    JoyState s{};
    int axes = SDL_JoystickNumAxes(js);
    for (int a = 0; a < AXIS_COUNT && a < axes; ++a) s.axis[a] = SDL_JoystickGetAxis(js, a);
    for (int a = AXIS_COUNT; a < AXIS_COUNT + 2 && a < axes; ++a)
        s.slider[a - AXIS_COUNT] = SDL_JoystickGetAxis(js, a);
    int hats = SDL_JoystickNumHats(js);
    for (int h = 0; h < kJoyPovs; ++h)
        s.pov[h] = h < hats ? PovOf(SDL_JoystickGetHat(js, h)) : kPovCentred;
    int buttons = SDL_JoystickNumButtons(js);
    for (int b = 0; b < kJoyButtons && b < buttons; ++b)
        s.buttons[b] = SDL_JoystickGetButton(js, b) ? 0x80 : 0;
    return s;
}

}  // namespace

// SDL's joystick list and states are brought up to date by the window module's event pump.
void SdlBackend::RefreshJoysticks() {
    if (!joysticksUp_) return;
    for (auto it = open_.begin(); it != open_.end();) {
        if (SDL_JoystickGetAttached(it->second.joystick)) {
            ++it;
            continue;
        }
        core::DetachJoystick(it->second.instance);
        SDL_JoystickClose(it->second.joystick);
        it = open_.erase(it);
    }
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count && open_.size() < size_t(kMaxJoysticks); ++i) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || open_.count(id)) continue;
        SDL_Joystick* js = nullptr;
        win::RunUnpinned([&] { js = SDL_JoystickOpen(i); });
        if (!js) continue;
        open_[id] = Open{js, core::AttachJoystick(ShapeOf(js))};
    }
    for (auto& [id, o] : open_) core::SetJoystickState(o.instance, StateOf(o.joystick));
}

}  // namespace dinput
