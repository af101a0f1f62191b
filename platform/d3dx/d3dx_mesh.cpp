// D3DX meshes: format copies, the attribute sort and the split of a skinned mesh into bone
// combinations.
#include "platform/d3dx/d3dx_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <numeric>

#include "platform/d3d/d3d_result.h"
#include "platform/d3dx/d3dx_test_hooks.h"

namespace d3dx {

// The new mesh is empty, and *out is written only on success. The caller lets go of it with
// Release, as the failure paths further down do.
d3d::HRESULT CreateMesh(uint32_t options, uint32_t fvf, Mesh** out) {
    Mesh* mesh = new (std::nothrow) Mesh;
    if (!mesh) return d3d::E_OUTOFMEMORY;
    mesh->options_ = options;
    mesh->fvf_ = fvf;
    *out = mesh;
    return d3d::D3D_OK;
}

namespace {

const float* PositionAt(const float* positions, uint32_t i, uint32_t stride) {
    // The stride counts bytes, not floats, so the step is taken on a byte pointer. Widening i
    // first keeps the product from wrapping at 32 bits.
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(positions) +
                                          size_t(i) * stride);
}

}  // namespace

d3d::HRESULT ComputeBoundingBox(const float* positions, uint32_t count, uint32_t stride, float* min,
                                float* max) {
    if (!positions || count == 0) return d3d::D3DERR_INVALIDCALL;
    // Both corners start at the first position, so the loop can begin at 1 and a single position
    // gives a box of no size.
    for (int k = 0; k < 3; ++k) min[k] = max[k] = positions[k];
    for (uint32_t i = 1; i < count; ++i) {
        const float* p = PositionAt(positions, i, stride);
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], p[k]);
            max[k] = std::max(max[k], p[k]);
        }
    }
    return d3d::D3D_OK;
}

d3d::HRESULT ComputeBoundingSphere(const float* positions, uint32_t count, uint32_t stride,
                                   float* centre, float* radius) {
    if (!positions || count == 0) return d3d::D3DERR_INVALIDCALL;
    // The sum is kept in double so that adding up many positions loses little precision before the
    // division.
    double sum[3] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = PositionAt(positions, i, stride);
        for (int k = 0; k < 3; ++k) sum[k] += p[k];
    }
    for (int k = 0; k < 3; ++k) centre[k] = float(sum[k] / count);
    // Squared distances are compared, so only one root is taken, at the end. The centre is the
    // mean, not the middle of the box: for x = 0, 0, 3 it lies at 1 and the radius is 2.
    float most = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = PositionAt(positions, i, stride);
        const float dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
        most = std::max(most, dx * dx + dy * dy + dz * dz);
    }
    *radius = std::sqrt(most);
    return d3d::D3D_OK;
}

d3d::HRESULT ComputeNormals(Mesh* mesh) {
    if (!mesh) return d3d::D3DERR_INVALIDCALL;
    std::vector<float> sums(size_t(mesh->GetNumVertices()) * 3, 0.0f);
    for (uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
        const uint16_t* corner = &mesh->indices[size_t(f) * 3];
        const float* p[3];
        for (int k = 0; k < 3; ++k) p[k] = mesh->vertices[corner[k]].position;
        const float a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        // The cross product of two edges is twice as long as the face's area, and it is added
        // without normalising, which is what weights the sum by area. Edges (2,0,0) and (0,2,0)
        // give (0,0,4) for an area of 2.
        const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) sums[size_t(corner[k]) * 3 + c] += n[c];
    }
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i) {
        const float* s = &sums[size_t(i) * 3];
        // A vertex that no face uses, or whose face normals cancel out, has a sum of length 0. It
        // gets a zero normal instead of a division by zero.
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (int c = 0; c < 3; ++c)
            mesh->vertices[i].normal[c] = length > 0.0f ? s[c] / length : 0.0f;
    }
    return d3d::D3D_OK;
}

d3d::HRESULT Mesh::CloneMeshFVF(uint32_t options, uint32_t fvf, Mesh** out) const {
    // A test hook can make the copy fail here, before anything is allocated.
    if (GetTestHooks().failClone && GetTestHooks().failClone(fvf)) return d3d::E_OUTOFMEMORY;
    Mesh* copy = nullptr;
    if (d3d::HRESULT hr = CreateMesh(options, fvf, &copy); d3d::Failed(hr)) return hr;
    copy->vertices = vertices;
    copy->indices = indices;
    copy->attributes = attributes;
    // The faces keep their order in the copy, so the attribute table still describes them and is
    // taken over as it is.
    copy->table_ = table_;
    for (MeshVertex& v : copy->vertices) {
        if (!(fvf & d3d::FVF_NORMAL)) std::memset(v.normal, 0, sizeof v.normal);
        if ((fvf & d3d::FVF_POSITION_MASK) != FVF_XYZB4) {
            std::memset(v.weights, 0, sizeof v.weights);
            std::memset(v.indices, 0, sizeof v.indices);
        }
    }
    *out = copy;
    return d3d::D3D_OK;
}

