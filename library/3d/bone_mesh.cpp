// Skinned meshes: the conversion to indexed blending and the palette of each bone combination.
#include "library/3d/bone_mesh.h"

#include <cstring>

#include "library/3d/material.h"
#include "library/3d/shader_fx.h"
#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk3d.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// Shared by every skinned mesh and filled anew for each combination; a slot the combination
// leaves empty keeps what it held.
float g_palette[CBoneMesh::kMaxPalette][16];

}  // namespace

// The rows lie end to end, so matrix i starts at float 16 * i. The array belongs to no single
// mesh, so a later Render of another skinned mesh may overwrite what the pointer shows.
const float* CBoneMesh::GetPalette() {
    return &g_palette[0][0];
}

CBoneMesh::~CBoneMesh() {
    if (skin_) skin_->Release();
}

// Converts the mesh to indexed blending, optimizes it, makes sure it has normals, then copies the
// bone offsets and builds the buffers. The converted mesh is a temporary of this method: each exit
// after the conversion releases it.
bool CBoneMesh::Create(d3dx::Mesh* mesh, d3dx::SkinInfo* skin) {
    if (!skin) return false;
    // The new reference is taken before the old one is dropped, so giving the skin already held
    // cannot destroy it in between.
    skin->AddRef();
    if (skin_) skin_->Release();
    skin_ = skin;
    const uint32_t bones = skin->GetNumBones();
    // A skin of 20 bones gets a palette of 20. One of 50 gets 32, and the conversion splits its
    // faces into combinations that each fit.
    paletteSize_ = bones < kMaxPalette ? bones : kMaxPalette;
    Vesk::Log("LoadMesh -> Bone [ %d ]", int(paletteSize_));
    Vesk::LogLineBreak();

    d3dx::Mesh* blended = nullptr;
    d3d::HRESULT hr = skin->ConvertToIndexedBlendedMesh(*mesh, paletteSize_, &maxInfluences_,
                                                        &combinations_, &blended);
    if (d3d::Failed(hr)) {
        Vesk::LogRed("インデックスブレンディングメッシュへの変換に失敗 [ %s ]",
                     Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    if (!OptimizeMesh(blended)) {
        blended->Release();
        return false;
    }
    if (!(blended->GetFVF() & d3d::FVF_NORMAL)) {
        d3dx::Mesh* withNormals = nullptr;
        // The clone is a separate mesh, so the source is released whether or not the cloning
        // succeeded.
        hr = blended->CloneMeshFVF(blended->GetOptions(), blended->GetFVF() | d3d::FVF_NORMAL,
                                   &withNormals);
        blended->Release();
        if (d3d::Failed(hr)) {
            Vesk::LogRed("メッシュのコンバートに失敗 [ %s ]", Vesk3D::GetErrorText(hr));
            Vesk::LogLineBreak();
            return false;
        }
        blended = withNormals;
    }
    // Sized by the skin's full bone count, not by the palette, because a combination's ids number
    // the bones of the whole skin.
    offsets_.resize(bones);
    for (uint32_t b = 0; b < bones; ++b)
        std::memcpy(offsets_[b].m, skin->GetBoneOffsetMatrix(b), sizeof offsets_[b].m);
    static constexpr uint32_t kKinds[] = {kMeshPlain, kMeshSkin1, kMeshSkin1, kMeshSkin2,
                                          kMeshSkin3};
    // The influence count picks the vertex layout: 1 or 2 give kMeshSkin1, 3 gives kMeshSkin2, and
    // 4 or more share the last entry, kMeshSkin3.
    kind_ = kKinds[maxInfluences_ < 4 ? maxInfluences_ : 4];
    const bool built = BuildBuffers(*blended, d3dx::FVF_BLENDED_MESH);
    blended->Release();
    return built;
}

// Stores pointers to the frames' world matrices, not copies, so later UpdateMatrix walks show up
// here without linking again. The frames must therefore outlive their use in Render.
void CBoneMesh::LinkBones(CFrame* const* frames, uint32_t count) {
    if (!skin_ || skin_->GetNumBones() == 0) return;
    boneWorlds_.assign(skin_->GetNumBones(), nullptr);
    for (uint32_t b = 0; b < boneWorlds_.size(); ++b) {
        const char* name = skin_->GetBoneName(b);
        for (uint32_t f = 0; f < count; ++f) {
            if (std::strcmp(frames[f]->GetName(), name) == 0) {
                boneWorlds_[b] = &frames[f]->GetWorldMatrix();
                break;
            }
        }
    }
}

void CBoneMesh::UpdateMatrix(const CMatrix&, const CMatrix& root) {
    // The parent's world is ignored: each linked bone brings its own frame's world, and this
    // matrix serves the bones without one.
    world_.Copy(root);
    UpdateBox();
}

int32_t CBoneMesh::Render() {
    if (visibility_ || !vertices_ || !indices_) return 0;
    vertices_->Set();
    indices_->Set();
    Vesk3D::SelectVertexProcessing(major_, minor_);
    // The palette already takes vertices to world space, so the shader gets an identity world; a
    // real one would move them twice.
    CMatrix identity;
    identity.Identity();
    SetShaderParameters(identity, false);
    uint32_t passes = 0;
    if (!VeskShaderFx::Begin(effect_, &passes)) return 0;
    int32_t drawn = 0;
    for (const d3dx::BoneCombination& c : combinations_) {
        if (parameterFlags_ & SHADERPARAM_BONES) {
            for (uint32_t i = 0; i < paletteSize_ && i < c.boneIds.size(); ++i) {
                const uint32_t b = c.boneIds[i];
                // An id outside the skin's bones fills no slot, and the matrix already there
                // stays.
                if (b >= offsets_.size()) continue;
                const CMatrix* world =
                    b < boneWorlds_.size() && boneWorlds_[b] ? boneWorlds_[b] : nullptr;
                if (world) {
                    // The offset comes first: it takes a vertex from mesh space into the bone's
                    // space, and the frame's world then places it.
                    d3dx::MatrixMultiply(g_palette[i], offsets_[b].m, world->m);
                } else {
                    std::memcpy(g_palette[i], world_.m, sizeof g_palette[i]);
                }
            }
            VeskShaderFx::SetMatrixArray(effect_, "mBoneMatrixArray", &g_palette[0][0],
                                         paletteSize_);
            // The generated effects take their weight count from the program itself; only an
            // effect that declares the parameter is given it.
            if (effect_->GetParameterByName("BoneWeightCount"))
                VeskShaderFx::SetInt(effect_, "BoneWeightCount", int32_t(maxInfluences_) - 1);
        }
        // The combination's faces and vertices are repackaged as an attribute range, the form in
        // which the material draws. The same range is drawn once in each pass.
        d3d::AttributeRange range;
        range.AttribId = c.AttribId;
        range.FaceStart = c.FaceStart;
        range.FaceCount = c.FaceCount;
        range.VertexStart = c.VertexStart;
        range.VertexCount = c.VertexCount;
        CMaterial* material = MaterialOf(c.AttribId);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            VeskShaderFx::BeginPass(effect_, pass);
            if (material) drawn += int32_t(material->Draw(parameterFlags_, effect_, range));
            VeskShaderFx::EndPass(effect_);
        }
    }
    VeskShaderFx::End(effect_);
    return drawn;
}
