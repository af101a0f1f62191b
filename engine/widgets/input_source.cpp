// The input update's view of the game library.
#include "engine/widgets/input_source.h"

void QVInputSource::ReadMouse(QVInput::Data&) {}
bool QVInputSource::WindowTakesInput() {
    return true;
}
bool QVInputSource::IsKeyDown(uint8_t) {
    return false;
}
void QVInputSource::SetMousePos(int32_t, int32_t) {}
