// 2D sprites and their module.
#include "library/core/vesk_sprite2d.h"

#include <cstring>

#include "library/3d/matrix.h"
#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_math.h"

// Gives back the references that AttachTexture took on the textures still attached.
CSprite2D::~CSprite2D() {
    Vesk::LogRed("CSprite2D Destruct");
    Vesk::LogLineBreak();
    for (CTexture*& texture : textures_) {
        if (texture) texture->Release();
        texture = nullptr;
    }
}

// The sprite takes a reference of its own, so the caller may release its one afterwards. A null
// texture leaves the stage empty, and a stage of 4 or more is ignored. Attach before drawing
// shapes: BuildUV converts with the texture attached at that moment, and a later change does not
// recompute vertices already pushed.
void CSprite2D::AttachTexture(uint32_t stage, CTexture* texture) {
    if (stage >= 4) return;
    textures_[stage] = texture;
    if (texture) texture->AddRef();
}

void CSprite2D::Render() {
    // Sets all four stages, empty ones included, so that none keeps a texture from an earlier
    // setting.
    for (uint32_t s = 0; s < 4; ++s) SetTexture(s, textures_[s]);
    CPrimitive2D::Render();
}

// The texel offset and the texture's own conversion are applied here, at build time.
void CSprite2D::BuildUV(const VESKRECT* uvRects, uint32_t stages, float vScale,
                        StageUV* out) const {
    // The offset pulls both ends of the rectangle inwards, which keeps filtering from picking up
    // neighbouring texels. With an offset of 0.5, x 16 and width 32 run from 16.5 to 47.5 before
    // the texture converts them.
    const float o = VeskTexture::GetTexelOffset();
    for (uint32_t s = 0; s < 4; ++s) {
        // Skipped stages get zeros, so the code that copies the coordinates can always run over
        // all four stages.
        out[s] = {0.0f, 0.0f, 0.0f, 0.0f};
        CTexture* texture = textures_[s];
        if (s >= stages || !texture || !uvRects) continue;
        const VESKRECT& r = uvRects[s];
        out[s].l = VeskTexture::PixelToTexelU(texture, r.x + o);
        // `vScale` multiplies the pixel position before conversion, so 2 stretches a rectangle at
        // y 0 over twice its height in the texture.
        out[s].t = VeskTexture::PixelToTexelV(texture, (r.y + o) * vScale);
        out[s].r = VeskTexture::PixelToTexelU(texture, r.x + r.w - o);
        out[s].b = VeskTexture::PixelToTexelV(texture, (r.y + r.h - o) * vScale);
    }
}

namespace {

VESKVERTEX2D Vertex(float x, float y, float z, uint32_t colour) {
    VESKVERTEX2D v;
    // Clears the fields not set here, such as the texture coordinates, which PushTriangle and
    // DrawRibbon fill for stage 0 only.
    std::memset(&v, 0, sizeof v);
    v.x = x;
    v.y = y;
    v.z = z;
    // The positions are already in screen space; 1 means that no perspective division applies to
    // them.
    v.rhw = 1.0f;
    v.diffuse = colour;
    return v;
}

// Which corner of the stage rectangle a vertex takes.
enum Corner { kLT, kLB, kRT, kRB };

// Takes one array per side, indexed by stage, and gives the vertex the same corner in all four
// stages: kRB, for instance, takes `r` and `b` of each.
void SetUV(VESKVERTEX2D* v, const float* l, const float* t, const float* r, const float* b,
           Corner corner) {
    for (int s = 0; s < 4; ++s) {
        v->uv[s][0] = corner == kLT || corner == kLB ? l[s] : r[s];
        v->uv[s][1] = corner == kLT || corner == kRT ? t[s] : b[s];
    }
}

CMatrix RotationOf(uint32_t ax, uint32_t ay, uint32_t az) {
    CMatrix m;
    m.Rotation(int32_t(ax), int32_t(ay), int32_t(az));
    return m;
}

// A point on the circle at the angle (table sine and cosine).
void OnCircle(int32_t angle, float radius, float* x, float* y) {
    *x = VeskMath::Cos(uint32_t(angle)) * radius;
    *y = VeskMath::Sin(uint32_t(angle)) * radius;
}

// The segment's two border angles: angle 0 of the ring is straight up.
void SegmentAngles(int32_t i, int32_t segments, uint32_t start, int32_t* a0, int32_t* a1) {
    *a0 = int32_t(int64_t(i) * 65536 / segments - 16384 + start);
    *a1 = int32_t(int64_t(i + 1) * 65536 / segments - 16384 + start);
}

}  // namespace

