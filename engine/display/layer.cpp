// Layers so far: an empty table.
#include "engine/display/layer.h"

bool QVLayer::Execute(bool& mayRead) {
    mayRead = true;
    return true;
}

void QVLayer::Draw() {}

void QVLayer::ReleaseAll(bool) {}

void QVLayer::ResetForBegin() {}

bool ClearLayer() {
    return true;
}
