// The 3D line module: the global CLine3DMgr and its facade.
#pragma once
#include <cstdint>

#include "library/3d/primitive3d_mgr.h"

namespace VeskLine3D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every 3D line of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager (null outside Initialize .. Finalize).
CLine3DMgr* GetManager();

}  // namespace VeskLine3D
