// 2D triangle batches and their module.
#include "library/core/vesk_primitive2d.h"

#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_memory.h"

using namespace d3d;

CPrimitive2D::~CPrimitive2D() {
    Vesk::LogRed("CPrimitive2D Destruct");
    Vesk::LogLineBreak();
}

bool CPrimitive2D::AllocateStores(bool log) {
    if (sort_) {
        if (log) Vesk::Log("頂点ソート用バッファ生成 : ");
        uint32_t bytes = Bytes(capacity_, kNodeSize) / 3;
        store_ = static_cast<uint8_t*>(Vesk::MemAlloc(bytes));
        if (!store_ || (capacity_ && !bytes)) {
            if (log) Vesk::LogRed("頂点ソート用メモリの確保に失敗");
            if (log) Vesk::LogLineBreak();
            return false;
        }
        if (log) Vesk::Log("頂点ソート用リストバッファ生成 : ");
        sortList_ = static_cast<uint32_t*>(Vesk::MemAlloc(kBuckets * sizeof(uint32_t)));
        if (!sortList_) {
            if (log) Vesk::LogRed("頂点ソート用リストメモリの確保に失敗");
            if (log) Vesk::LogLineBreak();
            return false;
        }
        return true;
    }
    if (log) Vesk::Log("頂点保存用バッファ生成 : ");
    store_ = static_cast<uint8_t*>(Vesk::MemAlloc(bufferLength_));
    if (!store_) {
        if (log) Vesk::LogRed("頂点用メモリの確保に失敗");
        if (log) Vesk::LogLineBreak();
        return false;
    }
    return true;
}

bool CPrimitive2D::Create(uint32_t count, int32_t vertexType, bool sort) {
    // A type outside 0 to 4 would keep more bytes than a vertex has.
    if (vertexType < 0 || vertexType > 4) return false;
    uint32_t size = VeskVertex2DSize(vertexType);
    Vesk::Log(" : 描画用頂点バッファ生成 : ");
    vertexFormat_ = VeskVertex2DFvf(vertexType);
    bufferLength_ = Bytes(count, size);
    capacity_ = count;
    sort_ = sort;
    HRESULT hr = bufferLength_ || !count ? CreateVertexBuffer() : D3DERR_OUTOFVIDEOMEMORY;
    if (Failed(hr)) {
        vertexBuffer_ = nullptr;
        Vesk::LogRed("頂点バッファの生成に失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    if (!AllocateStores(true)) return false;
    vertexType_ = vertexType;
    vertexSize_ = size;
    Begin();
    Vesk::Log(" VERTEX COUNT [ %4d ] : VERTEX SIZE [ %3dBYTE ] : ", int(count), int(size));
    return true;
}

// The vertex size is the one recorded at creation (the buffer length over the capacity, which a
// capacity of 0 could not give).
bool CPrimitive2D::Resize(uint32_t count) {
    if (vertexSize_ == 0) return false;  // never created
    uint32_t size = vertexSize_;
    ReleaseVertexBuffer();
    FreeStores();
    capacity_ = count;
    bufferLength_ = Bytes(count, size);
    storedCount_ = storeOffset_ = 0;
    HRESULT hr = bufferLength_ || !count ? CreateVertexBuffer() : D3DERR_OUTOFVIDEOMEMORY;
    if (Failed(hr)) {
        vertexBuffer_ = nullptr;
        Vesk::LogBlue("CPrimitive2D::Resize");
        Vesk::Log(" : ");
        Vesk::LogRed("頂点バッファの生成に失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    if (!AllocateStores(false)) {
        FreeStores();
        return false;
    }
    Begin();
    End();
    return true;
}

void CPrimitive2D::Begin() {
    storedCount_ = storeOffset_ = requestCount_ = 0;
    if (sortList_) std::memset(sortList_, 0, kBuckets * sizeof(uint32_t));
}

void CPrimitive2D::ConvertTriangle(const VESKVERTEX2D* in, VESKVERTEX2D* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i];
        ConvertVertex(&out[i]);
    }
}

namespace {

// One edge of the polygon: a vertex is outside when it lies strictly beyond the edge.
uint32_t ClipPolygonEdge(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out, float edge,
                         bool onX, bool keepAbove) {
    auto coord = [onX](const VESKVERTEX2D& v) { return onX ? v.x : v.y; };
    auto inside = [&](const VESKVERTEX2D& v) {
        return keepAbove ? !(coord(v) < edge) : !(coord(v) > edge);
    };
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const VESKVERTEX2D& v = in[i];
        const VESKVERTEX2D& next = in[(i + 1) % n];
        bool vIn = inside(v), nextIn = inside(next);
        if (vIn) out[m++] = v;
        if (vIn != nextIn) {
            float t = (edge - coord(v)) / (coord(next) - coord(v));
            CPrimitive2DBase::InterpolateVertex(v, next, &out[m++], t);
        }
    }
    return m;
}

}  // namespace

uint32_t CPrimitive2D::ClipLeft(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out) {
    return ClipPolygonEdge(in, n, out, scissorLeft_, true, true);
}
uint32_t CPrimitive2D::ClipTop(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out) {
    return ClipPolygonEdge(in, n, out, scissorTop_, false, true);
}
uint32_t CPrimitive2D::ClipRight(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out) {
    return ClipPolygonEdge(in, n, out, scissorRight_, true, false);
}
uint32_t CPrimitive2D::ClipBottom(const VESKVERTEX2D* in, uint32_t n, VESKVERTEX2D* out) {
    return ClipPolygonEdge(in, n, out, scissorBottom_, false, false);
}