// Common end of the square functions. The arrays must list the corners as top-left, top-right,
// bottom-right, bottom-left, since the texture corners are assigned by that order. The result is
// that of Push.
bool CSprite2D::PushSquare(const float* xs, const float* ys, const float* zs, uint32_t colour,
                           const StageUV* uv) {
    float l[4], t[4], r[4], b[4];
    for (int s = 0; s < 4; ++s) l[s] = uv[s].l, t[s] = uv[s].t, r[s] = uv[s].r, b[s] = uv[s].b;
    VESKVERTEX2D tl = Vertex(xs[0], ys[0], zs[0], colour), tr = Vertex(xs[1], ys[1], zs[1], colour),
                 br = Vertex(xs[2], ys[2], zs[2], colour), bl = Vertex(xs[3], ys[3], zs[3], colour);
    SetUV(&tl, l, t, r, b, kLT);
    SetUV(&tr, l, t, r, b, kRT);
    SetUV(&br, l, t, r, b, kRB);
    SetUV(&bl, l, t, r, b, kLB);
    // Two triangles that share the diagonal from top-left to bottom-right and run round in the
    // same direction.
    const VESKVERTEX2D triangles[6] = {tl, tr, br, br, bl, tl};
    return Push(triangles, 2);
}

bool CSprite2D::DrawSquare(const VESKRECT& rect, float z, const VESKRECT* uvRects, uint32_t colour,
                           uint32_t stages) {
    StageUV uv[4];
    BuildUV(uvRects, stages, 1.0f, uv);
    const float left = rect.x, top = rect.y, right = rect.x + rect.w, bottom = rect.y + rect.h;
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float zs[4] = {z, z, z, z};
    return PushSquare(xs, ys, zs, colour, uv);
}

// Turns the corners in the screen plane about the rectangle's centre moved by the pivot, while the
// texture coordinates stay with their corners.
bool CSprite2D::DrawSquareRotate(const VESKRECT& rect, float z, const VESKRECT* uvRects,
                                 uint32_t colour, uint32_t angle, uint32_t stages, float pivotX,
                                 float pivotY) {
    StageUV uv[4];
    BuildUV(uvRects, stages, 1.0f, uv);
    const float left = rect.x, top = rect.y, right = rect.x + rect.w, bottom = rect.y + rect.h;
    const float cx = (left + right) / 2 + pivotX, cy = (top + bottom) / 2 + pivotY;
    float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float zs[4] = {z, z, z, z};
    for (int i = 0; i < 4; ++i) {
        // Each corner is made relative to the centre, turned and moved back. For a rectangle at
        // (10, 20) of 40 by 20 without a pivot the centre is (30, 30); the corner (10, 20) becomes
        // (-20, -10), a half turn makes it (20, 10), and it lands on (50, 40).
        VESKPOINT p{xs[i] - cx, ys[i] - cy};
        VeskMath::RotatePoint(&p, angle);
        xs[i] = p.x + cx;
        ys[i] = p.y + cy;
    }
    return PushSquare(xs, ys, zs, colour, uv);
}

