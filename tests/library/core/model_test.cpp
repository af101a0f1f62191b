// Models on the software device: our own fixture X files in text and binary form, plain and
// compressed, loaded into frames, meshes and materials; the same model drawn from every form;
// the skinned arm posed at known key times against hand-worked vertex positions, its skeleton
// in the mesh's tree or beside it; top-level meshes; bone limits; hostile files; the log's
// line for each failing step.
#include "library/3d/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library/3d/bone_mesh.h"
#include "library/3d/camera.h"
#include "library/3d/frame.h"
#include "library/3d/material.h"
#include "library/3d/mesh.h"
#include "library/3d/model_alloc.h"
#include "library/3d/model_ex.h"
#include "library/3d/model_kind.h"
#include "library/3d/model_loader.h"
#include "library/3d/model_table.h"
#include "library/3d/shader_fx.h"
#include "library/core/log.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/d3dx/d3dx_save.h"
#include "platform/d3dx/d3dx_test_hooks.h"
#include "tests/library/core/depth_fixture.h"
#include "tests/support/hostile_xfiles.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xfile_writer.h"

namespace {

using namespace d3d;
using xfixture::Make;
using xfixture::Object;

struct Form {
    const char* name;
    std::string (*write)(const std::vector<Object>&);
};
const Form kForms[] = {{"text", xfixture::Text},
                       {"binary", xfixture::Binary},
                       {"compressed text", xfixture::CompressedText},
                       {"compressed binary", xfixture::CompressedBinary}};

class ModelTest : public DepthDrawTest {
  protected:
    void SetUp() override {
        DepthDrawTest::SetUp();
        device_->SetRenderState(RS_CULLMODE, CULL_CCW);  // Direct3D's own: back faces go
        manager_ = new CModelMgr(device_);
    }
    void TearDown() override {
        d3dx::ResetTestHooks();
        d3d::GetTestHooks().failVertexBuffer = nullptr;
        manager_->ReleaseObjects();
        manager_->Release();
        DepthDrawTest::TearDown();
    }

    // The library log's text while `body` runs.
    static std::string CaptureLog(const std::function<void()>& body) {
        const std::filesystem::path dir = MakeTempFolder("qv_model_log");
        EXPECT_FALSE(dir.empty());
        Vesk::SetLogFileName((dir / "VeskLog.html").c_str());
        EXPECT_TRUE(Vesk::LogOpen("QuorvelD"));
        body();
        Vesk::LogClose();
        Vesk::SetLogFileName("");
        std::ifstream in(dir / "VeskLog.html", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::filesystem::remove_all(dir);
        return all.str();
    }

    CModel* Load(const std::string& bytes) {
        return manager_->CreateFromMemory(bytes.data(), bytes.size(), 2, 0, 12, 0);
    }
    CModel* Load(const std::vector<Object>& objects, const Form& form = kForms[0]) {
        return Load(form.write(objects));
    }

    // The eye at the origin looking along +z, 90 degrees vertically, depth 0.5 to 50.
    static void LookAlongZ() {
        auto* camera = const_cast<VESKCAMERA*>(&VeskCamera::GetCameras()[0]);
        const float xs = float(H) / float(W), q = 50.0f / 49.5f;
        camera->projection.Set(xs, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -0.5f * q, 0);
        camera->view.Identity();
        camera->viewProjection.Copy(camera->projection);
        camera->eye.Set(0, 0, 0);
        VeskCamera::Apply(0);
    }

    static CMesh* StaticMesh(CModel* model, uint32_t index) {
        return dynamic_cast<CMesh*>(model->GetMeshTable()[index]);
    }

    CModelMgr* manager_ = nullptr;
};

void ExpectColour(const ColorValue& c, float r, float g, float b, float a, const char* what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// The cube in both forms: one frame holding one mesh of 12 triangles whose 8 corners are split
// three ways by their normals, two materials (the red one referenced from outside the mesh,
// its texture path cut to the file name, its diffuse white with its alpha kept), the faces
// sorted by material into two ranges, the bounding volumes, and the frame's move in the world.
TEST_F(ModelTest, CubeFramesMeshAndMaterials) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        CModel* model = Load(xfixture::Cube(), form);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetFrameCount(), 1u);
        EXPECT_STREQ(model->GetFrameTable()[0]->GetName(), "Root");
        ASSERT_EQ(model->GetMeshCount(), 1u);
        EXPECT_EQ(model->FindMesh("CubeMesh"), 0);
        EXPECT_FALSE(model->IsSkinned(0));
        EXPECT_TRUE(model->IsSkinned(1));
        CMesh* mesh = StaticMesh(model, 0);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexKind(), uint32_t(kMeshPlain));
        EXPECT_EQ(mesh->GetVertexBuffer()->GetCount(), 24u);
        EXPECT_EQ(mesh->GetIndexBuffer()->GetCount(), 36u);
        ASSERT_EQ(mesh->GetAttributeCount(), 2u);
        EXPECT_EQ(mesh->GetAttributeTable()[0].AttribId, 0u);
        EXPECT_EQ(mesh->GetAttributeTable()[0].FaceCount, 8u);
        EXPECT_EQ(mesh->GetAttributeTable()[1].FaceStart, 8u);
        EXPECT_EQ(mesh->GetAttributeTable()[1].FaceCount, 4u);

