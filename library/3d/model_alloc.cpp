// The hierarchy allocator. Records come from Vesk::MemAlloc, so every field not set is zero.
#include "library/3d/model_alloc.h"

#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk_memory.h"

namespace {

// A copy of the name (null stays null); false when out of memory.
bool AllocateName(const char* name, char** out) {
    *out = nullptr;
    // A missing name counts as success, so callers can take false to mean out of memory.
    if (!name) return true;
    const size_t n = std::strlen(name) + 1;
    *out = static_cast<char*>(Vesk::MemAlloc(n));
    if (!*out) return false;
    std::memcpy(*out, name, n);
    return true;
}

// The memory is zero-filled and no constructor runs, so T must be a type for which all zeros is a
// valid start.
template <class T>
T* Allocate(size_t count) {
    return static_cast<T*>(Vesk::MemAlloc(sizeof(T) * count));
}

}  // namespace

d3d::HRESULT CModelAlloc::CreateFrame(const char* name, d3dx::Frame** out) {
    *out = nullptr;
    VESKFRAME* frame = Allocate<VESKFRAME>(1);
    if (!frame) return d3d::E_OUTOFMEMORY;
    if (!AllocateName(name, &frame->Name)) {
        Vesk::MemFree(frame);
        return d3d::E_OUTOFMEMORY;
    }
    // The indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix; the rest is already zero.
    for (int i = 0; i < 4; ++i) frame->TransformationMatrix[5 * i] = 1.0f;
    // Counts frames made, not frames alive: DestroyFrame does not lower it.
    ++frames_;
    *out = frame;
    return d3d::D3D_OK;
}