// Turns the rectangle about its own centre in space. The corners start around the origin so that
// the matrix turns them in place, and the position is added afterwards.
bool CSprite2D::DrawSquareRotateXYZ(const VESKRECT& rect, float z, const VESKRECT* uvRects,
                                    uint32_t colour, uint32_t angleX, uint32_t angleY,
                                    uint32_t angleZ, uint32_t stages) {
    StageUV uv[4];
    BuildUV(uvRects, stages, 1.0f, uv);
    const float cx = rect.x + rect.w / 2, cy = rect.y + rect.h / 2;
    const float hw = rect.w / 2, hh = rect.h / 2;
    const CMatrix m = RotationOf(angleX, angleY, angleZ);
    // Top-left, top-right, bottom-right, bottom-left.
    const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
    float xs[4], ys[4], zs[4];
    for (int i = 0; i < 4; ++i) {
        CVector3 p(dx[i], dy[i], 0.0f);
        p.TransformCoord(m);
        xs[i] = p.x + cx;
        ys[i] = p.y + cy;
        // A tilted corner leaves the plane, so each gets its own depth around `z`.
        zs[i] = p.z + z;
    }
    return PushSquare(xs, ys, zs, colour, uv);
}

// The matrix alone decides where the square lies; there is no destination rectangle. The size
// comes from the stage 0 source rectangle in pixels: 64 by 32 gives corners at 32 and 16 either
// side of the origin before the transform.
bool CSprite2D::DrawSquareMatrix(const CMatrix& matrix, const VESKRECT* uvRects, uint32_t colour,
                                 uint32_t stages) {
    StageUV uv[4];
    BuildUV(uvRects, stages, 1.0f, uv);
    // Without source rectangles the size is zero and all four corners fall on one point.
    const float hw = uvRects ? uvRects[0].w / 2 : 0.0f, hh = uvRects ? uvRects[0].h / 2 : 0.0f;
    const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
    float xs[4], ys[4], zs[4];
    for (int i = 0; i < 4; ++i) {
        CVector3 p(dx[i], dy[i], 0.0f);
        p.TransformCoord(matrix);
        xs[i] = p.x;
        ys[i] = p.y;
        zs[i] = p.z;
    }
    return PushSquare(xs, ys, zs, colour, uv);
}

// Builds a ring as one quad per segment between the two radii. The whole source rectangle is
// repeated on each segment: its left edge lies on `radius2` and its right edge on `radius1`, while
// its bottom is at the segment's first angle and its top at the second.
void CSprite2D::PushRing(float x, float y, float z, const VESKRECT* uvRects, float radius1,
                         float radius2, uint32_t colour1, uint32_t colour2, int32_t segments,
                         uint32_t start, const CMatrix* rotation, float vScale, uint32_t stages) {
    // Also keeps SegmentAngles from dividing by zero.
    if (segments <= 0) return;
    StageUV uv[4];
    BuildUV(uvRects, stages, vScale, uv);
    float l[4], t[4], r[4], b[4];
    for (int s = 0; s < 4; ++s) l[s] = uv[s].l, t[s] = uv[s].t, r[s] = uv[s].r, b[s] = uv[s].b;
    // Rotation happens around the ring's own centre, and x, y and z are added only afterwards; the
    // other order would swing the ring around the screen origin.
    auto point = [&](int32_t angle, float radius, uint32_t colour) {
        float px, py;
        OnCircle(angle, radius, &px, &py);
        if (!rotation) return Vertex(px + x, py + y, z, colour);
        CVector3 p(px, py, 0.0f);
        p.TransformCoord(*rotation);
        return Vertex(p.x + x, p.y + y, p.z + z, colour);
    };
    for (int32_t i = 0; i < segments; ++i) {
        int32_t a0, a1;
        // With 4 segments and start 0, segment 0 runs from -16384 to 0, a quarter turn from the
        // top to the right. A segment's second angle is computed just like the next one's first,
        // so neighbours meet without a gap.
        SegmentAngles(i, segments, start, &a0, &a1);
        VESKVERTEX2D v0 = point(a0, radius2, colour2), v1 = point(a1, radius2, colour2),
                     v2 = point(a1, radius1, colour1), v4 = point(a0, radius1, colour1);
        SetUV(&v0, l, t, r, b, kLB);
        SetUV(&v1, l, t, r, b, kLT);
        SetUV(&v2, l, t, r, b, kRT);
        SetUV(&v4, l, t, r, b, kRB);
        // Both triangles share the edge from v0 to v2.
        const VESKVERTEX2D triangles[6] = {v0, v1, v2, v2, v4, v0};
        Push(triangles, 2);
    }
}

