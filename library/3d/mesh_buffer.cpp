// Mesh vertex and index buffers.
#include "library/3d/mesh_buffer.h"

#include <cstring>
#include <vector>

#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_memory.h"

using namespace d3d;

namespace {

// What each kind stores after position and normal: the second position and normal, and how
// many blend weights.
struct KindRule {
    bool morph;
    uint32_t weights;
};
// Indexed by kind, so the rows must stay in the order of the kind values. Position, normal, colour
// and texture coordinates take 36 bytes; the last row adds 24 for morphing, 12 for three weights
// and 4 for the bone indices, 76 in all.
constexpr KindRule kKinds[kMeshVertexKinds] = {{false, 0}, {true, 0}, {false, 1}, {false, 2},
                                               {false, 3}, {true, 1}, {true, 2},  {true, 3}};

// The kind's declaration, and (when out is given) one source vertex written in its layout.
uint32_t Layout(uint32_t kind, std::vector<VertexElement>* elements, const VESKMESHVERTEX* v,
                uint8_t* out) {
    // The index is not checked here: MeshVertexSize and Create turn away kinds past the table
    // before they call this.
    const KindRule& rule = kKinds[kind];
    uint16_t at = 0;
    // Each field goes through this one step, which describes it, copies it and moves the offset
    // on. Size, declaration and vertex data therefore come from the same sequence and cannot drift
    // apart.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index, const void* data, uint16_t bytes) {
        if (elements) elements->push_back({0, at, type, 0, usage, index});
        if (out) std::memcpy(out + at, data, bytes);
        at = uint16_t(at + bytes);
    };
    // Stands in when only the size or the declaration is wanted, so that the field addresses below
    // are valid without a vertex.
    static const VESKMESHVERTEX zero{};
    if (!v) v = &zero;
    add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0, v->position, 12);
    add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0, v->normal, 12);
    if (rule.morph) {
        add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 1, v->position1, 12);
        add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 1, v->normal1, 12);
    }
    if (rule.weights) {
        // The float types have consecutive values, so 1, 2 or 3 weights give FLOAT1, FLOAT2 or
        // FLOAT3. Two weights take 8 bytes, and any further ones in the record are not stored.
        add(uint8_t(DECLTYPE_FLOAT1 + rule.weights - 1), DECLUSAGE_BLENDWEIGHT, 0, v->blendWeights,
            uint16_t(4 * rule.weights));
        add(DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0, v->blendIndices, 4);
    }
    add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0, &v->color, 4);
    // Gathers both coordinates into one block, since add copies 8 bytes from a single address.
    float uv[2] = {v->u, v->v};
    add(DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0, uv, 8);
    return at;
}

// The message needs one %s for the error text. Returning false lets a caller log and leave in one
// statement.
bool Fail(const char* message, HRESULT hr) {
    Vesk::LogRed(message, Vesk3D::GetErrorText(hr));
    Vesk::LogLineBreak();
    return false;
}

template <class T>
void ReleaseRef(T*& p) {
    if (p) p->Release();
    // Cleared so that a second release does nothing and Create can fill the pointer again.
    p = nullptr;
}

}  // namespace

// Software processing needs the buffers in system memory; otherwise they are dynamic in the
// device's own pool.
void MeshBufferUsage(uint32_t major, uint32_t minor, uint32_t* usage, Pool* pool) {
    if (Vesk3D::NeedSoftwareVertexProcessing(major, minor)) {
        *usage = USAGE_WRITEONLY | USAGE_SOFTWAREPROCESSING;
        *pool = POOL_SYSTEMMEM;
    } else {
        *usage = USAGE_DYNAMIC | USAGE_WRITEONLY;
        *pool = POOL_DEFAULT;
    }
}

uint32_t MeshVertexSize(uint32_t kind) {
    return kind < kMeshVertexKinds ? Layout(kind, nullptr, nullptr, nullptr) : 0;
}

// ---- CVertexBuffer ----------------------------------------------------------------------------

CVertexBuffer::CVertexBuffer(uint32_t count)
    : count_(count),
      vertices_(static_cast<VESKMESHVERTEX*>(Vesk::MemAlloc(sizeof(VESKMESHVERTEX) * count))) {
    // A count of 0 keeps every loop off the null pointer and lets the mesh notice the failure by
    // comparing counts.
    if (!vertices_) count_ = 0;
}

CVertexBuffer::~CVertexBuffer() {
    ReleaseDevice();
    Vesk::MemFree(vertices_);
}

