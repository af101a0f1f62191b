// The 3D point module: the global CPoint3DMgr and its facade.
#pragma once
#include <cstdint>

#include "library/3d/primitive3d_mgr.h"

namespace VeskPoint3D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every 3D point of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager (null outside Initialize .. Finalize).
CPoint3DMgr* GetManager();

}  // namespace VeskPoint3D
