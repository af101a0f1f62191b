// The X-file reader and the mesh reader: our own fixture files in both forms give the same
// objects, and hostile files fail cleanly and quickly.
#include "platform/d3dx/d3dx_xfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/d3dx/d3dx_mesh.h"
#include "platform/d3dx/d3dx_xmesh.h"
#include "tests/support/hostile_xfiles.h"
#include "tests/support/xfile_writer.h"

namespace {

using d3dx::XFile;
using d3dx::XFileData;
using d3dx::XFileEnumObject;

std::unique_ptr<XFileEnumObject> Load(const std::string& bytes, XFile* file,
                                      d3d::HRESULT* hr = nullptr) {
    std::unique_ptr<XFileEnumObject> objects;
    d3d::HRESULT result = file->CreateEnumObject(bytes.data(), bytes.size(), &objects);
    if (hr) *hr = result;
    return objects;
}

const XFileData* ChildOfType(const XFileData& o, const d3dx::Guid& type) {
    for (size_t i = 0; i < o.GetChildren(); ++i) {
        if (o.GetChild(i)->GetType() == type) return o.GetChild(i);
    }
    return nullptr;
}

// Everything a loader sees of a tree, as text: templates, names, data bytes, children.
void Describe(const XFileData& o, std::string* out, int depth) {
    *out += std::string(size_t(depth), ' ') + o.GetTemplateName() + " '" + o.GetName() + "' " +
            (o.IsReference() ? "ref " : "");
    size_t size;
    const uint8_t* data = o.Lock(&size);
    for (size_t i = 0; i < size; ++i) *out += "0123456789abcdef"[data[i] >> 4];
    *out += "\n";
    for (size_t i = 0; i < o.GetChildren(); ++i) Describe(*o.GetChild(i), out, depth + 1);
}
std::string Describe(const XFileEnumObject& objects) {
    std::string out;
    for (size_t i = 0; i < objects.GetChildren(); ++i) Describe(*objects.GetChild(i), &out, 0);
    return out;
}

struct Form {
    const char* name;
    std::string (*write)(const std::vector<xfixture::Object>&);
};
const Form kForms[] = {{"text", xfixture::Text}, {"binary", xfixture::Binary}};

TEST(XFileReader, CubeFramesMeshAndMaterialsInBothForms) {
    std::string first;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        XFile file;
        d3d::HRESULT hr;
        auto objects = Load(form.write(xfixture::Cube()), &file, &hr);
        ASSERT_TRUE(objects) << file.GetLastError();
        ASSERT_EQ(objects->GetChildren(), 2u);
        const XFileData& root = *objects->GetChild(1);
        EXPECT_EQ(root.GetType(), d3dx::TID_D3DRMFrame);
        EXPECT_EQ(root.GetName(), "Root");
        const XFileData* matrix = ChildOfType(root, d3dx::TID_D3DRMFrameTransformMatrix);
        ASSERT_TRUE(matrix);
        size_t size;
        const float* m = reinterpret_cast<const float*>(matrix->Lock(&size));
        ASSERT_EQ(size, 64u);
        EXPECT_EQ(m[14], 5.0f);
        EXPECT_EQ(m[15], 1.0f);

        const XFileData* meshData = ChildOfType(root, d3dx::TID_D3DRMMesh);
        ASSERT_TRUE(meshData);
        d3dx::XMesh mesh;
        std::vector<d3dx::XMaterial> materials;
        d3dx::XSkinInfo skin;
        ASSERT_EQ(d3dx::LoadSkinMeshFromXof(*meshData, &mesh, &materials, &skin), d3d::D3D_OK);
        // Six quads cut into twelve triangles; every corner of the cube meets three normals.
        EXPECT_EQ(mesh.FaceCount(), 12u);
        EXPECT_EQ(mesh.vertices.size(), 24u);
        EXPECT_TRUE(mesh.hasNormals);
        EXPECT_TRUE(mesh.hasTexCoords);
        EXPECT_EQ(skin.GetNumBones(), 0u);
        for (size_t t = 0; t < 12; ++t) {
            EXPECT_EQ(mesh.attributes[t], t < 4 ? 1u : 0u) << t;
            // The three corners of each triangle share the side's normal, which points away from
            // the centre.
            const d3dx::XMeshVertex& a = mesh.vertices[mesh.indices[3 * t]];
            for (int k = 1; k < 3; ++k) {
                const d3dx::XMeshVertex& b = mesh.vertices[mesh.indices[3 * t + k]];
                EXPECT_EQ(std::memcmp(a.normal, b.normal, 12), 0);
            }
            float dot = 0;
            for (int c = 0; c < 3; ++c) dot += a.normal[c] * a.position[c];
            EXPECT_EQ(dot, 1.0f);
        }
        // The first quad (0, 3, 2, 1) becomes the fan (0, 3, 2), (0, 2, 1).
        EXPECT_EQ(mesh.source[mesh.indices[0]], 0u);
        EXPECT_EQ(mesh.source[mesh.indices[1]], 3u);
        EXPECT_EQ(mesh.source[mesh.indices[5]], 1u);
        EXPECT_EQ(mesh.vertices[3].u, 1.0f);
        EXPECT_EQ(mesh.vertices[3].v, 1.0f);

        // The second material is a reference to the top-level red one.
        ASSERT_EQ(materials.size(), 2u);
        EXPECT_EQ(materials[0].material.Diffuse.g, 1.0f);
        EXPECT_EQ(materials[0].textureFilename, "");
        EXPECT_EQ(materials[1].material.Diffuse.r, 1.0f);
        EXPECT_EQ(materials[1].material.Diffuse.a, 0.5f);
        EXPECT_EQ(materials[1].material.Power, 8.0f);
        EXPECT_EQ(materials[1].material.Specular.r, 0.5f);
        EXPECT_EQ(materials[1].textureFilename, "C:\\art\\maps\\brick.png");

        const std::string described = Describe(*objects);
        if (first.empty()) {
            first = described;
        } else {
            EXPECT_EQ(described, first);  // both forms give the same objects, byte for byte
        }
    }
}

