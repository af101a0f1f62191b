// The model object.
#include "library/3d/model.h"

#include <cstring>

#include "library/3d/frame.h"
#include "library/3d/material.h"
#include "library/3d/mesh.h"
#include "library/3d/model_animation.h"
#include "library/3d/model_kind.h"
#include "library/3d/shader_fx.h"
#include "library/core/vesk.h"
#include "library/core/vesk_memory.h"

// Keeps a tree of frames under a list of sibling roots, with flat tables of frames and meshes
// beside it that serve the look-ups by index or name. The frames come first, through AddRootFrame;
// BuildFrameTable and BuildMeshTable then walk the roots, and BindAnimations joins the frame table
// to the sets taken by SetAnimationSets. Settings run through ForMeshes or ForMaterials, which
// turn an index into one target or all. Animation, matrices and the dump walk the roots, while
// drawing and device loss go through the mesh table.
CModel::CModel(CBaseMgr* manager) : CDeviceObject(manager) {}

// The sets are released one by one, but the frame and mesh tables are merely freed: their entries
// are borrowed from the tree, which goes with the roots.
CModel::~CModel() {
    for (uint32_t i = 0; i < setCount_; ++i) sets_[i]->Release();
    Vesk::MemFree(sets_);
    Vesk::MemFree(frames_);
    Vesk::MemFree(meshes_);
    for (CBaseObject* root = roots_.GetTop(); root;) {
        // The next root is read before Remove unlinks this one and Release may destroy it.
        CBaseObject* next = roots_.GetNext(root);
        roots_.Remove(root);
        root->Release();
        root = next;
    }
}

template <class Operation>
void CModel::ForMeshes(int32_t mesh, Operation operation) const {
    // The sign is tested before the cast, since -1 as unsigned would be a huge index. With 3
    // meshes, index 1 reaches one mesh, while -1 and 3 both fall through to the loop over all
    // three.
    if (mesh >= 0 && uint32_t(mesh) < meshCount_) {
        operation(meshes_[mesh]);
        return;
    }
    for (uint32_t i = 0; i < meshCount_; ++i) operation(meshes_[i]);
}

template <class Operation>
void CModel::ForMaterials(int32_t mesh, int32_t material, Operation operation) const {
    ForMeshes(mesh, [&](CBaseMesh* m) {
        const uint32_t count = m->GetMaterialCount();
        // With 4 materials, index 2 gives the range 2 to 3, so one pass; 0, -1 and 4 give 0 to 4,
        // so all of them. A mesh with a single material always takes the full range.
        const bool one = material >= 1 && uint32_t(material) < count;
        for (uint32_t i = one ? uint32_t(material) : 0; i < (one ? uint32_t(material) + 1 : count);
             ++i) {
            CBaseObject* found = nullptr;
            // A slot that yields no material is skipped. A found one arrives with a reference,
            // which is given back after the operation.
            if (!m->GetChildByIndex(i, &LibModel::kMaterialKind, &found)) continue;
            operation(static_cast<CMaterial*>(found));
            found->Release();
        }
    });
}

// Reaches the meshes through the table, so a mesh that BuildMeshTable has not collected, or that
// its count cut off, gets no call. The same holds for OnResetDevice.
void CModel::OnLostDevice() {
    ForMeshes(-1, [](CBaseMesh* m) { m->OnLostDevice(); });
}

void CModel::OnResetDevice() {
    ForMeshes(-1, [](CBaseMesh* m) { m->OnResetDevice(); });
}

CFrame* CModel::GetRootFrame() const {
    // The cast holds because AddRootFrame, the one place that fills the list, takes nothing but
    // frames.
    return static_cast<CFrame*>(roots_.GetTop());
}

template <class Visit>
void CModel::ForRoots(Visit visit) const {
    for (CBaseObject* root = roots_.GetTop(); root; root = roots_.GetNext(root))
        visit(static_cast<CFrame*>(root));
}

// The old table is dropped first, so no root, a count of 0 or a failed allocation all leave an
// empty table; just the last returns false.
bool CModel::BuildFrameTable(uint32_t count) {
    Vesk::MemFree(frames_);
    frames_ = nullptr;
    frameCount_ = 0;
    if (!GetRootFrame() || count == 0) return true;
    frames_ = static_cast<CFrame**>(Vesk::MemAlloc(sizeof(CFrame*) * count));
    if (!frames_) return false;
    // frameCount_ is the shared write position: each root appends where the one before stopped,
    // and count stays the limit for the whole table. If the first root adds 5 frames, the second
    // starts at entry 5.
    ForRoots([&](CFrame* root) { root->CollectFrames(frames_, &frameCount_, count); });
    return true;
}

