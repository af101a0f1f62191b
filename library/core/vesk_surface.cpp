// The surface module's facade.
#include "library/core/vesk_surface.h"

#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

namespace VeskSurface {
namespace {

constinit VeskFacade<CSurfaceMgr> g_facade(&VeskLock::Surface);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CSurfaceMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskSurface
