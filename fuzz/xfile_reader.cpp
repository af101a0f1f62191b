// Fuzz target: the X-file reader over arbitrary bytes, as a file and as templates to register,
// and the mesh reader over every Mesh object of a file that reads. Refusals are expected; a
// crash, a hang, a leak or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx/d3dx_xfile.h"
#include "platform/d3dx/d3dx_xmesh.h"

namespace {

void Meshes(const d3dx::XFileData& object, uint32_t depth) {
    if (object.GetType() == d3dx::TID_D3DRMMesh) {
        d3dx::XMesh mesh;
        std::vector<d3dx::XMaterial> materials;
        d3dx::XSkinInfo skin;
        if (d3dx::LoadSkinMeshFromXof(object, &mesh, &materials, &skin) == d3d::D3D_OK) {
            skin.MaxVertexInfluences(uint32_t(mesh.vertices.size()));
        }
    }
    // The reader bounds the depth of a walk; the target checks that it holds.
    if (depth > d3dx::XFile::kMaxDepth) __builtin_trap();
    for (size_t i = 0; i < object.GetChildren(); ++i) Meshes(*object.GetChild(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3dx::XFile file;
    std::unique_ptr<d3dx::XFileEnumObject> objects;
    if (file.CreateEnumObject(data, size, &objects) == d3d::D3D_OK) {
        for (size_t i = 0; i < objects->GetChildren(); ++i) Meshes(*objects->GetChild(i), 1);
    }
    d3dx::XFile other;
    other.RegisterTemplates(data, size);
    return 0;
}