d3d::HRESULT Mesh::OptimizeInplace(uint32_t flags) {
    if (!(flags & D3DXMESHOPT_ATTRSORT)) return d3d::D3D_OK;
    const uint32_t faces = GetNumFaces();
    std::vector<uint32_t> order(faces);
    // The sort moves face numbers instead of faces, so one permutation can then reorder both the
    // indices and the attributes. Attributes 1, 0, 1, 0 give the order 1, 3, 0, 2; the stable sort
    // keeps faces of equal attribute in their earlier order.
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
    std::vector<uint16_t> sortedIndices(indices.size());
    std::vector<uint32_t> sortedAttributes(faces);
    for (uint32_t f = 0; f < faces; ++f) {
        std::copy_n(&indices[size_t(order[f]) * 3], 3, &sortedIndices[size_t(f) * 3]);
        sortedAttributes[f] = attributes[order[f]];
    }
    indices.swap(sortedIndices);
    attributes.swap(sortedAttributes);
    table_.clear();
    for (uint32_t f = 0; f < faces; ++f) {
        // The faces are sorted by now, so a change of attribute starts a new range and no
        // attribute gets two. In the example above the ranges are faces 0 to 1 for attribute 0 and
        // faces 2 to 3 for attribute 1.
        if (table_.empty() || table_.back().AttribId != attributes[f]) {
            d3d::AttributeRange range;
            range.AttribId = attributes[f];
            range.FaceStart = f;
            // The largest value, so that the first index seen replaces it in the minimum below.
            range.VertexStart = UINT32_MAX;
            table_.push_back(range);
        }
        d3d::AttributeRange& range = table_.back();
        ++range.FaceCount;
        // The vertices a range reaches, from its lowest index to its highest.
        uint32_t last = range.VertexCount ? range.VertexStart + range.VertexCount - 1 : 0;
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = indices[size_t(f) * 3 + k];
            range.VertexStart = std::min(range.VertexStart, i);
            last = std::max(last, i);
        }
        // Vertices do not move, so this span may take in some that the range does not use. Face 5,
        // 7, 6 gives start 5 and count 3; a further face 2, 3, 5 recovers last = 7 and widens the
        // span to start 2, count 6.
        range.VertexCount = last - range.VertexStart + 1;
    }
    return d3d::D3D_OK;
}

// With a null table this only reports the count, so a caller can ask for the size first. *count is
// never read as a capacity: the table passed in must have room for every entry.
d3d::HRESULT Mesh::GetAttributeTable(d3d::AttributeRange* table, uint32_t* count) const {
    if (!count) return d3d::D3DERR_INVALIDCALL;
    if (GetTestHooks().failAttributeTable && GetTestHooks().failAttributeTable(table != nullptr))
        return d3d::D3DERR_INVALIDCALL;
    if (table) std::copy(table_.begin(), table_.end(), table);
    *count = uint32_t(table_.size());
    return d3d::D3D_OK;
}

// The pointer leads straight into the vector, so writes take effect at once, and it goes stale if
// the vector is resized. The flags are ignored.
d3d::HRESULT Mesh::LockVertexBuffer(uint32_t, MeshVertex** data) {
    if (!data || GetTestHooks().failLockVertexBuffer) return d3d::D3DERR_INVALIDCALL;
    *data = vertices.data();
    return d3d::D3D_OK;
}

d3d::HRESULT Mesh::LockIndexBuffer(uint32_t, uint16_t** data) {
    if (!data || GetTestHooks().failLockIndexBuffer) return d3d::D3DERR_INVALIDCALL;
    *data = indices.data();
    return d3d::D3D_OK;
}

// The string belongs to this object's skin, so the pointer must not outlive the SkinInfo.
const char* SkinInfo::GetBoneName(uint32_t bone) const {
    return bone < skin_.bones.size() ? skin_.bones[bone].name.c_str() : nullptr;
}

const float* SkinInfo::GetBoneOffsetMatrix(uint32_t bone) const {
    return bone < skin_.bones.size() ? skin_.bones[bone].offset : nullptr;
}

namespace {

// Matches the four index bytes of a MeshVertex; a longer list would write past them.
constexpr uint32_t kMaxInfluences = 4;

// The bones that move one vertex, heaviest first.
struct Influence {
    // The bone's number in the skin, not its palette slot; slots are given out later, for each
    // combination.
    uint32_t bone;
    float weight;
};

}  // namespace