// Checks the input, then fills one zeroed container in steps: mesh, materials and textures, skin,
// bounding volumes. Out stays null until the last step, so a caller never sees a half-built
// container.
d3d::HRESULT CModelAlloc::CreateMeshContainer(const char* name, const d3dx::MeshDataRecord* data,
                                              const d3dx::MaterialRecord* materials,
                                              const d3dx::EffectInstance*, uint32_t count,
                                              const uint32_t* adjacency, d3dx::SkinInfo* skin,
                                              d3dx::MeshContainer** out) {
    Vesk::Log("　　LOAD MESH : ");
    *out = nullptr;
    // Every failure ends the open log line and hands what exists so far to DestroyMeshContainer.
    // That works at any stage because fields not yet reached are still null.
    auto fail = [&](VESKMESHCONTAINER* container, d3d::HRESULT hr) {
        Vesk::LogLineBreak();
        if (container) DestroyMeshContainer(container);
        return hr;
    };
    if (!data || data->Type != d3dx::D3DXMESHTYPE_MESH || !data->pMesh) {
        Vesk::Log("TYPE NOT MESH");
        return fail(nullptr, d3d::E_FAIL);
    }
    d3dx::Mesh* mesh = data->pMesh;
    if (mesh->GetFVF() == 0) {
        Vesk::LogRed("FVF is 0");
        return fail(nullptr, d3d::E_FAIL);
    }
    VESKMESHCONTAINER* c = Allocate<VESKMESHCONTAINER>(1);
    if (!c || !AllocateName(name, &c->Name)) {
        Vesk::LogRed("MEMORY INSUFFICIENT");
        // Nothing but the record itself can exist at this point, so it is freed directly and fail
        // gets no container.
        Vesk::MemFree(c);
        return fail(nullptr, d3d::E_OUTOFMEMORY);
    }
    c->MeshData.Type = d3dx::D3DXMESHTYPE_MESH;
    // Either branch leaves the container with one reference of its own: to a new clone with
    // computed normals, or to the given mesh through AddRef.
    if (!(mesh->GetFVF() & d3d::FVF_NORMAL)) {
        d3d::HRESULT hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | d3d::FVF_NORMAL,
                                             &c->MeshData.pMesh);
        if (d3d::Failed(hr)) return fail(c, hr);
        d3dx::ComputeNormals(c->MeshData.pMesh);
    } else {
        mesh->AddRef();
        c->MeshData.pMesh = mesh;
    }
    c->vertexCount = c->MeshData.pMesh->GetNumVertices();
    c->faceCount = c->MeshData.pMesh->GetNumFaces();
    Vesk::Log("POLYGON [ %u ] : VERTEX [ %u ] : ", c->faceCount, c->vertexCount);

    // At least one slot is kept, so that a mesh without materials has a place for the grey
    // default.
    c->NumMaterials = count > 0 ? count : 1;
    c->textures = Allocate<VTEXTURE>(c->NumMaterials);
    c->pMaterials = Allocate<d3dx::MaterialRecord>(c->NumMaterials);
    c->pAdjacency = Allocate<uint32_t>(size_t(c->faceCount) * 3);
    // A mesh without faces asks for 0 bytes of adjacency, so a null pointer is an error only when
    // there are faces. 12 faces need 36 entries, three a face.
    if (!c->textures || !c->pMaterials || (c->faceCount && !c->pAdjacency)) {
        Vesk::Log("MEMORY INSUFFICIENT");
        return fail(c, d3d::E_OUTOFMEMORY);
    }
    if (adjacency) std::memcpy(c->pAdjacency, adjacency, sizeof(uint32_t) * 3 * c->faceCount);

    if (count == 0 || !materials) {
        d3d::Material& grey = c->pMaterials[0].MatD3D;
        grey.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
        grey.Ambient = grey.Diffuse;
    } else {
        // This copies the caller's file name pointers as well. Both paths of the loop below set
        // them to null, so the container keeps no pointer into the caller's strings and has none
        // to free.
        std::memcpy(c->pMaterials, materials, sizeof(d3dx::MaterialRecord) * count);
        for (uint32_t i = 0; i < count; ++i) {
            d3d::Material& m = c->pMaterials[i].MatD3D;
            // A diffuse red of 0.8 gives an ambient red of 0.2. Ambient alpha keeps the copied
            // value.
            m.Ambient.r = m.Diffuse.r * 0.25f;
            m.Ambient.g = m.Diffuse.g * 0.25f;
            m.Ambient.b = m.Diffuse.b * 0.25f;
            const char* file = c->pMaterials[i].pTextureFilename;
            // An empty name names no texture.
            if (!file || !file[0]) {
                c->pMaterials[i].pTextureFilename = nullptr;
                continue;
            }
            Vesk::Log(" {");
            Vesk::LogLineBreak();
            Vesk::Log("　　");
            // A drive path names another machine's folders: only the file name is looked for.
            if (file[0] && file[1] == ':') {
                // C:\art\wood.bmp becomes wood.bmp. A path without a drive letter keeps its
                // folders, and a drive name without a backslash is used as it stands.
                if (const char* cut = std::strrchr(file, '\\')) file = cut + 1;
            }
            c->textures[i] = VeskTexture::CreateFromFile(file, format_, colorKey_);
            c->pMaterials[i].pTextureFilename = nullptr;
            Vesk::Log("} : ");
        }
    }

    if (skin) {
        skin->AddRef();
        c->pSkinInfo = skin;
        // The reference moves to sourceMesh, and pMesh is cleared before the clone is made. If
        // both still held the mesh when cloning failed, DestroyMeshContainer would release it
        // twice.
        c->sourceMesh = c->MeshData.pMesh;
        c->MeshData.pMesh = nullptr;
        d3d::HRESULT hr = c->sourceMesh->CloneMeshFVF(d3dx::D3DXMESH_MANAGED,
                                                      c->sourceMesh->GetFVF(), &c->MeshData.pMesh);
        if (d3d::Failed(hr)) return fail(c, hr);
        // The first call, with no table, just asks for the number of groups; the second fills the
        // array allocated to that size.
        c->MeshData.pMesh->GetAttributeTable(nullptr, &c->attributeGroups);
        c->attributeTable = Allocate<d3d::AttributeRange>(c->attributeGroups);
        if (c->attributeGroups && !c->attributeTable) return fail(c, d3d::E_OUTOFMEMORY);
        c->MeshData.pMesh->GetAttributeTable(c->attributeTable, &c->attributeGroups);
        c->boneCount = skin->GetNumBones();
        Vesk::Log("BONE [ %u ] : ", c->boneCount);
        c->boneMatrices = Allocate<float[16]>(c->boneCount);
        c->boneMatrixPointers = Allocate<float*>(c->boneCount);
        c->boneOffsets = Allocate<float[16]>(c->boneCount);
        if (c->boneCount && (!c->boneMatrices || !c->boneMatrixPointers || !c->boneOffsets))
            return fail(c, d3d::E_OUTOFMEMORY);
        // Only the offsets are filled, 16 floats or 64 bytes a bone. The bone matrices and their
        // pointers stay zero here.
        for (uint32_t b = 0; b < c->boneCount; ++b)
            std::memcpy(c->boneOffsets[b], skin->GetBoneOffsetMatrix(b), sizeof c->boneOffsets[b]);
    }

    // Read after the skin step, so for a skinned mesh this is the managed clone and not the
    // source.
    const d3dx::Mesh* held = c->MeshData.pMesh;
    // An empty mesh has no first vertex to point at, so its box and sphere stay zero.
    if (held->GetNumVertices() > 0) {
        const float* positions = held->vertices[0].position;
        // The step is a whole vertex, which leads from one position to the next across the other
        // fields.
        const uint32_t stride = sizeof(d3dx::MeshVertex);
        d3d::HRESULT hr = d3dx::ComputeBoundingBox(positions, held->GetNumVertices(), stride,
                                                   c->boxMin, c->boxMax);
        if (d3d::Failed(hr)) return fail(c, hr);
        Vesk::Log("BOX [ (%.3lf,%.3lf,%.3lf)-(%.3lf,%.3lf,%.3lf) ] : ", c->boxMin[0], c->boxMin[1],
                  c->boxMin[2], c->boxMax[0], c->boxMax[1], c->boxMax[2]);
        hr = d3dx::ComputeBoundingSphere(positions, held->GetNumVertices(), stride, c->sphereCentre,
                                         &c->sphereRadius);
        if (d3d::Failed(hr)) return fail(c, hr);
        Vesk::Log("SPHERE [ %.3lf (%.3lf,%.3lf.%.3lf) ] : ", c->sphereRadius, c->sphereCentre[0],
                  c->sphereCentre[1], c->sphereCentre[2]);
    }
    *out = c;
    ++containers_;
    Vesk::LogLineBreak();
    return d3d::D3D_OK;
}

