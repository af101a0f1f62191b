// The 3D point module's facade.
#include "library/3d/vesk_point3d.h"

#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

namespace VeskPoint3D {
namespace {

constinit VeskFacade<CPoint3DMgr> g_facade(&VeskLock::Point3D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CPoint3DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskPoint3D
