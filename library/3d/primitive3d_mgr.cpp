// The managers of the 3D batches.
#include "library/3d/primitive3d_mgr.h"

#include <new>

#include "library/3d/vesk_sprite3d.h"
#include "library/core/log.h"

// The sprite joins the manager's list on construction; a failed creation logs "Failed!" and
// releases it.
CSprite3D* CSprite3DMgr::Create(uint32_t capacity, uint32_t textureSets) {
    auto* sprite = new (std::nothrow) CSprite3D(this);
    if (!sprite) return nullptr;
    Vesk::LogBlue("CSprite3D::Create");
    if (!sprite->Create(capacity, textureSets)) {
        Vesk::LogRed("Failed!");
        Vesk::LogLineBreak();
        sprite->Release();
        return nullptr;
    }
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return sprite;
}
