// The 3D line module's facade.
#include "library/3d/vesk_line3d.h"

#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

namespace VeskLine3D {
namespace {

constinit VeskFacade<CLine3DMgr> g_facade(&VeskLock::Line3D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CLine3DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskLine3D