// `colour1` belongs to `radius1` and `colour2` to `radius2`, so different colours give a gradient
// across the ring's width.
void CSprite2D::DrawRing(float x, float y, float z, const VESKRECT* uvRects, float radius1,
                         float radius2, uint32_t colour1, uint32_t colour2, int32_t segments,
                         float vScale, uint32_t stages) {
    PushRing(x, y, z, uvRects, radius1, radius2, colour1, colour2, segments, 0, nullptr, vScale,
             stages);
}

// Only shifts the angles, so the ring turns in its plane, texture included, and needs no matrix.
void CSprite2D::DrawRingRotate(float x, float y, float z, const VESKRECT* uvRects, float radius1,
                               float radius2, uint32_t colour1, uint32_t colour2, int32_t segments,
                               uint32_t startAngle, float vScale, uint32_t stages) {
    PushRing(x, y, z, uvRects, radius1, radius2, colour1, colour2, segments, startAngle, nullptr,
             vScale, stages);
}

void CSprite2D::DrawRingRotateXYZ(float x, float y, float z, const VESKRECT* uvRects, float radius1,
                                  float radius2, uint32_t colour1, uint32_t colour2,
                                  int32_t segments, uint32_t angleX, uint32_t angleY,
                                  uint32_t angleZ, float vScale, uint32_t stages) {
    const CMatrix m = RotationOf(angleX, angleY, angleZ);
    PushRing(x, y, z, uvRects, radius1, radius2, colour1, colour2, segments, 0, &m, vScale, stages);
}

// Builds the wall of a cylinder whose axis is z, with `depth` split evenly around the centre: 100
// gives rims at -50 and 50. As with the ring, each segment shows the whole source rectangle. There
// are no end caps.
void CSprite2D::PushCylinder(float x, float y, float z, const VESKRECT* uvRects, float radius,
                             float depth, uint32_t colour, int32_t segments, uint32_t start,
                             const CMatrix* rotation, float vScale, uint32_t stages) {
    if (segments <= 0) return;
    StageUV uv[4];
    BuildUV(uvRects, stages, vScale, uv);
    float l[4], t[4], r[4], b[4];
    for (int s = 0; s < 4; ++s) l[s] = uv[s].l, t[s] = uv[s].t, r[s] = uv[s].r, b[s] = uv[s].b;
    const float half = depth / 2;
    // `d` is the distance along the axis. With a rotation it is turned together with the circle
    // point; without one it is simply added to z.
    auto point = [&](int32_t angle, float d) {
        float px, py;
        OnCircle(angle, radius, &px, &py);
        if (!rotation) return Vertex(px + x, py + y, z + d, colour);
        CVector3 p(px, py, d);
        p.TransformCoord(*rotation);
        return Vertex(p.x + x, p.y + y, p.z + z, colour);
    };
    for (int32_t i = 0; i < segments; ++i) {
        int32_t a0, a1;
        SegmentAngles(i, segments, start, &a0, &a1);
        VESKVERTEX2D v0, v1, v2, v4;
        // The two cases differ in vertex order as well as in texture corners. Unturned, the left
        // edge lies on the +half rim and the top at the first angle; turned, the left edge lies on
        // the -half rim and the top at the second angle. The vertices also run round the opposite
        // way, so a change to one case must not be copied blindly to the other.
        if (!rotation) {
            v0 = point(a0, -half), v1 = point(a0, half), v2 = point(a1, half),
            v4 = point(a1, -half);
            SetUV(&v0, l, t, r, b, kRT);
            SetUV(&v1, l, t, r, b, kLT);
            SetUV(&v2, l, t, r, b, kLB);
            SetUV(&v4, l, t, r, b, kRB);
        } else {
            // Turned in space, the texture runs the other way in both directions.
            v0 = point(a0, -half), v1 = point(a1, -half), v2 = point(a1, half),
            v4 = point(a0, half);
            SetUV(&v0, l, t, r, b, kLB);
            SetUV(&v1, l, t, r, b, kLT);
            SetUV(&v2, l, t, r, b, kRT);
            SetUV(&v4, l, t, r, b, kRB);
        }
        const VESKVERTEX2D triangles[6] = {v0, v1, v2, v2, v4, v0};
        Push(triangles, 2);
    }
}

