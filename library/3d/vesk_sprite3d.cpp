// 3D sprites and the 3D sprite module's facade.
#include "library/3d/vesk_sprite3d.h"

#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_math.h"

CSprite3D::~CSprite3D() {
    Vesk::LogRed("CSprite3D Destruct");
    Vesk::LogLineBreak();
    for (CTexture*& texture : textures_) {
        if (texture) texture->Release();
        texture = nullptr;
    }
}

bool CSprite3D::Create(uint32_t capacity, uint32_t textureSets) {
    Vesk::LogBlue("CSprite3D::Create");
    Vesk::Log(" : ");
    if (!CPrimitive3D::Create(capacity, textureSets)) return false;
    Vesk::Log(" : ");
    Vesk::LogGreen("Success!");
    return true;
}

d3d::HRESULT CSprite3D::SetTexture(uint32_t stage, CTexture* texture) {
    if (stage >= 4) return d3d::D3DERR_INVALIDCALL;
    if (textures_[stage] == texture) return d3d::D3D_OK;
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    return d3d::D3D_OK;
}

void CSprite3D::Render() {
    for (uint32_t s = 0; s < 4; ++s) CDeviceObject::SetTexture(s, textures_[s]);
    CPrimitive3D::Render();
}

CSprite3D::StageCoords CSprite3D::Coords(const VESKRECT* rects, uint32_t stages,
                                         float vScale) const {
    const float o = VeskTexture::GetTexelOffset();
    StageCoords c;
    for (uint32_t s = 0; s < 4 && s < stages && rects; ++s) {
        CTexture* t = textures_[s];
        if (!t) continue;
        const VESKRECT& r = rects[s];
        c.u0[s] = t->PixelToTexelU(r.x + o);
        c.v0[s] = t->PixelToTexelV((r.y + o) * vScale);
        c.u1[s] = t->PixelToTexelU(r.x + r.w - o);
        c.v1[s] = t->PixelToTexelV((r.y + r.h - o) * vScale);
    }
    return c;
}

namespace {

// The corner's position, colour and, for every stage, the coordinate pair chosen by `right`
// (U1 over U0) and `bottom` (V1 over V0).
template <class Coords>
VESKVERTEX3D Corner(const CVector3& p, uint32_t colour, const Coords& c, bool right, bool bottom) {
    VESKVERTEX3D v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.diffuse = colour;
    for (int s = 0; s < 4; ++s) {
        v.uv[s][0] = right ? c.u1[s] : c.u0[s];
        v.uv[s][1] = bottom ? c.v1[s] : c.v0[s];
    }
    return v;
}

// The 16-bit angle at which segment i of n begins, a quarter turn back from +x. Worked in 64
// bits: i x 65536 leaves 32 bits once n passes 32768 segments.
uint32_t SegmentAngle(int64_t i, int64_t n) {
    return uint32_t(i * 65536 / n - 0x4000);
}

}  // namespace

void CSprite3D::PushQuad(const CMatrix& placement, float x, float y, float z, float width,
                         float height, const VESKRECT* rects, uint32_t colour, uint32_t stages) {
    const StageCoords c = Coords(rects, stages, 1.0f);
    const float w = width / 2, h = height / 2;
    // Corners A, B, C, D and which of the rectangle's edges each takes.
    const float cx[4] = {w, -w, -w, w}, cy[4] = {h, h, -h, -h};
    const bool right[4] = {false, true, true, false}, bottom[4] = {false, false, true, true};
    VESKVERTEX3D corner[4];
    for (int i = 0; i < 4; ++i) {
        CVector3 p(cx[i], cy[i], 0.0f);
        p.TransformCoord(placement);
        p.Add(CVector3(x, y, z));
        corner[i] = Corner(p, colour, c, right[i], bottom[i]);
    }
    const VESKVERTEX3D triangles[6] = {corner[0], corner[1], corner[2],
                                       corner[2], corner[3], corner[0]};
    Push(triangles, 2);
}

void CSprite3D::PushRing(const CMatrix& placement, float x, float y, float z, const VESKRECT* rects,
                         float radius1, float radius2, uint32_t colour1, uint32_t colour2,
                         int32_t segments, float vScale, uint32_t stages) {
    if (segments <= 0) return;
    const StageCoords c = Coords(rects, stages, vScale);
    const CVector3 offset(x, y, z);
    auto at = [&](uint32_t angle, float radius) {
        CVector3 p(VeskMath::Cos(angle) * radius, VeskMath::Sin(angle) * radius, 0.0f);
        p.TransformNormal(placement);
        p.Add(offset);
        return p;
    };
    for (int32_t i = 0; i < segments; ++i) {
        const uint32_t a0 = SegmentAngle(i, segments), a1 = SegmentAngle(i + 1, segments);
        const VESKVERTEX3D a = Corner(at(a0, radius2), colour2, c, false, true);
        const VESKVERTEX3D b = Corner(at(a1, radius2), colour2, c, false, false);
        const VESKVERTEX3D cc = Corner(at(a0, radius1), colour1, c, true, true);
        const VESKVERTEX3D d = Corner(at(a1, radius1), colour1, c, true, false);
        // A, B, D, C run round the segment; both halves keep that turn.
        const VESKVERTEX3D triangles[6] = {a, b, cc, b, d, cc};
        Push(triangles, 2);
    }
}

