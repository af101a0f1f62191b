// Reading a Mesh data object: every field is taken from the object's packed members through a
// cursor that checks each read against the data's end.
#include "platform/d3dx/d3dx_xmesh.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace d3dx {
namespace {

// Turns one Mesh object into an indexed triangle list with materials and bones. The loader takes
// vertices and polygons from the mesh's own data, then gives each child object its own cursor, and
// only afterwards builds the output, since children may come in any order and the normals decide
// which vertices split. Counts are checked with Holds before arrays are sized by them, which is
// why many later reads ignore their result. Materials and bones are filled while reading, so a
// failed load can leave part of them behind.
class Cursor {
  public:
    // Lock is called in the body because size_ is declared after data_: in the initialiser list
    // its result would be overwritten by size_'s own default of 0.
    explicit Cursor(const XFileData& object) : object_(object) { data_ = object.Lock(&size_); }
    bool U32(uint32_t* out) { return Raw(out, 4); }
    bool F32(float* out) { return Raw(out, 4); }
    bool Floats(float* out, size_t n) { return Raw(out, 4 * n); }
    bool String(std::string* out) {
        // The data holds a 4-byte index into the object's strings, not the text, so the cursor
        // moves on by 4 whatever the string's length.
        uint32_t index;
        if (!U32(&index)) return false;
        *out = object_.GetString(index);
        return true;
    }
    // Whether n more records of the given size are there; a count is only believed once the
    // data that holds it is known to exist.
    bool Holds(uint64_t n, size_t each) const { return n <= (size_ - at_) / each; }

  private:
    bool Raw(void* out, size_t n) {
        // Compared with what is left, not as at_ + n, which could wrap. at_ stays at or below
        // size_, so the subtraction cannot wrap either. A failed read moves nothing and leaves the
        // target untouched.
        if (size_ - at_ < n) return false;
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        return true;
    }
    // Only a reference, so the object must outlive the cursor.
    const XFileData& object_;
    const uint8_t* data_;
    size_t size_ = 0;
    size_t at_ = 0;
};

constexpr d3d::HRESULT kBad = d3d::D3DXERR_INVALIDDATA;

// The polygons of a mesh or of its normals: every polygon's corners in one array, polygon f
// holding corners [start[f], start[f + 1]), so that a polygon costs what the file gives it.
struct Faces {
    std::vector<uint32_t> corners;
    // Holds one entry more than there are polygons, hence the leading 0. A triangle followed by a
    // quad gives {0, 3, 7}: Count(1) is 7 - 3 = 4.
    std::vector<uint32_t> start{0};
    size_t size() const { return start.size() - 1; }
    uint32_t Count(size_t f) const { return start[f + 1] - start[f]; }
    uint32_t Corner(size_t f, size_t i) const { return corners[start[f] + i]; }
};

// nFaces; faces[nFaces], each nIndices; indices[nIndices], the corners of one polygon.
bool ReadFaces(Cursor* c, Faces* faces) {
    uint32_t n;
    // Each polygon takes at least the 4 bytes of its own count, so this bounds n before memory is
    // reserved for it.
    if (!c->U32(&n) || !c->Holds(n, 4)) return false;
    faces->corners.clear();
    // Back to the single leading 0, so a second read into the same Faces replaces the first.
    faces->start.assign(1, 0);
    faces->start.reserve(size_t(n) + 1);
    for (uint32_t f = 0; f < n; ++f) {
        uint32_t count;
        if (!c->U32(&count) || !c->Holds(count, 4)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t corner = 0;
            c->U32(&corner);
            faces->corners.push_back(corner);
        }
        faces->start.push_back(uint32_t(faces->corners.size()));
    }
    return true;
}

bool ReadMaterial(const XFileData& object, XMaterial* out) {
    Cursor c(object);
    d3d::Material& m = out->material;
    float specular[3], emissive[3];
    if (!c.F32(&m.Diffuse.r) || !c.F32(&m.Diffuse.g) || !c.F32(&m.Diffuse.b) ||
        !c.F32(&m.Diffuse.a) || !c.F32(&m.Power) || !c.Floats(specular, 3) ||
        !c.Floats(emissive, 3)) {
        return false;
    }
    // The data gives specular and emissive three floats each, without alpha, so alpha is set to 1
    // here.
    m.Specular = {specular[0], specular[1], specular[2], 1.0f};
    m.Emissive = {emissive[0], emissive[1], emissive[2], 1.0f};
    for (size_t i = 0; i < object.GetChildren(); ++i) {
        const XFileData* child = object.GetChild(i);
        // Other children are passed over; with several file names the last one stays.
        if (child->GetType() == TID_D3DRMTextureFilename) {
            Cursor t(*child);
            if (!t.String(&out->textureFilename)) return false;
        }
    }
    return true;
}

}  // namespace

