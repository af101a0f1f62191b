// Picks the SDL input back end: only where the windows are SDL's, since SDL's key state follows
// the focus of SDL's own windows.
#include <cstring>

#include "platform/dinput/dinput_internal.h"
#include "platform/dinput/sdl/dinput_sdl.h"
#include "platform/win/win.h"
#include "platform/win/win_thread.h"

namespace dinput {

Backend* CreateSdlBackend() {
    if (std::strcmp(win::BackendName(), "sdl") != 0) return nullptr;
    return new SdlBackend;
}

// SDL's joystick start may start threads of its own (device detection, some controller
// drivers); they must not inherit the pinned main thread's single processor.
SdlBackend::SdlBackend() {
    win::RunUnpinned([&] { joysticksUp_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; });
    SDL_AddEventWatch(WatchKeys, nullptr);
}

SdlBackend::~SdlBackend() {
    SDL_DelEventWatch(WatchKeys, nullptr);
    // After the window module shut SDL down the joysticks are gone already.
    if (joysticksUp_ && SDL_WasInit(SDL_INIT_JOYSTICK)) {
        for (auto& [id, o] : open_) SDL_JoystickClose(o.joystick);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    open_.clear();
}

}  // namespace dinput