        ASSERT_EQ(mesh->GetMaterialCount(), 2u);
        // Material records carry no names.
        EXPECT_EQ(mesh->FindMaterial("Red"), 0xFFFFFFFFu);
        CBaseObject* found = nullptr;
        EXPECT_FALSE(mesh->GetChildByIndex(0, &LibModel::kFrameKind, &found));
        ASSERT_TRUE(mesh->GetChildByIndex(1, &LibModel::kMaterialKind, &found));
        auto* red = static_cast<CMaterial*>(found);
        char name[CMaterial::kNameSize];
        red->GetTextureName(0, name);
        EXPECT_STREQ(name, "brick.png");
        ExpectColour(red->GetMaterial().Diffuse, 1, 1, 1, 0.5f, "textured diffuse");
        ExpectColour(red->GetMaterial().Ambient, 0.3f, 0.3f, 0.3f, 0, "ambient");
        red->Release();
        ASSERT_TRUE(mesh->GetChildByIndex(0, &LibModel::kMaterialKind, &found));
        auto* green = static_cast<CMaterial*>(found);
        ExpectColour(green->GetMaterial().Diffuse, 0, 1, 0, 1, "green diffuse");
        green->GetTextureName(0, name);
        EXPECT_STREQ(name, "");
        green->Release();

        CVector3 min, max, centre;
        float radius = 0;
        mesh->GetBoundingBox(&min, &max, nullptr);
        mesh->GetBoundingSphere(&centre, &radius);
        EXPECT_EQ(min.x, -1.0f);
        EXPECT_EQ(max.z, 1.0f);
        EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5);
        EXPECT_NEAR(mesh->GetWorldMatrix().At(3, 2), 5.0f, 1e-6);
        // Normals: each corner copy carries its side's normal.
        const VESKMESHVERTEX& v = mesh->GetVertexBuffer()->GetVertices()[0];
        EXPECT_NEAR(v.normal[2], -1.0f, 1e-6);
        model->Release();
    }
}

// The same cube drawn from both forms gives the same pixels: turned so that its green side
// faces the eye, a 12 x 12 square in the middle of the frame.
TEST_F(ModelTest, BothFormsDrawTheSamePixels) {
    LookAlongZ();
    std::vector<uint32_t> first;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        CModel* model = Load(xfixture::Cube(), form);
        ASSERT_NE(model, nullptr);
        model->CreateShaders(0, -1);
        ASSERT_NE(model->GetMeshTable()[0]->GetShader(), nullptr);
        // About the cube's centre (0, 0, 5) by a quarter turn that brings -x to -z.
        CMatrix there, turn, back, matrix;
        there.Identity();
        there.m[14] = -5;
        turn.Set(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
        back.Identity();
        back.m[14] = 5;
        there.Multiply(&matrix, turn);
        matrix.Multiply(back);
        model->UpdateMatrix(matrix);
        device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(model->Render(), 12);
        std::vector<uint32_t> frame = Frame();
        ExpectFrame(
            [](int x, int y) {
                return x >= 26 && x < 38 && y >= 18 && y < 30 ? 0x00FF00u : kBlack;
            },
            form.name);
        if (first.empty()) {
            first = frame;
        } else {
            EXPECT_EQ(frame, first);
        }
        // Hidden, or with no effect, nothing is drawn.
        model->SetFlags(1, 1, -1);
        EXPECT_EQ(model->Render(), 0);
        model->SetFlags(0, 1, -1);
        model->GetMeshTable()[0]->SetShader(nullptr, 0);
        EXPECT_EQ(model->Render(), 0);
        model->Release();
    }
}

