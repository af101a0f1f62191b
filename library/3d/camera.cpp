// The camera table and the current-camera state.
#include "library/3d/camera.h"

#include <new>

#include "library/core/vesk3d.h"
#include "library/core/vesk_memory.h"

namespace VeskCamera {
namespace {

// Keeps a fixed table of cameras beside a separate copy of the one in use, which the renderers
// read. Initialize must run before Apply can do anything; Apply then copies an entry into the
// current state, derives the inverse matrix and the view volume from it, and hands view and
// projection to the device. IsVisible tests boxes against that volume. Because the state is a
// copy, a later change to a table entry has no effect on it until Apply runs again.
VESKCAMERA* g_cameras = nullptr;

struct Current {
    CVector3 eye{0.0f, 0.0f, 0.0f};
    CMatrix projection;
    CMatrix view;
    CMatrix viewProjection;
    CMatrix inverseViewProjection;
    VESKBOX volume;
};
Current g_current;

void ResetCurrent() {
    g_current.eye.Set(0.0f, 0.0f, 0.0f);
    g_current.projection.Identity();
    g_current.view.Identity();
    g_current.viewProjection.Identity();
    g_current.inverseViewProjection.Identity();
    // Planes of all zeros give every point a distance of 0, which TestBoxBox does not count as
    // outside, so nothing is culled before the first Apply.
    g_current.volume = VESKBOX{};
}

}  // namespace

// A second call keeps the existing table and its entries and only resets the current state.
bool Initialize() {
    if (!g_cameras) {
        g_cameras = static_cast<VESKCAMERA*>(Vesk::MemAlloc(sizeof(VESKCAMERA) * kCameraCount));
        if (!g_cameras) return false;
        // MemAlloc gives raw memory, so each entry is constructed in place before ResetEntry
        // touches its matrices and pose.
        for (uint32_t i = 0; i < kCameraCount; ++i) new (&g_cameras[i]) VESKCAMERA;
        for (uint32_t i = 0; i < kCameraCount; ++i) ResetEntry(i);
    }
    ResetCurrent();
    return true;
}

void Finalize() {
    if (!g_cameras) return;
    for (uint32_t i = 0; i < kCameraCount; ++i) {
        VESKCAMERA& camera = g_cameras[i];
        // Only an entry whose last reference goes here is reset, but the table is freed afterwards
        // whatever counts remain.
        if (camera.inUse && camera.refCount > 0 && --camera.refCount == 0) ResetEntry(i);
    }
    Vesk::MemFree(g_cameras);
    g_cameras = nullptr;
}

void ResetEntry(uint32_t index) {
    if (!g_cameras || index >= kCameraCount) return;
    VESKCAMERA& camera = g_cameras[index];
    camera.inUse = 0;
    camera.refCount = 0;
    camera.projection.Identity();
    camera.view.Identity();
    camera.viewProjection.Identity();
    camera.eye.Set(0.0f, 0.0f, 0.0f);
    camera.pose.Reset();
}

// Indexes outside the table are ignored rather than read past its end.
void Apply(int32_t index) {
    // The sign is tested before the cast, since -1 as unsigned would become a huge index.
    if (index < 0 || !g_cameras || static_cast<uint32_t>(index) >= kCameraCount) return;
    const VESKCAMERA& camera = g_cameras[index];
    g_current.eye = camera.eye;
    g_current.projection.Copy(camera.projection);
    g_current.view.Copy(camera.view);
    g_current.viewProjection.Copy(camera.viewProjection);
    // The inverse is not stored in the entry; it is computed here from the matrix just copied, and
    // the volume below needs it.
    g_current.inverseViewProjection.Inverse(g_current.viewProjection);
    // Direct3D's clip volume: x and y from -1 to 1, z from 0 to 1.
    VeskCollision::BuildBoxProjected(&g_current.volume, CVector3(-1, -1, 0), CVector3(1, 1, 1),
                                     g_current.inverseViewProjection);
    if (d3d::Device* device = Vesk3D::GetDevice()) {
        device->SetTransform(d3d::TS_VIEW, g_current.view.m);
        device->SetTransform(d3d::TS_PROJECTION, g_current.projection.m);
    }
}

const VESKCAMERA* GetCameras() {
    return g_cameras;
}

const CVector3& GetEyePosition() {
    return g_current.eye;
}

void GetMatrix(CMatrix* projection, CMatrix* view, CMatrix* viewProjection,
               CMatrix* inverseViewProjection) {
    if (projection) projection->Copy(g_current.projection);
    if (view) view->Copy(g_current.view);
    if (viewProjection) viewProjection->Copy(g_current.viewProjection);
    if (inverseViewProjection) inverseViewProjection->Copy(g_current.inverseViewProjection);
}

// A table entry answers with its pose's position, not its eye field. An index past the table
// leaves *out as it was.
void GetPosition(int32_t index, CVector3* out) {
    if (!out) return;
    if (index < 0) {
        *out = g_current.eye;
    } else if (g_cameras && static_cast<uint32_t>(index) < kCameraCount) {
        *out = g_cameras[index].pose.GetPosition();
    }
}

const VESKBOX& GetViewVolume() {
    return g_current.volume;
}

bool IsVisible(const VESKBOX& box) {
    return VeskCollision::TestBoxBox(g_current.volume, box);
}

}  // namespace VeskCamera
