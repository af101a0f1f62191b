// The camera table and the current-camera state that the 3D renderers read.
#pragma once
#include <cstdint>

#include "library/3d/collision.h"
#include "library/3d/matrix.h"
#include "library/3d/style.h"

// One camera of the table.
struct VESKCAMERA {
    uint8_t inUse;
    uint32_t refCount;
    CMatrix projection;
    CMatrix view;
    CMatrix viewProjection;  // view x projection: world to clip space
    CVector3 eye;            // what becomes the current eye position
    CStyle pose;
};

namespace VeskCamera {

inline constexpr uint32_t kCameraCount = 32;

// Builds the table (every entry free, its matrices identity) and sets the current matrices to
// identity; true when the table was allocated.
bool Initialize();
// Drops one reference of each used entry (an entry left with none is reset) and frees the
// table; nothing when there is none.
void Finalize();
// Zero-fills an entry, sets its matrices to identity, marks it free and resets its pose.
void ResetEntry(uint32_t index);
// Makes the camera current: its eye position and matrices become the current-camera state, the
// view volume is the clip box taken back into the world, and the device gets the view and
// projection. -1 (and an index past the table) does nothing.
void Apply(int32_t index);

// The table (null outside Initialize .. Finalize), and the current-camera state.
const VESKCAMERA* GetCameras();
const CVector3& GetEyePosition();
// Copies the current projection, view, view-projection and inverse view-projection into those
// that are given.
void GetMatrix(CMatrix* projection, CMatrix* view, CMatrix* viewProjection,
               CMatrix* inverseViewProjection = nullptr);
// For an index of 0 or more the position of that entry's pose (none past the table); for a
// negative index the current eye position.
void GetPosition(int32_t index, CVector3* out);
// The current view volume (all zero until a camera is applied: then every box is visible).
const VESKBOX& GetViewVolume();
// True when the box overlaps the current view volume.
bool IsVisible(const VESKBOX& box);

}  // namespace VeskCamera