// The arm's skinned mesh posed by its set: the vertices the palette places, worked out on the
// processor from the mesh's own records, against positions worked out by hand. At time 10 the
// upper arm is scaled 2 and moved 2 along x, the forearm turned a quarter turn (x to -y) about
// its joint: a vertex (0, y, z) of the upper arm goes to (2, 2y, 2z), a vertex (2, y, z) of the
// forearm to (2y + 4, -2, 2z), and the joint's ring (1, y, z), moved half by each, to
// (y + 4, y, 2z).
//
// The same arm as exporters write a character, its skeleton a second top-level frame beside the
// mesh's frame: every frame is in the tables, both bones find their frames and both animations
// bind, so it bends the same way.
TEST_F(ModelTest, SkinnedArmAtKnownKeyTimes) {
    struct Fixture {
        const char* name;
        std::vector<Object> objects;
        uint32_t frames;
    } fixtures[] = {{"one root", xfixture::Arm(), 3}, {"skeleton beside", xfixture::SplitArm(), 4}};
    for (const Fixture& fixture : fixtures) {
        for (const Form& form : kForms) {
            SCOPED_TRACE(testing::Message() << fixture.name << ", " << form.name);
            CModel* model = Load(fixture.objects, form);
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->GetFrameCount(), fixture.frames);
            ASSERT_EQ(model->GetMeshCount(), 1u);
            auto* mesh = dynamic_cast<CBoneMesh*>(model->GetMeshTable()[0]);
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->GetBoneWorlds().size(), 2u);
            for (const CMatrix* world : mesh->GetBoneWorlds()) EXPECT_NE(world, nullptr);
            uint32_t bound = 0;
            for (uint32_t f = 0; f < model->GetFrameCount(); ++f) {
                CBaseObject* animation = nullptr;
                if (model->GetFrameTable()[f]->GetChildByIndex(0, &LibModel::kAnimationSetKind,
                                                               &animation)) {
                    ++bound;
                    animation->Release();
                }
            }
            EXPECT_EQ(bound, 2u);
            EXPECT_EQ(mesh->GetPaletteSize(), 2u);
            EXPECT_EQ(mesh->GetMaxInfluences(), 2u);
            EXPECT_EQ(mesh->GetVertexKind(), uint32_t(kMeshSkin1));
            ASSERT_EQ(mesh->GetCombinations().size(), 1u);
            model->CreateShaders(0, -1);
            ASSERT_NE(mesh->GetShader(), nullptr);
            EXPECT_EQ(mesh->GetShader()->GetEffect()->Program().vertexKind, d3dx::FX_SKIN);
            LookAlongZ();

            struct Pose {
                float time;
                std::function<CVector3(const CVector3&)> place;
            } poses[] = {
                {0, [](const CVector3& p) { return p; }},
                {10,
                 [](const CVector3& p) {
                     if (p.x == 0) return CVector3(2, 2 * p.y, 2 * p.z);
                     if (p.x == 2) return CVector3(2 * p.y + 4, -2, 2 * p.z);
                     return CVector3(p.y + 4, p.y, 2 * p.z);
                 }},
            };
            CMatrix identity;
            identity.Identity();
            for (const Pose& pose : poses) {
                SCOPED_TRACE(pose.time);
                model->Animate(pose.time, pose.time, 1);
                model->UpdateMatrix(identity);
                EXPECT_EQ(model->Render(), 16);
                const float* palette = CBoneMesh::GetPalette();
                const VESKMESHVERTEX* v = mesh->GetVertexBuffer()->GetVertices();
                for (uint32_t i = 0; i < mesh->GetVertexBuffer()->GetCount(); ++i) {
                    const CVector3 rest(v[i].position[0], v[i].position[1], v[i].position[2]);
                    const float w[2] = {v[i].blendWeights[0], 1 - v[i].blendWeights[0]};
                    CVector3 placed(0, 0, 0);
                    for (int k = 0; k < 2; ++k) {
                        CMatrix bone;
                        std::memcpy(bone.m, palette + 16 * v[i].blendIndices[k], sizeof bone.m);
                        CVector3 p;
                        p.TransformCoord(rest, bone);
                        placed.Add(CVector3(p.x * w[k], p.y * w[k], p.z * w[k]));
                    }
                    const CVector3 want = pose.place(rest);
                    EXPECT_NEAR(placed.x, want.x, 1e-5) << i;
                    EXPECT_NEAR(placed.y, want.y, 1e-5) << i;
                    EXPECT_NEAR(placed.z, want.z, 1e-5) << i;
                }
            }
            model->Release();
        }
    }
}

// n separate triangles, each moved by a bone of its own (named B0, B1, ...; no frame has
// those names, so the bones stay at rest).
std::vector<Object> Triangles(uint32_t n) {
    std::vector<std::vector<float>> vertices;
    std::vector<std::vector<uint32_t>> faces;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = float(i);
        vertices.push_back({x, 0, 0});
        vertices.push_back({x, 1, 0});
        vertices.push_back({x + 1, 0, 0});
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    Object mesh = xfixture::MeshObject("Bones", vertices, faces);
    for (uint32_t i = 0; i < n; ++i) {
        Object w = Make("SkinWeights");
        w.String("B" + std::to_string(i)).Int(3).Int(3 * i).Int(3 * i + 1).Int(3 * i + 2);
        w.Floats({1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        mesh.Child(w);
    }
    return {mesh};
}

// Bone counts: up to 32 bones share one palette; more are split into combinations; 48 is the
// most a mesh may have, a mesh with 49 is left out; a skin of no bones is a static mesh. A file
// of one bare Mesh gets a root frame named "FRAME_ROOT".
TEST_F(ModelTest, BoneLimitsAndBareMeshes) {
    struct Case {
        uint32_t bones;
        bool loads;
        uint32_t palette, combinations;
    } cases[] = {{20, true, 20, 1}, {40, true, 32, 2}, {48, true, 32, 2}, {49, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bones);
        CModel* model = Load(Triangles(c.bones), kForms[1]);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetFrameCount(), 1u);
        EXPECT_STREQ(model->GetFrameTable()[0]->GetName(), "FRAME_ROOT");
        ASSERT_EQ(model->GetMeshCount(), c.loads ? 1u : 0u);
        if (c.loads) {
            auto* mesh = dynamic_cast<CBoneMesh*>(model->GetMeshTable()[0]);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->GetPaletteSize(), c.palette);
            EXPECT_EQ(mesh->GetCombinations().size(), c.combinations);
            model->CreateShaders(0, -1);
            EXPECT_EQ(model->Render(), int32_t(c.bones));
        }
        model->Release();
    }
    Object bare = xfixture::MeshObject("Bare", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    bare.Child(Make("XSkinMeshHeader").Int(0).Int(0).Int(0));
    CModel* model = Load({bare});
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetMeshCount(), 1u);
    EXPECT_NE(StaticMesh(model, 0), nullptr);
    model->Release();
}

// Hostile files fail cleanly: counts of 2^31 with nothing behind them, a frame tree that names
// itself, and each fixture cut at every byte (a failure or a model, never a fault).
TEST_F(ModelTest, HostileFilesFailCleanly) {
    std::vector<std::string> refused;
    Object huge = Make("Mesh", "Huge");
    huge.Int(0x80000000u).Floats({0, 0, 0}).Int(1).Int(3).Int(0).Int(0).Int(0);
    refused.push_back(xfixture::Binary({huge}));
    refused.push_back(xfixture::Text({huge}));
    Object keys = Make("AnimationKey").Int(0).Int(0x80000000u).Int(0).Int(4);
    refused.push_back(xfixture::Binary({Make("Animation").Child(keys)}));
    Object loop = Make("Frame", "Loop");
    loop.Child(Make("Frame", "Inner").Child(xfixture::Reference("Loop")));
    refused.push_back(xfixture::Text({loop}));
    refused.push_back(xfixture::Binary({loop}));
    for (const std::string& bytes : refused) EXPECT_EQ(Load(bytes), nullptr);

    for (const Form& form : kForms) {
        for (const auto& objects : {xfixture::Cube(), xfixture::Arm()}) {
            const std::string whole = form.write(objects);
            for (size_t n = 0; n < whole.size(); ++n) {
                CModel* model = Load(whole.substr(0, n));
                if (model) model->Release();
            }
        }
    }
    EXPECT_EQ(manager_->GetCount(), 0);
}