void CSprite2D::DrawCylinder(float x, float y, float z, const VESKRECT* uvRects, float radius,
                             float depth, uint32_t colour, int32_t segments, float vScale,
                             uint32_t stages) {
    PushCylinder(x, y, z, uvRects, radius, depth, colour, segments, 0, nullptr, vScale, stages);
}

void CSprite2D::DrawCylinderRotate(float x, float y, float z, const VESKRECT* uvRects, float radius,
                                   float depth, uint32_t colour, int32_t segments,
                                   uint32_t startAngle, float vScale, uint32_t stages) {
    PushCylinder(x, y, z, uvRects, radius, depth, colour, segments, startAngle, nullptr, vScale,
                 stages);
}

// The three angles tilt the axis itself, which a start angle cannot do.
void CSprite2D::DrawCylinderRotateXYZ(float x, float y, float z, const VESKRECT* uvRects,
                                      float radius, float depth, uint32_t colour, int32_t segments,
                                      uint32_t angleX, uint32_t angleY, uint32_t angleZ,
                                      float vScale, uint32_t stages) {
    const CMatrix m = RotationOf(angleX, angleY, angleZ);
    PushCylinder(x, y, z, uvRects, radius, depth, colour, segments, 0, &m, vScale, stages);
}

// Stage 0 only, converted by its texture without the texel offset.
bool CSprite2D::PushTriangle(const VESKVERTEX2D* in, const CMatrix& rotation) {
    // The triangle turns about its centre of gravity: (0, 0), (30, 0) and (0, 30) turn about (10,
    // 10).
    const float gx = (in[0].x + in[1].x + in[2].x) / 3, gy = (in[0].y + in[1].y + in[2].y) / 3;
    VESKVERTEX2D out[3];
    for (int i = 0; i < 3; ++i) {
        CVector3 p(in[i].x - gx, in[i].y - gy, 0.0f);
        p.TransformCoord(rotation);
        // The corners are turned as if they lay in one plane, and each one's own z is added
        // afterwards, so differing input depths do not affect x and y.
        out[i] = Vertex(p.x + gx, p.y + gy, p.z + in[i].z, in[i].diffuse);
        // Without a texture there is nothing to convert by, and the coordinates stay zero.
        if (textures_[0]) {
            out[i].uv[0][0] = VeskTexture::PixelToTexelU(textures_[0], in[i].uv[0][0]);
            out[i].uv[0][1] = VeskTexture::PixelToTexelV(textures_[0], in[i].uv[0][1]);
        }
    }
    return Push(out, 1);
}

// Works on copies, so the caller's vertices are left alone. The unnamed last argument has no
// effect.
bool CSprite2D::DrawTriangleRotate(const VESKVERTEX2D& v1, const VESKVERTEX2D& v2,
                                   const VESKVERTEX2D& v3, uint32_t angle, uint32_t) {
    const VESKVERTEX2D in[3] = {v1, v2, v3};
    return PushTriangle(in, RotationOf(0, 0, angle));
}

