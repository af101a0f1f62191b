// 3D sprites: a triangle batch placed in space with up to four stage textures and the
// rectangle builder the 3D text sprites use; the global CSprite3DMgr and its facade.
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
    // The texture (none allowed) replaces the stage's, which is released; the new one gets a
    // reference. Stages 4 and above are ignored.
    virtual void AttachTexture(uint32_t stage, CTexture* texture);
    CTexture* GetTexture(uint32_t stage) const { return stage < 4 ? textures_[stage] : nullptr; }

    // One textured rectangle of width x height centred on the origin of the placement: its
    // corners are transformed by the matrix (translation included), then moved by (x, y, z).
    // rects: one source rectangle per stage in pixels of that stage's texture; stages beyond
    // the count, or without a texture, get coordinates 0. The corner at (+w/2, +h/2) takes the
    // rectangle's left and top. Nothing is pushed once the batch is full.
    virtual void PushQuad(const CMatrix& placement, float x, float y, float z, float width,
                          float height, const VESKRECT* rects, uint32_t colour, uint32_t stages);
    void PushQuad(const CStyle& pose, float x, float y, float z, float width, float height,
                  const VESKRECT* rects, uint32_t colour, uint32_t stages) {
        PushQuad(pose.GetWorldMatrix(), x, y, z, width, height, rects, colour, stages);
    }

  private:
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
