// The input update's view of the game library: its input module and the main window's state.
#include "engine/widgets/input_source.h"

#include "library/core/vesk.h"
#include "library/core/vesk_input.h"

void QVInputSource::ReadMouse(QVInput::Data& d) {
    VESKMOUSEDATA m;
    VeskInput::GetMouseData(&m);
    d.mouseX = m.x;
    d.mouseY = m.y;
    d.mouse.wheel = m.wheel;
    d.mouse.dx = m.dx;
    d.mouse.dy = m.dy;
    d.mouse.left = m.left;
    d.mouse.right = m.right;
    d.mouse.middle = m.middle;
}

bool QVInputSource::WindowTakesInput() {
    win::HWND window = Vesk::GetWindowHandle();
    return window && !win::IsIconic(window) && win::GetForegroundWindow() == window;
}

bool QVInputSource::IsKeyDown(uint8_t code) {
    return VeskInput::IsKeyDown(code);
}

void QVInputSource::SetMousePos(int32_t x, int32_t y) {
    VeskInput::SetMousePos(x, y);
}
