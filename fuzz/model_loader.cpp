// Fuzz target: arbitrary bytes read as a model through the model manager, plain or compressed
// X files alike (the seeds hold both). No device, so every step up to the device buffers runs:
// frames, meshes and their conversion into bone combinations, materials, animation keys,
// tables, bone links, the first pose; then the model is animated at a few times. Refusals are
// expected; a crash, a hang, a leak or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "library/3d/animation.h"
#include "library/3d/model.h"
#include "library/3d/model_ex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = VeskAnimation::Initialize();
    if (!started) return 0;
    CModelMgr* manager = new CModelMgr(nullptr);
    if (CModel* model = manager->CreateFromMemory(data, size, 2, 0, 12, 0)) {
        CMatrix identity;
        identity.Identity();
        for (float t : {-1.0f, 0.5f, 7.0f, 1e9f}) {
            model->Animate(t, t * 0.5f, 1);
            model->UpdateMatrix(identity);
        }
        model->Release();
    }
    manager->ReleaseObjects();
    manager->Release();
    return 0;
}
