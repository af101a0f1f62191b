// 3D sprites: a triangle batch placed in space with up to four stage textures and builders of
// textured shapes (the rectangle the 3D text sprites use, rings, cylinder walls, ribbons); the
// global CSprite3DMgr and its facade.
#pragma once
#include <cstdint>

#include "library/3d/primitive3d.h"
#include "library/3d/primitive3d_mgr.h"
#include "library/core/vesk_texture.h"

class CSprite3D : public CPrimitive3D {
  public:
    explicit CSprite3D(CBaseMgr* manager) : CPrimitive3D(manager) {}
    // Releases the four stage textures.
    ~CSprite3D() override;

    bool Create(uint32_t capacity, uint32_t textureSets) override;
    // Binds the four stage textures (an empty one unbinds its stage), then draws the batch.
    void Render() override;
    // On a 3D sprite this keeps the texture (none allowed) for the stage instead of binding it
    // (Render binds the four): it replaces the stage's texture, which is released, and the new
    // one gets a reference. Stages 4 and above are ignored (D3DERR_INVALIDCALL).
    d3d::HRESULT SetTexture(uint32_t stage, CTexture* texture) override;
    CTexture* GetTexture(uint32_t stage) const { return stage < 4 ? textures_[stage] : nullptr; }

    // Texture rectangles are in pixels of the stage's texture (x, y, width, height); stages at or
    // beyond the stage count, or without a texture, get coordinates 0. Whatever does not fit in
    // the batch is dropped.

    // One rectangle of width x height centred on the origin of the placement: its corners are
    // transformed by the matrix (translation included), then moved by (x, y, z). The corner at
    // (+w/2, +h/2) takes the rectangle's left and top.
    virtual void PushQuad(const CMatrix& placement, float x, float y, float z, float width,
                          float height, const VESKRECT* rects, uint32_t colour, uint32_t stages);
    void PushQuad(const CStyle& pose, float x, float y, float z, float width, float height,
                  const VESKRECT* rects, uint32_t colour, uint32_t stages) {
        PushQuad(pose.GetWorldMatrix(), x, y, z, width, height, rects, colour, stages);
    }
    // A flat ring in the placement's xy plane between radius 1 (colour 1, the rectangles' right
    // edge) and radius 2 (colour 2, the left edge), in segments starting at -y and running
    // towards +x; each segment takes the whole rectangle, its bottom at the segment's first
    // angle. The rectangles' y and bottom are multiplied by vScale. The matrix turns and scales
    // the corners (its translation is not applied), then they are moved by (x, y, z). Nothing
    // for fewer than one segment.
    virtual void PushRing(const CMatrix& placement, float x, float y, float z,
                          const VESKRECT* rects, float radius1, float radius2, uint32_t colour1,
                          uint32_t colour2, int32_t segments, float vScale, uint32_t stages);
    void PushRing(const CStyle& pose, float x, float y, float z, const VESKRECT* rects,
                  float radius1, float radius2, uint32_t colour1, uint32_t colour2,
                  int32_t segments, float vScale, uint32_t stages) {
        PushRing(pose.GetWorldMatrix(), x, y, z, rects, radius1, radius2, colour1, colour2,
                 segments, vScale, stages);
    }
    // The open wall of a cylinder about the placement's z axis, from z = -height/2 (the
    // rectangles' right edge) to +height/2 (the left edge), in segments as the ring's, the
    // rectangles' top at a segment's first angle; placed as the ring is.
    virtual void PushCylinder(const CMatrix& placement, float x, float y, float z,
                              const VESKRECT* rects, float radius, float height, uint32_t colour,
                              int32_t segments, float vScale, uint32_t stages);
    void PushCylinder(const CStyle& pose, float x, float y, float z, const VESKRECT* rects,
                      float radius, float height, uint32_t colour, int32_t segments, float vScale,
                      uint32_t stages) {
        PushCylinder(pose.GetWorldMatrix(), x, y, z, rects, radius, height, colour, segments,
                     vScale, stages);
    }
    // A ribbon through count points, in the builder's plane: each point reaches its width to
    // either side along the plane's second axis (y for XY and YZ, z for XZ), turned by its
    // 16-bit angle. The texture of stage 0 runs from the rectangle's top at the first point to
    // its bottom at the last, its left edge on the minus side. Each point has its colour.
    // Nothing for fewer than two points or a missing array.
    virtual void PushStripXY(const float* x, const float* y, const float* z, const float* width,
                             const uint32_t* angle, const uint32_t* colour, uint32_t count,
                             const VESKRECT* rect);
    virtual void PushStripYZ(const float* x, const float* y, const float* z, const float* width,
                             const uint32_t* angle, const uint32_t* colour, uint32_t count,
                             const VESKRECT* rect);
    virtual void PushStripXZ(const float* x, const float* y, const float* z, const float* width,
                             const uint32_t* angle, const uint32_t* colour, uint32_t count,
                             const VESKRECT* rect);

  private:
    // Texture coordinates of each stage below the stage count: left, top, right, bottom.
    struct StageCoords {
        float u0[4] = {}, v0[4] = {}, u1[4] = {}, v1[4] = {};
    };
    StageCoords Coords(const VESKRECT* rects, uint32_t stages, float vScale) const;
    enum class Plane { XY, YZ, XZ };
    void PushStrip(Plane plane, const float* x, const float* y, const float* z, const float* width,
                   const uint32_t* angle, const uint32_t* colour, uint32_t count,
                   const VESKRECT* rect);

    CTexture* textures_[4] = {};
};

namespace VeskSprite3D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every 3D sprite of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();

// A new 3D sprite from the manager, under the module lock; null on failure or before the start.
CSprite3D* Create(uint32_t capacity, uint32_t textureSets);
CSprite3DMgr* GetManager();

}  // namespace VeskSprite3D