TEST(XFileReader, ArmSkinAndAnimationKeys) {
    std::string first;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        XFile file;
        auto objects = Load(form.write(xfixture::Arm()), &file);
        ASSERT_TRUE(objects) << file.GetLastError();
        ASSERT_EQ(objects->GetChildren(), 2u);
        const XFileData& root = *objects->GetChild(0);
        const XFileData* upper = ChildOfType(root, d3dx::TID_D3DRMFrame);
        ASSERT_TRUE(upper);
        EXPECT_EQ(upper->GetName(), "Upper");
        const XFileData* fore = ChildOfType(*upper, d3dx::TID_D3DRMFrame);
        ASSERT_TRUE(fore);
        EXPECT_EQ(fore->GetName(), "Fore");

        d3dx::XMesh mesh;
        std::vector<d3dx::XMaterial> materials;
        d3dx::XSkinInfo skin;
        ASSERT_EQ(d3dx::LoadSkinMeshFromXof(*ChildOfType(root, d3dx::TID_D3DRMMesh), &mesh,
                                            &materials, &skin),
                  d3d::D3D_OK);
        EXPECT_EQ(mesh.vertices.size(), 12u);
        EXPECT_FALSE(mesh.hasNormals);
        EXPECT_EQ(mesh.FaceCount(), 16u);
        ASSERT_EQ(skin.GetNumBones(), 2u);
        EXPECT_EQ(skin.bones[0].name, "Upper");
        EXPECT_EQ(skin.bones[1].name, "Fore");
        EXPECT_EQ(skin.bones[1].offset[12], -1.0f);
        EXPECT_EQ(skin.bones[1].vertices[4], 8u);
        EXPECT_EQ(skin.bones[1].weights[4], 0.5f);
        EXPECT_EQ(skin.MaxVertexInfluences(12), 2u);

        // The set: two animations, each naming its frame by a reference, then its key blocks.
        const XFileData& set = *objects->GetChild(1);
        EXPECT_EQ(set.GetType(), d3dx::TID_D3DRMAnimationSet);
        ASSERT_EQ(set.GetChildren(), 2u);
        const XFileData& foreAnim = *set.GetChild(0);
        ASSERT_EQ(foreAnim.GetChildren(), 2u);
        EXPECT_EQ(foreAnim.GetChild(0)->GetName(), "Fore");
        EXPECT_EQ(foreAnim.GetChild(0)->GetType(), d3dx::TID_D3DRMFrame);
        const XFileData& keys = *foreAnim.GetChild(1);
        EXPECT_EQ(keys.GetType(), d3dx::TID_D3DRMAnimationKey);
        size_t size;
        const uint32_t* k = reinterpret_cast<const uint32_t*>(keys.Lock(&size));
        ASSERT_EQ(size, 8u + 2 * 24u);
        EXPECT_EQ(k[0], 0u);   // rotation
        EXPECT_EQ(k[1], 2u);   // two keys
        EXPECT_EQ(k[8], 10u);  // the second key's time
        EXPECT_EQ(k[9], 4u);
        float w;
        std::memcpy(&w, &k[10], 4);
        EXPECT_FLOAT_EQ(w, 0.70710678f);

        const std::string described = Describe(*objects);
        if (first.empty()) {
            first = described;
        } else {
            EXPECT_EQ(described, first);
        }
    }
}

