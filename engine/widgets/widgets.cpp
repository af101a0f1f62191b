// Bars, buttons and tool hints so far: empty tables.
#include "engine/widgets/widgets.h"

bool QVBar::Execute() {
    return true;
}
void QVBar::ReleaseAll(bool) {}
void QVBar::ClearImage(const void*, bool) {}
bool QVButton::Execute() {
    return true;
}
void QVButton::ReleaseAll(bool) {}
void QVButton::ClearImage(const void*, bool) {}
bool QVToolHint::Execute() {
    return true;
}
void QVToolHint::ReleaseAll() {}
