// The managers of the 3D batches.
#include "library/3d/primitive3d_mgr.h"

#include <new>

#include "library/3d/primitive3d.h"
#include "library/3d/vesk_sprite3d.h"
#include "library/core/log.h"

namespace {

// The object joins the manager's list on construction; the log line starts with the class's
// create name and ends with "Success!", or "Failed!" when its Create fails and it is released.
template <class Object, class... Args>
Object* CreateObject(CBaseMgr* manager, const char* title, Args... args) {
    auto* object = new (std::nothrow) Object(manager);
    if (!object) return nullptr;
    Vesk::LogBlue("%s", title);
    if (!object->Create(args...)) {
        Vesk::LogRed("Failed!");
        Vesk::LogLineBreak();
        object->Release();
        return nullptr;
    }
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return object;
}

}  // namespace

CPoint3D* CPoint3DMgr::Create(uint32_t capacity) {
    return CreateObject<CPoint3D>(this, "CPoint3D::Create", capacity);
}

CLine3D* CLine3DMgr::Create(uint32_t capacity) {
    return CreateObject<CLine3D>(this, "CLine3D::Create", capacity);
}

CPrimitive3D* CPrimitive3DMgr::Create(uint32_t capacity, uint32_t textureSets) {
    return CreateObject<CPrimitive3D>(this, "CPrimitive3D::Create", capacity, textureSets);
}

CSprite3D* CSprite3DMgr::Create(uint32_t capacity, uint32_t textureSets) {
    return CreateObject<CSprite3D>(this, "CSprite3D::Create", capacity, textureSets);
}
