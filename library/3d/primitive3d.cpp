// Batched 3D triangles.
#include "library/3d/primitive3d.h"

#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_memory.h"

using namespace d3d;

// Collects vertices in a system-memory store, copies them to a dynamic vertex buffer and draws
// them as points, lines or triangles. After a successful Create, a batch runs Begin, Push, End,
// Render: Push appends to the store, End uploads it, and Render draws count_ vertices from the
// buffer. Vertices pushed after End are counted by Render but reach the buffer only with the next
// End. The derived classes choose the records per primitive, the capacity rule and the lock size.
// Because the store outlives a lost device, the last batch can be uploaded again.
CPrimitive3DBase::~CPrimitive3DBase() {
    if (vertexBuffer_) vertexBuffer_->Release();
    vertexBuffer_ = nullptr;
    Vesk::MemFree(store_);
    store_ = nullptr;
}

HRESULT CPrimitive3DBase::CreateVertexBuffer() {
    Device* device = GetDevice();
    if (!device) return D3DERR_INVALIDCALL;
    return device->CreateVertexBuffer(bufferBytes_, USAGE_DYNAMIC | USAGE_WRITEONLY, fvf_,
                                      POOL_DEFAULT, &vertexBuffer_, nullptr);
}

void CPrimitive3DBase::OnLostDevice() {
    // A POOL_DEFAULT buffer has to be released before the device can be reset.
    if (vertexBuffer_) vertexBuffer_->Release();
    vertexBuffer_ = nullptr;
}

