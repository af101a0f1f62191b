// The frame tree of a model. A frame holds the transform read from its file with its
// decomposition, the transform after animation and the world transform, its child frames, at
// most one mesh, and for each animation set of the model the animation that moves it. Each
// update walks the tree twice: Animate makes every frame's animated transform, then UpdateMatrix
// multiplies them down the tree into world transforms.
#pragma once
#include <cstdint>

#include "library/3d/matrix.h"
#include "library/core/base_list.h"
#include "library/core/base_object.h"

class CAnimation;
class CAnimationSet;
class CBaseMesh;

// What frames and meshes share.
class CBaseFrame : public CBaseObject {
  public:
    // Local transform identity (decomposed), animated and world transforms identity.
    CBaseFrame();

    virtual const CMatrix& GetWorldMatrix() const { return world_; }
    // world := this frame's transform x the parent's world; root: the model's own matrix,
    // passed down for the skinned meshes.
    virtual void UpdateMatrix(const CMatrix& parentWorld, const CMatrix& root) = 0;
    // Samples the chosen animations at time A and time B into the animated transform.
    virtual void Animate(float timeA, float timeB, uint32_t mode) = 0;
    // The primitives drawn.
    virtual int32_t Render() = 0;
    // The hierarchy to the library's log, one line an object.
    virtual void Dump() = 0;

    const CMatrix& GetLocalMatrix() const { return local_; }
    const CMatrix& GetAnimatedMatrix() const { return animated_; }
    const CVector3& GetPosition() const { return position_; }
    const CVector3& GetScale() const { return scale_; }
    const CMatrix& GetRotation() const { return rotation_; }

  protected:
    // The local transform and its parts: the translation row, the lengths of the three axes
    // and the rotation left when they are divided out.
    void SetLocal(const CMatrix& local);

    CMatrix local_;
    CVector3 position_;
    CVector3 scale_;
    CMatrix rotation_;
    CMatrix animated_;
    CMatrix world_;
};

// The indent of the hierarchy dump, shared by frames and meshes.
int32_t DumpDepth();
void DumpIndent(int32_t change);
// The dump's indent at the current depth (one full-width space a level).
void DumpLeader();

class CFrame : public CBaseFrame {
  public:
    CFrame() = default;
    // Releases the animations, the child frames and the mesh.
    ~CFrame() override;

    // Plays the two chosen animations: A alone at weight 0 or less, B alone at 1 or more, a
    // blend between (the one present alone when the other is missing); no animation keeps the
    // local transform. A frame without an animation table stops the walk: neither it nor
    // anything below it changes. Then the children and the mesh.
    void Animate(float timeA, float timeB, uint32_t mode) override;
    void UpdateMatrix(const CMatrix& parentWorld, const CMatrix& root) override;
    // The children's and then the mesh's.
    int32_t Render() override;
    // This frame's line, then its mesh and its children one level deeper.
    void Dump() override;

    // The frame, then its descendants in list order (pre-order), into table[*index ..]; at
    // most capacity entries in all. No references are added.
    virtual void CollectFrames(CFrame** table, uint32_t* index, uint32_t capacity);
    // The meshes in the same order.
    virtual void CollectMeshes(CBaseMesh** table, uint32_t* index, uint32_t capacity);
    // The kind "LibModel::AnimasionSet" only: the animation bound for that set, with a reference.
    bool GetChildByIndex(uint32_t index, const CKindRecord* kind, CBaseObject** out) override;
    bool GetChildByName(const char* name, const CKindRecord* kind, CBaseObject** out) override;
    // The first bound animation of that name, or all ones.
    virtual uint32_t FindAnimation(const char* name) const;
    // The two table entries played and the blend weight between them.
    virtual void SetAnimation(uint32_t indexA, uint32_t indexB, float weight);
    // Appends a child, taking over the caller's reference.
    virtual void AddFrame(CFrame* frame);
    // The first mesh given becomes the frame's, taking over the caller's reference; a frame that
    // has one refuses another with false, and the caller keeps it.
    virtual bool SetMesh(CBaseMesh* mesh);
    // The local and animated transforms := the sixteen floats (row by row), decomposed again.
    virtual void SetTransform(const float* matrix);
    // A zeroed table of count entries (none for 0); false when it cannot be allocated or the
    // frame has one already.
    virtual bool AllocateAnimations(uint32_t count);
    // The first animation of the set named like this frame goes to entry index with a
    // reference; without one the entry stays empty. An index past the table does nothing.
    virtual void BindAnimation(uint32_t index, CAnimationSet* set);

    CBaseMesh* GetMesh() const { return mesh_; }
    const CBaseList& GetChildren() const { return children_; }
    uint32_t GetAnimationCount() const { return animationCount_; }

  private:
    CBaseMesh* mesh_ = nullptr;
    uint32_t animationCount_ = 0;
    CAnimation** animations_ = nullptr;
    CBaseList children_;
    uint32_t indexA_ = 0;
    uint32_t indexB_ = 0;
    float weight_ = 0.0f;
};
