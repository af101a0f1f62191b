// Hit and visibility geometry: a convex volume of eight corners and six inward planes, the tests
// of two volumes, a segment against a face and a ray against a triangle, and the fixed-capacity
// list of hit records a mesh keeps.
#pragma once
#include <cstdint>

#include "library/3d/matrix.h"
#include "library/core/base_object.h"

// Corner i takes x from the max corner when bit 0 of i is set, y with bit 1, z with bit 2. A
// point p is outside plane k when a x + b y + c z + d < 0; the planes are near, far, left,
// right, top, bottom.
struct VESKBOX {
    CVector3 corners[8];
    float planes[6][4];
};

namespace VeskCollision {

// The box from min to max with its corners moved by the matrix (affine: no division by w), then
// its planes.
void BuildBox(VESKBOX* out, const CVector3& min, const CVector3& max, const CMatrix& matrix);
// The same with the corners divided by w (a clip box taken back through an inverse projection).
void BuildBoxProjected(VESKBOX* out, const CVector3& min, const CVector3& max,
                       const CMatrix& matrix);
// True when the two volumes overlap.
bool TestBoxBox(const VESKBOX& a, const VESKBOX& b);
// True when the segment p0 p1 crosses the plane inside the convex face (four corners in order);
// the crossing point goes to *hit when given.
bool SegmentQuad(const CVector3& p0, const CVector3& p1, const CVector3* face, const float* plane,
                 CVector3* hit);
// The ray from o through p against triangle a b c: distance along the unit direction, and the
// weights of b and c. u and v are written before they are tested, so a miss after them leaves
// their unscaled values.
bool RayTriangle(const CVector3& o, const CVector3& p, const CVector3& a, const CVector3& b,
                 const CVector3& c, float* t, float* u, float* v);

}  // namespace VeskCollision

// Records of four vectors, up to a capacity fixed at construction.
class CCollisionBuffer : public CBaseObject {
  public:
    explicit CCollisionBuffer(uint32_t capacity);
    ~CCollisionBuffer() override;

    virtual void Clear() { count_ = 0; }
    // False when full; else appends the four vectors as the next record.
    virtual bool Add(const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d);
    // False when there is no record index; else copies its vectors into the outputs given.
    virtual bool Get(uint32_t index, CVector3* a, CVector3* b, CVector3* c, CVector3* d) const;
    virtual uint32_t GetCount() const { return count_; }

  private:
    uint32_t capacity_;
    uint32_t count_ = 0;
    CVector3* records_[4] = {};
};