void CPrimitive3DBase::OnResetDevice() {
    if (!store_) return;
    OnLostDevice();
    HRESULT hr = CreateVertexBuffer();
    if (Failed(hr)) {
        vertexBuffer_ = nullptr;
        Vesk::LogRed("頂点バッファのリストアに失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return;
    }
    // End is virtual, so the derived class's own lock size applies; count_ and offset_ still
    // describe the kept batch.
    End();
}

bool CPrimitive3DBase::CreateBuffers(const char* title, uint32_t capacity, uint32_t textureSets) {
    // The vertex formats stop at four coordinate pairs.
    if (textureSets > 4) return false;
    // Position and colour take 16 bytes and each coordinate pair 8, so two sets give 32.
    const uint32_t size = 16 + 8 * textureSets;
    // The product is taken in 64 bits: 0x10000000 vertices of 16 bytes would wrap to 0 in 32 bits
    // and pass the check.
    const uint64_t bytes = uint64_t(capacity) * size;
    if (bytes > 0xFFFFFFFFu) return false;
    fvf_ = FVF_XYZ | FVF_DIFFUSE | FvfTex(textureSets);
    bufferBytes_ = uint32_t(bytes);
    Vesk::LogBlue("%s", title);
    Vesk::Log("描画用頂点バッファ生成 : ");
    HRESULT hr = CreateVertexBuffer();
    if (Failed(hr)) {
        vertexBuffer_ = nullptr;
        Vesk::LogRed("頂点バッファの生成に失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log("頂点保存用バッファ生成 { ");
    Vesk::LogLineBreak();
    Vesk::Log("　　");
    store_ = static_cast<uint8_t*>(Vesk::MemAlloc(bufferBytes_));
    if (!store_) {
        Vesk::LogRed("頂点用メモリの確保に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log(" } ");
    textureSets_ = textureSets;
    vertexSize_ = size;
    capacity_ = capacity;
    count_ = offset_ = 0;
    Vesk::Log(" VERTEX COUNT [ %4d ] : VERTEX SIZE [ %3dBYTE ] : ", int(capacity), int(size));
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return true;
}

// Stops at the first primitive that does not fit, and the request count stops with it. With
// capacity 6, pushing four triangles stores two, leaves requestCount_ 9 higher and returns false.
bool CPrimitive3DBase::PushRecords(const VESKVERTEX3D* vertices, uint32_t n, uint32_t perPrimitive,
                                   bool keepOneFree) {
    if (!store_) return n == 0;
    for (uint32_t i = 0; i < n; ++i) {
        requestCount_ += perPrimitive;
        uint32_t after = count_ + perPrimitive;
        // With keepOneFree, a line batch of capacity 6 accepts two lines and refuses the third,
        // since 6 >= 6.
        if (keepOneFree ? after >= capacity_ : after > capacity_) return false;
        for (uint32_t k = 0; k < perPrimitive; ++k) {
            // Records are packed at vertexSize_ while the source advances by whole 48-byte
            // structures, so unused coordinate pairs are dropped.
            std::memcpy(store_ + offset_, &vertices[perPrimitive * i + k], vertexSize_);
            offset_ += vertexSize_;
        }
        count_ += perPrimitive;
    }
    return true;
}

void CPrimitive3DBase::Upload(bool whole) {
    if (!vertexBuffer_ || !store_ || offset_ == 0) return;
    void* data = nullptr;
    // A lock size of 0 means the whole buffer. LOCK_DISCARD leaves the old contents undefined, so
    // the copy restarts at the store's beginning.
    if (Failed(vertexBuffer_->Lock(0, whole ? 0 : offset_, &data, LOCK_DISCARD)) || !data) return;
    std::memcpy(data, store_, offset_);
    vertexBuffer_->Unlock();
}

void CPrimitive3DBase::Draw(PrimitiveType type, uint32_t primitives, const CMatrix& world) {
    Device* device = GetDevice();
    if (!device || !vertexBuffer_ || primitives == 0) return;
    Vesk3D::SelectVertexProcessing(0, 0);
    device->SetTransform(TS_WORLD, world.m);
    device->SetFVF(fvf_);
    device->SetStreamSource(0, vertexBuffer_, 0, vertexSize_);
    device->DrawPrimitive(type, 0, primitives);
    Vesk::AddPolygonCount3D(primitives);
}

// ---- points and lines ---------------------------------------------------------------------------

CPoint3D::~CPoint3D() {
    Vesk::LogRed("CPoint3D Destruct [%s]", GetName());
    Vesk::LogLineBreak();
}

bool CPoint3D::Create(uint32_t capacity) {
    return CreateBuffers("CPoint3D::Create", capacity, 0);
}

bool CPoint3D::Push(const VESKVERTEX3D* vertices, uint32_t n) {
    return PushRecords(vertices, n, 1, true);
}

void CPoint3D::Begin() {
    count_ = 0;
    offset_ = 0;
}

void CPoint3D::End() {
    Upload(true);
}

void CPoint3D::Render() {
    if (count_ == 0) return;
    Draw(PT_POINTLIST, count_, world_);
}

CLine3D::~CLine3D() {
    Vesk::LogRed("CLine3D Destruct");
    Vesk::LogLineBreak();
}

bool CLine3D::Create(uint32_t capacity) {
    return CreateBuffers("CLine3D::Create", capacity, 0);
}

bool CLine3D::Push(const VESKVERTEX3D* vertices, uint32_t n) {
    return PushRecords(vertices, n, 2, true);
}

void CLine3D::Begin() {
    count_ = 0;
    offset_ = 0;
}

void CLine3D::End() {
    Upload(true);
}

void CLine3D::Render() {
    if (count_ == 0) return;
    Draw(PT_LINELIST, count_ / 2, world_);
}

// ---- triangles ----------------------------------------------------------------------------------

CPrimitive3D::~CPrimitive3D() {
    Vesk::LogRed("CPrimitive3D Destruct [%s]", GetName());
    Vesk::LogLineBreak();
}

bool CPrimitive3D::Create(uint32_t capacity, uint32_t textureSets) {
    return CreateBuffers("CPrimitive3D::Create", capacity, textureSets);
}

bool CPrimitive3D::Push(const VESKVERTEX3D* vertices, uint32_t n) {
    return PushRecords(vertices, n, 3, false);
}

// Unlike the point and line batches, this one also restarts the request count.
void CPrimitive3D::Begin() {
    count_ = 0;
    offset_ = 0;
    requestCount_ = 0;
}

void CPrimitive3D::End() {
    Upload(false);
}

void CPrimitive3D::Render() {
    if (count_ == 0) return;
    Draw(PT_TRIANGLELIST, count_ / 3, world_);
}
