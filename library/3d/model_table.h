// The model table: frame hierarchies held by entry number. Nothing in this system fills an
// entry; the library builds the table at start and releases it, with what it holds, at the end.
#pragma once
#include <cstdint>

#include "library/3d/model_alloc.h"
#include "platform/d3d/d3d_unknown.h"

struct VESKMODELDATA {
    uint8_t used;
    d3d::Unknown* object;  // released at the end
    VESKFRAME* root;       // a hierarchy of CModelAlloc's records, destroyed at the end
    void* buffer;          // a Vesk::MemAlloc block freed at the end
};

namespace VeskModel {

inline constexpr uint32_t kModelCount = 64;

// Builds the zero-filled table; true when it was allocated.
bool Initialize();
// Releases what every used entry holds and frees the table.
void Finalize();
const VESKMODELDATA* GetModels();

}  // namespace VeskModel
