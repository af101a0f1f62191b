// QuorvelR, the release engine: the library's boot runs the engine built with QV_RELEASE.
#include "library/core/vesk.h"
#include "platform/win/heap_ahead.h"

int main(int argc, char** argv) {
    win::KeepFreedMemory();
    win::TouchHeapAhead(win::kEngineHeapAhead);
    return static_cast<int>(Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv));
}
