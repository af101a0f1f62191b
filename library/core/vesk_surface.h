// The surface module: the global CSurfaceMgr and its facade.
#pragma once
#include "library/core/base_mgr.h"

class CSurfaceMgr : public CDeviceObjectMgr {
  public:
    explicit CSurfaceMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}
};

namespace VeskSurface {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every surface of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager, without a reference; null before Initialize and after Finalize.
CSurfaceMgr* GetManager();

}  // namespace VeskSurface
