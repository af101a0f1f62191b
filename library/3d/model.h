// A loaded X-file model: its frame tree, its meshes with their materials, its animation sets and
// a pose. Its operations are the model's whole surface: tables of frames and meshes, look-ups
// by index or name, settings that reach one mesh or material or all of them, effect creation,
// the animation and matrix walks, drawing and device loss.
//
// Index rules: a mesh index selects one mesh when 0 <= index < mesh count, every mesh
// otherwise. The material index of SetTexture and SetAlpha follows the mesh's own rule (one
// material when in range, all otherwise); the render-state operations select one material only
// for 1 <= index < the mesh's material count, every material for any other value, 0 included.
#pragma once
#include <cstdint>

#include "library/3d/style.h"
#include "library/core/base_list.h"
#include "library/core/device_object.h"

class CAnimationSet;
class CBaseMesh;
class CFrame;
class CMaterial;
class CShader;
class CTexture;

class CModel : public CDeviceObject, public CStyle {
  public:
    // The device object's stage form stays callable beside the mesh and material form below.
    using CDeviceObject::SetTexture;
    // Listed by the manager; no frames, meshes or sets.
    explicit CModel(CBaseMgr* manager);
    // Releases the sets, frees the tables and releases the root frames with everything below.
    ~CModel() override;

    void OnLostDevice() override;
    void OnResetDevice() override;

    // The first root frame, or null. The root frames are siblings: a file's later top-level
    // frames (a skeleton written beside its mesh, one frame a part) stand beside the first, and
    // every walk of the model (tables, animation, matrices, dump) goes through each in turn.
    virtual CFrame* GetRootFrame() const;
    // The frames below the root frames in pre-order, at most count of them (the count becomes
    // the number found).
    virtual bool BuildFrameTable(uint32_t count);
    // The meshes met in the same walk, at most count of them.
    virtual bool BuildMeshTable(uint32_t count);
    // Takes over the sets of the list (and their references), in list order.
    virtual bool SetAnimationSets(const CBaseList& sets);
    // Every frame gets a table with one entry a set, holding its animation in that set.
    virtual void BindAnimations();
    virtual void AddRootFrame(CFrame* frame);

    // True for an index not below the mesh count.
    virtual bool IsSkinned(int32_t mesh) const;
    // 0 for an index not below the set count.
    virtual uint32_t GetAnimationLength(uint32_t set) const;
    virtual uint32_t GetAnimationSetCount() const { return setCount_; }
    // First entry of that name, or -1.
    virtual int32_t FindFrame(const char* name) const;
    virtual int32_t FindMesh(const char* name) const;
    virtual int32_t FindAnimationSet(const char* name) const;
    virtual uint32_t GetMeshCount() const { return meshCount_; }
    virtual uint32_t GetFrameCount() const { return frameCount_; }
    virtual CBaseMesh* const* GetMeshTable() const { return meshes_; }

    // An effect for each selected mesh from its kind and the render mode (0 to 5).
    virtual void CreateShaders(uint32_t mode, int32_t mesh);
    // Nothing for no effect.
    virtual void SetShader(CShader* effect, int32_t mesh, uint32_t flags);
    virtual void SetTexture(uint32_t stage, CTexture* texture, int32_t mesh, int32_t material);
    virtual void SetAlpha(float alpha, int32_t mesh, int32_t material);
    virtual void SetVertexExtrusion(float value, int32_t mesh);
    virtual void SetSlideTextureU(float value, int32_t mesh);
    virtual void SetSlideTextureV(float value, int32_t mesh);
    virtual void SetMorphWeight(float value, int32_t mesh);
    // False, changing nothing, unless both indices name a mesh.
    virtual bool SetMorphTarget(int32_t mesh, CModel* other, int32_t otherMesh);
    // The world transforms from the matrix down the tree.
    virtual void UpdateMatrix(const CMatrix& matrix);
    virtual void Animate(float timeA, float timeB, uint32_t mode);
    // The hierarchy to the log, one root frame after the other.
    void Dump() const;
    // Draws every mesh; the primitives drawn, also added to the library's 3D counter.
    virtual int32_t Render();
    virtual void SetStyle(const CStyle& pose) { CStyle::Set(pose); }
    virtual void GetStyle(CStyle* out) const { CStyle::Get(out); }
    // A negative index reaches every mesh, one below the count that mesh, a larger one none.
    virtual void SetFlags(uint8_t value, uint8_t mask, int32_t mesh);
    // 0 for an index out of range.
    virtual uint8_t GetFlags(int32_t mesh) const;

    virtual void EnableRenderStateSet(bool on, int32_t mesh, int32_t material);
    virtual void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh,
                                      int32_t material);
    virtual void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh,
                                 int32_t material);
    virtual void SetBlendMode(uint32_t mode, int32_t mesh, int32_t material);
    virtual void EnableFilter(bool on, int32_t mesh, int32_t material);
    virtual void EnableAlpha(bool on, int32_t mesh, int32_t material);
    virtual void EnableZBuffer(bool on, int32_t mesh, int32_t material);
    virtual void EnableZWrite(bool on, int32_t mesh, int32_t material);

    // The kinds "LibModel::CBaseMesh" and "LibModel::CFrame": that entry with a reference.
    bool GetChildByIndex(uint32_t index, const CKindRecord* kind, CBaseObject** out) override;
    bool GetChildByName(const char* name, const CKindRecord* kind, CBaseObject** out) override;

    CFrame* const* GetFrameTable() const { return frames_; }
    CAnimationSet* GetAnimationSet(uint32_t set) const {
        return set < setCount_ ? sets_[set] : nullptr;
    }

  private:
    template <class Visit>
    void ForRoots(Visit visit) const;
    // The operation on the selected meshes.
    template <class Operation>
    void ForMeshes(int32_t mesh, Operation operation) const;
    // The operation on the selected materials of the selected meshes (the render-state rule).
    template <class Operation>
    void ForMaterials(int32_t mesh, int32_t material, Operation operation) const;

    uint32_t frameCount_ = 0;
    CFrame** frames_ = nullptr;
    uint32_t meshCount_ = 0;
    CBaseMesh** meshes_ = nullptr;
    uint32_t setCount_ = 0;
    CAnimationSet** sets_ = nullptr;
    CBaseList roots_;
};
