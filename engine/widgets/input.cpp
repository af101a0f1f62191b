// Input so far: no key groups, so nothing to update, fire or hold.
#include "engine/widgets/input.h"

QVInput::Data& QVInput::State() {
    static Data data;
    return data;
}

void QVInput::Init() {}
bool QVInput::Execute() {
    return true;
}
bool QVInput::ExeFunction() {
    return true;
}
bool QVInput::CheckCloseKey() {
    return true;
}
bool QVInput::CheckMinimizeKey() {
    return true;
}
void QVInput::ReleaseAll(bool) {}
