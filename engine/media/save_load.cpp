// Whole-state save and load so far: nothing is written or read back. The refresh after a mode
// change or a lost device has nothing to rebuild either: every texture keeps its pixels across
// a device reset, so every layer, text page and screen capture is still as it was drawn.
#include "engine/media/save_load.h"

bool QVSaveLoad::SaveState(QVFile&, bool) {
    return true;
}
bool QVSaveLoad::LoadState(QVFile&, bool) {
    return true;
}