TEST(XFileReader, TemplatesDeclaredInTheFileAndDoubles) {
    // A file's own template, a 64-bit float file and comments of both kinds.
    const std::string text =
        "xof 0303txt 0064\n"
        "# a comment\n"
        "template Pair { <11111111-2222-3333-4444-555555555555> DWORD count; array DOUBLE "
        "v[count]; STRING tag; }\n"
        "Pair p { 2; 0.25, -1.5e1;; \"hi\"; } // trailing\n";
    XFile file;
    auto objects = Load(text, &file);
    ASSERT_TRUE(objects) << file.GetLastError();
    const XFileData& p = *objects->GetChild(0);
    EXPECT_EQ(p.GetType().data1, 0x11111111u);
    size_t size;
    const uint8_t* data = p.Lock(&size);
    ASSERT_EQ(size, 4u + 16u + 4u);
    double v[2];
    std::memcpy(v, data + 4, 16);
    EXPECT_EQ(v[0], 0.25);
    EXPECT_EQ(v[1], -15.0);
    uint32_t tag;
    std::memcpy(&tag, data + 20, 4);
    EXPECT_EQ(p.GetString(tag), "hi");
}

// Files that must fail, each with the result it gives.
TEST(XFileReader, HostileFilesFailCleanly) {
    using xfixture::Make;
    using xfixture::Object;
    using xfixture::Reference;
    struct Case {
        const char* name;
        std::string bytes;
        d3d::HRESULT result;
    };
    std::vector<Case> cases;
    // A vertex count of 2^31 with three vertices behind it, in both forms.
    Object huge = xfixture::MeshObject("M", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    huge.values[0].i = 0x80000000u;
    cases.push_back({"count 2^31 (text)", xfixture::Text({huge}), d3dx::D3DXFERR_BADARRAYSIZE});
    cases.push_back({"count 2^31 (binary)", xfixture::Binary({huge}), d3dx::D3DXFERR_BADARRAYSIZE});
    // A binary list, name or string whose length is 2^31.
    std::string list = "xof 0303bin 0032";
    xfixture::PutName(&list, "Mesh");
    xfixture::Put16(&list, 10);
    xfixture::Put16(&list, 6);
    xfixture::Put32(&list, 0x80000000u);
    xfixture::Put32(&list, 1);
    cases.push_back({"list of 2^31", list, d3dx::D3DXFERR_PARSEERROR});
    std::string name = "xof 0303bin 0032";
    xfixture::Put16(&name, 1);
    xfixture::Put32(&name, 0x80000000u);
    name += "Frame";
    cases.push_back({"name of 2^31", name, d3dx::D3DXFERR_PARSEERROR});
    // Frames that hold themselves, directly or through another frame.
    Object self = Make("Frame", "A");
    self.Child(Reference("A"));
    cases.push_back(
        {"frame holding itself", xfixture::Text({self}), d3dx::D3DXFERR_BADDATAREFERENCE});
    Object a = Make("Frame", "A"), b = Make("Frame", "B");
    a.Child(Reference("B"));
    b.Child(Reference("A"));
    cases.push_back({"two frames holding each other", xfixture::Binary({a, b}),
                     d3dx::D3DXFERR_BADDATAREFERENCE});
    // References that double the tree at each of 40 levels.
    std::vector<Object> doubling;
    for (int i = 0; i < 40; ++i) {
        Object f = Make("Frame", "F" + std::to_string(i));
        if (i > 0) {
            f.Child(Reference("F" + std::to_string(i - 1)));
            f.Child(Reference("F" + std::to_string(i - 1)));
        }
        doubling.push_back(f);
    }
    cases.push_back(
        {"exploding references", xfixture::Text(doubling), d3dx::D3DXFERR_BADDATAREFERENCE});
    // A chain of references longer than the nesting limit.
    std::vector<Object> chain;
    for (int i = 0; i < 400; ++i) {
        Object f = Make("Frame", "C" + std::to_string(i));
        if (i > 0) f.Child(Reference("C" + std::to_string(i - 1)));
        chain.push_back(f);
    }
    cases.push_back(
        {"reference chain too deep", xfixture::Binary(chain), d3dx::D3DXFERR_BADDATAREFERENCE});
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 300; ++i) deep += "Frame {\n";
    for (int i = 0; i < 300; ++i) deep += "}\n";
    cases.push_back({"frames nested too deeply", deep, d3dx::D3DXFERR_BADOBJECT});
    // A template that holds itself, and an array of a template that reads nothing.
    cases.push_back(
        {"recursive template",
         "xof 0303txt 0032\ntemplate R { <01234567-0000-0000-0000-000000000000> R r; }\nR { }\n",
         d3dx::D3DXFERR_BADTYPE});
    cases.push_back(
        {"array of empty elements",
         "xof 0303txt 0032\ntemplate E { <01234567-0000-0000-0000-000000000001> }\n"
         "template T { <01234567-0000-0000-0000-000000000002> DWORD n; array E e[n]; }\n"
         "T { 4000000000; }\n",
         d3dx::D3DXFERR_BADARRAYSIZE});
    cases.push_back(
        {"unknown template", "xof 0303txt 0032\nWidget { 1; }\n", d3dx::D3DXFERR_BADTYPE});
    // Compressed files whose blocks do not hold together.
    const std::string packed = xfixture::CompressedBinary(xfixture::Cube());
    auto edit = [&packed](size_t at, const std::string& bytes) {
        std::string s = packed;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    const uint16_t plain = uint16_t(uint8_t(packed[20]) | uint8_t(packed[21]) << 8);
    cases.push_back({"compressed without its size", "xof 0303tzip0032", d3dx::D3DXFERR_BADFILE});
    cases.push_back({"compressed, stated larger than the reader takes",
                     edit(16, std::string("\x00\x00\x00\x20", 4)), d3dx::D3DXFERR_BADFILE});
    cases.push_back({"compressed, more than stated", edit(16, std::string("\x20\x00\x00\x00", 4)),
                     d3dx::D3DXFERR_BADFILE});
    cases.push_back({"compressed block without CK", edit(24, "QK"), d3dx::D3DXFERR_BADFILE});
    cases.push_back(
        {"compressed block longer than the file", edit(22, u16(0xFFFF)), d3dx::D3DXFERR_BADFILE});
    cases.push_back(
        {"compressed block that inflates short", edit(20, u16(plain + 1)), d3dx::D3DXFERR_BADFILE});
    cases.push_back(
        {"compressed block of garbage", edit(26, std::string(8, '\xFF')), d3dx::D3DXFERR_BADFILE});
    cases.push_back({"compressed block cut off", packed + "\x01", d3dx::D3DXFERR_BADFILE});
    cases.push_back({"float size 16", "xof 0303txt 0016", d3dx::D3DXFERR_BADFILEFLOATSIZE});
    cases.push_back({"not an X file", "<html>", d3dx::D3DXFERR_BADFILETYPE});
    cases.push_back({"float where an integer belongs", "xof 0303txt 0032\nMeshFace { 1.5; }\n",
                     d3dx::D3DXFERR_BADVALUE});
    cases.push_back({"binary list longer than its object",
                     [] {
                         std::string s = "xof 0303bin 0032";
                         xfixture::PutName(&s, "Boolean");
                         xfixture::Put16(&s, 10);
                         xfixture::Put16(&s, 6);
                         xfixture::Put32(&s, 2);
                         xfixture::Put32(&s, 1);
                         xfixture::Put32(&s, 1);
                         xfixture::Put16(&s, 11);
                         return s;
                     }(),
                     d3dx::D3DXFERR_BADVALUE});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XFile file;
        d3d::HRESULT hr;
        auto objects = Load(c.bytes, &file, &hr);
        EXPECT_FALSE(objects);
        EXPECT_EQ(hr, c.result) << file.GetLastError();
        EXPECT_FALSE(file.GetLastError().empty());
    }
}

