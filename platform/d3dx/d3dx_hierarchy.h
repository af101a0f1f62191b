// D3DX frame hierarchies: frames and mesh containers made and freed by an allocator that the
// hierarchy's user supplies, so that it can enlarge the records with fields of its own.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d_result.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3dx/d3dx_mesh.h"

namespace d3dx {

inline constexpr uint32_t D3DXMESHTYPE_MESH = 1;
inline constexpr uint32_t D3DXMESHTYPE_PMESH = 2;
inline constexpr uint32_t D3DXMESHTYPE_PATCHMESH = 3;

// A material with the file name of its texture (null for none).
struct MaterialRecord {
    d3d::Material MatD3D;
    char* pTextureFilename;
};

struct MeshDataRecord {
    uint32_t Type;
    Mesh* pMesh;
};

struct EffectInstance;

struct MeshContainer {
    char* Name;
    MeshDataRecord MeshData;
    MaterialRecord* pMaterials;
    EffectInstance* pEffects;
    uint32_t NumMaterials;
    uint32_t* pAdjacency;
    SkinInfo* pSkinInfo;
    MeshContainer* pNextMeshContainer;
};

struct Frame {
    char* Name;
    float TransformationMatrix[16];
    MeshContainer* pMeshContainer;
    Frame* pFrameSibling;
    Frame* pFrameFirstChild;
};

class AllocateHierarchy {
  public:
    virtual d3d::HRESULT CreateFrame(const char* name, Frame** out) = 0;
    virtual d3d::HRESULT CreateMeshContainer(const char* name, const MeshDataRecord* data,
                                             const MaterialRecord* materials,
                                             const EffectInstance* effects, uint32_t count,
                                             const uint32_t* adjacency, SkinInfo* skin,
                                             MeshContainer** out) = 0;
    virtual d3d::HRESULT DestroyFrame(Frame* frame) = 0;
    virtual d3d::HRESULT DestroyMeshContainer(MeshContainer* container) = 0;

  protected:
    ~AllocateHierarchy() = default;
};

// Frees a whole hierarchy through the allocator: every frame's mesh containers, then the frame,
// below and beside the root. Null does nothing.
d3d::HRESULT FrameDestroy(Frame* root, AllocateHierarchy* allocator);

}  // namespace d3dx
