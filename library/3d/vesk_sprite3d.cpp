// 3D sprites and the 3D sprite module's facade.
#include "library/3d/vesk_sprite3d.h"

#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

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

void CSprite3D::AttachTexture(uint32_t stage, CTexture* texture) {
    if (stage >= 4 || textures_[stage] == texture) return;
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
}

void CSprite3D::Render() {
    for (uint32_t s = 0; s < 4; ++s) CDeviceObject::SetTexture(s, textures_[s]);
    CPrimitive3D::Render();
}

void CSprite3D::PushQuad(const CMatrix& placement, float x, float y, float z, float width,
                         float height, const VESKRECT* rects, uint32_t colour, uint32_t stages) {
    const float o = VeskTexture::GetTexelOffset();
    float u0[4] = {}, v0[4] = {}, u1[4] = {}, v1[4] = {};
    for (uint32_t s = 0; s < 4 && s < stages && rects; ++s) {
        CTexture* t = textures_[s];
        if (!t) continue;
        const VESKRECT& r = rects[s];
        u0[s] = t->PixelToTexelU(r.x + o);
        v0[s] = t->PixelToTexelV(r.y + o);
        u1[s] = t->PixelToTexelU(r.x + r.w - o);
        v1[s] = t->PixelToTexelV(r.y + r.h - o);
    }
    const float w = width / 2, h = height / 2;
    // Corners A, B, C, D and which of the rectangle's edges each takes.
    const float cx[4] = {w, -w, -w, w}, cy[4] = {h, h, -h, -h};
    const bool right[4] = {false, true, true, false}, bottom[4] = {false, false, true, true};
    VESKVERTEX3D corner[4] = {};
    for (int i = 0; i < 4; ++i) {
        CVector3 p(cx[i], cy[i], 0.0f);
        p.TransformCoord(placement);
        p.Add(CVector3(x, y, z));
        corner[i].x = p.x;
        corner[i].y = p.y;
        corner[i].z = p.z;
        corner[i].diffuse = colour;
        for (int s = 0; s < 4; ++s) {
            corner[i].uv[s][0] = right[i] ? u1[s] : u0[s];
            corner[i].uv[s][1] = bottom[i] ? v1[s] : v0[s];
        }
    }
    const VESKVERTEX3D triangles[6] = {corner[0], corner[1], corner[2],
                                       corner[2], corner[3], corner[0]};
    Push(triangles, 2);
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
