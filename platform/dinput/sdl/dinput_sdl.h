// The SDL back end of the input module: the keyboard from SDL's key state through a table from
// SDL scancodes to DirectInput key codes, and controllers through SDL's joystick API.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_backend.h"

namespace dinput {

// The keyboard layout decides the keys whose DirectInput code depends on it: a Japanese layout
// reports the keys beside Enter and the one left of 1 as @ [ ] : ^ and 半角/全角.
enum class KeyLayout { Us, Japanese };

// The key code that a key at this scancode reports under the layout; 0 for none.
uint8_t KeyCodeOf(SDL_Scancode scancode, KeyLayout layout);
// The layout of SDL's current keymap.
KeyLayout CurrentLayout();
// How many different key codes the table can report under the layout.
int KeyCodeCount(KeyLayout layout);

class SdlBackend : public Backend {
  public:
    SdlBackend();
    ~SdlBackend() override;
    const char* Name() const override { return "sdl"; }
    void RefreshKeyboard() override;
    void RefreshJoysticks() override;
    int KeyboardKeys() const override;

  private:
    static int SDLCALL WatchKeys(void*, SDL_Event* event);
    struct Open {
        SDL_Joystick* joystick = nullptr;
        uint32_t instance = 0;  // the core's
    };
    bool joysticksUp_ = false;
    std::map<SDL_JoystickID, Open> open_;
};

}  // namespace dinput