// Works in three steps: the skin's lists by bone are turned round into lists by vertex, the faces
// are sorted by material in a private copy, and then each face is added to the open combination,
// or to a new one when its material differs or its bones no longer fit. The source mesh is not
// changed, and the three results are written only at the end, so a failure leaves them as they
// were.
d3d::HRESULT SkinInfo::ConvertToIndexedBlendedMesh(const Mesh& mesh, uint32_t paletteSize,
                                                   uint32_t* maxInfluences,
                                                   std::vector<BoneCombination>* combinations,
                                                   Mesh** out) const {
    if (paletteSize == 0) return d3d::D3DERR_INVALIDCALL;
    // By file vertex: the copies of a split vertex share its list.
    const uint32_t vertexCount = mesh.GetNumVertices();
    std::vector<std::vector<Influence>> influences(vertexCount);
    for (uint32_t b = 0; b < skin_.bones.size(); ++b) {
        const XBone& bone = skin_.bones[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            // Zero weights are dropped here so that they take up neither one of a vertex's four
            // places nor a palette slot.
            if (bone.vertices[i] < vertexCount && bone.weights[i] != 0.0f)
                influences[bone.vertices[i]].push_back({b, bone.weights[i]});
        }
    }
    // Static because listOf returns a reference, which must stay valid after the call.
    static const std::vector<Influence> kNone;
    auto listOf = [&](uint32_t vertex) -> const std::vector<Influence>& {
        const uint32_t from = skin_.WeightsOf(vertex);
        return from < vertexCount ? influences[from] : kNone;
    };
    uint32_t most = 0;
    for (auto& list : influences) {
        std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) {
            return a.weight > b.weight;
        });
        // Cut before the palettes are built, so that a dropped bone never claims a slot. The
        // stable sort lets the lower bone number win between equal weights.
        if (list.size() > kMaxInfluences) list.resize(kMaxInfluences);
        most = std::max(most, uint32_t(list.size()));
    }

    // Faces in material order, gathered greedily into palettes.
    Mesh* sorted = nullptr;
    if (d3d::HRESULT hr = mesh.CloneMeshFVF(mesh.GetOptions(), mesh.GetFVF(), &sorted);
        d3d::Failed(hr))
        return hr;
    sorted->OptimizeInplace(D3DXMESHOPT_ATTRSORT);
    Mesh* blended = nullptr;
    if (d3d::HRESULT hr =
            CreateMesh(mesh.GetOptions(),
                       FVF_BLENDED_MESH | (mesh.GetFVF() & ~d3d::FVF_POSITION_MASK), &blended);
        d3d::Failed(hr)) {
        sorted->Release();
        return hr;
    }
    std::vector<BoneCombination> result;
    std::map<uint32_t, uint32_t> slots;   // bone -> palette slot of the open combination
    std::map<uint32_t, uint32_t> copies;  // source vertex -> its copy in the open combination
    // Used once both meshes exist; each must be released, as nothing else holds them yet.
    auto fail = [&] {
        sorted->Release();
        blended->Release();
        return d3d::D3DERR_INVALIDCALL;
    };
    // The counts are only known once a combination is complete, so they are taken as the growth of
    // the blended mesh since its start. This runs before each new combination and once more after
    // the last face.
    auto close = [&] {
        if (result.empty()) return;
        BoneCombination& c = result.back();
        c.FaceCount = blended->GetNumFaces() - c.FaceStart;
        c.VertexCount = blended->GetNumVertices() - c.VertexStart;
    };
    auto open = [&](uint32_t attribute) {
        close();
        BoneCombination c;
        c.AttribId = attribute;
        c.FaceStart = blended->GetNumFaces();
        c.VertexStart = blended->GetNumVertices();
        c.boneIds.assign(paletteSize, BoneCombination::kNoBone);
        result.push_back(std::move(c));
        // Slot numbers and vertex copies hold for one palette only. A vertex copied under the old
        // palette carries old slot numbers, so it must be copied afresh.
        slots.clear();
        copies.clear();
    };
    for (uint32_t f = 0; f < sorted->GetNumFaces(); ++f) {
        const uint32_t attribute = sorted->attributes[f];
        const uint16_t* corners = &sorted->indices[size_t(f) * 3];
        // The face's bones that the open palette lacks.
        auto missing = [&] {
            std::vector<uint32_t> extra;
            for (int k = 0; k < 3; ++k)
                for (const Influence& in : listOf(corners[k]))
                    if (!slots.count(in.bone) &&
                        std::find(extra.begin(), extra.end(), in.bone) == extra.end())
                        extra.push_back(in.bone);
            return extra;
        };
        if (result.empty() || result.back().AttribId != attribute) open(attribute);
        std::vector<uint32_t> extra = missing();
        // With a palette of 4, 3 slots taken and 2 bones missing, 5 > 4 opens a new combination.
        // Its palette is empty, so all the face's bones must be gathered again; if even they do
        // not fit, no split can help and the conversion fails.
        if (slots.size() + extra.size() > paletteSize) {
            open(attribute);
            extra = missing();
            if (extra.size() > paletteSize) return fail();
        }
        for (uint32_t bone : extra) {
            // Taken before the insertion enlarges the map, so slots are numbered from 0 without
            // gaps.
            const uint32_t slot = uint32_t(slots.size());
            slots[bone] = slot;
            result.back().boneIds[slot] = bone;
        }
        for (int k = 0; k < 3; ++k) {
            // The number offered is the one the copy will get when it is pushed below. If this
            // combination already has the vertex, emplace changes nothing and the earlier copy is
            // shared.
            auto [it, added] = copies.emplace(corners[k], blended->GetNumVertices());
            if (added) {
                if (blended->GetNumVertices() >= kMaxMeshVertices) return fail();
                MeshVertex v = sorted->vertices[corners[k]];
                std::memset(v.weights, 0, sizeof v.weights);
                std::memset(v.indices, 0, sizeof v.indices);
                const auto& list = listOf(corners[k]);
                for (size_t i = 0; i < list.size(); ++i) {
                    // Only three weights are stored, but all four slots are. Weights 0.4, 0.3, 0.2
                    // and 0.1 store the first three, and the shader gets the last as 1 - 0.9.
                    if (i < 3) v.weights[i] = list[i].weight;
                    v.indices[i] = uint8_t(slots[list[i].bone]);
                }
                blended->vertices.push_back(v);
            }
            blended->indices.push_back(uint16_t(it->second));
        }
        blended->attributes.push_back(attribute);
    }
    close();
    sorted->Release();
    // The faces are already in material order and the sort is stable, so none moves and each
    // FaceStart stays right. The call is made for the attribute table, where combinations of one
    // material share a single range.
    blended->OptimizeInplace(D3DXMESHOPT_ATTRSORT);
    *maxInfluences = most;
    *combinations = std::move(result);
    *out = blended;
    return d3d::D3D_OK;
}

