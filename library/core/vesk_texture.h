// The texture module: the global CTextureMgr and its facade.
#pragma once
#include "library/core/base_mgr.h"

class CTextureMgr : public CDeviceObjectMgr {
  public:
    explicit CTextureMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}
};

namespace VeskTexture {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every texture of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager, without a reference; null before Initialize and after Finalize.
CTextureMgr* GetManager();

}  // namespace VeskTexture
