// The grid objects of the VeskSimple module: large meshes cut into N x N square cells, each cell
// with its own device buffers built from source data kept in system memory, a quad tree over the
// cells, materials and one effect. The library builds the table at start, rebuilds the cells'
// buffers after a device reset and frees everything at the end.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d_device.h"

class CShader;
class CTexture;

namespace VeskSimple {

inline constexpr uint32_t kGridCount = 64;

// The source vertex of a cell (60 bytes), which is also the device layout of a tangent grid.
struct VESKGRIDVERTEX {
    float position[3];
    float normal[3];
    float tangent[3];
    float binormal[3];
    uint32_t color;  // A8R8G8B8
    float u, v;
};
static_assert(sizeof(VESKGRIDVERTEX) == 60);

// Device vertex sizes: the tangent layout (the source record) and the plain one (position,
// normal, colour and texture coordinates).
inline constexpr uint32_t kGridTangentVertexSize = 60;
inline constexpr uint32_t kGridPlainVertexSize = 36;

// One cell: its device objects (null between a loss and the next build), its source data and
// two further blocks from Vesk::MemAlloc. A vertex count of 0 is an empty cell.
struct VESKGRIDCELL {
    d3d::VertexDeclaration* declaration;
    d3d::VertexBuffer* vertexBuffer;
    d3d::IndexBuffer* indexBuffer;
    VESKGRIDVERTEX* vertices;
    uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    void* blocks[2];
};

// A quad-tree node (a Vesk::MemAlloc block); a missing child is null.
struct VESKGRIDNODE {
    VESKGRIDNODE* children[4];
};

// A material: one texture per stage (null for none).
struct VESKGRIDMATERIAL {
    CTexture* textures[4];
};

// One entry of the grid table.
struct VESKGRID {
    uint8_t inUse;  // 0 = free
    uint32_t refCount;
    int32_t cellsPerSide;  // N: the grid has N x N cells
    VESKGRIDCELL* cells;   // N x N records, row by row
    void* block;
    uint8_t tangentLayout;  // nonzero: the cells use the 60-byte layout
    VESKGRIDNODE* quadTree;
    VESKGRIDMATERIAL* materials;
    uint32_t materialCount;
    uint16_t shaderMajor, shaderMinor;  // the vertex-shader version the buffers are built for
    CShader* effect;
};

// Builds the zero-filled table of kGridCount entries; true when it was allocated.
bool InitializeGrids();
// Tears down every used entry and frees the table.
void FinalizeGrids();
// Under the grid lock: release the vertex and index buffers of every cell of every entry (the
// declarations stay) / rebuild the buffers of every entry.
void OnLostGrids();
void OnResetGrids();
// (Re)builds the device objects of every cell of the entry; a cell that fails is logged and left
// without them. Always true.
bool BuildGridBuffers(uint32_t index);
// Releases the cell's device objects and frees its source data and blocks.
void ReleaseCell(VESKGRIDCELL* cell);
// Frees the node's four subtrees, then the node; null is ignored.
void FreeQuadNode(VESKGRIDNODE* node);
// The table, or null outside InitializeGrids .. FinalizeGrids.
VESKGRID* GetGrids();

}  // namespace VeskSimple
