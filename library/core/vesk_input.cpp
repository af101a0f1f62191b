// The library's input module: keyboard, mouse and joystick state once a frame. (start and stop
// only, until the module is filled in).
#include "library/core/vesk_input.h"

#include "library/core/log.h"

namespace VeskInput {

bool Initialize() {
    Vesk::LogTitle("VeskInputクラスの初期化");
    return true;
}

void Finalize() {
    Vesk::LogTitle("VeskInputクラスの解放");
}

bool IsStarted() {
    return false;
}
void Update() {}
void UpdatePads() {}
void OnMouseWheel(int) {}
void OnDoubleClick(int) {}
bool IsKeyDown(uint32_t) {
    return false;
}
const uint8_t* GetKeyStates() {
    static const uint8_t none[kKeyCount] = {};
    return none;
}
void GetMouseData(VESKMOUSEDATA* data) {
    if (data) *data = VESKMOUSEDATA{};
}
void SetMousePos(int, int) {}
int GetJoystickCount() {
    return 0;
}
bool GetJoystickData(int, VESKJOYDATA* data) {
    if (data) *data = VESKJOYDATA{};
    return false;
}
}  // namespace VeskInput