// Works as BuildFrameTable does, with meshCount_ as the running position over all roots.
bool CModel::BuildMeshTable(uint32_t count) {
    Vesk::MemFree(meshes_);
    meshes_ = nullptr;
    meshCount_ = 0;
    if (!GetRootFrame() || count == 0) return true;
    meshes_ = static_cast<CBaseMesh**>(Vesk::MemAlloc(sizeof(CBaseMesh*) * count));
    if (!meshes_) return false;
    ForRoots([&](CFrame* root) { root->CollectMeshes(meshes_, &meshCount_, count); });
    return true;
}

bool CModel::SetAnimationSets(const CBaseList& sets) {
    const uint32_t count = uint32_t(sets.GetCount());
    if (count == 0) return true;
    sets_ = static_cast<CAnimationSet**>(Vesk::MemAlloc(sizeof(CAnimationSet*) * count));
    if (!sets_) return false;
    // No reference is added here, as the list's own pass to the model and the destructor releases
    // them. setCount_ grows with each stored entry, so it never counts an unfilled slot.
    for (CBaseObject* s = sets.GetTop(); s && setCount_ < count; s = sets.GetNext(s))
        sets_[setCount_++] = static_cast<CAnimationSet*>(s);
    return true;
}

// Needs the frame table and the sets in place, as it loops over both counts. Every frame gets its
// table of setCount_ entries before the first binding writes to one; 2 sets and 10 frames make 20
// bindings.
void CModel::BindAnimations() {
    for (uint32_t f = 0; f < frameCount_; ++f) frames_[f]->AllocateAnimations(setCount_);
    for (uint32_t s = 0; s < setCount_; ++s)
        for (uint32_t f = 0; f < frameCount_; ++f) frames_[f]->BindAnimation(s, sets_[s]);
}

void CModel::AddRootFrame(CFrame* frame) {
    // Adding at the tail keeps the first frame added as the one GetRootFrame returns. The tables
    // are not touched, so the new frames and meshes can be looked up only after the tables are
    // built again.
    roots_.InsertTail(frame);
}

bool CModel::IsSkinned(int32_t mesh) const {
    // An index that names no mesh, -1 included, answers true even when the model has no meshes.
    if (mesh < 0 || uint32_t(mesh) >= meshCount_) return true;
    return meshes_[mesh]->IsSkinned();
}

uint32_t CModel::GetAnimationLength(uint32_t set) const {
    return set < setCount_ ? sets_[set]->GetLength() : 0;
}

namespace {

// A linear search with an exact, case-sensitive match; among duplicate names the lowest index
// wins. strcmp needs a name that is not null once the table has entries.
template <class T>
int32_t FindByName(T* const* table, uint32_t count, const char* name) {
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(table[i]->GetName(), name) == 0) return int32_t(i);
    }
    return -1;
}

}  // namespace

int32_t CModel::FindFrame(const char* name) const {
    return FindByName(frames_, frameCount_, name);
}

int32_t CModel::FindMesh(const char* name) const {
    return FindByName(meshes_, meshCount_, name);
}

int32_t CModel::FindAnimationSet(const char* name) const {
    return FindByName(sets_, setCount_, name);
}

void CModel::CreateShaders(uint32_t mode, int32_t mesh) {
    static constexpr uint32_t kModeOptions[] = {0x208, 0x808, 0x280, 0x880, 0x1080, 0x408};
    ForMeshes(mesh, [&](CBaseMesh* m) {
        // Skinning is tested first, so a mesh that reports both skinning and static morphing gets
        // the skin effect.
        uint32_t options = m->IsSkinned()       ? SHADER_SKIN
                           : m->IsStaticMorph() ? SHADER_MORPH
                                                : SHADER_PLAIN;
        // A mode past the table adds no bits and leaves the bare kind. Mode 2 on a plain mesh
        // gives SHADER_PLAIN | 0x280.
        if (mode < std::size(kModeOptions)) options |= kModeOptions[mode];
        uint32_t mask = 0;
        CShader* effect =
            VeskShaderFx::Create(options, m->GetMaxInfluences(), m->GetPaletteSize(), &mask);
        // A failed creation still reaches the mesh as a null effect, unlike in CModel::SetShader,
        // which ignores null. The reference from Create is given back only after the mesh has been
        // handed the effect.
        m->SetShader(effect, mask);
        if (effect) VeskShaderFx::Release(effect);
    });
}

void CModel::SetShader(CShader* effect, int32_t mesh, uint32_t flags) {
    if (!effect) return;
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetShader(effect, flags); });
}

void CModel::SetTexture(uint32_t stage, CTexture* texture, int32_t mesh, int32_t material) {
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetTexture(stage, texture, material); });
}

void CModel::SetAlpha(float alpha, int32_t mesh, int32_t material) {
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetAlpha(alpha, material); });
}

