// The shared part of the batched 2D primitives and their managers.
#include "library/core/primitive2d_base.h"

#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_memory.h"

using namespace d3d;

CPrimitive2DBase::~CPrimitive2DBase() {
    ReleaseVertexBuffer();
    FreeStores();
}

void CPrimitive2DBase::ReleaseVertexBuffer() {
    if (vertexBuffer_) vertexBuffer_->Release();
    vertexBuffer_ = nullptr;
}

void CPrimitive2DBase::FreeStores() {
    Vesk::MemFree(sortList_);
    Vesk::MemFree(store_);
    sortList_ = nullptr;
    store_ = nullptr;
}

HRESULT CPrimitive2DBase::CreateVertexBuffer() {
    Device* device = GetDevice();
    if (!device) return D3DERR_INVALIDCALL;
    return device->CreateVertexBuffer(bufferLength_, USAGE_DYNAMIC | USAGE_WRITEONLY, vertexFormat_,
                                      POOL_DEFAULT, &vertexBuffer_, nullptr);
}

void CPrimitive2DBase::OnLostDevice() {
    ReleaseVertexBuffer();
}

// A buffer that does not come back leaves the object undrawn until a later reset succeeds;
// the store keeps what was pushed either way.
void CPrimitive2DBase::OnResetDevice() {
    if (!store_) return;
    ReleaseVertexBuffer();
    HRESULT hr = CreateVertexBuffer();
    if (Failed(hr)) {
        vertexBuffer_ = nullptr;
        Vesk::LogRed("頂点バッファのリストアに失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
    }
    End();
}

int32_t CPrimitive2DBase::GetRequestCount() {
    return int32_t(requestCount_);
}

void CPrimitive2DBase::SetScissor(const Rect* rect) {
    scissorOn_ = rect != nullptr;
    if (!rect) return;
    scissorLeft_ = float(rect->left);
    scissorTop_ = float(rect->top);
    scissorRight_ = float(rect->right);
    scissorBottom_ = float(rect->bottom);
}

void CPrimitive2DBase::SetPerspective(bool on, float centreX, float centreY, float factor) {
    perspectiveOn_ = on;
    perspectiveX_ = centreX;
    perspectiveY_ = centreY;
    perspectiveFactor_ = factor;
}

void CPrimitive2DBase::SetZoom(bool on, float centreX, float centreY, float scale) {
    zoomOn_ = on;
    zoomX_ = centreX;
    zoomY_ = centreY;
    zoomScale_ = scale;
}

// Every intermediate is a float, so the results match single-precision hardware arithmetic.
void CPrimitive2DBase::ConvertVertex(VESKVERTEX2D* v) const {
    if (perspectiveOn_) {
        float t = (v->z - 32767.0f) * perspectiveFactor_;
        float r = 65535.0f / (t + 65535.0f);
        v->x = (v->x - perspectiveX_) * r + perspectiveX_;
        v->y = (v->y - perspectiveY_) * r + perspectiveY_;
        float z = v->z / 65535.0f;
        v->z = z / r;
        v->rhw = 1.0f / v->z;
    } else {
        v->z = v->z / 65535.0f;
    }
    if (zoomOn_) {
        v->x = (v->x - zoomX_) * zoomScale_ + zoomX_;
        v->y = (v->y - zoomY_) * zoomScale_ + zoomY_;
    }
    v->x = Vesk::GetScaleX(v->x) - 0.5f;
    v->y = Vesk::GetScaleY(v->y) - 0.5f;
}

namespace {

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// One 8-bit channel: truncated toward zero, then masked.
uint32_t LerpChannel(uint32_t a, uint32_t b, int shift, float t) {
    float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
    float c = ca + (cb - ca) * t;
    if (!(c > -2147483648.0f && c < 2147483648.0f)) return 0;
    return (uint32_t(int32_t(c)) & 0xFF) << shift;
}

}  // namespace

void CPrimitive2DBase::InterpolateVertex(const VESKVERTEX2D& a, const VESKVERTEX2D& b,
                                         VESKVERTEX2D* out, float t) {
    VESKVERTEX2D r;
    r.x = Lerp(a.x, b.x, t);
    r.y = Lerp(a.y, b.y, t);
    r.z = Lerp(a.z, b.z, t);
    r.rhw = Lerp(a.rhw, b.rhw, t);
    r.diffuse = LerpChannel(a.diffuse, b.diffuse, 24, t) |
                LerpChannel(a.diffuse, b.diffuse, 16, t) | LerpChannel(a.diffuse, b.diffuse, 8, t) |
                LerpChannel(a.diffuse, b.diffuse, 0, t);
    for (int s = 0; s < 4; ++s) {
        r.uv[s][0] = Lerp(a.uv[s][0], b.uv[s][0], t);
        r.uv[s][1] = Lerp(a.uv[s][1], b.uv[s][1], t);
    }
    *out = r;
}

// ---- the managers -------------------------------------------------------------------------------

void CPrimitive2DBaseMgr::SetScissor(const Rect* rect) {
    for (CBaseObject* o = GetTop(); o; o = GetNext(o))
        static_cast<CPrimitive2DBase*>(o)->SetScissor(rect);
}

void CPrimitive2DBaseMgr::SetZoom(bool on, float x, float y, float scale) {
    for (CBaseObject* o = GetTop(); o; o = GetNext(o))
        static_cast<CPrimitive2DBase*>(o)->SetZoom(on, x, y, scale);
}

void CPrimitive2DBaseMgr::SetPerspective(bool on, float x, float y, float factor) {
    for (CBaseObject* o = GetTop(); o; o = GetNext(o))
        static_cast<CPrimitive2DBase*>(o)->SetPerspective(on, x, y, factor);
}

// ---- what points and lines share ----------------------------------------------------------------

uint32_t CPrimitive2DBase::Bytes(uint64_t count, uint64_t size) {
    uint64_t bytes = count * size;
    return bytes > 0xFFFFFFFFu ? 0 : uint32_t(bytes);
}

bool CPrimitive2DBase::CreateUntextured(uint32_t count, const char* title) {
    constexpr uint32_t kSize = VeskVertex2DSize(0);
    Vesk::LogBlue("%s", title);
    Vesk::Log("描画用頂点バッファ生成 : ");
    vertexFormat_ = VeskVertex2DFvf(0);
    bufferLength_ = Bytes(count, kSize);
    // A count whose bytes do not fit is refused as the device refuses an impossible buffer.
    HRESULT hr = bufferLength_ || !count ? CreateVertexBuffer() : D3DERR_OUTOFVIDEOMEMORY;
    if (Failed(hr)) {
        vertexBuffer_ = nullptr;
        Vesk::LogRed("頂点バッファの生成に失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log("頂点保存用バッファ生成 { ");
    Vesk::LogLineBreak();
    Vesk::Log("　　");
    store_ = static_cast<uint8_t*>(Vesk::MemAlloc(bufferLength_));
    if (!store_) {
        Vesk::LogRed("頂点用メモリの確保に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log(" } ");
    vertexType_ = 0;
    vertexSize_ = kSize;
    capacity_ = count;
    storedCount_ = storeOffset_ = 0;
    Vesk::Log(" VERTEX COUNT [ %4d ] : VERTEX SIZE [ %3dBYTE ] : ", int(count), int(kSize));
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return true;
}

void CPrimitive2DBase::BeginUntextured() {
    storedCount_ = 0;
    storeOffset_ = 0;
}

void CPrimitive2DBase::EndUntextured() {
    if (!vertexBuffer_ || !store_) return;
    void* data = nullptr;
    if (Failed(vertexBuffer_->Lock(0, 0, &data, LOCK_DISCARD)) || !data) return;
    std::memcpy(data, store_, storeOffset_);
    vertexBuffer_->Unlock();
}

void CPrimitive2DBase::DrawBuffer(PrimitiveType type, uint32_t primitives) {
    Device* device = GetDevice();
    if (!device || !vertexBuffer_ || primitives == 0) return;
    Vesk3D::SelectVertexProcessing(0, 0);
    device->SetFVF(vertexFormat_);
    device->SetStreamSource(0, vertexBuffer_, 0, vertexSize_);
    device->DrawPrimitive(type, 0, primitives);
    Vesk::AddPolygonCount(primitives);
}
