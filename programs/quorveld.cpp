// QuorvelD, the development engine: the library's boot runs the engine.
#include <new>

#include "engine/script/system.h"
#include "library/core/vesk.h"

int main(int argc, char** argv) {
    win::KeepFreedMemory();
    try {
        return static_cast<int>(Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv));
    } catch (const std::bad_alloc&) {
        EndAfterAllocationFailure();
    }
}
