// Whole-state save and load so far: nothing is written or read back. The refresh after a lost
// device still makes every layer's picture again from the layer history.
#include "engine/media/save_load.h"

#include "engine/display/layer.h"

bool QVSaveLoad::SaveState(QVFile&, bool) {
    return true;
}
bool QVSaveLoad::LoadState(QVFile&, bool refresh) {
    return !refresh || QVLayer::RebuildPictures();
}
