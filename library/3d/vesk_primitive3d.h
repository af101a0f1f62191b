// The 3D primitive module: the global CPrimitive3DMgr and its facade.
#pragma once
#include <cstdint>

#include "library/3d/primitive3d_mgr.h"

namespace VeskPrimitive3D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every 3D primitive of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager (null outside Initialize .. Finalize).
CPrimitive3DMgr* GetManager();

}  // namespace VeskPrimitive3D
