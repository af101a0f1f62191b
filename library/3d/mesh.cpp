// Meshes: building the buffers from a D3DX mesh, normals, morph targets, hit tests, effect
// parameters and drawing the static mesh.
#include "library/3d/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "library/3d/camera.h"
#include "library/3d/light.h"
#include "library/3d/material.h"
#include "library/3d/model_kind.h"
#include "library/3d/shader_fx.h"
#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_memory.h"

// Turns a D3DX mesh into geometry the library can light, morph, hit-test and draw. CMesh::Create
// sorts the mesh, keeps its attribute table and passes it to BuildBuffers, which fills vertices
// and indices in system memory, works out normals and bounds, and builds the device buffers from
// them. Hit tests and morph targets use the system copies, so a change to a vertex is drawn only
// after the vertex buffer is created again. UpdateMatrix sets the world matrix and box that Render
// and HitTest read, so it has to run first. SetShader supplies the effect and the flags that pick
// what SetShaderParameters sends.
CBaseMesh::CBaseMesh(uint16_t major, uint16_t minor) : major_(major), minor_(minor) {}

CBaseMesh::~CBaseMesh() {
    Vesk::MemFree(materials_);
    if (effect_) VeskShaderFx::Release(effect_);
    if (vertices_) vertices_->Release();
    if (indices_) indices_->Release();
    if (collision_) collision_->Release();
}

void CBaseMesh::Dump() {
    DumpLeader();
    Vesk::LogBold("[ %s ]", GetName());
    Vesk::LogLineBreak();
}

void CBaseMesh::CreateCollisionBuffer() {
    if (collision_) collision_->Release();
    // Without indices the buffer gets room for 0 hits. With 120 triangles, 360 indices, it gets
    // room for 36. The size follows the index buffer, so this has to run after the indices exist,
    // as BuildBuffers does.
    collision_ = new CCollisionBuffer(indices_ ? indices_->GetCount() / 10 : 0);
}

namespace {

CVector3 At(const float* p) {
    return CVector3(p[0], p[1], p[2]);
}

}  // namespace