void CVertexBuffer::ReleaseDevice() {
    ReleaseRef(buffer_);
    ReleaseRef(declaration_);
}

void CVertexBuffer::OnLostDevice() {
    ReleaseDevice();
}

void CVertexBuffer::OnResetDevice() {
    // Uses the values stored by the last Create, so the layout is the same as before the loss.
    Create(major_, minor_, kind_);
}

// Kinds past the table have no layout: refused.
bool CVertexBuffer::Create(uint32_t major, uint32_t minor, uint32_t kind) {
    // The old objects go first, because CreateVertexBuffer overwrites the pointer. The arguments
    // are stored before any check, so OnResetDevice can try again with them even when there was no
    // device this time.
    ReleaseDevice();
    kind_ = kind;
    major_ = uint16_t(major);
    minor_ = uint16_t(minor);
    Device* device = Vesk3D::GetDevice();
    if (!device || kind >= kMeshVertexKinds || count_ == 0) return false;
    uint32_t usage;
    Pool pool;
    MeshBufferUsage(major, minor, &usage, &pool);
    const uint32_t size = MeshVertexSize(kind);
    HRESULT hr = device->CreateVertexBuffer(count_ * size, usage, 0, pool, &buffer_, nullptr);
    if (Failed(hr)) return Fail("頂点バッファの生成に失敗 [ %s ]", hr);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    hr = buffer_->Lock(0, 0, &data, 0);
    if (Failed(hr)) return Fail("頂点バッファのロックに失敗 [ %s ]", hr);
    // Vertices are packed at the kind's own size, not that of the system record: vertex 10 of a
    // 36-byte kind starts at byte 360.
    for (uint32_t i = 0; i < count_; ++i)
        Layout(kind, nullptr, &vertices_[i], static_cast<uint8_t*>(data) + size_t(i) * size);
    buffer_->Unlock();
    std::vector<VertexElement> elements;
    Layout(kind, &elements, nullptr, nullptr);
    // Direct3D finds the end of the element list by this marker, as no count is passed.
    elements.push_back(DECL_END);
    hr = device->CreateVertexDeclaration(elements.data(), &declaration_);
    if (Failed(hr)) return Fail("頂点シェーダ宣言の生成に失敗 [ %s ]", hr);
    return true;
}

void CVertexBuffer::Set() {
    Device* device = Vesk3D::GetDevice();
    if (!device) return;
    device->SetVertexDeclaration(declaration_);
    // The stride comes from the stored kind, so it matches the layout Create wrote.
    device->SetStreamSource(0, buffer_, 0, MeshVertexSize(kind_));
}

// ---- CMeshIndex --------------------------------------------------------------------------------

CMeshIndex::CMeshIndex(uint32_t count)
    : count_(count), indices_(static_cast<uint16_t*>(Vesk::MemAlloc(sizeof(uint16_t) * count))) {
    if (!indices_) count_ = 0;
}

CMeshIndex::~CMeshIndex() {
    ReleaseRef(buffer_);
    Vesk::MemFree(indices_);
}

void CMeshIndex::OnLostDevice() {
    ReleaseRef(buffer_);
}

void CMeshIndex::OnResetDevice() {
    Create(major_, minor_);
}

bool CMeshIndex::Create(uint32_t major, uint32_t minor) {
    ReleaseRef(buffer_);
    major_ = uint16_t(major);
    minor_ = uint16_t(minor);
    Device* device = Vesk3D::GetDevice();
    // Having no indices counts as a failure, just as having no vertices does for the vertex
    // buffer.
    if (!device || count_ == 0) return false;
    uint32_t usage;
    Pool pool;
    MeshBufferUsage(major, minor, &usage, &pool);
    // Each index takes 2 bytes, so 300 indices need 600. The pool follows the same rule as the
    // vertex buffer's, which keeps both on the same side for software processing.
    HRESULT hr = device->CreateIndexBuffer(count_ * 2, USAGE_WRITEONLY, FMT_INDEX16, pool, &buffer_,
                                           nullptr);
    if (Failed(hr)) return Fail("インデックスバッファの生成に失敗 [ %s ]", hr);
    void* data = nullptr;
    hr = buffer_->Lock(0, count_ * 2, &data, 0);
    if (Failed(hr)) return Fail("インデックスバッファのロックに失敗 [ %s ]", hr);
    std::memcpy(data, indices_, size_t(count_) * 2);
    buffer_->Unlock();
    return true;
}

void CMeshIndex::Set() {
    if (Device* device = Vesk3D::GetDevice()) device->SetIndices(buffer_);
}
