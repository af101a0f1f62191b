// Input and key groups: the per-frame input update, the key functions, and the hooks that the
// window messages ask. No key group exists yet, so nothing fires and no close is held.
#pragma once

#include <cstdint>

namespace QVInput {

// The key-state table and one key group per key.
void Init();
// The per-frame input update; false stops the frame's work.
bool Execute();
// Starts the script functions of key groups whose state fired; false stops the frame's work.
bool ExeFunction();
// WM_CLOSE: false when a key group on WIN_CLOSE holds the close.
bool CheckCloseKey();
// SC_MINIMIZE: false when a key group on WIN_MINIMIZE holds it.
bool CheckMinimizeKey();
// Releases every key group; with the flag the key-state table too.
void ReleaseAll(bool final);

// State that the script core reads or writes.
struct Data {
    int32_t mouseX = 0, mouseY = 0;  // back-buffer pixels
    int32_t wheel = 0;               // wheel accumulator
    bool trayLeft = false, trayRight = false;
};
Data& State();

}  // namespace QVInput