// Works on the system copies only, so BuildBuffers calls it before the device buffers are created.
// The sums start from the normals already there: a second call on the same vertices would blend
// the earlier result into the new one.
void CBaseMesh::ComputeNormals() {
    if (!vertices_ || !indices_) return;
    VESKMESHVERTEX* v = vertices_->GetVertices();
    const uint32_t n = vertices_->GetCount();
    const uint16_t* index = indices_->GetIndices();
    // Rounds down to whole triangles: 10 indices give 9, so index[t + 2] stays inside the buffer.
    const uint32_t count = indices_->GetCount() / 3 * 3;
    // The first round handles position and normal, the second position1 and normal1. The lambdas
    // pick the set, so both rounds share one calculation.
    for (int second = 0; second < 2; ++second) {
        auto position = [&](uint16_t i) { return At(second ? v[i].position1 : v[i].position); };
        auto normal = [&](uint16_t i) { return second ? v[i].normal1 : v[i].normal; };
        for (uint32_t t = 0; t < count; t += 3) {
            const uint16_t corner[3] = {index[t], index[t + 1], index[t + 2]};
            // A triangle that names a vertex past the end is dropped whole, before any of its
            // corners is read.
            if (corner[0] >= n || corner[1] >= n || corner[2] >= n) continue;
            const CVector3 p[3] = {position(corner[0]), position(corner[1]), position(corner[2])};
            CVector3 e01, e02, face;
            p[1].Subtract(&e01, p[0]);
            p[2].Subtract(&e02, p[0]);
            face.Cross(e01, e02);
            // The length of the cross product is twice the triangle's area; only its being
            // positive and finite matters here, as it is divided out below.
            const float area = face.Length();
            // Written as a negated comparison so that NaN is skipped too; an infinite length would
            // turn the normal into zeros or NaN and spoil the sums of all three vertices.
            if (!(area > 0.0f) || !std::isfinite(area)) continue;
            face.Scale(1 / area, 1 / area, 1 / area);
            // The cyclic edges p0 - p1, p1 - p2, p2 - p0; the angle at a corner is pi less the
            // angle between the two edges that meet there.
            CVector3 edge[3];
            p[0].Subtract(&edge[0], p[1]);
            p[1].Subtract(&edge[1], p[2]);
            p[2].Subtract(&edge[2], p[0]);
            for (CVector3& e : edge) e.Normalize();
            // For p0 (0,0,0), p1 (1,0,0), p2 (0,1,0), corner 0 takes edges 2 and 0, which are at
            // right angles: the share is 0.5. Corners 1 and 2 see 135 degrees between their edges
            // and get 0.25 each. The shares of a triangle add up to 1, so cutting a flat face into
            // more triangles does not give it more weight at a vertex.
            const int before[3] = {2, 0, 1};  // corner k lies between edge before[k] and edge k
            for (int k = 0; k < 3; ++k) {
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // would return NaN.
                const float cosine = std::clamp(edge[before[k]].Dot(edge[k]), -1.0f, 1.0f);
                const float share =
                    (std::numbers::pi_v<float> - std::acos(cosine)) / std::numbers::pi_v<float>;
                float* out = normal(corner[k]);
                out[0] += face.x * share;
                out[1] += face.y * share;
                out[2] += face.z * share;
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            float* out = normal(uint16_t(i));
            CVector3 sum = At(out);
            const float length = sum.Length();
            // A vertex whose normals cancel out, or that had no normal and lies in no counted
            // triangle, keeps its zero vector instead of being divided by zero.
            if (length > 0.0f) {
                out[0] = sum.x / length;
                out[1] = sum.y / length;
                out[2] = sum.z / length;
            }
        }
    }
}

bool CBaseMesh::GetChildByIndex(uint32_t index, const CKindRecord* kind, CBaseObject** out) {
    // The index check also turns away the all-ones value FindMaterial returns for an unknown name,
    // which is how GetChildByName fails. On false, out is left untouched.
    if (!kind || !kind->IsEqual(LibModel::kMaterialKind) || index >= materialCount_) return false;
    CBaseObject* material = materials_[index];
    // The reference belongs to the caller, who has to release it.
    material->AddRef();
    *out = material;
    return true;
}

bool CBaseMesh::GetChildByName(const char* name, const CKindRecord* kind, CBaseObject** out) {
    return GetChildByIndex(FindMaterial(name), kind, out);
}

// Drops the device objects but keeps the system copies, from which OnResetDevice builds them
// again. Direct3D 9 refuses to reset a device while default-pool resources are still alive, so
// this has to come before the reset.
void CBaseMesh::OnLostDevice() {
    if (vertices_) vertices_->OnLostDevice();
    if (indices_) indices_->OnLostDevice();
}

void CBaseMesh::OnResetDevice() {
    if (vertices_) vertices_->OnResetDevice();
    if (indices_) indices_->OnResetDevice();
}

// The table borrows its pointers: no reference is taken, so it is valid only while the children
// stay attached and must be built again when they change. Each child is cast to CMaterial
// unchecked, so a mesh may have no other kind of child.
bool CBaseMesh::BuildMaterialTable() {
    Vesk::MemFree(materials_);
    materials_ = nullptr;
    // Cleared before the allocation, so that a failed one leaves an empty table rather than a
    // count without pointers.
    materialCount_ = 0;
    const uint32_t n = uint32_t(GetChildCount());
    if (n == 0) return true;
    materials_ = static_cast<CMaterial**>(Vesk::MemAlloc(sizeof(CMaterial*) * n));
    if (!materials_) return false;
    for (CBaseObject* c = GetChild(); c; c = c->GetSibling())
        materials_[materialCount_++] = static_cast<CMaterial*>(c);
    return true;
}

void CBaseMesh::SetShader(CShader* effect, uint32_t flags) {
    parameterFlags_ = flags;
    // The new effect is referenced before the old one is released; otherwise setting the same
    // effect again could destroy it when this mesh holds the last reference.
    if (effect) effect->AddRef();
    if (effect_) VeskShaderFx::Release(effect_);
    effect_ = effect;
}

void CBaseMesh::SetTexture(uint32_t stage, CTexture* texture, int32_t material) {
    // The sign is tested before the cast. With 3 materials, 0 to 2 pick one, while -1 and 3 both
    // fall through to the loop over all of them.
    if (material >= 0 && uint32_t(material) < materialCount_) {
        materials_[material]->SetTexture(stage, texture);
        return;
    }
    for (uint32_t i = 0; i < materialCount_; ++i) materials_[i]->SetTexture(stage, texture);
}

void CBaseMesh::SetAlpha(float alpha, int32_t material) {
    if (material >= 0 && uint32_t(material) < materialCount_) {
        materials_[material]->SetAlpha(alpha);
        return;
    }
    for (uint32_t i = 0; i < materialCount_; ++i) materials_[i]->SetAlpha(alpha);
}

// Vertices are paired by index alone, so both meshes need the same vertex order as well as the
// same count. The other mesh's first normals are copied as they stand, so it should be built
// already.
void CBaseMesh::SetMorphTarget(CBaseMesh* other) {
    if (!other || !vertices_ || !other->vertices_ ||
        vertices_->GetCount() != other->vertices_->GetCount())
        return;
    VESKMESHVERTEX* to = vertices_->GetVertices();
    const VESKMESHVERTEX* from = other->vertices_->GetVertices();
    for (uint32_t i = 0; i < vertices_->GetCount(); ++i) {
        std::memcpy(to[i].position1, from[i].position, sizeof to[i].position1);
        std::memcpy(to[i].normal1, from[i].normal, sizeof to[i].normal1);
    }
    // Maps each kind to the one that adds the second position and normal and keeps its number of
    // blend weights. Morphing kinds map to themselves, so setting another target later changes the
    // data but not the layout.
    static constexpr uint32_t kMorphed[kMeshVertexKinds] = {
        kMeshMorph,      kMeshMorph,      kMeshMorphSkin1, kMeshMorphSkin2,
        kMeshMorphSkin3, kMeshMorphSkin1, kMeshMorphSkin2, kMeshMorphSkin3};
    if (kind_ < kMeshVertexKinds) kind_ = kMorphed[kind_];
    // The device buffer is rebuilt even when the kind stays the same, because it holds its own
    // copy of the vertices.
    vertices_->Create(major_, minor_, kind_);
}

void CBaseMesh::GetBoundingSphere(CVector3* centre, float* radius) const {
    if (centre) *centre = sphereCentre_;
    if (radius) *radius = sphereRadius_;
}

// The corners min and max are in mesh space, while box is the world-space one and is only as fresh
// as the last UpdateBox. Any output may be null.
void CBaseMesh::GetBoundingBox(CVector3* min, CVector3* max, VESKBOX* box) const {
    if (min) *min = boxMin_;
    if (max) *max = boxMax_;
    if (box) *box = box_;
}

void CBaseMesh::HitTest(const CVector3& start, const CVector3& end, bool withNormals) {
    if (!collision_) return;
    // Cleared before the checks below, so a test that cannot run reports no hits instead of those
    // of the previous one.
    collision_->Clear();
    if (!vertices_ || !indices_) return;
    // The segment is carried into mesh space once, which saves transforming every vertex to world
    // space. A world matrix without an inverse, such as one with a zero scale, ends the test.
    CMatrix inverse;
    if (!inverse.Inverse(world_)) return;
    CVector3 a, b, d;
    a.TransformCoord(start, inverse);
    b.TransformCoord(end, inverse);
    const CVector3 low(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const CVector3 high(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    b.Subtract(&d, a);
    // Measured in mesh units, as the hit distances are: under a world scale of 2, a world segment
    // of length 10 has length 5 here.
    const float length = d.Length();
    CVector3 direction;
    direction.Normalize(d);
    const VESKMESHVERTEX* v = vertices_->GetVertices();
    const uint16_t* index = indices_->GetIndices();
    const uint32_t n = vertices_->GetCount();
    // Comparing t + 2 leaves out one or two indices at the end that do not make a triangle.
    for (uint32_t t = 0; t + 2 < indices_->GetCount(); t += 3) {
        if (index[t] >= n || index[t + 1] >= n || index[t + 2] >= n) continue;
        const CVector3 p[3] = {At(v[index[t]].position), At(v[index[t + 1]].position),
                               At(v[index[t + 2]].position)};
        // A cheap rejection before the exact test: true when all three corners lie beyond the same
        // side of the segment's box. With x from 0 to 4, corners at 5, 6 and 9 are outside, but
        // corners at -1, 5 and 6 are not, since they may span it.
        auto outside = [&](float CVector3::*axis) {
            return (p[0].*axis < low.*axis && p[1].*axis < low.*axis && p[2].*axis < low.*axis) ||
                   (p[0].*axis > high.*axis && p[1].*axis > high.*axis && p[2].*axis > high.*axis);
        };
        if (outside(&CVector3::x) || outside(&CVector3::y) || outside(&CVector3::z)) continue;
        float distance, u, w;
        if (!VeskCollision::RayTriangle(a, b, p[0], p[1], p[2], &distance, &u, &w)) continue;
        // The ray runs on past the segment, so hits behind the start or beyond the end are dropped
        // here.
        if (distance < 0.0f || distance > length) continue;
        const CVector3 meshPoint(a.x + direction.x * distance, a.y + direction.y * distance,
                                 a.z + direction.z * distance);
        CVector3 worldPoint, meshNormal(0, 0, 0), worldNormal(0, 0, 0);
        worldPoint.TransformCoord(meshPoint, world_);
        // Without the flag both normals are stored as zero vectors, which also saves the work per
        // hit.
        if (withNormals) {
            CVector3 e1, e2;
            p[1].Subtract(&e1, p[0]);
            p[2].Subtract(&e2, p[0]);
            meshNormal.Cross(e1, e2);
            meshNormal.Normalize();
            worldNormal.TransformNormal(meshNormal, world_);
        }
        collision_->Add(meshPoint, worldPoint, meshNormal, worldNormal);
    }
}

bool CBaseMesh::GetHit(uint32_t index, CVector3* meshPoint, CVector3* worldPoint,
                       CVector3* meshNormal, CVector3* worldNormal) const {
    return collision_ && collision_->Get(index, meshPoint, worldPoint, meshNormal, worldNormal);
}

uint32_t CBaseMesh::GetHitCount() const {
    return collision_ ? collision_->GetCount() : 0;
}

uint32_t CBaseMesh::FindMaterial(const char* name) const {
    for (uint32_t i = 0; i < materialCount_; ++i) {
        if (std::strcmp(materials_[i]->GetName(), name) == 0) return i;
    }
    // All ones is past any valid index, so callers can pass it straight to an index check.
    return 0xFFFFFFFFu;
}

bool CBaseMesh::OptimizeMesh(d3dx::Mesh* mesh) {
    d3d::HRESULT hr = mesh->OptimizeInplace(d3dx::D3DXMESHOPT_ATTRSORT);
    // Runs only when the sort succeeded, so hr still holds the first error when the message is
    // logged.
    if (d3d::Succeeded(hr)) hr = mesh->OptimizeInplace(d3dx::D3DXMESHOPT_VERTEXCACHE);
    if (d3d::Failed(hr)) {
        Vesk::LogRed("メッシュの最適化に失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    return true;
}

// Expects kind_ to be set already, as it decides the layout of the device vertices. An empty mesh
// ends in false, because the device buffers refuse a count of 0. Every exit after the clone is
// made has to release it.
bool CBaseMesh::BuildBuffers(const d3dx::Mesh& mesh, uint32_t fvf) {
    d3dx::Mesh* clone = nullptr;
    if (d3d::HRESULT hr = mesh.CloneMeshFVF(mesh.GetOptions(), fvf, &clone); d3d::Failed(hr)) {
        Vesk::LogRed("メッシュのコンバートに失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    const uint32_t vertexCount = clone->GetNumVertices(), indexCount = clone->GetNumFaces() * 3;
    if (vertices_) vertices_->Release();
    if (indices_) indices_->Release();
    vertices_ = new CVertexBuffer(vertexCount);
    indices_ = new CMeshIndex(indexCount);
    // The buffers set their count to 0 when their memory cannot be had, so a count that differs
    // from the request is the sign of a failed allocation.
    if (vertices_->GetCount() != vertexCount || indices_->GetCount() != indexCount) {
        Vesk::LogRed("メモリの確保に失敗");
        Vesk::LogLineBreak();
        clone->Release();
        return false;
    }
    d3dx::MeshVertex* source = nullptr;
    if (d3d::HRESULT hr = clone->LockVertexBuffer(0, &source); d3d::Failed(hr)) {
        Vesk::LogRed("頂点データのロックに失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        clone->Release();
        return false;
    }
    VESKMESHVERTEX* out = vertices_->GetVertices();
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const d3dx::MeshVertex& in = source[i];
        VESKMESHVERTEX& v = out[i];
        std::memcpy(v.position, in.position, sizeof v.position);
        std::memcpy(v.normal, in.normal, sizeof v.normal);
        // The second set starts as a copy of the first, so both rounds of ComputeNormals have real
        // triangles to work on before any morph target is set.
        std::memcpy(v.position1, in.position, sizeof v.position1);
        std::memcpy(v.normal1, in.normal, sizeof v.normal1);
        std::memcpy(v.blendWeights, in.weights, sizeof v.blendWeights);
        std::memcpy(v.blendIndices, in.indices, sizeof v.blendIndices);
        v.color = in.colour;
        v.u = in.u;
        v.v = in.v;
    }
    clone->UnlockVertexBuffer();

    // The bounding box, opened a little on an axis where it is flat; the sphere about the
    // vertices' mean.
    const float* positions = vertexCount ? out[0].position : nullptr;
    float min[3], max[3], centre[3];
    if (d3d::Succeeded(d3dx::ComputeBoundingBox(positions, vertexCount, sizeof *out, min, max))) {
        for (int k = 0; k < 3; ++k) {
            // A flat square at z = 0 gets a box from -0.001 to 0.001 on z. Only exactly equal
            // limits count as flat.
            if (min[k] == max[k]) {
                min[k] -= 0.001f;
                max[k] += 0.001f;
            }
        }
        boxMin_ = At(min);
        boxMax_ = At(max);
        d3dx::ComputeBoundingSphere(positions, vertexCount, sizeof *out, centre, &sphereRadius_);
        sphereCentre_ = At(centre);
    }
    uint16_t* indices = nullptr;
    if (d3d::HRESULT hr = clone->LockIndexBuffer(0, &indices); d3d::Failed(hr)) {
        Vesk::LogRed("頂点データのロックに失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        clone->Release();
        return false;
    }
    std::copy(indices, indices + indexCount, indices_->GetIndices());
    clone->UnlockIndexBuffer();
    clone->Release();
    // Has to follow the index copy, which gives it the triangles, and precede the creation below,
    // which copies the finished normals to the device.
    ComputeNormals();
    // Both device buffers are built, so that each one's failure is reported.
    const bool vertexBuilt = vertices_->Create(major_, minor_, kind_);
    const bool indexBuilt = indices_->Create(major_, minor_);
    if (!vertexBuilt || !indexBuilt) return false;
    CreateCollisionBuffer();
    return BuildMaterialTable();
}

void CBaseMesh::SetShaderParameters(const CMatrix& world, bool meshSpace) {
    CMatrix view, viewProjection;
    VeskCamera::GetMatrix(nullptr, &view, &viewProjection);
    CMatrix transform, worldView, inverseWorld, inverseLinear;
    world.Multiply(&transform, viewProjection);
    world.Multiply(&worldView, view);
    inverseWorld.Identity();
    inverseWorld.Inverse(world);
    inverseLinear.Copy(world);
    // Elements 12 to 14 hold the translation, which must not affect a light's direction; only
    // rotation and scale remain to be inverted. If that fails, the identity leaves directions as
    // they are.
    inverseLinear.m[12] = inverseLinear.m[13] = inverseLinear.m[14] = 0.0f;
    if (!inverseLinear.Inverse()) inverseLinear.Identity();
    CShader* fx = effect_;
    const uint32_t f = parameterFlags_;
    if (f & SHADERPARAM_FOG) {
        float nearValue = 0, farValue = 0;
        Vesk3D::GetFogParameter(&nearValue, &farValue, nullptr);
        // Fog from near to far; with no distance between them (the library's values stay 0)
        // there is no fog at all rather than a division by zero.
        const float range = farValue - nearValue;
        // With near 10 and far 110 this gives -0.01 and 1.1: depth * -0.01 + 1.1 is 1 at depth 10
        // and 0 at depth 110. With no range, 0 and 1 give 1 at every depth.
        const float parameter[2] = {range != 0 ? -1 / range : 0.0f,
                                    range != 0 ? farValue / range : 1.0f};
        VeskShaderFx::SetFloatArray(fx, "FogParameter", parameter, 2);
        // The third column of the world-view matrix: its dot product with (x, y, z, 1) is the
        // view-space depth of a vertex.
        const float column[4] = {worldView.m[2], worldView.m[6], worldView.m[10], worldView.m[14]};
        VeskShaderFx::SetVector(fx, "FogTransform", column);
    }
    if (f & SHADERPARAM_SLIDE) {
        VeskShaderFx::SetFloat(fx, "SlideTextureU", slideU_);
        VeskShaderFx::SetFloat(fx, "SlideTextureV", slideV_);
    }
    if (f & SHADERPARAM_EXTRUSION) VeskShaderFx::SetFloat(fx, "VertexExtrusion", extrusion_);
    if (f & SHADERPARAM_MORPH) VeskShaderFx::SetFloat(fx, "MorphWeight", morphWeight_);
    if (f & SHADERPARAM_CAMERA) {
        CVector3 eye;
        VeskCamera::GetPosition(-1, &eye);
        eye.TransformCoord(inverseWorld);
        const float vector[4] = {eye.x, eye.y, eye.z, 0.0f};
        VeskShaderFx::SetVector(fx, "vCameraPos", vector);
    }
    if (f & SHADERPARAM_TRANSFORM) VeskShaderFx::SetMatrix(fx, "mTransform", transform.m);
    if (f & SHADERPARAM_WORLD) VeskShaderFx::SetMatrix(fx, "mWorld", world.m);
    if (f & SHADERPARAM_WORLDVIEW) VeskShaderFx::SetMatrix(fx, "mWorldView", worldView.m);
    if (f & SHADERPARAM_LIGHTS) {
        VESKLIGHTSET set;
        VeskLight::GetShaderBlock(&set);
        VeskShaderFx::SetVector(fx, "LightAmbient", set.ambient);
        VeskShaderFx::SetVector(fx, "LightSpecular", set.specular);
        VeskShaderFx::SetBoolArray(fx, "LightIsUse", set.isUse, 4);
        VeskShaderFx::SetBoolArray(fx, "LightIsDirectional", set.isDirectional, 4);
        VeskShaderFx::SetFloatArray(fx, "LightAttenuation", set.attenuation, 4);
        VeskShaderFx::SetVectorArray(fx, "LightColor", &set.color[0][0], 4);
        // Starts as zeros, so the slots of unused lights are sent as zero vectors.
        float parameter[4][4] = {};
        for (int l = 0; l < 4; ++l) {
            if (!set.isUse[l]) continue;
            CVector3 p;
            if (set.isDirectional[l]) {
                p = At(set.direction[l]);
                if (meshSpace) {
                    p.TransformNormal(inverseLinear);
                    // A scale in the world matrix changes the length of the direction, so it is
                    // made a unit vector again.
                    p.Normalize();
                }
            } else {
                p = At(set.position[l]);
                if (meshSpace) p.TransformCoord(inverseWorld);
            }
            // One array serves both light types: a direction for directional lights, a position
            // for the others. LightIsDirectional tells the effect which one a slot holds.
            parameter[l][0] = p.x, parameter[l][1] = p.y, parameter[l][2] = p.z;
        }
        VeskShaderFx::SetVectorArray(fx, "LightParameter", &parameter[0][0], 4);
    }
}

void CMesh::UpdateMatrix(const CMatrix& parentWorld, const CMatrix&) {
    world_.Copy(parentWorld);
    // Comes after the copy because it reads world_; Render tests this box against the view volume.
    UpdateBox();
}

int32_t CMesh::Render() {
    // Any flag set in visibility_ hides the mesh. These checks come first, so a skipped mesh
    // changes no device state.
    if (visibility_ || !vertices_ || !indices_ || !VeskCamera::IsVisible(box_)) return 0;
    vertices_->Set();
    indices_->Set();
    Vesk3D::SelectVertexProcessing(major_, minor_);
    SetShaderParameters(world_, true);
    uint32_t passes = 0;
    // If the effect does not begin there is nothing to end, so this returns at once; past this
    // point End has to be reached.
    if (!VeskShaderFx::Begin(effect_, &passes)) return 0;
    int32_t drawn = 0;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        VeskShaderFx::BeginPass(effect_, pass);
        for (const d3d::AttributeRange& range : table_) {
            // A range whose material the mesh lacks has nothing to draw it with.
            if (CMaterial* material = MaterialOf(range.AttribId))
                drawn += int32_t(material->Draw(parameterFlags_, effect_, range));
        }
        VeskShaderFx::EndPass(effect_);
    }
    VeskShaderFx::End(effect_);
    return drawn;
}

// The order matters: sorting rearranges the faces, so the attribute table is read afterwards, and
// BuildBuffers copies the same sorted mesh so that the ranges match its indices.
bool CMesh::Create(d3dx::Mesh* mesh, d3dx::SkinInfo*) {
    if (!OptimizeMesh(mesh)) return false;
    uint32_t count = 0;
    // The first call, with no table, only asks for the number of ranges; the second one fills them
    // in.
    if (d3d::HRESULT hr = mesh->GetAttributeTable(nullptr, &count); d3d::Failed(hr)) {
        Vesk::LogRed("属性テーブルのサイズの取得に失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    std::vector<d3d::AttributeRange> table;
    try {
        table.resize(count);
    } catch (const std::bad_alloc&) {
        Vesk::LogRed("属性テーブルの用メモリの確保に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    if (d3d::HRESULT hr = mesh->GetAttributeTable(table.data(), &count); d3d::Failed(hr)) {
        Vesk::LogRed("属性テーブルの取得に失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    // Replaced only once the whole table has been read, so a failure above leaves the earlier
    // ranges in place.
    table_ = std::move(table);
    // Set before BuildBuffers, which hands it on to the vertex buffer as the layout to build.
    kind_ = kMeshPlain;
    return BuildBuffers(*mesh, d3dx::FVF_MESH);
}
