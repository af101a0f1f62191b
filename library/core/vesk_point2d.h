// 2D points: a batch of untextured pre-transformed points, its manager and the module over it.
#pragma once
#include "library/core/primitive2d_base.h"

class CPoint2D : public CPrimitive2DBase {
  public:
    explicit CPoint2D(CBaseMgr* manager) : CPrimitive2DBase(manager) {}
    ~CPoint2D() override;

    // Converts, tests against the scissor and stores n points; false when one did not fit
    // (those before it stay, the rest are not pushed). A batch holds count - 1 points.
    bool Push(const VESKVERTEX2D* vertices, uint32_t n) override;
    // Empties the batch; the request count runs on from creation.
    void Begin() override;
    // Copies the stored points into the vertex buffer.
    void End() override;
    // Draws the batch as one point list; sets no texture or render state.
    void Render() override;

    // Rounds x and y to whole pixels, then the shared vertex conversion.
    virtual void ConvertPoint(const VESKVERTEX2D& in, VESKVERTEX2D* out);
    // A vertex buffer and a store for count vertices.
    virtual bool Create(uint32_t count);
};

class CPoint2DMgr : public CPrimitive2DBaseMgr {
  public:
    explicit CPoint2DMgr(d3d::Device* device) : CPrimitive2DBaseMgr(device) {}
    // A new batch with one reference, or null (already released) when it could not be built.
    virtual CPoint2D* Create(uint32_t count);
};

namespace VeskPoint2D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every 2D point of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// Forward to every batch of the manager, without the lock.
void SetZoom(bool on, float x, float y, float scale);
void SetPerspective(bool on, float x, float y, float factor);
// The manager, without a reference; null outside Initialize and Finalize.
CPoint2DMgr* GetManager();

}  // namespace VeskPoint2D
