// Selection lists so far: none runs.
#include "engine/widgets/select.h"

QVSelectMgr::Data& QVSelectMgr::Flags() {
    static Data data;
    return data;
}

void QVSelectMgr::Init() {
    Flags() = Data{};
}

bool QVSelectMgr::Execute(bool& mayRead) {
    mayRead = true;
    return true;
}

void QVSelectMgr::ReleaseAll() {
    Flags() = Data{};
}

// No selection picture exists yet.
void QVSelectMgr::ClearImage(const void*, bool) {}
