// A Mesh data object of an X file read into triangles: positions, normals, texture coordinates
// and colours a vertex, a material a triangle, the materials with their texture file names, and
// the skin (bones named after frames, each with its vertices, weights and offset matrix).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/d3d_types.h"
#include "platform/d3dx/d3dx_xfile.h"

namespace d3dx {

// Meshes use 16-bit indices: no more vertices than that.
inline constexpr uint32_t kMaxMeshVertices = 65535;

struct XMeshVertex {
    float position[3] = {};
    float normal[3] = {};
    float u = 0, v = 0;
    uint32_t colour = 0xFFFFFFFFu;
};

struct XMesh {
    // A file vertex whose corners carry different normals is split; the copies follow the file's
    // vertices, and source names the file vertex of each.
    std::vector<XMeshVertex> vertices;
    std::vector<uint32_t> source;
    std::vector<uint32_t> indices;     // three a triangle (polygons are cut into fans)
    std::vector<uint32_t> attributes;  // the material of each triangle
    bool hasNormals = false;
    bool hasTexCoords = false;
    bool hasColours = false;
    uint32_t FaceCount() const { return uint32_t(attributes.size()); }
};

struct XMaterial {
    d3d::Material material;
    std::string textureFilename;  // empty without a TextureFilename
};

struct XBone {
    std::string name;                // the frame that moves the bone
    std::vector<uint32_t> vertices;  // file vertices, as the file names them
    std::vector<float> weights;
    float offset[16] = {};
};

struct XSkinInfo {
    std::vector<XBone> bones;
    // The file vertex of each mesh vertex when split vertices were copied (XMesh::source), else
    // empty: a copy moves with the weights of its file vertex, which the bones list once.
    std::vector<uint32_t> source;
    uint32_t GetNumBones() const { return uint32_t(bones.size()); }
    // The file vertex whose weights move a mesh vertex.
    uint32_t WeightsOf(uint32_t vertex) const {
        return vertex < source.size() ? source[vertex] : vertex;
    }
    // The largest number of bones that move one of the mesh's first vertexCount vertices.
    uint32_t MaxVertexInfluences(uint32_t vertexCount) const;
};

// Reads one Mesh data object with its normals, texture coordinates, vertex colours, material
// list and skin weights. A mesh of more than kMaxMeshVertices vertices fails with
// D3DERR_INVALIDCALL: at its count, before a vertex is read, or once its split copies pass the
// limit. A face with fewer than three corners, or any index (of a vertex, a normal, a material)
// that names nothing, fails the mesh with D3DXERR_INVALIDDATA; normals or texture
// coordinates whose counts do not match the mesh are left out. A material count larger than
// the Material objects present is not believed: only the materials present are kept, and a
// face naming a missing one fails.
d3d::HRESULT LoadSkinMeshFromXof(const XFileData& mesh, XMesh* out,
                                 std::vector<XMaterial>* materials, XSkinInfo* skin);

}  // namespace d3dx