// Counts the bones on each file vertex first, then looks every mesh vertex up through WeightsOf,
// so that a split copy gets its original's count: a copy at 10 with source 2 reads counts[2].
uint32_t XSkinInfo::MaxVertexInfluences(uint32_t vertexCount) const {
    std::vector<uint32_t> counts(vertexCount, 0);  // by file vertex
    for (const XBone& bone : bones) {
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            // A zero weight moves nothing and is not counted. Weights share the index of vertices,
            // so both arrays must be equally long, as the loader makes them.
            if (bone.vertices[i] < vertexCount && bone.weights[i] != 0.0f)
                ++counts[bone.vertices[i]];
        }
    }
    uint32_t most = 0;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint32_t from = WeightsOf(v);
        if (from < vertexCount) most = std::max(most, counts[from]);
    }
    return most;
}

d3d::HRESULT LoadSkinMeshFromXof(const XFileData& mesh, XMesh* out,
                                 std::vector<XMaterial>* materials, XSkinInfo* skin) {
    *out = XMesh();
    materials->clear();
    skin->bones.clear();
    if (mesh.GetType() != TID_D3DRMMesh) return d3d::E_INVALIDARG;

    Cursor c(mesh);
    uint32_t vertexCount;
    if (!c.U32(&vertexCount) || !c.Holds(vertexCount, 12)) return kBad;
    // No mesh holds more vertices: refused before any is read.
    if (vertexCount > kMaxMeshVertices) return d3d::D3DERR_INVALIDCALL;
    std::vector<XMeshVertex> fileVertices(vertexCount);
    for (XMeshVertex& v : fileVertices) c.Floats(v.position, 3);
    Faces faces;
    if (!ReadFaces(&c, &faces)) return kBad;
    for (size_t f = 0; f < faces.size(); ++f) {
        // The fan below takes corner 0 without a test, so a polygon without corners must not get
        // that far.
        if (faces.Count(f) < 3) return kBad;
    }
    // Once checked here, corners index fileVertices and firstNormal without further tests.
    for (uint32_t i : faces.corners) {
        if (i >= vertexCount) return kBad;
    }

    // The children: normals, texture coordinates, colours, materials, skin weights.
    std::vector<float> normals;
    Faces normalFaces;
    std::vector<uint32_t> faceMaterials;
    for (size_t k = 0; k < mesh.GetChildren(); ++k) {
        const XFileData& child = *mesh.GetChild(k);
        Cursor d(child);
        if (child.GetType() == TID_D3DRMMeshNormals) {
            uint32_t n;
            if (!d.U32(&n) || !d.Holds(n, 12)) return kBad;
            normals.resize(size_t(n) * 3);
            d.Floats(normals.data(), normals.size());
            if (!ReadFaces(&d, &normalFaces)) return kBad;
            // Equal start arrays mean the same number of polygons and the same corner count in
            // each, so (f, i) names the same corner in both.
            bool fits = normalFaces.start == faces.start;
            for (uint32_t i : normalFaces.corners) fits = fits && i < n;
            if (!fits) {
                normals.clear();
                normalFaces = Faces();
            }
        } else if (child.GetType() == TID_D3DRMMeshTextureCoords) {
            uint32_t n;
            if (!d.U32(&n) || !d.Holds(n, 8)) return kBad;
            // Texture coordinates have no index of their own and go to the vertices in order, so
            // only an equal count can be matched.
            if (n != vertexCount) continue;
            for (XMeshVertex& v : fileVertices) {
                d.F32(&v.u);
                d.F32(&v.v);
            }
            out->hasTexCoords = true;
        } else if (child.GetType() == TID_D3DRMMeshVertexColors) {
            uint32_t n;
            // A record is 20 bytes: a vertex index and four floats, red to alpha.
            if (!d.U32(&n) || !d.Holds(n, 20)) return kBad;
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t index = 0;
                float rgba[4] = {};
                d.U32(&index);
                d.Floats(rgba, 4);
                if (index >= vertexCount) return kBad;
                uint32_t argb = 0;
                // Alpha goes in first and ends in the top byte, giving 0xAARRGGBB. Red 1, green
                // 0.5, blue 0, alpha 1 becomes 0xFFFF8000, as 0.5 * 255 + 0.5 is 128.
                for (int ch : {3, 0, 1, 2}) {
                    const float x = std::clamp(rgba[ch], 0.0f, 1.0f);
                    argb = argb << 8 | uint32_t(x * 255.0f + 0.5f);
                }
                // Vertices without a record keep the default white; a vertex listed twice takes
                // the later colour.
                fileVertices[index].colour = argb;
            }
            out->hasColours = true;
        } else if (child.GetType() == TID_D3DRMMeshMaterialList) {
            uint32_t declared, n;
            if (!d.U32(&declared) || !d.U32(&n) || !d.Holds(n, 4)) return kBad;
            faceMaterials.resize(n);
            for (uint32_t& m : faceMaterials) d.U32(&m);
            for (size_t i = 0; i < child.GetChildren(); ++i) {
                const XFileData* m = child.GetChild(i);
                if (m->GetType() != TID_D3DRMMaterial || materials->size() >= declared) continue;
                XMaterial material;
                if (!ReadMaterial(*m, &material)) return kBad;
                materials->push_back(std::move(material));
            }
        } else if (child.GetType() == DXFILEOBJ_SkinWeights) {
            XBone bone;
            uint32_t n;
            // The 8 bytes an influence are an index and a weight, stored as two lists one after
            // the other. The offset matrix follows them and needs its own check.
            if (!d.String(&bone.name) || !d.U32(&n) || !d.Holds(n, 8)) return kBad;
            bone.vertices.resize(n);
            bone.weights.resize(n);
            for (uint32_t& v : bone.vertices) d.U32(&v);
            d.Floats(bone.weights.data(), n);
            if (!d.Floats(bone.offset, 16)) return kBad;
            for (uint32_t v : bone.vertices) {
                if (v >= vertexCount) return kBad;
            }
            skin->bones.push_back(std::move(bone));
        }
    }

    // The vertices: a file vertex keeps its place with the normal of its first corner; a corner
    // with another normal gets a copy.
    out->hasNormals = !normals.empty();
    // A copy, as fileVertices remains the pattern without normals from which split vertices are
    // made.
    out->vertices = fileVertices;
    out->source.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) out->source[i] = i;
    // Wider than a normal index, so that -1 can mean "none yet" without clashing with any index.
    std::vector<int64_t> firstNormal(out->hasNormals ? vertexCount : 0, -1);
    std::unordered_map<uint64_t, uint32_t> copies;
    // Gives the mesh vertex for a polygon corner. With 8 file vertices, vertex 5 first met with
    // normal 2 stays 5; met with normal 7 it becomes new vertex 8, and later corners with 5 and 7
    // get 8 again.
    auto corner = [&](size_t f, size_t i) -> uint32_t {
        const uint32_t v = faces.Corner(f, i);
        if (!out->hasNormals) return v;
        const uint32_t n = normalFaces.Corner(f, i);
        auto setNormal = [&](uint32_t at) {
            std::memcpy(out->vertices[at].normal, &normals[size_t(n) * 3], 12);
        };
        if (firstNormal[v] < 0) {
            firstNormal[v] = n;
            setNormal(v);
            return v;
        }
        if (firstNormal[v] == n) return v;
        // Vertex in the high half, normal in the low, so no two pairs share a key. Normals are
        // compared by index: equal vectors under different indices still split.
        const uint64_t key = uint64_t(v) << 32 | n;
        // The size before the push is the new copy's index; if the pair is known, emplace keeps
        // the old entry and returns that.
        auto [it, added] = copies.emplace(key, uint32_t(out->vertices.size()));
        if (added) {
            out->vertices.push_back(fileVertices[v]);
            out->source.push_back(v);
            setNormal(it->second);
        }
        return it->second;
    };
    for (size_t f = 0; f < faces.size(); ++f) {
        uint32_t material = 0;
        // A list shorter than the polygons lends its last entry to the rest: {0, 2} over four
        // polygons gives 0, 2, 2, 2.
        if (!faceMaterials.empty()) material = faceMaterials[std::min(f, faceMaterials.size() - 1)];
        if (materials->empty()) {
            material = 0;
        } else if (material >= materials->size()) {
            return kBad;
        }
        const uint32_t first = corner(f, 0);
        // Corners a, b, c, d give triangles abc and acd. Inner corners are asked for twice, which
        // is harmless because corner() returns the same vertex for the same pair.
        for (size_t i = 1; i + 1 < faces.Count(f); ++i) {
            out->indices.push_back(first);
            out->indices.push_back(corner(f, i));
            out->indices.push_back(corner(f, i + 1));
            out->attributes.push_back(material);
        }
        // The copies may not carry the mesh past what a mesh holds either.
        if (out->vertices.size() > kMaxMeshVertices) return d3d::D3DERR_INVALIDCALL;
    }

    // The copies move with their file vertices' weights.
    if (!skin->bones.empty() && out->vertices.size() > vertexCount) skin->source = out->source;
    return d3d::D3D_OK;
}

}  // namespace d3dx
