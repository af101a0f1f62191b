// Hit and visibility geometry.
#include "library/3d/collision.h"

#include <cmath>

#include "library/core/vesk_memory.h"

namespace VeskCollision {
namespace {

// The faces: corners in order round each, the corners whose differences give the normal (first
// minus second, cross first minus third), and the corner the distance is taken from.
struct FaceRule {
    int corners[4];
    int n0, n1, n2;
};
// The corner order makes each normal point inward. For a unit box at the origin the near face
// gives (-1, 0, 0) x (0, -1, 0) = (0, 0, 1), towards the far side, with d = 0.
constexpr FaceRule kFaces[6] = {
    {{0, 2, 3, 1}, 0, 1, 2},  // near: (c0 - c1) x (c0 - c2), d from c0
    {{4, 5, 7, 6}, 6, 7, 5},  // far
    {{0, 4, 6, 2}, 2, 6, 4},  // left
    {{1, 3, 7, 5}, 7, 3, 5},  // right
    {{2, 6, 7, 3}, 2, 3, 6},  // top
    {{0, 4, 5, 1}, 1, 0, 4},  // bottom
};
// The twelve edges as corner pairs. The two numbers of a pair differ in one bit, so each edge runs
// along one axis of the box before it is transformed.
constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                               {4, 6}, {5, 7}, {0, 4}, {2, 6}, {1, 5}, {3, 7}};

void BuildCorners(VESKBOX* out, const CVector3& min, const CVector3& max) {
    // The bits of i choose the limits: corner 5 is binary 101 and takes max.x, min.y and max.z.
    for (int i = 0; i < 8; ++i)
        out->corners[i].Set(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
}

void BuildPlanes(VESKBOX* out) {
    for (int k = 0; k < 6; ++k) {
        const FaceRule& f = kFaces[k];
        const CVector3& base = out->corners[f.n0];
        CVector3 e1, e2, n;
        base.Subtract(&e1, out->corners[f.n1]);
        base.Subtract(&e2, out->corners[f.n2]);
        // With a normal of unit length, Distance returns a true distance, positive on the inner
        // side.
        n.Cross(e1, e2).Normalize();
        out->planes[k][0] = n.x;
        out->planes[k][1] = n.y;
        out->planes[k][2] = n.z;
        out->planes[k][3] = -n.Dot(base);
    }
}

float Distance(const float* plane, const CVector3& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

// The outcodes of b's corners against a's planes: true when a corner lies inside all of them
// (*overlap), or when all corners lie outside one plane (*apart).
void Classify(const VESKBOX& a, const VESKBOX& b, bool* overlap, bool* apart) {
    // Starts with all six plane bits set, and each corner keeps only the planes it is outside of
    // too. Codes 000101 and 000001 leave 000001, so one plane has every corner outside. A corner
    // with code 0 clears it, so overlap and apart are never both true.
    uint32_t shared = 0x3F;
    *overlap = false;
    for (const CVector3& corner : b.corners) {
        uint32_t code = 0;
        for (int k = 0; k < 6; ++k)
            if (Distance(a.planes[k], corner) < 0) code |= 1u << k;
        if (code == 0) *overlap = true;
        shared &= code;
    }
    *apart = shared != 0;
}

// Tries each of the 12 edges of one box against the 6 faces of the other, up to 72 segment tests,
// and stops at the first hit.
bool EdgesHitFaces(const VESKBOX& edges, const VESKBOX& faces) {
    for (const auto& e : kEdges)
        for (int k = 0; k < 6; ++k) {
            CVector3 face[4];
            for (int i = 0; i < 4; ++i) face[i] = faces.corners[kFaces[k].corners[i]];
            if (SegmentQuad(edges.corners[e[0]], edges.corners[e[1]], face, faces.planes[k],
                            nullptr))
                return true;
        }
    return false;
}

// Where the line through p0 and p1 meets the plane; false when it runs parallel.
bool PlaneIntersectLine(const float* plane, const CVector3& p0, const CVector3& p1, CVector3* out) {
    CVector3 d;
    p1.Subtract(&d, p0);
    float denominator = plane[0] * d.x + plane[1] * d.y + plane[2] * d.z;
    // A segment lying in the plane also ends here as no hit.
    if (denominator == 0.0f) return false;
    // The plane z = 0 with p0.z = -1 and p1.z = 3 gives 1 / 4, a quarter of the way from p0. The
    // value is not limited to 0 to 1; SegmentQuad checks first that the ends are not on the same
    // side.
    float t = -Distance(plane, p0) / denominator;
    out->Set(p0.x + d.x * t, p0.y + d.y * t, p0.z + d.z * t);
    return true;
}

}  // namespace

void BuildBox(VESKBOX* out, const CVector3& min, const CVector3& max, const CMatrix& matrix) {
    BuildCorners(out, min, max);
    for (CVector3& c : out->corners) c.TransformCoord(matrix);
    BuildPlanes(out);
}

void BuildBoxProjected(VESKBOX* out, const CVector3& min, const CVector3& max,
                       const CMatrix& matrix) {
    BuildCorners(out, min, max);
    for (CVector3& c : out->corners) {
        const float* m = matrix.m;
        // w must be taken before TransformCoord, which overwrites the corner it is computed from.
        float w = c.x * m[3] + c.y * m[7] + c.z * m[11] + m[15];
        c.TransformCoord(matrix);
        c.Scale(1.0f / w, 1.0f / w, 1.0f / w);
    }
    BuildPlanes(out);
}

// Runs the cheap corner tests first. The second Classify swaps the roles and finds a box lying
// wholly inside the other, where the first sees no corner inside. Boxes that cross like two bars
// have no corner in each other, so only the edge tests settle them.
bool TestBoxBox(const VESKBOX& a, const VESKBOX& b) {
    bool overlap, apart;
    Classify(a, b, &overlap, &apart);
    if (overlap) return true;
    if (apart) return false;
    Classify(b, a, &overlap, &apart);
    if (overlap) return true;
    if (apart) return false;
    return EdgesHitFaces(b, a) || EdgesHitFaces(a, b);
}

bool SegmentQuad(const CVector3& p0, const CVector3& p1, const CVector3* face, const float* plane,
                 CVector3* hit) {
    // A positive product means both ends lie on the same side. An end exactly on the plane gives 0
    // and goes on.
    if (Distance(plane, p0) * Distance(plane, p1) > 0) return false;
    CVector3 point;
    if (!PlaneIntersectLine(plane, p0, p1, &point)) return false;
    // Written before the face test, so a false return can still leave the plane's crossing point
    // here.
    if (hit) *hit = point;
    // Project to 2D by dropping the normal's dominant axis.
    float ax = std::fabs(plane[0]), ay = std::fabs(plane[1]), az = std::fabs(plane[2]);
    auto project = [&](const CVector3& p, float* q) {
        if (ax > ay && ax > az) {
            q[0] = p.y;
            q[1] = p.z;
        } else if (ay > ax && ay > az) {
            q[0] = p.x;
            q[1] = p.z;
        } else {
            q[0] = p.x;
            q[1] = p.y;
        }
    };
    float q[4][2], h[2];
    for (int i = 0; i < 4; ++i) project(face[i], q[i]);
    project(point, h);
    auto cross = [](const float* o, const float* a, const float* b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    // The sign of s is the winding of the projected face, and the point must lie on the matching
    // side of each edge. For the square (0,0) (1,0) (1,1) (0,1), s is 1 and the point (0.5, 0.5)
    // gives 0.5 at each edge.
    float s = cross(q[0], q[1], q[2]);
    for (int i = 0; i < 4; ++i) {
        float e = cross(q[i], q[(i + 1) % 4], h);
        if ((e > 0) == (s < 0)) return false;
    }
    return true;
}

// p only gives the direction: a hit beyond it counts, and t is negative for a triangle behind o.
// With a (0,0,0), b (1,0,0), c (0,1,0) and a ray from (0.25, 0.25, -2) along +z, det is -1 and is
// flipped to 1, giving t = 2 and u = v = 0.25.
bool RayTriangle(const CVector3& o, const CVector3& p, const CVector3& a, const CVector3& b,
                 const CVector3& c, float* t, float* u, float* v) {
    CVector3 dir, e1, e2, pv, tv, qv;
    p.Subtract(&dir, o);
    dir.Normalize();
    b.Subtract(&e1, a);
    c.Subtract(&e2, a);
    pv.Cross(dir, e2);
    float det = e1.Dot(pv);
    if (det > 0) {
        o.Subtract(&tv, a);
    } else {
        // Reversing tv along with det keeps the signs of u, v and t, so both faces of the triangle
        // can be hit.
        a.Subtract(&tv, o);
        det = -det;
    }
    // Rejects a ray nearly parallel to the triangle, before the division by det. The edges are not
    // normalized, so a very small triangle can fall below the limit too.
    if (det < 0.0001f) return false;
    *u = tv.Dot(pv);
    // u is still multiplied by det here, so it is compared with det and not with 1; the division
    // waits until a hit is certain.
    if (*u < 0 || *u > det) return false;
    qv.Cross(tv, e1);
    *v = dir.Dot(qv);
    if (*v < 0 || *u + *v > det) return false;
    *t = e2.Dot(qv);
    float f = 1.0f / det;
    *t *= f;
    *u *= f;
    *v *= f;
    return true;
}

}  // namespace VeskCollision

CCollisionBuffer::CCollisionBuffer(uint32_t capacity) : capacity_(capacity) {
    // Four parallel arrays, one for each vector of a record. At least one element is requested, so
    // a null pointer means a failed allocation even for capacity 0.
    for (CVector3*& r : records_)
        r = static_cast<CVector3*>(Vesk::MemAlloc(sizeof(CVector3) * (capacity ? capacity : 1)));
    // If one array is missing the buffer acts as full: Add refuses every record, and the
    // destructor still handles the arrays that were obtained.
    if (!records_[0] || !records_[1] || !records_[2] || !records_[3]) capacity_ = 0;
}

CCollisionBuffer::~CCollisionBuffer() {
    for (CVector3* r : records_) Vesk::MemFree(r);
}

bool CCollisionBuffer::Add(const CVector3& a, const CVector3& b, const CVector3& c,
                           const CVector3& d) {
    if (count_ >= capacity_) return false;
    records_[0][count_] = a;
    records_[1][count_] = b;
    records_[2][count_] = c;
    records_[3][count_] = d;
    ++count_;
    return true;
}

bool CCollisionBuffer::Get(uint32_t index, CVector3* a, CVector3* b, CVector3* c,
                           CVector3* d) const {
    if (index >= count_) return false;
    // A null output skips that vector, so a caller can ask for part of a record.
    CVector3* outs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (outs[i]) *outs[i] = records_[i][index];
    return true;
}