// A mesh that many frames hold by reference is read once: every frame gets a mesh of its own
// built from that one reading.
TEST_F(ModelTest, AMeshHeldByReferenceIsReadOnce) {
    const uint32_t kFrames = 5;
    d3dx::GetTestHooks().meshReads = 0;
    CModel* model = Load(hostile::SharedMesh(2, kFrames));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(d3dx::GetTestHooks().meshReads, 1u);
    EXPECT_EQ(model->GetFrameCount(), kFrames + 1);
    ASSERT_EQ(model->GetMeshCount(), kFrames + 1);
    for (uint32_t i = 0; i < model->GetMeshCount(); ++i) {
        EXPECT_STREQ(model->GetMeshTable()[i]->GetName(), "Shared");
        EXPECT_EQ(model->GetMeshTable()[i]->GetVertexBuffer()->GetCount(), 6u);
    }
    model->Release();
}

// From a file: the model is named after the file's path and the textures its materials name
// are loaded beside it; a missing file gives no model.
TEST_F(ModelTest, FromAFileWithItsTextures) {
    const std::filesystem::path dir = MakeTempFolder("qv_model_file");
    ASSERT_FALSE(dir.empty());
    Surface* surface = nullptr;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(2, 2, FMT_A8R8G8B8, POOL_SYSTEMMEM, &surface, nullptr),
        D3D_OK);
    ASSERT_EQ(d3dx::SaveSurfaceToFile((dir / "brick.png").string().c_str(), d3dx::IFF_PNG, surface,
                                      nullptr, nullptr),
              D3D_OK);
    surface->Release();
    const std::string bytes = xfixture::Binary(xfixture::Cube());
    const std::filesystem::path file = dir / "cube.x";
    FILE* f = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    CModel* model = manager_->CreateFromFile("cube.x", 2, 0, 12, 0);
    EXPECT_EQ(manager_->CreateFromFile("no such model.x", 2, 0, 12, 0), nullptr);
    std::filesystem::current_path(cwd);
    ASSERT_NE(model, nullptr);
    EXPECT_NE(std::string(model->GetName()).find("cube.x"), std::string::npos);
    CBaseObject* found = nullptr;
    ASSERT_TRUE(model->GetMeshTable()[0]->GetChildByIndex(1, &LibModel::kMaterialKind, &found));
    EXPECT_NE(static_cast<CMaterial*>(found)->GetTexture(0), nullptr);
    found->Release();
    ASSERT_TRUE(model->GetMeshTable()[0]->GetChildByIndex(0, &LibModel::kMaterialKind, &found));
    EXPECT_EQ(static_cast<CMaterial*>(found)->GetTexture(0), nullptr);
    found->Release();
    model->Release();
    EXPECT_EQ(manager_->GetCount(), 0);
}