uint32_t CPrimitive2D::ClipTriangle(const VESKVERTEX2D* t, VESKVERTEX2D* out) {
    if (!scissorOn_) {
        std::memcpy(out, t, 3 * sizeof(VESKVERTEX2D));
        return 3;
    }
    auto all = [t](auto test) { return test(t[0]) && test(t[1]) && test(t[2]); };
    if (all([this](const VESKVERTEX2D& v) { return v.x < scissorLeft_; }) ||
        all([this](const VESKVERTEX2D& v) { return v.x > scissorRight_; }) ||
        all([this](const VESKVERTEX2D& v) { return v.y < scissorTop_; }) ||
        all([this](const VESKVERTEX2D& v) { return v.y > scissorBottom_; }))
        return 0;
    // Each edge adds at most one vertex: 3, 4, 5, 6, 7.
    VESKVERTEX2D a[kMaxClipped + 1], b[kMaxClipped + 1];
    std::memcpy(a, t, 3 * sizeof(VESKVERTEX2D));
    uint32_t n = ClipLeft(a, 3, b);
    n = n ? ClipRight(b, n, a) : 0;
    n = n ? ClipTop(a, n, b) : 0;
    n = n ? ClipBottom(b, n, a) : 0;
    if (n < 3) return 0;
    uint32_t k = 0;
    for (uint32_t i = 1; i + 1 < n; ++i) {
        out[k++] = a[0];
        out[k++] = a[i];
        out[k++] = a[i + 1];
    }
    return k;
}

bool CPrimitive2D::Push(const VESKVERTEX2D* triangles, uint32_t n) {
    if (!triangles || !store_) return n == 0;
    for (uint32_t i = 0; i < n; ++i) {
        VESKVERTEX2D converted[3];
        VESKVERTEX2D clipped[3 * (kMaxClipped - 2)];
        ConvertTriangle(triangles + 3 * i, converted);
        uint32_t k = ClipTriangle(converted, clipped);
        requestCount_ += k;
        if (storedCount_ + k > capacity_) return false;
        if (!sort_) {
            for (uint32_t j = 0; j < k; ++j) {
                std::memcpy(store_ + storeOffset_, &clipped[j], vertexSize_);
                storeOffset_ += vertexSize_;
            }
            storedCount_ += k;
            continue;
        }
        for (uint32_t j = 0; j < k; j += 3) {
            const VESKVERTEX2D* tri = clipped + j;
            float key = (tri[0].z + tri[1].z + tri[2].z) * 0.3333333432674408f * 8191.0f;
            if (!(key >= 0.0f && key < float(kBuckets))) continue;
            uint32_t bucket = uint32_t(key);
            if (bucket >= kBuckets) continue;
            uint8_t* node = store_ + storeOffset_;
            for (int v = 0; v < 3; ++v) std::memcpy(node + v * vertexSize_, &tri[v], vertexSize_);
            uint32_t link = sortList_[bucket];
            std::memcpy(node + kLinkOffset, &link, sizeof link);
            sortList_[bucket] = storeOffset_ / kNodeSize + 1;
            storeOffset_ += kNodeSize;
            storedCount_ += 3;
        }
    }
    return true;
}

void CPrimitive2D::End() {
    if (storedCount_ == 0 || !vertexBuffer_ || !store_) return;
    void* data = nullptr;
    if (!sort_) {
        if (Failed(vertexBuffer_->Lock(0, storeOffset_, &data, LOCK_DISCARD)) || !data) return;
        std::memcpy(data, store_, storeOffset_);
        vertexBuffer_->Unlock();
        return;
    }
    if (Failed(vertexBuffer_->Lock(0, 0, &data, LOCK_DISCARD)) || !data) return;
    uint8_t* out = static_cast<uint8_t*>(data);
    const uint32_t triangleBytes = 3 * vertexSize_;
    for (uint32_t key = kBuckets; key-- > 0;) {
        for (uint32_t node = sortList_[key]; node != 0;) {
            const uint8_t* p = store_ + size_t(node - 1) * kNodeSize;
            std::memcpy(out, p, triangleBytes);
            out += triangleBytes;
            std::memcpy(&node, p + kLinkOffset, sizeof node);
        }
    }
    vertexBuffer_->Unlock();
}

void CPrimitive2D::Render() {
    if (storedCount_ == 0) return;
    DrawBuffer(PT_TRIANGLELIST, storedCount_ / 3);
}

CPrimitive2D* CPrimitive2DMgr::Create(uint32_t count, int32_t vertexType, bool sort) {
    return CreatePrimitive2D<CPrimitive2D>(this, "CPrimitive2D::Create", count, vertexType, sort);
}

namespace VeskPrimitive2D {
namespace {

constinit VeskFacade<CPrimitive2DMgr> g_facade(&VeskLock::Primitive2D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

void SetZoom(bool on, float x, float y, float scale) {
    if (CPrimitive2DMgr* m = g_facade.Get()) m->SetZoom(on, x, y, scale);
}

void SetPerspective(bool on, float x, float y, float factor) {
    if (CPrimitive2DMgr* m = g_facade.Get()) m->SetPerspective(on, x, y, factor);
}

CPrimitive2DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskPrimitive2D