// A compressed file reads as the plain file it was made from, in one block or in many small
// ones whose data refer back into the blocks before them; a fault inside the inflated file is
// placed by its byte there.
TEST(XFileReader, CompressedFilesReadAsTheirPlainForms) {
    for (const Form& form : kForms) {
        for (const auto& fixture : {xfixture::Cube(), xfixture::Arm()}) {
            SCOPED_TRACE(form.name);
            const std::string plain = form.write(fixture);
            XFile file;
            const std::string want = Describe(*Load(plain, &file));
            for (size_t block : {size_t(32768), size_t(100)}) {
                SCOPED_TRACE(block);
                d3d::HRESULT hr;
                auto objects = Load(xfixture::Compress(plain, block), &file, &hr);
                ASSERT_TRUE(objects) << file.GetLastError();
                EXPECT_EQ(Describe(*objects), want);
            }
        }
    }
    XFile file;
    d3d::HRESULT hr;
    EXPECT_FALSE(Load(xfixture::Compress("xof 0303txt 0032\nWidget { 1; }\n"), &file, &hr));
    EXPECT_EQ(hr, d3dx::D3DXFERR_BADTYPE);
    EXPECT_EQ(file.GetLastError(),
              "a data object of an unknown template at byte 17 of the inflated file");
}