// Two meshes of two and three materials: which materials the one-or-all rules reach.
std::vector<Object> TwoMeshes() {
    auto mesh = [](const char* name, int materials) {
        Object m = xfixture::MeshObject(name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        Object list = Make("MeshMaterialList").Int(uint32_t(materials)).Int(1).Int(0);
        for (int i = 0; i < materials; ++i) list.Child(xfixture::MaterialObject("", 1, 1, 1, 1));
        return m.Child(list);
    };
    Object root = Make("Frame", "Root");
    root.Child(mesh("First", 2));
    root.Child(Make("Frame", "Child").Child(mesh("Second", 3)));
    return {root};
}

TEST_F(ModelTest, OneOrAllMeshesAndMaterials) {
    CModel* model = Load(TwoMeshes());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetMeshCount(), 2u);
    EXPECT_EQ(model->FindMesh("Second"), 1);
    EXPECT_EQ(model->FindFrame("Child"), 1);
    EXPECT_EQ(model->FindFrame("None"), -1);
    CBaseObject* found = nullptr;
    EXPECT_FALSE(model->GetChildByIndex(0, &LibModel::kMaterialKind, &found));
    EXPECT_FALSE(model->GetChildByIndex(2, &LibModel::kBaseMeshKind, &found));
    ASSERT_TRUE(model->GetChildByName("Second", &LibModel::kBaseMeshKind, &found));
    EXPECT_EQ(found, model->GetMeshTable()[1]);
    EXPECT_EQ(found->GetRefCount(), 2);
    found->Release();
    ASSERT_TRUE(model->GetChildByName("Child", &LibModel::kFrameKind, &found));
    found->Release();

    auto material = [&](int m, int i) {
        CBaseObject* o = nullptr;
        model->GetMeshTable()[m]->GetChildByIndex(uint32_t(i), &LibModel::kMaterialKind, &o);
        o->Release();  // the mesh keeps it
        return static_cast<CMaterial*>(o);
    };
    // The alphas of the five materials after each call, mesh by mesh.
    struct AlphaCase {
        int mesh, material;
        std::vector<float> alphas;
    } alphas[] = {
        {-1, -1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}}, {0, 1, {1, 0.5f, 1, 1, 1}},
        {-1, 0, {0.5f, 1, 0.5f, 1, 1}},           {1, 7, {1, 1, 0.5f, 0.5f, 0.5f}},
        {5, 2, {0.5f, 0.5f, 1, 1, 0.5f}},
    };
    for (const AlphaCase& c : alphas) {
        SCOPED_TRACE(testing::Message() << c.mesh << " " << c.material);
        model->SetAlpha(1.0f, -1, -1);
        model->SetAlpha(0.5f, c.mesh, c.material);
        const float got[5] = {
            material(0, 0)->GetMaterial().Diffuse.a, material(0, 1)->GetMaterial().Diffuse.a,
            material(1, 0)->GetMaterial().Diffuse.a, material(1, 1)->GetMaterial().Diffuse.a,
            material(1, 2)->GetMaterial().Diffuse.a};
        EXPECT_EQ(std::vector<float>(got, got + 5), c.alphas);
    }
    // The render-state rule: material 0 means every material.
    for (int m = 0; m < 2; ++m) model->EnableZWrite(true, m, -1);
    model->EnableZWrite(false, 1, 0);
    EXPECT_TRUE(material(0, 0)->GetRenderStateSet().zWrite);
    EXPECT_FALSE(material(1, 0)->GetRenderStateSet().zWrite);
    EXPECT_FALSE(material(1, 2)->GetRenderStateSet().zWrite);
    model->EnableZWrite(true, 1, -1);
    model->EnableZWrite(false, 1, 2);
    EXPECT_TRUE(material(1, 1)->GetRenderStateSet().zWrite);
    EXPECT_FALSE(material(1, 2)->GetRenderStateSet().zWrite);

    // Flags: an index past the meshes reaches none, a negative one all.
    model->SetFlags(1, 1, 2);
    EXPECT_EQ(model->GetFlags(0) | model->GetFlags(1), 0);
    model->SetFlags(1, 1, -1);
    EXPECT_EQ(model->GetFlags(0) & model->GetFlags(1), 1);
    EXPECT_EQ(model->GetFlags(9), 0);

    // Effects by kind and render mode; a model whose meshes have none draws nothing.
    EXPECT_EQ(model->Render(), 0);
    model->CreateShaders(2, 0);
    ASSERT_NE(model->GetMeshTable()[0]->GetShader(), nullptr);
    EXPECT_EQ(model->GetMeshTable()[1]->GetShader(), nullptr);
    const d3dx::EffectProgram& program =
        model->GetMeshTable()[0]->GetShader()->GetEffect()->Program();
    EXPECT_EQ(program.vertexKind, d3dx::FX_PLAIN);
    EXPECT_EQ(program.lights, 4u);
    EXPECT_EQ(program.texMode, d3dx::FX_TEXPLAIN);
    model->SetShader(nullptr, -1, 0);
    EXPECT_NE(model->GetMeshTable()[0]->GetShader(), nullptr);

    // Morph targets: both indices must name meshes; equal vertex counts make a plain mesh a
    // morphing one.
    EXPECT_FALSE(model->SetMorphTarget(0, model, 2));
    EXPECT_TRUE(model->SetMorphTarget(0, model, 1));
    EXPECT_EQ(model->GetMeshTable()[0]->GetVertexKind(), uint32_t(kMeshMorph));
    EXPECT_TRUE(model->GetMeshTable()[0]->IsStaticMorph());
    model->Release();
}

// A flat mesh's box is opened by 0.001; a segment that ends exactly on a triangle hits it, one
// that stops short does not; a morph target of another vertex count changes nothing.
TEST_F(ModelTest, MeshBoxesHitsAndMorphTargets) {
    // Four triangles about the middle of a square: room for one hit (a tenth of the indices).
    Object flat =
        xfixture::MeshObject("Flat", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {1, 0, 1}},
                             {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    CModel* model = Load({Make("Frame", "F").Child(xfixture::Translation(0, 1, 0)).Child(flat)});
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetMeshCount(), 1u);
    CBaseMesh* mesh = model->GetMeshTable()[0];
    CVector3 min, max;
    mesh->GetBoundingBox(&min, &max, nullptr);
    EXPECT_FLOAT_EQ(min.y, -0.001f);
    EXPECT_FLOAT_EQ(max.y, 0.001f);
    EXPECT_EQ(max.x, 2.0f);

    // The world places the triangle at y = 1.
    struct Segment {
        CVector3 from, to;
        uint32_t hits;
    } segments[] = {{{0.8f, 3, 0.3f}, {0.8f, 1, 0.3f}, 1},
                    {{0.8f, 3, 0.3f}, {0.8f, 1.01f, 0.3f}, 0},
                    {{0.8f, 3, 0.3f}, {0.8f, -3, 0.3f}, 1},
                    {{3, 3, 3}, {3, -3, 3}, 0}};
    for (const Segment& s : segments) {
        mesh->HitTest(s.from, s.to, true);
        EXPECT_EQ(mesh->GetHitCount(), s.hits);
    }
    mesh->HitTest(segments[2].from, segments[2].to, true);
    CVector3 meshPoint, worldPoint, normal;
    ASSERT_TRUE(mesh->GetHit(0, &meshPoint, &worldPoint, &normal, nullptr));
    EXPECT_NEAR(meshPoint.y, 0.0f, 1e-6);
    EXPECT_NEAR(worldPoint.y, 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-6);
    EXPECT_FALSE(mesh->GetHit(1, nullptr, nullptr, nullptr, nullptr));

    CModel* cube = Load(xfixture::Cube());
    ASSERT_NE(cube, nullptr);
    EXPECT_FALSE(model->SetMorphTarget(0, cube, 1));
    EXPECT_TRUE(model->SetMorphTarget(0, cube, 0));  // 24 vertices against 5
    EXPECT_EQ(mesh->GetVertexKind(), uint32_t(kMeshPlain));
    cube->Release();
    model->Release();
}

