// Meshes: the triangles of one Mesh object of an X file in the library's own vertex and index
// buffers, with their materials as children, bounding box and sphere, the effect that draws
// them and a collision buffer for hit tests. CBaseMesh holds what static and skinned meshes
// share; CMesh is the static mesh.
#pragma once
#include <cstdint>
#include <vector>

#include "library/3d/collision.h"
#include "library/3d/frame.h"
#include "library/3d/mesh_buffer.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3dx/d3dx_mesh.h"

class CMaterial;
class CShader;
class CTexture;

class CBaseMesh : public CBaseFrame {
  public:
    // Vertex kind 8 (no buffers yet); everything else zero.
    CBaseMesh(uint16_t major, uint16_t minor);
    // Frees the material table, releases the effect and the buffers; the materials go with
    // the children.
    ~CBaseMesh() override;

    // A mesh adds no transform of its own and has no animation.
    void Animate(float, float, uint32_t) override {}
    // This mesh's line in bold.
    void Dump() override;

    // A collision buffer with room for a tenth of the index count in hits.
    virtual void CreateCollisionBuffer();
    // Angle-weighted vertex normals of the triangles added to the normals the records hold,
    // then normalised; the same for the second positions and normals. Triangles of no area
    // have no direction and add nothing.
    virtual void ComputeNormals();
    // The kind "LibModel::CMaterial" only: the material of that index with a reference.
    bool GetChildByIndex(uint32_t index, const CKindRecord* kind, CBaseObject** out) override;
    bool GetChildByName(const char* name, const CKindRecord* kind, CBaseObject** out) override;
    virtual void OnLostDevice();
    virtual void OnResetDevice();
    // The material table := the children in child order.
    virtual bool BuildMaterialTable();
    // The effect (a reference is taken; the previous one is released) and the parameter
    // groups to send it.
    virtual void SetShader(CShader* effect, uint32_t flags);
    virtual void SetVertexExtrusion(float value) { extrusion_ = value; }
    virtual void SetSlideTextureU(float value) { slideU_ = value; }
    virtual void SetSlideTextureV(float value) { slideV_ = value; }
    virtual void SetMorphWeight(float value) { morphWeight_ = value; }
    // On the material of that index, or on every material for an index out of range.
    virtual void SetTexture(uint32_t stage, CTexture* texture, int32_t material);
    virtual void SetAlpha(float alpha, int32_t material);
    // The other mesh's positions and normals become this one's second ones (its morph target)
    // and the buffers are built again for the morphing kind; nothing when the vertex counts
    // differ.
    virtual void SetMorphTarget(CBaseMesh* other);
    virtual void GetBoundingSphere(CVector3* centre, float* radius) const;
    virtual void GetBoundingBox(CVector3* min, CVector3* max, VESKBOX* box) const;
    virtual void GetWorldMatrixCopy(CMatrix* out) const { out->Copy(world_); }
    // Every triangle the segment from start to end crosses becomes a hit (points in mesh and
    // world space, with the face normals in both when asked).
    virtual void HitTest(const CVector3& start, const CVector3& end, bool withNormals);
    virtual bool GetHit(uint32_t index, CVector3* meshPoint, CVector3* worldPoint,
                        CVector3* meshNormal, CVector3* worldNormal) const;
    virtual uint32_t GetHitCount() const;
    virtual uint32_t GetMaterialCount() const { return materialCount_; }
    // The first material of that name, or all ones.
    virtual uint32_t FindMaterial(const char* name) const;
    virtual bool IsStaticMorph() const { return kind_ == kMeshMorph; }
    // Binds the bones to the frames they are named after (skinned meshes only).
    virtual void LinkBones(CFrame* const* frames, uint32_t count) = 0;
    // Builds the mesh from a D3DX mesh (which this call may reorder) and its skin; false, with
    // the log's red line, when a step fails.
    virtual bool Create(d3dx::Mesh* mesh, d3dx::SkinInfo* skin) = 0;
    virtual bool IsSkinned() const = 0;
    virtual uint32_t GetMaxInfluences() const = 0;
    virtual uint32_t GetPaletteSize() const = 0;
    // flags := (flags and not mask) or (value and mask); drawn only while they are 0.
    virtual void SetFlags(uint8_t value, uint8_t mask) {
        visibility_ = uint8_t((visibility_ & ~mask) | (value & mask));
    }
    virtual uint8_t GetFlags() const { return visibility_; }

    uint32_t GetVertexKind() const { return kind_; }
    CVertexBuffer* GetVertexBuffer() const { return vertices_; }
    CMeshIndex* GetIndexBuffer() const { return indices_; }
    CShader* GetShader() const { return effect_; }
    const VESKBOX& GetBox() const { return box_; }

  protected:
    // Faces sorted by material with the attribute table made.
    static bool OptimizeMesh(d3dx::Mesh* mesh);
    // The buffers from a copy of the mesh in the format (its fields the format lacks cleared),
    // bounding volumes, normals, device buffers, collision buffer and material table.
    bool BuildBuffers(const d3dx::Mesh& mesh, uint32_t fvf);
    // The effect's parameters for geometry placed by world (mesh space: the camera and the
    // lights are carried into it).
    void SetShaderParameters(const CMatrix& world, bool meshSpace);
    // The world box from the mesh's bounding box.
    void UpdateBox() { VeskCollision::BuildBox(&box_, boxMin_, boxMax_, world_); }
    CMaterial* MaterialOf(uint32_t attribute) const {
        return attribute < materialCount_ ? materials_[attribute] : nullptr;
    }

    CVertexBuffer* vertices_ = nullptr;
    CMeshIndex* indices_ = nullptr;
    CShader* effect_ = nullptr;
    CCollisionBuffer* collision_ = nullptr;
    uint32_t kind_ = kMeshVertexKinds;
    CVector3 boxMin_{0, 0, 0}, boxMax_{0, 0, 0};
    CVector3 sphereCentre_{0, 0, 0};
    float sphereRadius_ = 0.0f;
    VESKBOX box_{};
    uint32_t parameterFlags_ = 0;
    float slideU_ = 0.0f, slideV_ = 0.0f, extrusion_ = 0.0f, morphWeight_ = 0.0f;
    CMaterial** materials_ = nullptr;
    uint32_t materialCount_ = 0;
    uint16_t major_, minor_;
    uint8_t visibility_ = 0;
};

class CMesh : public CBaseMesh {
  public:
    CMesh(uint16_t major, uint16_t minor) : CBaseMesh(major, minor) {}

    // world := the parent's (a mesh adds no transform of its own); the box follows.
    void UpdateMatrix(const CMatrix& parentWorld, const CMatrix& root) override;
    // Nothing while hidden or outside the view volume; else each attribute range through its
    // material, in every pass of the effect.
    int32_t Render() override;
    void LinkBones(CFrame* const*, uint32_t) override {}
    bool Create(d3dx::Mesh* mesh, d3dx::SkinInfo* skin) override;
    bool IsSkinned() const override { return false; }
    uint32_t GetMaxInfluences() const override { return 0; }
    uint32_t GetPaletteSize() const override { return 0; }

    uint32_t GetAttributeCount() const { return uint32_t(table_.size()); }
    const d3d::AttributeRange* GetAttributeTable() const { return table_.data(); }

  private:
    std::vector<d3d::AttributeRange> table_;
};
