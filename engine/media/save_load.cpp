// Whole-state save and load so far: nothing to write or read back.
#include "engine/media/save_load.h"

bool QVSaveLoad::SaveState(QVFile&, bool) {
    return true;
}
bool QVSaveLoad::LoadState(QVFile&, bool) {
    return true;
}
