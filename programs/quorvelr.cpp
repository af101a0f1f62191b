// QuorvelR, the release engine: the library's boot runs the engine built with QV_RELEASE.
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "platform/win/heap_ahead.h"

int main(int argc, char** argv) {
    win::KeepFreedMemory();
    win::TouchHeapAhead(win::kEngineHeapAhead);
    win::SetQuitOverdue(EndAfterOverdueQuit);
    win::SetDisplayLostEnd(EndAfterDisplayLoss);
    const int code = static_cast<int>(Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv));
    win::SetQuitOverdue(nullptr);  // the engine's state is going: nothing more to write
    win::LetGoOfDisplay(code);
    return code;
}
