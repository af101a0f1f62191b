// The model table.
#include "library/3d/model_table.h"

#include "library/core/log.h"
#include "library/core/vesk_memory.h"

namespace VeskModel {
namespace {

// Keeps one block of kModelCount entries for the library's lifetime. The first Initialize
// allocates it and later calls find it standing; Finalize empties the used entries before freeing
// the block. GetModels returns null before the one and after the other.
VESKMODELDATA* g_models = nullptr;

}  // namespace

bool Initialize() {
    if (!g_models) {
        g_models = static_cast<VESKMODELDATA*>(Vesk::MemAlloc(sizeof(VESKMODELDATA) * kModelCount));
        Vesk::LogLineBreak();
    }
    return g_models != nullptr;
}

void Finalize() {
    if (!g_models) return;
    for (uint32_t i = 0; i < kModelCount; ++i) {
        VESKMODELDATA& model = g_models[i];
        // Pointers in an entry whose used is zero are left alone.
        if (!model.used) continue;
        Vesk::MemFree(model.buffer);
        CModelAlloc allocator;
        d3dx::FrameDestroy(model.root, &allocator);
        if (model.object) model.object->Release();
        model = VESKMODELDATA{};
    }
    Vesk::MemFree(g_models);
    g_models = nullptr;
}

const VESKMODELDATA* GetModels() {
    return g_models;
}

}  // namespace VeskModel