bool CSprite2D::DrawTriangleRotateXYZ(const VESKVERTEX2D& v1, const VESKVERTEX2D& v2,
                                      const VESKVERTEX2D& v3, uint32_t angleX, uint32_t angleY,
                                      uint32_t angleZ, uint32_t) {
    const VESKVERTEX2D in[3] = {v1, v2, v3};
    return PushTriangle(in, RotationOf(angleX, angleY, angleZ));
}

// Draws a band through `count` points as `count` - 1 quads, each point bringing its own half
// width, angle and colour. Every array must hold `count` values. Only stage 0 is textured, with
// the source rectangle stretched once over the whole length.
void CSprite2D::DrawRibbon(const float* x, const float* y, const float* z, const float* halfWidth,
                           const uint32_t* angle, const uint32_t* colour, uint32_t count,
                           const VESKRECT& uvRect) {
    // Fewer than two points make no quad, and a single one would also make the divisor below zero.
    if (count < 2 || !x || !y || !z || !halfWidth || !angle || !colour) return;
    StageUV uv[4];
    BuildUV(&uvRect, 1, 1.0f, uv);
    // Half the cross-section at a point: at angle 0 it points along y, so the band then runs along
    // x.
    auto offset = [&](uint32_t i) {
        VESKPOINT d{0.0f, halfWidth[i]};
        VeskMath::RotatePoint(&d, angle[i]);
        return d;
    };
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const VESKPOINT d0 = offset(i), d1 = offset(i + 1);
        // Progress goes by point number, not by distance. With 5 points and a texture running from
        // 0 to 1, the second quad covers 0.25 to 0.5, however far apart its points are.
        const float v0 = uv[0].t + float(i) * (uv[0].b - uv[0].t) / float(count - 1);
        const float v1 = uv[0].t + float(i + 1) * (uv[0].b - uv[0].t) / float(count - 1);
        VESKVERTEX2D a = Vertex(x[i] - d0.x, y[i] - d0.y, z[i], colour[i]);
        VESKVERTEX2D b = Vertex(x[i] + d0.x, y[i] + d0.y, z[i], colour[i]);
        // The far edge is computed just as the next quad computes its near edge, so the quads join
        // without a seam.
        VESKVERTEX2D c = Vertex(x[i + 1] - d1.x, y[i + 1] - d1.y, z[i + 1], colour[i + 1]);
        VESKVERTEX2D d = Vertex(x[i + 1] + d1.x, y[i + 1] + d1.y, z[i + 1], colour[i + 1]);
        a.uv[0][0] = uv[0].l, a.uv[0][1] = v0;
        b.uv[0][0] = uv[0].r, b.uv[0][1] = v0;
        c.uv[0][0] = uv[0].l, c.uv[0][1] = v1;
        d.uv[0][0] = uv[0].r, d.uv[0][1] = v1;
        const VESKVERTEX2D triangles[6] = {a, b, c, c, d, b};
        Push(triangles, 2);
    }
}

CSprite2D* CSprite2DMgr::Create(uint32_t count, int32_t vertexType, bool sort) {
    return CreatePrimitive2D<CSprite2D>(this, "CSprite2D::Create", count, vertexType, sort);
}

namespace VeskSprite2D {
namespace {

// Built at compile time, so it is ready before any other global's constructor could call into this
// module.
constinit VeskFacade<CSprite2DMgr> g_facade(&VeskLock::Sprite2D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

void SetZoom(bool on, float x, float y, float scale) {
    // Without a manager the setting is dropped and not kept for later.
    if (CSprite2DMgr* m = g_facade.Get()) m->SetZoom(on, x, y, scale);
}

void SetPerspective(bool on, float x, float y, float factor) {
    if (CSprite2DMgr* m = g_facade.Get()) m->SetPerspective(on, x, y, factor);
}

CSprite2D* Create(uint32_t count, int32_t vertexType, bool sort) {
    // Tested first because the locked call below uses the manager without a check of its own.
    if (!g_facade.Get()) return nullptr;
    return g_facade.Locked([&] { return g_facade.Get()->Create(count, vertexType, sort); });
}

CSprite2DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskSprite2D
