// QuorvelD, the development engine: the library's boot runs the engine.
#include <new>

#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "platform/win/heap_ahead.h"

int main(int argc, char** argv) {
    win::KeepFreedMemory();
    win::TouchHeapAhead(win::kEngineHeapAhead);
    win::SetQuitOverdue(EndAfterOverdueQuit);
    win::SetDisplayLostEnd(EndAfterDisplayLoss);
    try {
        const int code = static_cast<int>(Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv));
        win::SetQuitOverdue(nullptr);  // the engine's state is going: nothing more to write
        win::LetGoOfDisplay(code);
        return code;
    } catch (const std::bad_alloc&) {
        EndAfterAllocationFailure();
    }
}