// The hierarchy allocator: frames with their names, a container for a mesh without normals or
// materials (normals made, one grey material), materials given ambient = diffuse x 0.25 and
// their textures loaded (a drive path by its file name alone), and the model table freeing a
// hierarchy of its records.
TEST_F(ModelTest, HierarchyAllocatorAndTable) {
    const std::filesystem::path dir = MakeTempFolder("qv_model_alloc");
    ASSERT_FALSE(dir.empty());
    Surface* surface = nullptr;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(2, 2, FMT_A8R8G8B8, POOL_SYSTEMMEM, &surface, nullptr),
        D3D_OK);
    ASSERT_EQ(d3dx::SaveSurfaceToFile((dir / "wall.bmp").string().c_str(), d3dx::IFF_BMP, surface,
                                      nullptr, nullptr),
              D3D_OK);
    surface->Release();
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    CModelAlloc allocator;
    d3dx::Frame* root = nullptr;
    d3dx::Frame* child = nullptr;
    ASSERT_EQ(allocator.CreateFrame("Root", &root), D3D_OK);
    ASSERT_EQ(allocator.CreateFrame(nullptr, &child), D3D_OK);
    EXPECT_STREQ(root->Name, "Root");
    EXPECT_EQ(child->Name, nullptr);
    EXPECT_EQ(root->TransformationMatrix[15], 1.0f);
    EXPECT_EQ(allocator.GetFrameCount(), 2u);
    root->pFrameFirstChild = child;

    d3dx::Mesh* mesh = nullptr;
    ASSERT_EQ(d3dx::CreateMesh(d3dx::D3DXMESH_SYSTEMMEM, d3dx::FVF_MESH & ~FVF_NORMAL, &mesh),
              D3D_OK);
    mesh->vertices.resize(3, d3dx::MeshVertex{});
    mesh->vertices[1].position[0] = 1;
    mesh->vertices[2].position[1] = 1;
    mesh->indices = {0, 1, 2};
    mesh->attributes = {0};
    const d3dx::MeshDataRecord data = {d3dx::D3DXMESHTYPE_MESH, mesh};
    d3dx::MeshContainer* grey = nullptr;
    ASSERT_EQ(
        allocator.CreateMeshContainer("Plain", &data, nullptr, nullptr, 0, nullptr, nullptr, &grey),
        D3D_OK);
    auto* c = static_cast<VESKMESHCONTAINER*>(grey);
    EXPECT_EQ(c->NumMaterials, 1u);
    ExpectColour(c->pMaterials[0].MatD3D.Diffuse, 0.5f, 0.5f, 0.5f, 0, "grey");
    ExpectColour(c->pMaterials[0].MatD3D.Ambient, 0.5f, 0.5f, 0.5f, 0, "grey ambient");
    EXPECT_EQ(c->textures[0], nullptr);
    EXPECT_TRUE(c->MeshData.pMesh->GetFVF() & FVF_NORMAL);
    EXPECT_EQ(c->MeshData.pMesh->vertices[0].normal[2], 1.0f);
    EXPECT_EQ(c->faceCount, 1u);
    EXPECT_EQ(c->boxMax[1], 1.0f);

    char drive[] = "C:\\maps\\wall.bmp", folder[] = "maps\\wall.bmp";
    d3dx::MaterialRecord records[2] = {};
    records[0].MatD3D.Diffuse = {0.8f, 0.4f, 1.0f, 1.0f};
    records[0].pTextureFilename = drive;
    records[1].pTextureFilename = folder;
    d3dx::MeshContainer* given = nullptr;
    d3dx::SkinInfo skin(d3dx::XSkinInfo{});
    ASSERT_EQ(
        allocator.CreateMeshContainer("Given", &data, records, nullptr, 2, nullptr, &skin, &given),
        D3D_OK);
    c = static_cast<VESKMESHCONTAINER*>(given);
    ExpectColour(c->pMaterials[0].MatD3D.Ambient, 0.2f, 0.1f, 0.25f, 0, "ambient");
    EXPECT_NE(c->textures[0], nullptr);
    EXPECT_EQ(c->textures[1], nullptr);
    EXPECT_EQ(c->pMaterials[0].pTextureFilename, nullptr);
    EXPECT_NE(c->sourceMesh, nullptr);
    EXPECT_EQ(allocator.GetMeshContainerCount(), 2u);
    grey->pNextMeshContainer = given;
    child->pMeshContainer = grey;
    std::filesystem::current_path(cwd);

    // A used entry's hierarchy goes with the table; the leak checker sees anything left.
    VeskModel::Finalize();
    ASSERT_TRUE(VeskModel::Initialize());
    auto* entry = const_cast<VESKMODELDATA*>(&VeskModel::GetModels()[3]);
    entry->used = 1;
    entry->root = static_cast<VESKFRAME*>(root);
    VeskModel::Finalize();
    EXPECT_EQ(VeskModel::GetModels(), nullptr);
    EXPECT_EQ(skin.RefCount(), 1u);
    mesh->Release();
    ASSERT_TRUE(VeskModel::Initialize());
}