void CModel::SetVertexExtrusion(float value, int32_t mesh) {
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetVertexExtrusion(value); });
}

void CModel::SetSlideTextureU(float value, int32_t mesh) {
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetSlideTextureU(value); });
}

void CModel::SetSlideTextureV(float value, int32_t mesh) {
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetSlideTextureV(value); });
}

void CModel::SetMorphWeight(float value, int32_t mesh) {
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetMorphWeight(value); });
}

bool CModel::SetMorphTarget(int32_t mesh, CModel* other, int32_t otherMesh) {
    // Both indices must name one mesh here; there is no fallback to all meshes as in the setters
    // above. Each is checked against its own model's count.
    if (!other || mesh < 0 || uint32_t(mesh) >= meshCount_ || otherMesh < 0 ||
        uint32_t(otherMesh) >= other->meshCount_)
        return false;
    meshes_[mesh]->SetMorphTarget(other->meshes_[otherMesh]);
    return true;
}

void CModel::UpdateMatrix(const CMatrix& matrix) {
    // A root has no frame above it, so the caller's matrix fills both arguments. The pose kept by
    // CStyle is not read here.
    ForRoots([&](CFrame* root) { root->UpdateMatrix(matrix, matrix); });
}

void CModel::Animate(float timeA, float timeB, uint32_t mode) {
    ForRoots([&](CFrame* root) { root->Animate(timeA, timeB, mode); });
}

void CModel::Dump() const {
    ForRoots([](CFrame* root) { root->Dump(); });
}

int32_t CModel::Render() {
    int32_t drawn = 0;
    for (uint32_t i = 0; i < meshCount_; ++i) drawn += meshes_[i]->Render();
    // The sum over all meshes is added once per call; an empty mesh table adds 0.
    Vesk::AddPolygonCount3D(uint32_t(drawn));
    return drawn;
}

void CModel::SetFlags(uint8_t value, uint8_t mask, int32_t mesh) {
    // Without this test ForMeshes would take a too large index as every mesh. With 3 meshes, index
    // 3 stops here, while -1 goes on to all of them.
    if (mesh >= 0 && uint32_t(mesh) >= meshCount_) return;
    ForMeshes(mesh, [&](CBaseMesh* m) { m->SetFlags(value, mask); });
}

uint8_t CModel::GetFlags(int32_t mesh) const {
    return mesh >= 0 && uint32_t(mesh) < meshCount_ ? meshes_[mesh]->GetFlags() : 0;
}

// This and the render-state setters below go through ForMaterials, so material 0 means all
// materials of the mesh and cannot select the first one alone.
void CModel::EnableRenderStateSet(bool on, int32_t mesh, int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->EnableRenderStateSet(on); });
}

void CModel::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh,
                                  int32_t material) {
    ForMaterials(mesh, material,
                 [&](CMaterial* m) { m->SetTextureStageState(stage, state, value); });
}

void CModel::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh,
                             int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->SetSamplerState(stage, state, value); });
}

void CModel::SetBlendMode(uint32_t mode, int32_t mesh, int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->SetBlendMode(mode); });
}

void CModel::EnableFilter(bool on, int32_t mesh, int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->EnableFilter(on); });
}

void CModel::EnableAlpha(bool on, int32_t mesh, int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->EnableAlpha(on); });
}

void CModel::EnableZBuffer(bool on, int32_t mesh, int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->EnableZBuffer(on); });
}

void CModel::EnableZWrite(bool on, int32_t mesh, int32_t material) {
    ForMaterials(mesh, material, [&](CMaterial* m) { m->EnableZWrite(on); });
}

bool CModel::GetChildByIndex(uint32_t index, const CKindRecord* kind, CBaseObject** out) {
    CBaseObject* found = nullptr;
    // A null or different kind, or an index past that kind's table, leaves found null; the call
    // then returns false without writing out.
    if (kind && kind->IsEqual(LibModel::kBaseMeshKind) && index < meshCount_) {
        found = meshes_[index];
    } else if (kind && kind->IsEqual(LibModel::kFrameKind) && index < frameCount_) {
        found = frames_[index];
    }
    if (!found) return false;
    // The table's pointer is borrowed, so the caller gets a reference of its own and must release
    // it.
    found->AddRef();
    *out = found;
    return true;
}

bool CModel::GetChildByName(const char* name, const CKindRecord* kind, CBaseObject** out) {
    int32_t index = -1;
    if (kind && kind->IsEqual(LibModel::kBaseMeshKind)) index = FindMesh(name);
    if (kind && kind->IsEqual(LibModel::kFrameKind)) index = FindFrame(name);
    // An unknown kind or name leaves the index at -1. A hit goes through GetChildByIndex, which
    // adds the reference.
    return index >= 0 && GetChildByIndex(uint32_t(index), kind, out);
}
