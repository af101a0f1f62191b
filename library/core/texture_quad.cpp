// Textured fans and quads of the picture objects.
#include "library/core/texture_quad.h"

#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_math.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_states.h"

namespace TextureQuad {

bool DrawFan(TextureQuadVertex* vertices, uint32_t count, CTexture* texture) {
    d3d::Device* device = Vesk3D::GetDevice();
    if (!device || !vertices || count < 3 || count > 256) return false;
    for (uint32_t i = 0; i < count; ++i) {
        TextureQuadVertex& v = vertices[i];
        v.u = VeskTexture::PixelToTexelU(texture, v.u);
        v.v = VeskTexture::PixelToTexelV(texture, v.v);
        v.x = Vesk::GetScaleX(v.x) - 0.5f;
        v.y = Vesk::GetScaleY(v.y) - 0.5f;
    }
    Vesk3D::SetTexture(0, texture);
    for (uint32_t stage = 1; stage < 4; ++stage) Vesk3D::SetTexture(stage, nullptr);
    Vesk3D::SetRenderState(d3d::RS_ZENABLE, 0);
    Vesk3D::SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE);
    Vesk3D::SelectVertexProcessing(0, 0);
    device->SetFVF(d3d::FVF_XYZRHW | d3d::FVF_DIFFUSE | d3d::FvfTex(1));
    bool ok = d3d::Succeeded(device->DrawPrimitiveUP(d3d::PT_TRIANGLEFAN, count - 2, vertices,
                                                     sizeof(TextureQuadVertex)));
    if (ok) Vesk::AddPolygonCount(count - 2);
    return ok;
}

bool DrawQuad(const VESKRECT& dst, uint32_t angle, const VESKRECT& src, uint32_t argb,
              CTexture* texture, int32_t pivotX, int32_t pivotY) {
    float hw = dst.w * 0.5f, hh = dst.h * 0.5f;
    float px = dst.x + hw + float(pivotX), py = dst.y + hh + float(pivotY);
    const VESKPOINT corners[4] = {{-hw - float(pivotX), -hh - float(pivotY)},
                                  {hw - float(pivotX), -hh - float(pivotY)},
                                  {hw - float(pivotX), hh - float(pivotY)},
                                  {-hw - float(pivotX), hh - float(pivotY)}};
    float o = VeskTexture::GetTexelOffset();
    const float us[4] = {src.x + o, src.x + src.w - o, src.x + src.w - o, src.x + o};
    const float vs[4] = {src.y + o, src.y + o, src.y + src.h - o, src.y + src.h - o};
    TextureQuadVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        VESKPOINT p = corners[i];
        if (angle & 0xFFFF) VeskMath::RotatePoint(&p, angle);
        vertices[i] = {p.x + px, p.y + py, 0.0f, 1.0f, argb, us[i], vs[i]};
    }
    return DrawFan(vertices, 4, texture);
}

}  // namespace TextureQuad
