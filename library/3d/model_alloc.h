// The library's allocator of D3DX frame hierarchies: frames and mesh containers enlarged with
// the library's own fields (normals added, textures loaded, skin data prepared, bounding
// volumes computed), and their release. In this system it only ever frees: nothing builds a
// hierarchy.
#pragma once
#include <cstdint>

#include "library/core/vesk_texture.h"
#include "platform/d3dx/d3dx_hierarchy.h"

// A D3DX frame and a matrix of the library's that stays zero.
struct VESKFRAME : d3dx::Frame {
    float extra[16];
};

struct VESKMESHCONTAINER : d3dx::MeshContainer {
    d3dx::Mesh* sourceMesh;  // skinned meshes: the mesh as given
    d3d::AttributeRange* attributeTable;
    uint32_t attributeGroups;
    float** boneMatrixPointers;
    float (*boneMatrices)[16];
    float (*boneOffsets)[16];
    uint32_t boneCount;
    VTEXTURE* textures;  // one a material, null where it has none
    float sphereRadius;
    float sphereCentre[3];
    float boxMin[3];
    float boxMax[3];
    uint32_t vertexCount;
    uint32_t faceCount;
};

class CModelAlloc : public d3dx::AllocateHierarchy {
  public:
    CModelAlloc(VESKFORMAT format = 12, uint32_t colorKey = 0)
        : format_(format), colorKey_(colorKey) {}
    virtual ~CModelAlloc() = default;

    // A zero-filled frame with a copy of the name and an identity transform.
    d3d::HRESULT CreateFrame(const char* name, d3dx::Frame** out) override;
    // A container for a plain mesh of a vertex format: normals added when it has none, the
    // materials copied (one grey one when none is given) with ambient := diffuse x 0.25, their
    // textures loaded, the adjacency copied, a skin's bones prepared, bounding volumes made.
    d3d::HRESULT CreateMeshContainer(const char* name, const d3dx::MeshDataRecord* data,
                                     const d3dx::MaterialRecord* materials,
                                     const d3dx::EffectInstance* effects, uint32_t count,
                                     const uint32_t* adjacency, d3dx::SkinInfo* skin,
                                     d3dx::MeshContainer** out) override;
    d3d::HRESULT DestroyFrame(d3dx::Frame* frame) override;
    d3d::HRESULT DestroyMeshContainer(d3dx::MeshContainer* container) override;

    uint32_t GetFrameCount() const { return frames_; }
    uint32_t GetMeshContainerCount() const { return containers_; }

  private:
    uint32_t frames_ = 0;
    uint32_t containers_ = 0;
    VESKFORMAT format_;
    uint32_t colorKey_;
};
