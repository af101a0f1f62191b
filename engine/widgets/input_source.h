// What the input update takes from the game library: the mouse record, the keyboard poll, the
// window's state, and the cursor move of set_mouse_x and set_mouse_y.
#pragma once

#include <cstdint>

#include "engine/widgets/input.h"

namespace QVInputSource {

// Copies the library's mouse record of this frame into the engine's (x, y and the rest).
void ReadMouse(QVInput::Data& d);
// True while the main window is neither minimised nor behind another window.
bool WindowTakesInput();
// The key was down at this frame's keyboard poll.
bool IsKeyDown(uint8_t code);
// Moves the system cursor to client coordinates of the main window.
void SetMousePos(int32_t x, int32_t y);

}  // namespace QVInputSource