// Every prefix of the fixture files: no crash, and none loads the whole file (a text file cut
// between two top-level objects loads the objects before the cut).
TEST(XFileReader, TruncatedAtEveryByte) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string whole = form.write(xfixture::Arm());
        XFile file;
        const std::string complete = Describe(*Load(whole, &file));
        const size_t last =
            whole.rfind(form.write == xfixture::Text ? "}" : std::string("\x0b\x00", 2));
        for (size_t n = 0; n <= last; ++n) {
            auto objects = Load(whole.substr(0, n), &file);
            if (objects) {
                EXPECT_NE(Describe(*objects), complete) << n;
            }
        }
    }
}

TEST(XFileReader, BadMeshIndicesFailTheMesh) {
    struct Case {
        const char* name;
        void (*spoil)(xfixture::Object*);
    };
    const Case cases[] = {
        {"vertex index past the end", [](xfixture::Object* m) { m->values[13].i = 8; }},
        {"face of two corners",
         [](xfixture::Object* m) {
             m->values[11].i = 2;
             m->values.pop_back();
         }},
        {"material index past the list",
         [](xfixture::Object* m) { m->children[0].values[2].i = 5; }},
        {"skin weight of a missing vertex",
         [](xfixture::Object* m) { m->children[1].values[2].i = 99; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfixture::Object mesh =
            xfixture::MeshObject("M", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        xfixture::Object list = xfixture::Make("MeshMaterialList");
        list.Int(1).Int(1).Int(0);
        list.Child(xfixture::MaterialObject("W", 1, 1, 1, 1));
        mesh.Child(list);
        xfixture::Object weights = xfixture::Make("SkinWeights");
        weights.String("Bone").Int(1).Int(0).Float(1);
        for (int i = 0; i < 16; ++i) weights.Float(i % 5 == 0 ? 1.0f : 0.0f);
        mesh.Child(weights);
        c.spoil(&mesh);
        XFile file;
        auto objects = Load(xfixture::Text({mesh}), &file);
        ASSERT_TRUE(objects) << file.GetLastError();
        d3dx::XMesh out;
        std::vector<d3dx::XMaterial> materials;
        d3dx::XSkinInfo skin;
        EXPECT_EQ(d3dx::LoadSkinMeshFromXof(*objects->GetChild(0), &out, &materials, &skin),
                  d3d::D3DXERR_INVALIDDATA);
    }
}

// Files that hold, or inflate to, more than the reader keeps are refused for what they hold,
// where it lies, before the tree grows with them: a flood of objects at the first object past
// the limit, a compressed file padded past the inflate limit at its stated size.
TEST(XFileReader, FloodsAreRefusedForWhatTheyHold) {
    const struct Case {
        const char* name;
        std::string bytes;
        d3d::HRESULT result;
        std::string error;
    } cases[] = {
        {"objects", hostile::FrameFlood(XFile::kMaxObjects + 1), d3dx::D3DXFERR_BADOBJECT,
         "more data objects than the reader takes at byte " +
             std::to_string(17 + 7 * size_t(XFile::kMaxObjects)) + " of the inflated file"},
        {"inflated size", hostile::TrailingSpaces(XFile::kMaxInflatedSize), d3dx::D3DXFERR_BADFILE,
         "a compressed file larger than the reader takes at byte 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XFile file;
        d3d::HRESULT hr;
        EXPECT_FALSE(Load(c.bytes, &file, &hr));
        EXPECT_EQ(hr, c.result);
        EXPECT_EQ(file.GetLastError(), c.error);
    }
    // At the limit the objects are all there.
    XFile file;
    auto objects = Load(hostile::FrameFlood(XFile::kMaxObjects), &file);
    ASSERT_TRUE(objects) << file.GetLastError();
    EXPECT_EQ(objects->GetChildren(), XFile::kMaxObjects);
}

// A mesh of more vertices than a mesh holds is refused at its count, before a vertex is read;
// at the limit it reads.
TEST(XFileReader, AMeshPastTheVertexLimitIsRefusedAtItsCount) {
    for (const uint32_t vertices : {d3dx::kMaxMeshVertices, d3dx::kMaxMeshVertices + 1}) {
        SCOPED_TRACE(vertices);
        XFile file;
        auto objects = Load(hostile::VertexFlood(vertices, false), &file);
        ASSERT_TRUE(objects) << file.GetLastError();
        d3dx::XMesh mesh;
        std::vector<d3dx::XMaterial> materials;
        d3dx::XSkinInfo skin;
        const d3d::HRESULT hr =
            d3dx::LoadSkinMeshFromXof(*objects->GetChild(0), &mesh, &materials, &skin);
        EXPECT_EQ(hr, vertices > d3dx::kMaxMeshVertices ? d3d::D3DERR_INVALIDCALL : d3d::D3D_OK);
        EXPECT_EQ(mesh.vertices.size(), vertices > d3dx::kMaxMeshVertices ? 0u : vertices);
    }
}

// A vertex split once a face keeps its skin weights once: the bone lists the file's entries as
// the file gives them, however many copies there are, and every copy still moves with them
// (corner 0 of every triangle is a copy of vertex 0, which the bone alone moves).
TEST(XFileReader, SkinWeightsAreNotCopiedWithSplitVertices) {
    const uint32_t kEntries = 3, kFaces = 4;
    XFile file;
    auto objects = Load(hostile::SkinOnSplitVertex(kEntries, kFaces), &file);
    ASSERT_TRUE(objects) << file.GetLastError();
    const XFileData& data = *ChildOfType(*objects->GetChild(0), d3dx::TID_D3DRMMesh);
    d3dx::XMesh read;
    std::vector<d3dx::XMaterial> materials;
    d3dx::XSkinInfo skin;
    ASSERT_EQ(d3dx::LoadSkinMeshFromXof(data, &read, &materials, &skin), d3d::D3D_OK);
    EXPECT_EQ(read.vertices.size(), 3u * kFaces);
    ASSERT_EQ(skin.GetNumBones(), 1u);
    EXPECT_EQ(skin.bones[0].vertices.size(), kEntries);
    EXPECT_EQ(skin.source, read.source);

    d3dx::SkinInfo* info = nullptr;
    d3dx::Mesh* mesh = nullptr;
    ASSERT_EQ(d3dx::LoadSkinMeshFromXof(data, d3dx::D3DXMESH_SYSTEMMEM, &materials, &info, &mesh),
              d3d::D3D_OK);
    uint32_t influences = 0;
    std::vector<d3dx::BoneCombination> combinations;
    d3dx::Mesh* blended = nullptr;
    ASSERT_EQ(info->ConvertToIndexedBlendedMesh(*mesh, 4, &influences, &combinations, &blended),
              d3d::D3D_OK);
    EXPECT_EQ(influences, kEntries);
    ASSERT_EQ(blended->GetNumFaces(), kFaces);
    for (uint32_t f = 0; f < kFaces; ++f) {
        for (uint32_t k = 0; k < 3; ++k) {
            const d3dx::MeshVertex& v = blended->vertices[blended->indices[f * 3 + k]];
            EXPECT_EQ(v.weights[0], k == 0 ? 1.0f : 0.0f) << "face " << f << " corner " << k;
        }
    }
    blended->Release();
    mesh->Release();
    info->Release();
}

}  // namespace
