// 2D lines: a batch of untextured pre-transformed lines, clipped to the scissor rectangle, its
// manager and the module over it.
#pragma once
#include "library/core/primitive2d_base.h"

class CLine2D : public CPrimitive2DBase {
  public:
    explicit CLine2D(CBaseMgr* manager) : CPrimitive2DBase(manager) {}
    ~CLine2D() override;

    // n lines, each a start and an end vertex: converted, clipped and stored; false when one
    // did not fit (those before it stay, the rest are not pushed).
    bool Push(const VESKVERTEX2D* vertices, uint32_t n) override;
    void Begin() override;
    void End() override;
    // Draws the batch as one line list; sets no texture or render state.
    void Render() override;

    // The line (two vertices, in place) against the scissor: 0 when it lies wholly beyond one
    // edge, else 2.
    virtual uint32_t ClipLine(VESKVERTEX2D* line);
    // One edge each; an endpoint beyond the edge moves onto it.
    virtual void ClipLeft(VESKVERTEX2D* line);
    virtual void ClipTop(VESKVERTEX2D* line);
    virtual void ClipRight(VESKVERTEX2D* line);
    virtual void ClipBottom(VESKVERTEX2D* line);
    // Both endpoints rounded to whole pixels, then the shared vertex conversion.
    virtual void ConvertLine(const VESKVERTEX2D* in, VESKVERTEX2D* out);
    // A vertex buffer and a store for count vertices (two a line).
    virtual bool Create(uint32_t count);
};

class CLine2DMgr : public CPrimitive2DBaseMgr {
  public:
    explicit CLine2DMgr(d3d::Device* device) : CPrimitive2DBaseMgr(device) {}
    virtual CLine2D* Create(uint32_t count);
};

namespace VeskLine2D {

bool Initialize();
void Finalize();
void OnLostDevice();
void OnResetDevice();
void SetZoom(bool on, float x, float y, float scale);
void SetPerspective(bool on, float x, float y, float factor);
CLine2DMgr* GetManager();

}  // namespace VeskLine2D
