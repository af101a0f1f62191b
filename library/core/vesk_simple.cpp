// The quad path.
#include "library/core/vesk_simple.h"

#include <cstring>

#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_math.h"

using namespace d3d;

namespace VeskSimple {
namespace {

constexpr uint32_t kBytes = kVertices * sizeof(VESKVERTEX2D);  // 13312

VertexBuffer* g_buffer = nullptr;

HRESULT CreateBuffer() {
    Device* device = Vesk3D::GetDevice();
    if (!device) return D3DERR_INVALIDCALL;
    return device->CreateVertexBuffer(kBytes, USAGE_DYNAMIC | USAGE_WRITEONLY, kVeskVertex2DFvf,
                                      POOL_DEFAULT, &g_buffer, nullptr);
}

}  // namespace

// Without a device there is nothing to build on; only module tests start the library so, and
// quads are then dropped.
bool Initialize() {
    if (g_buffer) return true;
    if (!Vesk3D::GetDevice()) return true;
    HRESULT hr = CreateBuffer();
    if (Succeeded(hr)) return true;
    g_buffer = nullptr;
    Vesk::LogTitle("VeskSimpleクラスの初期化");
    Vesk::LogLineBreak();
    Vesk::LogRed("頂点バッファの生成に失敗 [ %s ]", Vesk3D::GetErrorText(hr));
    Vesk::LogLineBreak();
    return false;
}

void Finalize() {
    if (g_buffer) g_buffer->Release();
    g_buffer = nullptr;
}

void OnResetDevice() {
    if (g_buffer || !Vesk3D::GetDevice()) return;
    HRESULT hr = CreateBuffer();
    if (Succeeded(hr)) return;
    g_buffer = nullptr;
    Vesk::LogRed("頂点バッファの生成に失敗 [ %s ]", Vesk3D::GetErrorText(hr));
    Vesk::LogLineBreak();
}

bool DrawQuad(const VESKRECT& dst, uint32_t angle, const VESKRECT* uvRects, uint32_t colour,
              CTexture* const* textures, uint32_t stages, int32_t pivotX, int32_t pivotY) {
    if (stages > 4) return false;
    const float hw = dst.w * 0.5f, hh = dst.h * 0.5f;
    const float px = float(pivotX), py = float(pivotY);
    const float cx = dst.x + hw + px, cy = dst.y + hh + py;
    // Top-left, top-right, bottom-right, bottom-left: the order of the fan.
    const float dx[4] = {-hw - px, hw - px, hw - px, -hw - px};
    const float dy[4] = {-hh - py, -hh - py, hh - py, hh - py};
    VESKVERTEX2D v[4];
    std::memset(v, 0, sizeof v);
    for (int i = 0; i < 4; ++i) {
        VESKPOINT p{dx[i], dy[i]};
        VeskMath::RotatePoint(&p, angle);
        v[i].x = p.x + cx;
        v[i].y = p.y + cy;
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        v[i].diffuse = colour;
    }
    const float o = VeskTexture::GetTexelOffset();
    for (uint32_t s = 0; s < stages && uvRects; ++s) {
        const VESKRECT& r = uvRects[s];
        const float l = r.x + o, t = r.y + o, rt = r.x + r.w - o, b = r.y + r.h - o;
        v[0].uv[s][0] = l, v[0].uv[s][1] = t;
        v[1].uv[s][0] = rt, v[1].uv[s][1] = t;
        v[2].uv[s][0] = rt, v[2].uv[s][1] = b;
        v[3].uv[s][0] = l, v[3].uv[s][1] = b;
    }
    return DrawPrimitive(v, 4, textures, stages);
}

bool DrawPrimitive(VESKVERTEX2D* vertices, uint32_t count, CTexture* const* textures,
                   uint32_t stages) {
    Device* device = Vesk3D::GetDevice();
    if (!g_buffer || !device || !vertices || count < 3 || count > kVertices || stages > 4)
        return false;
    void* data = nullptr;
    if (Failed(g_buffer->Lock(0, kBytes, &data, LOCK_DISCARD)) || !data) return false;
    auto stageTexture = [textures](uint32_t s) { return textures ? textures[s] : nullptr; };
    for (uint32_t i = 0; i < count; ++i) {
        VESKVERTEX2D& v = vertices[i];
        for (uint32_t s = 0; s < stages; ++s) {
            v.uv[s][0] = VeskTexture::PixelToTexelU(stageTexture(s), v.uv[s][0]);
            v.uv[s][1] = VeskTexture::PixelToTexelV(stageTexture(s), v.uv[s][1]);
        }
        v.x = Vesk::GetScaleX(v.x) - 0.5f;
        v.y = Vesk::GetScaleY(v.y) - 0.5f;
        std::memcpy(static_cast<uint8_t*>(data) + i * sizeof(VESKVERTEX2D), &v, sizeof v);
    }
    g_buffer->Unlock();
    for (uint32_t s = 0; s < 4; ++s) Vesk3D::SetTexture(s, s < stages ? stageTexture(s) : nullptr);
    Vesk3D::SetRenderState(RS_ZENABLE, 0);
    Vesk3D::SetRenderState(RS_CULLMODE, CULL_NONE);
    Vesk3D::SelectVertexProcessing(0, 0);
    device->SetStreamSource(0, g_buffer, 0, sizeof(VESKVERTEX2D));
    device->SetFVF(kVeskVertex2DFvf);
    HRESULT hr = device->DrawPrimitive(PT_TRIANGLEFAN, 0, count - 2);
    Vesk::AddPolygonCount(count - 2);
    return Succeeded(hr);
}

}  // namespace VeskSimple
