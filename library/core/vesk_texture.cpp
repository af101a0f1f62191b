// The texture module's facade.
#include "library/core/vesk_texture.h"

#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

namespace VeskTexture {
namespace {

constinit VeskFacade<CTextureMgr> g_facade(&VeskLock::Texture);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CTextureMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskTexture
