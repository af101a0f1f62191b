// The reading of one X file into a model: frames, meshes with their materials, animation sets
// with their key tracks; then the model's tables, bound animations and linked bones, posed at
// time 0. Lives for one creation only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "library/core/base_list.h"
#include "library/core/base_object.h"
#include "platform/d3dx/d3dx_mesh.h"
#include "platform/d3dx/d3dx_xfile.h"

class CAnimation;
class CAnimationSet;
class CBaseMesh;
class CBaseMgr;
class CFrame;
class CModel;

class CModelLoader : public CBaseObject {
  public:
    // Bounds that keep a hostile file (an object named again and again) from filling the
    // memory: frames and mesh vertices of one model. Past them objects are left out as if
    // they could not be allocated.
    static constexpr uint32_t kMaxFrames = 16384;
    static constexpr uint32_t kMaxVertices = 1u << 20;

    CModelLoader() = default;
    // Drops the model reference; the animation sets belong to the model by then.
    ~CModelLoader() override;

    // False, with the log's red line, when the file cannot be read or is no X file.
    virtual bool LoadFromFile(const char* name, uint16_t major, uint16_t minor, CBaseMgr* manager);
    virtual bool LoadFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                CBaseMgr* manager);
    // The model with one more reference; false when none was made.
    virtual bool GetModel(CModel** out);

  protected:
    virtual void LoadObjects(const d3dx::XFileEnumObject& objects);
    virtual bool LoadFrame(const d3dx::XFileData& data, CFrame* frame);
    virtual void LoadTransformMatrix(const d3dx::XFileData& data, CFrame* frame);
    // Always true: a mesh that fails is reported and left out.
    virtual bool LoadMesh(const d3dx::XFileData& data, CFrame* parent);
    virtual bool LoadAnimationSet(const d3dx::XFileData& data, CAnimationSet* set);
    virtual bool LoadAnimation(const d3dx::XFileData& data, CAnimation* animation,
                               CAnimationSet* set);
    // The mesh's materials from the file's records, as its children.
    virtual bool LoadMaterials(CBaseMesh* mesh, const std::vector<d3dx::XMaterial>& materials);
    // A mesh without normals is replaced by a copy with computed normals; false (logged) when
    // the copy cannot be made, the mesh then unchanged.
    virtual bool AddNormals(d3dx::Mesh** mesh);
    virtual void LinkBones();

  private:
    // A mesh object as read, with what the reading gave (released with the record).
    struct MeshRead {
        d3d::HRESULT result = d3d::D3D_OK;
        std::vector<d3dx::XMaterial> materials;
        d3dx::SkinInfo* skin = nullptr;
        d3dx::Mesh* mesh = nullptr;
        MeshRead() = default;
        MeshRead(const MeshRead&) = delete;
        MeshRead& operator=(const MeshRead&) = delete;
        ~MeshRead();
    };

    // A new frame counted against the bound, or null (reported) past it.
    CFrame* NewFrame();
    // Reads a mesh object into *own and returns it; an object that a reference names is read
    // at its first meeting only, into a reading kept for every frame that holds it.
    const MeshRead& ReadMesh(const d3dx::XFileData& data, MeshRead* own);

    uint16_t major_ = 0, minor_ = 0;
    CModel* model_ = nullptr;
    CBaseList sets_;
    uint32_t frameCount_ = 0;
    uint32_t meshCount_ = 0;
    uint32_t vertexCount_ = 0;
    std::unordered_map<const d3dx::XFileData*, MeshRead> reads_;  // referenced meshes read
};
