// Frames: the two tree walks, animation binding and the hierarchy dump.
#include "library/3d/frame.h"

#include <cstring>

#include "library/3d/mesh.h"
#include "library/3d/model_animation.h"
#include "library/3d/model_kind.h"
#include "library/core/log.h"
#include "library/core/vesk_memory.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// Poses and draws a tree of frames, each holding child frames and at most one mesh. BindAnimation
// attaches animations to frames by name, and SetAnimation chooses which two of them a frame plays.
// Animate must then run before UpdateMatrix, which multiplies the resulting transforms down the
// tree into world matrices, and Render draws with those. The dump functions share one depth
// counter, so the log's indent follows the nesting across frames and meshes.
int32_t g_dumpDepth = 0;

}  // namespace

int32_t DumpDepth() {
    return g_dumpDepth;
}

// The change is relative, so every increase needs a matching decrease, as in CFrame::Dump, or
// later lines stay shifted.
void DumpIndent(int32_t change) {
    g_dumpDepth += change;
}

void DumpLeader() {
    for (int32_t i = 0; i < g_dumpDepth; ++i) Vesk::Log("　");
}

CBaseFrame::CBaseFrame() {
    CMatrix identity;
    identity.Identity();
    // Going through SetLocal also fills the position, scale and rotation parts, so they agree with
    // the matrix from the start.
    SetLocal(identity);
    animated_.Identity();
    world_.Identity();
}

// The decomposition gives the reciprocals of the axis lengths; a frame keeps the lengths, the
// scale an animation without scale keys must go on drawing with.
void CBaseFrame::SetLocal(const CMatrix& local) {
    local_.Copy(local);
    CVector3 reciprocal;
    local_.Decompose(&position_, &reciprocal, &rotation_);
    // An axis of length 2 comes back as 0.5, and 1 / 0.5 restores the scale of 2.
    scale_.Set(1.0f / reciprocal.x, 1.0f / reciprocal.y, 1.0f / reciprocal.z);
}

CFrame::~CFrame() {
    for (uint32_t i = 0; i < animationCount_; ++i) {
        if (animations_[i]) animations_[i]->Release();
    }
    Vesk::MemFree(animations_);
    for (CBaseObject* child = children_.GetTop(); child;) {
        // The next child is read first and the child is unlinked before its release, because the
        // release may destroy it together with its links.
        CBaseObject* next = children_.GetNext(child);
        children_.Remove(child);
        child->Release();
        child = next;
    }
    if (mesh_) mesh_->Release();
}

void CFrame::Animate(float timeA, float timeB, uint32_t mode) {
    if (!animations_) return;
    // An index past the table counts as no animation. This covers the all ones that FindAnimation
    // returns for an unknown name.
    const CAnimation* a = indexA_ < animationCount_ ? animations_[indexA_] : nullptr;
    const CAnimation* b = indexB_ < animationCount_ ? animations_[indexB_] : nullptr;
    const float w = weight_;
    const CAnimation* alone = nullptr;
    float aloneTime = 0.0f;
    bool blend = false;
    if (w <= 0.0f) {
        // At the ends of the weight range only the chosen side is considered: at weight 0 a
        // missing A falls back to the local transform even if B exists.
        alone = a, aloneTime = timeA;
    } else if (w >= 1.0f) {
        alone = b, aloneTime = timeB;
    } else if (a && b) {
        blend = true;
    } else if (a) {
        alone = a, aloneTime = timeA;
    } else {
        alone = b, aloneTime = timeB;
    }
    if (blend) {
        CVector3 pa, sa, pb, sb;
        float qa[4], qb[4], q[4];
        // Both animations are sampled as separate parts, since mixing finished matrices element by
        // element would distort the rotation.
        a->Sample(&pa, &sa, qa, timeA, mode, position_, scale_, rotation_);
        b->Sample(&pb, &sb, qb, timeB, mode, position_, scale_, rotation_);
        animated_.Scaling(sa.x + (sb.x - sa.x) * w, sa.y + (sb.y - sa.y) * w,
                          sa.z + (sb.z - sa.z) * w);
        CMatrix turn;
        d3dx::QuaternionSlerp(q, qa, qb, w);
        d3dx::MatrixRotationQuaternion(turn.m, q);
        animated_.Multiply(turn);
        // The translation row is set last, after the scale and rotation are multiplied, so it is
        // affected by neither. At weight 0.25, positions 0 and 8 give 2.
        animated_.m[12] = pa.x + (pb.x - pa.x) * w;
        animated_.m[13] = pa.y + (pb.y - pa.y) * w;
        animated_.m[14] = pa.z + (pb.z - pa.z) * w;
    } else if (alone) {
        alone->SampleMatrix(&animated_, aloneTime, mode, position_, scale_, rotation_);
    } else {
        animated_.Copy(local_);
    }
    for (CBaseObject* c = children_.GetTop(); c; c = children_.GetNext(c))
        static_cast<CFrame*>(c)->Animate(timeA, timeB, mode);
    if (mesh_) mesh_->Animate(timeA, timeB, mode);
}