// Three bare meshes at the top of a file: each gets a root frame of its own and all three are
// drawn, red, green and blue squares side by side (6 pixels a unit at z = 4).
TEST_F(ModelTest, EveryTopLevelMeshIsDrawn) {
    LookAlongZ();
    const std::vector<Object> objects = {xfixture::Square("Left", -4, -1, -2, 1, 4, 1, 0, 0),
                                         xfixture::Square("Middle", -1, -1, 1, 1, 4, 0, 1, 0),
                                         xfixture::Square("Right", 2, -1, 4, 1, 4, 0, 0, 1)};
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        CModel* model = Load(objects, form);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetFrameCount(), 3u);
        ASSERT_EQ(model->GetMeshCount(), 3u);
        EXPECT_EQ(model->FindMesh("Right"), 2);
        model->CreateShaders(0, -1);
        CMatrix identity;
        identity.Identity();
        for (float time : {0.0f, 10.0f}) {
            model->Animate(time, time, 1);
            model->UpdateMatrix(identity);
            device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
            EXPECT_EQ(model->Render(), 6);
            ExpectFrame(
                [](int x, int y) {
                    if (y < 18 || y >= 30) return kBlack;
                    if (x >= 8 && x < 20) return 0xFF0000u;
                    if (x >= 26 && x < 38) return 0x00FF00u;
                    if (x >= 44 && x < 56) return 0x0000FFu;
                    return kBlack;
                },
                form.name);
        }
        model->Release();
    }
}

