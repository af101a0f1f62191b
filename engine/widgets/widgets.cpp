// Bars, buttons and tool hints so far: empty tables.
#include "engine/widgets/widgets.h"

bool QVBar::Execute() {
    return true;
}
void QVBar::ReleaseAll(bool) {}
bool QVButton::Execute() {
    return true;
}
void QVButton::ReleaseAll(bool) {}
bool QVToolHint::Execute() {
    return true;
}
void QVToolHint::ReleaseAll() {}