void CFrame::UpdateMatrix(const CMatrix& parentWorld, const CMatrix& root) {
    // This frame's world must be ready before the calls below, which pass it on as the parent's.
    // The root goes down unchanged.
    animated_.Multiply(&world_, parentWorld);
    for (CBaseObject* c = children_.GetTop(); c; c = children_.GetNext(c))
        static_cast<CFrame*>(c)->UpdateMatrix(world_, root);
    if (mesh_) mesh_->UpdateMatrix(world_, root);
}

int32_t CFrame::Render() {
    int32_t drawn = 0;
    for (CBaseObject* c = children_.GetTop(); c; c = children_.GetNext(c))
        drawn += static_cast<CFrame*>(c)->Render();
    if (mesh_) drawn += mesh_->Render();
    return drawn;
}

void CFrame::Dump() {
    DumpLeader();
    Vesk::Log("[ %s ]", GetName());
    Vesk::LogLineBreak();
    DumpIndent(1);
    if (mesh_) mesh_->Dump();
    for (CBaseObject* c = children_.GetTop(); c; c = children_.GetNext(c))
        static_cast<CFrame*>(c)->Dump();
    DumpIndent(-1);
}

// All calls share the one *index, so each frame takes the next free place and a parent always
// stands before its children. A full table ends the walk of that branch.
void CFrame::CollectFrames(CFrame** table, uint32_t* index, uint32_t capacity) {
    if (*index >= capacity) return;
    table[(*index)++] = this;
    for (CBaseObject* c = children_.GetTop(); c; c = children_.GetNext(c))
        static_cast<CFrame*>(c)->CollectFrames(table, index, capacity);
}

void CFrame::CollectMeshes(CBaseMesh** table, uint32_t* index, uint32_t capacity) {
    if (mesh_ && *index < capacity) table[(*index)++] = mesh_;
    for (CBaseObject* c = children_.GetTop(); c; c = children_.GetNext(c))
        static_cast<CFrame*>(c)->CollectMeshes(table, index, capacity);
}

// The kind asked for is that of an animation set, but the object returned is this frame's
// animation from it. The caller must release the added reference; on false *out is left unwritten.
bool CFrame::GetChildByIndex(uint32_t index, const CKindRecord* kind, CBaseObject** out) {
    if (!kind || !kind->IsEqual(LibModel::kAnimationSetKind) || index >= animationCount_ ||
        !animations_[index])
        return false;
    animations_[index]->AddRef();
    *out = animations_[index];
    return true;
}

bool CFrame::GetChildByName(const char* name, const CKindRecord* kind, CBaseObject** out) {
    // An unknown name becomes an index of all ones, which the range check in GetChildByIndex
    // refuses.
    return GetChildByIndex(FindAnimation(name), kind, out);
}

uint32_t CFrame::FindAnimation(const char* name) const {
    for (uint32_t i = 0; i < animationCount_; ++i) {
        if (animations_[i] && std::strcmp(animations_[i]->GetName(), name) == 0) return i;
    }
    return 0xFFFFFFFFu;
}

void CFrame::SetAnimation(uint32_t indexA, uint32_t indexB, float weight) {
    // The indexes are stored unchecked; Animate tests them against the table each time it runs.
    indexA_ = indexA;
    indexB_ = indexB;
    weight_ = weight;
}

void CFrame::AddFrame(CFrame* frame) {
    children_.InsertTail(frame);
}

bool CFrame::SetMesh(CBaseMesh* mesh) {
    if (mesh_) return false;
    mesh_ = mesh;
    return true;
}

void CFrame::SetTransform(const float* matrix) {
    CMatrix m;
    std::memcpy(m.m, matrix, sizeof m.m);
    SetLocal(m);
    // The animated transform is set as well, so a frame whose Animate returns early for want of a
    // table still stands where its file puts it.
    animated_.Copy(m);
}

bool CFrame::AllocateAnimations(uint32_t count) {
    if (animations_) return false;  // bound once: the table stays as it is
    // A count of 0 succeeds without a table, which leaves Animate returning at once for this
    // frame.
    if (count == 0) return true;
    void* table = Vesk::MemAlloc(sizeof(CAnimation*) * count);
    if (!table) return false;
    animationCount_ = count;
    animations_ = static_cast<CAnimation**>(table);
    return true;
}

void CFrame::BindAnimation(uint32_t index, CAnimationSet* set) {
    if (index >= animationCount_ || !set) return;
    for (CBaseObject* c = set->GetChild(); c; c = c->GetSibling()) {
        if (std::strcmp(c->GetName(), GetName()) == 0) {
            // The frame holds its own reference beside the set's, and the destructor gives it
            // back.
            c->AddRef();
            animations_[index] = static_cast<CAnimation*>(c);
            return;
        }
    }
}