d3d::HRESULT LoadSkinMeshFromXof(const XFileData& data, uint32_t options,
                                 std::vector<XMaterial>* materials, SkinInfo** skin, Mesh** mesh) {
    ++GetTestHooks().meshReads;
    XMesh read;
    std::vector<XMaterial> readMaterials;
    XSkinInfo readSkin;
    // This is the overload with four parameters, which parses the data into plain structures; the
    // rest of this function turns them into objects.
    if (d3d::HRESULT hr = LoadSkinMeshFromXof(data, &read, &readMaterials, &readSkin);
        d3d::Failed(hr))
        return hr;
    // Must come before the indices are narrowed to 16 bits below.
    if (read.vertices.size() > kMaxMeshVertices) return d3d::D3DERR_INVALIDCALL;
    const uint32_t fvf = read.hasNormals ? FVF_MESH : FVF_MESH & ~d3d::FVF_NORMAL;
    Mesh* made = nullptr;
    if (d3d::HRESULT hr = CreateMesh(options, fvf, &made); d3d::Failed(hr)) return hr;
    made->vertices.resize(read.vertices.size());
    for (size_t i = 0; i < read.vertices.size(); ++i) {
        const XMeshVertex& from = read.vertices[i];
        MeshVertex& to = made->vertices[i];
        // Clears the blend weights and indices, which this format lacks and the reader does not
        // supply.
        std::memset(&to, 0, sizeof to);
        std::memcpy(to.position, from.position, sizeof to.position);
        std::memcpy(to.normal, from.normal, sizeof to.normal);
        to.colour = from.colour;
        to.u = from.u;
        to.v = from.v;
    }
    made->indices.assign(read.indices.begin(), read.indices.end());
    made->attributes = std::move(read.attributes);
    SkinInfo* madeSkin = new (std::nothrow) SkinInfo(std::move(readSkin));
    // The mesh is already made at this point, so it has to be released before leaving.
    if (!madeSkin) {
        made->Release();
        return d3d::E_OUTOFMEMORY;
    }
    *materials = std::move(readMaterials);
    *skin = madeSkin;
    *mesh = made;
    return d3d::D3D_OK;
}

}  // namespace d3dx
