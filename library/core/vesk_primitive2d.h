// 2D triangle batches: pre-transformed triangles, converted, clipped to the scissor rectangle,
// optionally sorted into depth buckets and drawn as one triangle list; their manager and the
// module over it.
#pragma once
#include "library/core/primitive2d_base.h"

class CPrimitive2D : public CPrimitive2DBase {
  public:
    static constexpr uint32_t kBuckets = 8191;
    static constexpr uint32_t kNodeSize = 160;  // three vertices of at most 52 bytes, then a link
    static constexpr uint32_t kLinkOffset = 156;
    static constexpr uint32_t kMaxClipped = 7;  // polygon vertices after the four edges

    explicit CPrimitive2D(CBaseMgr* manager) : CPrimitive2DBase(manager) {}
    ~CPrimitive2D() override;

    // n triangles, three vertices each; false when one did not fit (those before it stay, the
    // rest are not pushed). With sorting, triangles beyond the depth range are dropped.
    bool Push(const VESKVERTEX2D* triangles, uint32_t n) override;
    // Empties the batch and the request count.
    void Begin() override;
    // Copies the batch into the vertex buffer (deepest triangles first when sorted).
    void End() override;
    // Draws the batch as one triangle list; sets no texture or render state.
    void Render() override;

    // The triangle against the scissor, as a triangle list of 0 to 15 vertices in out; the
    // number of vertices.
    virtual uint32_t ClipTriangle(const VESKVERTEX2D* triangle, VESKVERTEX2D* out);
    // One edge of the polygon (n vertices in, the count out); Sutherland-Hodgman.
    virtual uint32_t ClipLeft(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out);
    virtual uint32_t ClipTop(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out);
    virtual uint32_t ClipRight(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out);
    virtual uint32_t ClipBottom(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out);
    // The shared vertex conversion of the three vertices (positions are not rounded).
    virtual void ConvertTriangle(const VESKVERTEX2D* in, VESKVERTEX2D* out);
    // count vertices (a multiple of 3) of vertex type 0 to 4, optionally sorted by depth.
    virtual bool Create(uint32_t count, int32_t vertexType, bool sort);
    // A new capacity; everything stored is discarded.
    virtual bool Resize(uint32_t count);

  private:
    // The store (or the node store and the sort list) for the capacity; with log, the lines of
    // Create.
    bool AllocateStores(bool log);
};

class CPrimitive2DMgr : public CPrimitive2DBaseMgr {
  public:
    explicit CPrimitive2DMgr(d3d::Device* device) : CPrimitive2DBaseMgr(device) {}
    virtual CPrimitive2D* Create(uint32_t count, int32_t vertexType, bool sort);
};

namespace VeskPrimitive2D {

bool Initialize();
void Finalize();
void OnLostDevice();
void OnResetDevice();
void SetZoom(bool on, float x, float y, float scale);
void SetPerspective(bool on, float x, float y, float factor);
CPrimitive2DMgr* GetManager();

}  // namespace VeskPrimitive2D