// Each step of a load that can fail writes its red line: the reader's creation and its two
// template sets (no model), the attribute table and the vertex and index locks (the mesh is
// left out, the model kept); a refused file adds what the reader refused and where.
TEST_F(ModelTest, EachFailingStepIsLogged) {
    struct Case {
        const char* what;
        std::function<void(d3dx::TestHooks&)> fail;
        std::string bytes;
        bool model;
        std::vector<std::string> lines;
    } cases[] = {
        {"reader",
         [](d3dx::TestHooks& h) { h.failXFileCreate = true; },
         "",
         false,
         {"Xファイルインスタンスの作成に失敗"}},
        {"retained-mode templates",
         [](d3dx::TestHooks& h) {
             h.failRegisterTemplates = [](const void* data, size_t) {
                 return data == d3dx::RetainedModeTemplates().data();
             };
         },
         "",
         false,
         {"D3DRMテンプレートの登録に失敗 [ "}},
        {"skinning templates",
         [](d3dx::TestHooks& h) {
             h.failRegisterTemplates = [](const void* data, size_t) {
                 return data == d3dx::SkinningTemplates().data();
             };
         },
         "",
         false,
         {"D3D8テンプレートの登録に失敗 [ "}},
        {"attribute table size",
         [](d3dx::TestHooks& h) { h.failAttributeTable = [](bool copying) { return !copying; }; },
         "",
         true,
         {"属性テーブルのサイズの取得に失敗 [ "}},
        {"attribute table",
         [](d3dx::TestHooks& h) { h.failAttributeTable = [](bool copying) { return copying; }; },
         "",
         true,
         {"属性テーブルの取得に失敗 [ "}},
        {"vertex lock",
         [](d3dx::TestHooks& h) { h.failLockVertexBuffer = true; },
         "",
         true,
         {"頂点データのロックに失敗 [ "}},
        {"index lock",
         [](d3dx::TestHooks& h) { h.failLockIndexBuffer = true; },
         "",
         true,
         {"頂点データのロックに失敗 [ "}},
        {"unknown template",
         nullptr,
         "xof 0303txt 0032\nWidget { 1; }\n",
         false,
         {"列挙オブジェクトの作成に失敗 / ファイルがないか無効な可能性があります [ ",
          "  -> a data object of an unknown template at byte 17"}},
        {"no header", nullptr, "<html>", false, {"no \"xof \" header) at byte 0"}},
        {"broken compressed block",
         nullptr,
         [] {
             std::string bytes = xfixture::CompressedBinary(xfixture::Cube());
             bytes[24] = 'X';
             return bytes;
         }(),
         false,
         {"a compressed block without its \"CK\" at byte 24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d3dx::ResetTestHooks();
        if (c.fail) c.fail(d3dx::GetTestHooks());
        CModel* model = nullptr;
        const std::string log = CaptureLog(
            [&] { model = Load(c.bytes.empty() ? xfixture::Text(xfixture::Cube()) : c.bytes); });
        EXPECT_EQ(model != nullptr, c.model);
        if (model) {
            EXPECT_EQ(model->GetFrameCount(), 1u);
            EXPECT_EQ(model->GetMeshCount(), 0u);
            model->Release();
        }
        for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

// A mesh whose vertex buffer cannot be made still builds its index buffer (each buffer's
// failure is reported by the buffer), and the mesh is refused.
TEST_F(ModelTest, BothDeviceBuffersAreBuiltWhenOneFails) {
    d3dx::Mesh* source = nullptr;
    ASSERT_EQ(d3dx::CreateMesh(d3dx::D3DXMESH_SYSTEMMEM, d3dx::FVF_MESH, &source), D3D_OK);
    source->vertices.resize(3, d3dx::MeshVertex{});
    source->vertices[1].position[0] = 1;
    source->vertices[2].position[1] = 1;
    source->indices = {0, 1, 2};
    source->attributes = {0};
    d3d::GetTestHooks().failVertexBuffer = [](uint32_t) { return true; };
    auto* mesh = new CMesh(2, 0);
    EXPECT_FALSE(mesh->Create(source, nullptr));
    EXPECT_EQ(mesh->GetVertexBuffer()->GetBuffer(), nullptr);
    EXPECT_NE(mesh->GetIndexBuffer()->GetBuffer(), nullptr);
    mesh->Release();
    source->Release();
}

// An effect that records the names it is given.
class RecordingShader : public CShader {
  public:
    void SetFloatArray(const char* parameter, const float* values, uint32_t count) override {
        names.push_back(parameter);
        CShader::SetFloatArray(parameter, values, count);
    }
    void SetBoolArray(const char* parameter, const int32_t* values, uint32_t count) override {
        names.push_back(parameter);
        CShader::SetBoolArray(parameter, values, count);
    }
    void SetTexture(const char* parameter, CTexture* texture) override {
        names.push_back(parameter);
        CShader::SetTexture(parameter, texture);
    }
    std::vector<std::string> names;
};

// The renderers and the generator agree on the names: drawing the cube and the skinned arm with
// every parameter group their effects declare sets only parameters those effects declare.
TEST_F(ModelTest, RenderersSetOnlyDeclaredParameters) {
    LookAlongZ();
    struct Case {
        const char* what;
        std::vector<Object> objects;
        uint32_t flags, influences, bones;
    } cases[] = {
        {"static mesh", xfixture::Cube(), SHADER_LIGHT2 | SHADER_TEXREFLECT, 0, 0},
        {"skinned mesh", xfixture::Arm(), SHADER_SKIN | SHADER_LIGHT1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CModel* model = Load(c.objects);
        ASSERT_NE(model, nullptr);
        auto* effect = new RecordingShader;
        uint32_t mask = 0;
        ASSERT_TRUE(effect->GenerateSource(c.flags, c.influences, c.bones, &mask));
        // The mesh takes a reference of its own; ours goes last, as the effect is in no list.
        model->GetMeshTable()[0]->SetShader(effect, mask);
        model->Render();
        EXPECT_FALSE(effect->names.empty());
        for (const std::string& name : effect->names)
            EXPECT_NE(effect->GetParameterByName(name.c_str()), nullptr) << name;
        model->Release();
        effect->Release();
    }
}

// The loader's normal adder: a mesh without normals is replaced by a copy with them, one with
// normals is kept, and a copy that cannot be made leaves the mesh as it was.
TEST_F(ModelTest, AddNormalsReplacesAMeshWithoutThem) {
    struct Loader : CModelLoader {
        using CModelLoader::AddNormals;
    };
    auto triangle = [](uint32_t fvf) {
        d3dx::Mesh* mesh = nullptr;
        EXPECT_EQ(d3dx::CreateMesh(d3dx::D3DXMESH_SYSTEMMEM, fvf, &mesh), D3D_OK);
        mesh->vertices.resize(3, d3dx::MeshVertex{});
        mesh->vertices[1].position[0] = 1;
        mesh->vertices[2].position[1] = 1;
        mesh->indices = {0, 1, 2};
        mesh->attributes = {0};
        return mesh;
    };
    auto* loader = new Loader;
    struct Case {
        const char* what;
        uint32_t fvf;
        bool failClone, result, replaced;
    } cases[] = {{"without normals", d3dx::FVF_MESH & ~FVF_NORMAL, false, true, true},
                 {"with normals", d3dx::FVF_MESH, false, true, false},
                 {"copy refused", d3dx::FVF_MESH & ~FVF_NORMAL, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d3dx::GetTestHooks().failClone = [&c](uint32_t) { return c.failClone; };
        d3dx::Mesh* mesh = triangle(c.fvf);
        d3dx::Mesh* const before = mesh;
        bool result = false;
        const std::string log = CaptureLog([&] { result = loader->AddNormals(&mesh); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(mesh != before, c.replaced);
        EXPECT_EQ((log.find("メッシュのコンバートに失敗 [ ") != std::string::npos), !c.result);
        if (c.replaced) {
            EXPECT_TRUE(mesh->GetFVF() & FVF_NORMAL);
            EXPECT_FLOAT_EQ(std::fabs(mesh->vertices[0].normal[2]), 1.0f);
        }
        mesh->Release();
    }
    loader->Release();
}

// A material record whose texture name is empty names no texture: nothing is looked for.
TEST_F(ModelTest, AnEmptyTextureNameLoadsNothing) {
    CModelAlloc allocator;
    d3dx::Mesh* mesh = nullptr;
    ASSERT_EQ(d3dx::CreateMesh(d3dx::D3DXMESH_SYSTEMMEM, d3dx::FVF_MESH, &mesh), D3D_OK);
    mesh->vertices.resize(3, d3dx::MeshVertex{});
    mesh->indices = {0, 1, 2};
    mesh->attributes = {0};
    const d3dx::MeshDataRecord data = {d3dx::D3DXMESHTYPE_MESH, mesh};
    char empty[] = "";
    d3dx::MaterialRecord record = {};
    record.pTextureFilename = empty;
    d3dx::MeshContainer* container = nullptr;
    const std::string log = CaptureLog([&] {
        EXPECT_EQ(allocator.CreateMeshContainer("Plain", &data, &record, nullptr, 1, nullptr,
                                                nullptr, &container),
                  D3D_OK);
    });
    ASSERT_NE(container, nullptr);
    auto* c = static_cast<VESKMESHCONTAINER*>(container);
    EXPECT_EQ(c->textures[0], nullptr);
    EXPECT_EQ(c->pMaterials[0].pTextureFilename, nullptr);
    EXPECT_EQ(log.find(" {"), std::string::npos) << log;
    allocator.DestroyMeshContainer(container);
    mesh->Release();
}

}  // namespace