// Also takes containers that CreateMeshContainer left unfinished. The cast requires a container
// made by this allocator.
d3d::HRESULT CModelAlloc::DestroyMeshContainer(d3dx::MeshContainer* container) {
    auto* c = static_cast<VESKMESHCONTAINER*>(container);
    if (!c) return d3d::D3D_OK;
    // NumMaterials is set before the array is allocated, so the count alone does not prove that
    // there are textures.
    if (c->textures) {
        for (uint32_t i = 0; i < c->NumMaterials; ++i) VeskTexture::Release(c->textures[i]);
    }
    if (c->MeshData.pMesh) c->MeshData.pMesh->Release();
    if (c->pSkinInfo) c->pSkinInfo->Release();
    // For a skinned mesh the source and the clone each hold a reference; otherwise sourceMesh is
    // null.
    if (c->sourceMesh) c->sourceMesh->Release();
    for (void* block :
         {static_cast<void*>(c->Name), static_cast<void*>(c->textures),
          static_cast<void*>(c->pAdjacency), static_cast<void*>(c->pMaterials),
          static_cast<void*>(c->attributeTable), static_cast<void*>(c->boneMatrices),
          static_cast<void*>(c->boneOffsets), static_cast<void*>(c->boneMatrixPointers)})
        Vesk::MemFree(block);
    Vesk::MemFree(c);
    return d3d::D3D_OK;
}

// Frees the name and the record and nothing more: child or sibling frames and mesh containers
// linked to the frame must be destroyed separately, before their links are lost.
d3d::HRESULT CModelAlloc::DestroyFrame(d3dx::Frame* frame) {
    if (!frame) return d3d::D3D_OK;
    Vesk::MemFree(frame->Name);
    Vesk::MemFree(frame);
    return d3d::D3D_OK;
}
