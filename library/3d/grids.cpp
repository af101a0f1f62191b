// The grid table of the VeskSimple module.
#include "library/3d/grids.h"

#include <cstring>

#include "library/3d/mesh_buffer.h"
#include "library/3d/shader_fx.h"
#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_memory.h"
#include "library/core/vesk_texture.h"

using namespace d3d;

namespace VeskSimple {
namespace {

VESKGRID* g_grids = nullptr;

constexpr VertexElement kTangentLayout[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_FLOAT3, 0, DECLUSAGE_TANGENT, 0},
    {0, 36, DECLTYPE_FLOAT3, 0, DECLUSAGE_BINORMAL, 0},
    {0, 48, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 52, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    DECL_END,
};
constexpr VertexElement kPlainLayout[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 28, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    DECL_END,
};

template <class T>
void ReleaseRef(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

void ReleaseDeviceObjects(VESKGRIDCELL& cell) {
    ReleaseRef(cell.indexBuffer);
    ReleaseRef(cell.vertexBuffer);
    ReleaseRef(cell.declaration);
}

// The source vertex in the plain layout: everything but the tangent and the binormal.
void WritePlain(const VESKGRIDVERTEX& v, uint8_t* out) {
    std::memcpy(out, v.position, 24);  // position and normal
    std::memcpy(out + 24, &v.color, 4);
    std::memcpy(out + 28, &v.u, 4);
    std::memcpy(out + 32, &v.v, 4);
}

// Builds one cell's declaration and buffers; on a failure the cell keeps none of them and the
// log gets the step's red line with the cell's row and column.
void BuildCell(Device* device, const VESKGRID& grid, VESKGRIDCELL& cell, int32_t row,
               int32_t column) {
    ReleaseDeviceObjects(cell);
    if (cell.vertexCount == 0) return;
    uint32_t usage;
    Pool pool;
    MeshBufferUsage(grid.shaderMajor, grid.shaderMinor, &usage, &pool);
    const bool tangent = grid.tangentLayout != 0;
    const uint32_t size = tangent ? kGridTangentVertexSize : kGridPlainVertexSize;

    auto fail = [&](const char* message, HRESULT hr) {
        ReleaseDeviceObjects(cell);
        Vesk::LogRed(message, row, column, Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
    };
    HRESULT hr =
        device->CreateVertexDeclaration(tangent ? kTangentLayout : kPlainLayout, &cell.declaration);
    if (Failed(hr)) {
        ReleaseDeviceObjects(cell);
        Vesk::LogRed("頂点シェーダ宣言の生成に失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return;
    }
    hr = device->CreateVertexBuffer(cell.vertexCount * size, usage, 0, pool, &cell.vertexBuffer,
                                    nullptr);
    if (Failed(hr)) return fail("頂点バッファの生成に失敗 (%d,%d) [ %s ]", hr);
    void* data = nullptr;
    hr = cell.vertexBuffer->Lock(0, 0, &data, 0);
    if (Failed(hr)) return fail("頂点バッファのロックに失敗 (%d,%d) [ %s ]", hr);
    if (tangent) {
        std::memcpy(data, cell.vertices, size_t(cell.vertexCount) * size);
    } else {
        for (uint32_t i = 0; i < cell.vertexCount; ++i)
            WritePlain(cell.vertices[i], static_cast<uint8_t*>(data) + size_t(i) * size);
    }
    cell.vertexBuffer->Unlock();

    hr = device->CreateIndexBuffer(cell.indexCount * 2, usage & ~USAGE_SOFTWAREPROCESSING,
                                   FMT_INDEX16, pool, &cell.indexBuffer, nullptr);
    if (Failed(hr)) return fail("インデックスバッファの生成に失敗 (%d,%d) [ %s ]", hr);
    hr = cell.indexBuffer->Lock(0, 0, &data, 0);
    if (Failed(hr)) return fail("インデックスバッファのロックに失敗 (%d,%d) [ %s ]", hr);
    std::memcpy(data, cell.indices, size_t(cell.indexCount) * 2);
    cell.indexBuffer->Unlock();
}

// The last reference of a used entry: its textures, effect, quad tree, cells and blocks go and
// the entry is free again.
void TearDown(VESKGRID& grid) {
    for (uint32_t m = 0; grid.materials && m < grid.materialCount; ++m)
        for (CTexture*& texture : grid.materials[m].textures) {
            VeskTexture::Release(texture);
            texture = nullptr;
        }
    VeskShaderFx::Release(grid.effect);
    FreeQuadNode(grid.quadTree);
    if (grid.cells) {
        for (int32_t i = 0; i < grid.cellsPerSide * grid.cellsPerSide; ++i)
            ReleaseCell(&grid.cells[i]);
    }
    Vesk::MemFree(grid.materials);
    Vesk::MemFree(grid.block);
    Vesk::MemFree(grid.cells);
    std::memset(&grid, 0, sizeof grid);
}

}  // namespace

bool InitializeGrids() {
    if (!g_grids) g_grids = static_cast<VESKGRID*>(Vesk::MemAlloc(sizeof(VESKGRID) * kGridCount));
    return g_grids != nullptr;
}

// Every entry goes whatever references it still has.
void FinalizeGrids() {
    CCriticalSectionLock lock(VeskLock::Grid);
    if (!g_grids) return;
    for (uint32_t i = 0; i < kGridCount; ++i) {
        VESKGRID& grid = g_grids[i];
        grid.refCount = 1;
        if (grid.inUse && --grid.refCount == 0) TearDown(grid);
    }
    Vesk::MemFree(g_grids);
    g_grids = nullptr;
}

// The declarations hold no device memory and survive a reset; only the buffers go.
void OnLostGrids() {
    CCriticalSectionLock lock(VeskLock::Grid);
    if (!g_grids) return;
    for (uint32_t i = 0; i < kGridCount; ++i) {
        VESKGRID& grid = g_grids[i];
        if (!grid.cells) continue;
        for (int32_t c = 0; c < grid.cellsPerSide * grid.cellsPerSide; ++c) {
            ReleaseRef(grid.cells[c].vertexBuffer);
            ReleaseRef(grid.cells[c].indexBuffer);
        }
    }
}

void OnResetGrids() {
    CCriticalSectionLock lock(VeskLock::Grid);
    for (uint32_t i = 0; i < kGridCount; ++i) BuildGridBuffers(i);
}

bool BuildGridBuffers(uint32_t index) {
    Device* device = Vesk3D::GetDevice();
    if (!g_grids || index >= kGridCount || !device) return true;
    VESKGRID& grid = g_grids[index];
    if (!grid.cells) return true;
    const int32_t n = grid.cellsPerSide;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) BuildCell(device, grid, grid.cells[r * n + c], r, c);
    return true;
}

void ReleaseCell(VESKGRIDCELL* cell) {
    if (!cell) return;
    ReleaseDeviceObjects(*cell);
    Vesk::MemFree(cell->vertices);
    Vesk::MemFree(cell->indices);
    Vesk::MemFree(cell->blocks[0]);
    Vesk::MemFree(cell->blocks[1]);
    std::memset(cell, 0, sizeof *cell);
}

void FreeQuadNode(VESKGRIDNODE* node) {
    if (!node) return;
    for (VESKGRIDNODE* child : node->children) FreeQuadNode(child);
    Vesk::MemFree(node);
}

VESKGRID* GetGrids() {
    return g_grids;
}

}  // namespace VeskSimple
