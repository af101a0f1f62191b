// D3DX meshes in system memory: the triangles of a Mesh data object with their vertices, the
// material of each face and the attribute table, the skin read beside them, and the conversion
// of a skinned mesh into an indexed vertex-blended one split into bone combinations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/d3d_types.h"
#include "platform/d3d/d3d_unknown.h"
#include "platform/d3dx/d3dx_xmesh.h"

namespace d3dx {

inline constexpr uint32_t D3DXMESH_SYSTEMMEM = 0x110;
inline constexpr uint32_t D3DXMESH_MANAGED = 0x220;
inline constexpr uint32_t D3DXMESHOPT_ATTRSORT = 0x02000000;
inline constexpr uint32_t D3DXMESHOPT_VERTEXCACHE = 0x04000000;

// Vertex formats the meshes carry: position alone or with three blend weights and four index
// bytes, normal, colour, one texture coordinate.
inline constexpr uint32_t FVF_XYZB4 = 0x00C;
inline constexpr uint32_t FVF_LASTBETA_UBYTE4 = 0x1000;
inline constexpr uint32_t FVF_MESH = 0x152;           // XYZ, normal, diffuse, one coordinate
inline constexpr uint32_t FVF_BLENDED_MESH = 0x115C;  // the same with the weights and indices

// One vertex with every field a format may carry; fields the format lacks stay zero.
struct MeshVertex {
    float position[3];
    float weights[3];
    uint8_t indices[4];
    float normal[3];
    uint32_t colour;
    float u, v;
};

class Mesh : public d3d::Unknown {
  public:
    uint32_t GetFVF() const { return fvf_; }
    uint32_t GetOptions() const { return options_; }
    uint32_t GetNumVertices() const { return uint32_t(vertices.size()); }
    uint32_t GetNumFaces() const { return uint32_t(attributes.size()); }
    // A copy in the new format: normals cleared when the format has none, blend data cleared
    // when it has no weights.
    d3d::HRESULT CloneMeshFVF(uint32_t options, uint32_t fvf, Mesh** out) const;
    // ATTRSORT orders the faces by material (keeping their order within one) and builds the
    // attribute table. The vertex-cache order is not made: the software device keeps no cache
    // of transformed vertices, so it would draw the same pixels no faster.
    d3d::HRESULT OptimizeInplace(uint32_t flags);
    // The attribute table (empty until OptimizeInplace): *count entries, copied when table is
    // given.
    d3d::HRESULT GetAttributeTable(d3d::AttributeRange* table, uint32_t* count) const;
    // The vertex records and the indices in place, until the matching unlock.
    d3d::HRESULT LockVertexBuffer(uint32_t flags, MeshVertex** data);
    d3d::HRESULT UnlockVertexBuffer() { return d3d::D3D_OK; }
    d3d::HRESULT LockIndexBuffer(uint32_t flags, uint16_t** data);
    d3d::HRESULT UnlockIndexBuffer() { return d3d::D3D_OK; }

    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;     // three a face
    std::vector<uint32_t> attributes;  // the material of each face

  private:
    friend d3d::HRESULT CreateMesh(uint32_t options, uint32_t fvf, Mesh** out);
    uint32_t options_ = 0;
    uint32_t fvf_ = 0;
    std::vector<d3d::AttributeRange> table_;
};

// An empty mesh of the format.
d3d::HRESULT CreateMesh(uint32_t options, uint32_t fvf, Mesh** out);

// The box and the sphere about the vertices' mean that hold every position (count positions,
// stride bytes apart); D3DERR_INVALIDCALL for no positions.
d3d::HRESULT ComputeBoundingBox(const float* positions, uint32_t count, uint32_t stride, float* min,
                                float* max);
d3d::HRESULT ComputeBoundingSphere(const float* positions, uint32_t count, uint32_t stride,
                                   float* centre, float* radius);
// Each vertex's normal := the normalised sum of the normals of its faces, weighted by their
// areas (faces of no area add nothing).
d3d::HRESULT ComputeNormals(Mesh* mesh);

// A run of faces drawn with one palette of bone matrices: boneIds[i] is the bone whose matrix
// goes to palette slot i (kNoBone for an empty slot).
struct BoneCombination {
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;
    uint32_t AttribId = 0;
    uint32_t FaceStart = 0;
    uint32_t FaceCount = 0;
    uint32_t VertexStart = 0;
    uint32_t VertexCount = 0;
    std::vector<uint32_t> boneIds;
};

class SkinInfo : public d3d::Unknown {
  public:
    explicit SkinInfo(XSkinInfo skin) : skin_(std::move(skin)) {}
    uint32_t GetNumBones() const { return skin_.GetNumBones(); }
    // Null past the bones.
    const char* GetBoneName(uint32_t bone) const;
    const float* GetBoneOffsetMatrix(uint32_t bone) const;

    // The mesh made ready for indexed blending with a palette of paletteSize matrices: the
    // faces of each material are gathered, in order, into combinations whose bones fit the
    // palette; a vertex used by several combinations is copied into each; each vertex carries
    // its heaviest bones (at most four, heaviest first, by palette slot) with their weights,
    // the last weight left for the shader to make up. *maxInfluences gets the most bones that
    // move one vertex. Fails with D3DERR_INVALIDCALL when one face needs more bones than the
    // palette holds or the copies pass the 16-bit vertex limit.
    d3d::HRESULT ConvertToIndexedBlendedMesh(const Mesh& mesh, uint32_t paletteSize,
                                             uint32_t* maxInfluences,
                                             std::vector<BoneCombination>* combinations,
                                             Mesh** out) const;

  private:
    XSkinInfo skin_;
};

// A Mesh data object read into a mesh of FVF_MESH (with its normals when the file has them,
// else without D3DFVF_NORMAL), its materials and its skin (a skin of no bones when it has
// none). The results are set only on success; a mesh of more than kMaxMeshVertices vertices
// fails with D3DERR_INVALIDCALL, a broken one with the reader's result.
d3d::HRESULT LoadSkinMeshFromXof(const XFileData& data, uint32_t options,
                                 std::vector<XMaterial>* materials, SkinInfo** skin, Mesh** mesh);

}  // namespace d3dx
