// The model table.
#include "library/3d/model_table.h"

#include "library/core/vesk_memory.h"

namespace VeskModel {
namespace {

VESKMODELDATA* g_models = nullptr;

}  // namespace

bool Initialize() {
    if (!g_models) {
        g_models = static_cast<VESKMODELDATA*>(Vesk::MemAlloc(sizeof(VESKMODELDATA) * kModelCount));
    }
    return g_models != nullptr;
}

void Finalize() {
    if (!g_models) return;
    for (uint32_t i = 0; i < kModelCount; ++i) {
        VESKMODELDATA& model = g_models[i];
        if (!model.used) continue;
        if (model.object) model.object->Release();
        Vesk::MemFree(model.buffer);
    }
    Vesk::MemFree(g_models);
    g_models = nullptr;
}

const VESKMODELDATA* GetModels() {
    return g_models;
}

}  // namespace VeskModel
