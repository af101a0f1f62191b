// The 3D primitive module's facade.
#include "library/3d/vesk_primitive3d.h"

#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

namespace VeskPrimitive3D {
namespace {

constinit VeskFacade<CPrimitive3DMgr> g_facade(&VeskLock::Primitive3D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CPrimitive3DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskPrimitive3D