void CSprite3D::PushCylinder(const CMatrix& placement, float x, float y, float z,
                             const VESKRECT* rects, float radius, float height, uint32_t colour,
                             int32_t segments, float vScale, uint32_t stages) {
    if (segments <= 0) return;
    const StageCoords c = Coords(rects, stages, vScale);
    const CVector3 offset(x, y, z);
    const float h = height / 2;
    auto at = [&](uint32_t angle, float pz) {
        CVector3 p(VeskMath::Cos(angle) * radius, VeskMath::Sin(angle) * radius, pz);
        p.TransformNormal(placement);
        p.Add(offset);
        return p;
    };
    for (int32_t i = 0; i < segments; ++i) {
        const uint32_t a0 = SegmentAngle(i, segments), a1 = SegmentAngle(i + 1, segments);
        const VESKVERTEX3D a = Corner(at(a0, -h), colour, c, true, false);
        const VESKVERTEX3D b = Corner(at(a0, h), colour, c, false, false);
        const VESKVERTEX3D cc = Corner(at(a1, h), colour, c, false, true);
        const VESKVERTEX3D d = Corner(at(a1, -h), colour, c, true, true);
        const VESKVERTEX3D triangles[6] = {a, b, cc, cc, d, a};
        Push(triangles, 2);
    }
}

void CSprite3D::PushStrip(Plane plane, const float* x, const float* y, const float* z,
                          const float* width, const uint32_t* angle, const uint32_t* colour,
                          uint32_t count, const VESKRECT* rect) {
    if (count < 2 || !x || !y || !z || !width || !angle || !colour) return;
    const StageCoords c = Coords(rect, 1, 1.0f);
    // The minus and plus corners of point i, v running from V0 at the first point to V1 at the
    // last.
    auto corners = [&](uint32_t i, VESKVERTEX3D* m, VESKVERTEX3D* p) {
        VESKPOINT o{0.0f, width[i]};
        VeskMath::RotatePoint(&o, angle[i]);
        CVector3 minus(x[i], y[i], z[i]), plus(x[i], y[i], z[i]);
        switch (plane) {
            case Plane::XY:
                minus = CVector3(x[i] - o.x, y[i] - o.y, z[i]);
                plus = CVector3(x[i] + o.x, y[i] + o.y, z[i]);
                break;
            case Plane::YZ:
                minus = CVector3(x[i], y[i] - o.y, z[i] - o.x);
                plus = CVector3(x[i], y[i] + o.y, z[i] + o.x);
                break;
            case Plane::XZ:
                minus = CVector3(x[i] - o.x, y[i], z[i] - o.y);
                plus = CVector3(x[i] + o.x, y[i], z[i] + o.y);
                break;
        }
        const float v = c.v0[0] + float(i) * (c.v1[0] - c.v0[0]) / float(count - 1);
        *m = Corner(minus, colour[i], c, false, false);
        *p = Corner(plus, colour[i], c, true, false);
        m->uv[0][1] = p->uv[0][1] = v;
    };
    VESKVERTEX3D m0, p0;
    corners(0, &m0, &p0);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        VESKVERTEX3D m1, p1;
        corners(i + 1, &m1, &p1);
        const VESKVERTEX3D triangles[6] = {m0, p0, m1, m1, p1, p0};
        Push(triangles, 2);
        m0 = m1;
        p0 = p1;
    }
}

void CSprite3D::PushStripXY(const float* x, const float* y, const float* z, const float* width,
                            const uint32_t* angle, const uint32_t* colour, uint32_t count,
                            const VESKRECT* rect) {
    PushStrip(Plane::XY, x, y, z, width, angle, colour, count, rect);
}

void CSprite3D::PushStripYZ(const float* x, const float* y, const float* z, const float* width,
                            const uint32_t* angle, const uint32_t* colour, uint32_t count,
                            const VESKRECT* rect) {
    PushStrip(Plane::YZ, x, y, z, width, angle, colour, count, rect);
}

void CSprite3D::PushStripXZ(const float* x, const float* y, const float* z, const float* width,
                            const uint32_t* angle, const uint32_t* colour, uint32_t count,
                            const VESKRECT* rect) {
    PushStrip(Plane::XZ, x, y, z, width, angle, colour, count, rect);
}

namespace VeskSprite3D {
namespace {

constinit VeskFacade<CSprite3DMgr> g_facade(&VeskLock::Sprite3D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CSprite3D* Create(uint32_t capacity, uint32_t textureSets) {
    if (!g_facade.Get()) return nullptr;
    return g_facade.Locked([&] { return g_facade.Get()->Create(capacity, textureSets); });
}

CSprite3DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskSprite3D
