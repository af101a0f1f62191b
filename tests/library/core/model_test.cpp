// Models on the software device: our own fixture X files in text and binary form loaded into
// frames, meshes and materials; the same model drawn from both forms; the skinned arm posed at
// known key times against hand-worked vertex positions; bone limits; hostile files.
#include "library/3d/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/3d/bone_mesh.h"
#include "library/3d/camera.h"
#include "library/3d/frame.h"
#include "library/3d/material.h"
#include "library/3d/mesh.h"
#include "library/3d/model_ex.h"
#include "library/3d/model_kind.h"
#include "library/3d/shader_fx.h"
#include "tests/library/core/draw2d_fixture.h"
#include "tests/support/xfile_writer.h"

namespace {

using namespace d3d;
using xfixture::Make;
using xfixture::Object;

struct Form {
    const char* name;
    std::string (*write)(const std::vector<Object>&);
};
const Form kForms[] = {{"text", xfixture::Text}, {"binary", xfixture::Binary}};

class ModelTest : public Draw2DTest {
  protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        device_ = Vesk3D::GetDevice();
        ASSERT_EQ(device_->CreateDepthStencilSurface(W, H, FMT_D24X8, 0, 0, true, &depth_, nullptr),
                  D3D_OK);
        device_->SetDepthStencilSurface(depth_);
        device_->SetRenderState(RS_ZENABLE, ZB_TRUE);
        device_->SetRenderState(RS_ZWRITEENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        device_->SetRenderState(RS_CULLMODE, CULL_CCW);  // Direct3D's own: back faces go
        device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
        device_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
        device_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        manager_ = new CModelMgr(device_);
    }
    void TearDown() override {
        manager_->ReleaseObjects();
        manager_->Release();
        device_->SetDepthStencilSurface(nullptr);
        depth_->Release();
        Draw2DTest::TearDown();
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

    Device* device_ = nullptr;
    Surface* depth_ = nullptr;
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
TEST_F(ModelTest, SkinnedArmAtKnownKeyTimes) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        CModel* model = Load(xfixture::Arm(), form);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetMeshCount(), 1u);
        auto* mesh = dynamic_cast<CBoneMesh*>(model->GetMeshTable()[0]);
        ASSERT_NE(mesh, nullptr);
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

TEST_F(ModelTest, MissingFileGivesNoModel) {
    EXPECT_EQ(manager_->CreateFromFile("no such model.x", 2, 0, 12, 0), nullptr);
    EXPECT_EQ(manager_->GetCount(), 0);
}

}  // namespace
