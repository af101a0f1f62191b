// Generated effects: which parameters each choice of options declares, and the software vertex
// paths drawing a lit cube in perspective, a fogged quad and an alpha-tested one, each against a
// picture the test works out itself (rays through pixel centres, colours from the formulas).
#include "library/3d/shader_fx.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "library/3d/mesh_buffer.h"
#include "tests/library/core/depth_fixture.h"

namespace {

using namespace d3d;

TEST(ShaderSource, OptionsDecideTheParametersDeclared) {
    struct Case {
        const char* what;
        uint32_t flags, influences, bones, mask;
        std::vector<const char*> declared, absent;
    } cases[] = {
        {"defaults",
         0,
         0,
         0,
         0x8E1,
         {"mTransform", "FogParameter", "MaterialDiffuse"},
         {"MorphWeight", "LightColor", "mWorldView", "mBoneMatrixArray"}},
        {"morphing", 0x2, 0, 0, 0x9E1, {"MorphWeight"}, {"LightParameter"}},
        {"skinning without influences", 0x4, 0, 3, 0x8E1, {}, {"mBoneMatrixArray"}},
        {"skinning", 0x4, 2, 3, 0x8E9, {"mBoneMatrixArray"}, {"MorphWeight"}},
        {"toon", 0x400 | 0x20, 0, 0, 0x8F1, {"LightParameter"}, {"LightColor", "LightIsUse"}},
        {"one light, reflection",
         0x11 | 0x800,
         0,
         0,
         0x8F5,
         {"mWorldView", "LightParameter", "LightColor", "LightAmbient"},
         {}},
        {"first bit of a group wins",
         0x6 | 0x30 | 0x1200,
         0,
         0,
         0x9F1,
         {"MorphWeight", "LightColor"},
         {"mWorldView"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* shader = new CShader;
        uint32_t mask = 0;
        ASSERT_TRUE(shader->GenerateSource(c.flags, c.influences, c.bones, &mask));
        EXPECT_EQ(mask, c.mask);
        for (const char* name : c.declared)
            EXPECT_NE(shader->GetParameterByName(name), nullptr) << name;
        for (const char* name : c.absent)
            EXPECT_EQ(shader->GetParameterByName(name), nullptr) << name;
        shader->Release();
    }
    // Text the generator cannot write does not compile.
    auto* shader = new CShader;
    const char text[] = "float4 x;\ntechnique T { pass P { } }";
    EXPECT_FALSE(shader->Compile(text, sizeof text));
    EXPECT_FALSE(shader->Begin(nullptr, 0));
    shader->Release();
}

// The setters reach the effect's values by name: bools and ints as 0 or 1 and their numbers,
// matrices given by columns transposed into rows; a string, a semantic and a name the effect
// does not declare find nothing; without an effect nothing is set and nothing is found.
TEST(ShaderSource, SettersByNameAndTheirRefusals) {
    auto* shader = new CShader;
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float two[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                           0, 0, 0, 1, 0, 0, 1, 0, 0, 1,  0,  0,  1,  0,  0,  0};
    const int32_t ints[4] = {0, 1, 1, 0};
    // No effect: the slots do nothing and find nothing.
    EXPECT_EQ(shader->GetParameterBySemantic("WORLDVIEWPROJECTION"), nullptr);
    shader->SetBool("LightIsUse", true);
    shader->SetIntArray("LightIsUse", ints, 4);
    shader->SetMatrixTranspose("mTransform", m);
    shader->SetMatrixTransposeArray("mBoneMatrixArray", two, 2);
    shader->SetString("mTransform", "text");

    uint32_t mask = 0;
    ASSERT_TRUE(shader->GenerateSource(SHADER_SKIN | SHADER_LIGHT1, 2, 2, &mask));
    const d3dx::EffectParameters& values = shader->GetEffect()->Parameters();
    auto value = [&](const char* name) { return values.values.at(name); };
    shader->SetBool("LightIsUse", true);
    EXPECT_EQ(value("LightIsUse"), (std::vector<float>{1, 0, 0, 0}));
    shader->SetIntArray("LightIsUse", ints, 4);
    EXPECT_EQ(value("LightIsUse"), (std::vector<float>{0, 1, 1, 0}));
    shader->SetIntArray("LightAttenuation", ints, 3);
    EXPECT_EQ(value("LightAttenuation"), (std::vector<float>{0, 1, 1, 0}));
    shader->SetMatrixTranspose("mTransform", m);
    EXPECT_EQ(value("mTransform"),
              (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    shader->SetMatrixTransposeArray("mBoneMatrixArray", two, 2);
    std::vector<float> bones = value("mBoneMatrixArray");
    EXPECT_EQ(std::vector<float>(bones.begin(), bones.begin() + 16), value("mTransform"));
    EXPECT_EQ(std::vector<float>(bones.begin() + 16, bones.end()),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
    shader->SetString("mTransform", "text");
    shader->SetBool("NoSuchParameter", true);
    EXPECT_EQ(value("mTransform"),
              (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    EXPECT_EQ(shader->GetParameterBySemantic("WORLDVIEWPROJECTION"), nullptr);
    shader->Release();
}

class ShaderDrawTest : public DepthDrawTest {
  protected:
    void SetUp() override {
        DepthDrawTest::SetUp();
        device_->SetRenderState(RS_CULLMODE, CULL_NONE);
        device_->SetTexture(0, nullptr);
        device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    }

    // Draws the triangles (three corners each, one normal a triangle) through the effect.
    void Draw(CShader* effect, const std::vector<std::array<float, 3>>& corners,
              const std::vector<std::array<float, 3>>& normals) {
        const uint32_t n = uint32_t(corners.size());
        auto* vb = new CVertexBuffer(n);
        auto* ib = new CMeshIndex(n);
        for (uint32_t i = 0; i < n; ++i) {
            VESKMESHVERTEX& v = vb->GetVertices()[i];
            for (int k = 0; k < 3; ++k) {
                v.position[k] = corners[i][k];
                v.normal[k] = normals[i / 3][k];
            }
            ib->GetIndices()[i] = uint16_t(i);
        }
        ASSERT_TRUE(vb->Create(2, 0, kMeshPlain));
        ASSERT_TRUE(ib->Create(2, 0));
        vb->Set();
        ib->Set();
        uint32_t passes = 0;
        ASSERT_TRUE(VeskShaderFx::Begin(effect, &passes));
        EXPECT_EQ(passes, 1u);
        VeskShaderFx::BeginPass(effect, 0);
        EXPECT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, n, 0, n / 3), D3D_OK);
        VeskShaderFx::EndPass(effect);
        VeskShaderFx::End(effect);
        VertexShader* left = nullptr;
        device_->GetVertexShader(&left);
        EXPECT_EQ(left, nullptr);  // End takes the program off the device
        device_->SetVertexDeclaration(nullptr);
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }

    // Every pixel the function calls (nothing: too near an edge) within one step per channel.
    void Compare(const std::function<std::optional<uint32_t>(int, int)>& expected, int atLeast) {
        std::vector<uint32_t> frame = Frame();
        int compared = 0, wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::optional<uint32_t> want = expected(x, y);
                if (!want) continue;
                ++compared;
                uint32_t got = frame[y * W + x];
                bool near = true;
                for (int c = 0; c < 3; ++c)
                    near = near &&
                           std::abs(int(got >> (8 * c) & 255) - int(*want >> (8 * c) & 255)) <= 1;
                if (!near && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " wanted "
                                  << *want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(compared, atLeast);
    }
};

// The projection of these tests: the eye at the origin looking along +z, 90 degrees vertically,
// depth 0.5 to 50; a pixel's ray has direction (nx / xs, ny, 1).
constexpr int kWidth = 64, kHeight = 48;  // Draw2DTest's back buffer
constexpr float kXs = float(kHeight) / float(kWidth);
void Projection(float* m) {
    const float q = 50.0f / 49.5f;
    const float p[16] = {kXs, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -0.5f * q, 0};
    std::copy(p, p + 16, m);
}
void Ray(int x, int y, double* d) {
    d[0] = (2.0 * x / kWidth - 1.0) / kXs;
    d[1] = 1.0 - 2.0 * y / kHeight;
    d[2] = 1.0;
}

// A unit cube turned to show three faces, lit by one directional light in model space over an
// ambient floor: each face takes min(1, max(intensity, ambient) x diffuse), the nearest face
// along each pixel's ray wins.
TEST_F(ShaderDrawTest, LitCubeInPerspective) {
    uint32_t mask = 0;
    CShader* effect = VeskShaderFx::Create(SHADER_LIGHT1, 0, 0, &mask);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(mask, 0x8F1u);
    // Model to world: turned 0.6 about y, then 0.5 about x, then 3 ahead.
    const double ay = 0.6, ax = 0.5;
    auto toWorld = [&](const std::array<float, 3>& p) {
        double x = p[0] * std::cos(ay) + p[2] * std::sin(ay),
               z = -p[0] * std::sin(ay) + p[2] * std::cos(ay);
        double y = p[1] * std::cos(ax) - z * std::sin(ax);
        z = p[1] * std::sin(ax) + z * std::cos(ax);
        return std::array<double, 3>{x, y, z + 3.0};
    };
    // The same as a row-vector matrix: rows are the images of the axes, then the move.
    float world[16] = {};
    for (int axis = 0; axis < 3; ++axis) {
        std::array<float, 3> unit{};
        unit[axis] = 1;
        std::array<double, 3> a = toWorld(unit), o = toWorld({0, 0, 0});
        for (int k = 0; k < 3; ++k) world[axis * 4 + k] = float(a[k] - o[k]);
    }
    world[12] = 0, world[13] = 0, world[14] = 3, world[15] = 1;
    float projection[16], transform[16];
    Projection(projection);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += world[r * 4 + k] * projection[k * 4 + c];
            transform[r * 4 + c] = s;
        }
    const float diffuse[4] = {1.0f, 0.6f, 0.3f, 1.0f}, ambient[4] = {0.25f, 0.25f, 0.25f, 1};
    const float direction[3] = {0.48f, -0.6f, 0.64f};  // unit length, in model space
    const float lightParameter[16] = {direction[0], direction[1], direction[2], 1};
    const float lightColour[16] = {1, 1, 1, 1};
    const int32_t use[4] = {1, 0, 0, 0};
    VeskShaderFx::SetMatrix(effect, "mTransform", transform);
    VeskShaderFx::SetVector(effect, "MaterialDiffuse", diffuse);
    VeskShaderFx::SetVector(effect, "LightAmbient", ambient);
    VeskShaderFx::SetBoolArray(effect, "LightIsUse", use, 4);
    VeskShaderFx::SetBoolArray(effect, "LightIsDirectional", use, 4);
    VeskShaderFx::SetVectorArray(effect, "LightParameter", lightParameter, 4);
    VeskShaderFx::SetVectorArray(effect, "LightColor", lightColour, 4);
    // Faces: normal and the four corners in order round it.
    struct Face {
        std::array<float, 3> normal;
        std::array<std::array<float, 3>, 4> corners;
    };
    const float h = 0.5f;
    std::vector<Face> faces = {
        {{0, 0, -1}, {{{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}}}},
        {{0, 0, 1}, {{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}}},
        {{-1, 0, 0}, {{{-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}}}},
        {{1, 0, 0}, {{{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}}},
        {{0, -1, 0}, {{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}}},
        {{0, 1, 0}, {{{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}}}},
    };
    std::vector<std::array<float, 3>> corners, normals;
    for (const Face& f : faces)
        for (int t = 0; t < 2; ++t) {
            corners.push_back(f.corners[0]);
            corners.push_back(f.corners[1 + t]);
            corners.push_back(f.corners[2 + t]);
            normals.push_back(f.normal);
        }
    Draw(effect, corners, normals);
    auto faceColour = [&](const Face& f) {
        double intensity =
            -(direction[0] * f.normal[0] + direction[1] * f.normal[1] + direction[2] * f.normal[2]);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            double v = std::min(1.0, std::max(intensity, double(ambient[c])) * diffuse[c]);
            out |= uint32_t(std::lround(v * 255)) << (8 * (2 - c));
        }
        return out;
    };
    Compare(
        [&](int x, int y) -> std::optional<uint32_t> {
            double d[3];
            Ray(x, y, d);
            double best = 1e30;
            std::optional<uint32_t> colour = kBlack;
            for (const Face& f : faces) {
                // The face's plane in the world, and where the ray meets it.
                std::array<double, 3> c0 = toWorld(f.corners[0]), c1 = toWorld(f.corners[1]),
                                      c3 = toWorld(f.corners[3]);
                double e1[3], e2[3];
                for (int k = 0; k < 3; ++k) {
                    e1[k] = c1[k] - c0[k];
                    e2[k] = c3[k] - c0[k];
                }
                double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
                double dn = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
                if (std::fabs(dn) < 1e-12) continue;
                double t = (n[0] * c0[0] + n[1] * c0[1] + n[2] * c0[2]) / dn;
                double p[3] = {d[0] * t - c0[0], d[1] * t - c0[1], d[2] * t - c0[2]};
                double s = (p[0] * e1[0] + p[1] * e1[1] + p[2] * e1[2]) /
                           (e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
                double r = (p[0] * e2[0] + p[1] * e2[1] + p[2] * e2[2]) /
                           (e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
                const double e = 0.02;
                if (s < -e || s > 1 + e || r < -e || r > 1 + e || t <= 0) continue;
                bool clear = s > e && s < 1 - e && r > e && r < 1 - e;
                if (t < best) {
                    best = t;
                    colour = clear ? std::optional<uint32_t>(faceColour(f)) : std::nullopt;
                }
            }
            return colour;
        },
        W* H / 2);
    VeskShaderFx::Release(effect);
}

// Fog from the effect: the factor clamp(dot(position, FogTransform) x FogParameter[0] +
// FogParameter[1]) runs from 1 at the quad's left edge to 0 at its right, and the pixels mix
// towards the fog colour by it; a material alpha under the alpha test's reference draws nothing.
TEST_F(ShaderDrawTest, FogAndAlphaTestThroughTheEffect) {
    CShader* effect = VeskShaderFx::Create(0, 0, 0, nullptr);
    ASSERT_NE(effect, nullptr);
    // Model x, y in pixels of the target (x right, y down), straight onto the screen.
    const float transform[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1, 1, 0.5f, 1};
    const float fogTransform[4] = {1, 0, 0, 0}, fogParameter[2] = {-1.0f / W, 1.0f};
    const float diffuse[4] = {0.8f, 0.4f, 0.2f, 0.75f};
    VeskShaderFx::SetMatrix(effect, "mTransform", transform);
    VeskShaderFx::SetVector(effect, "FogTransform", fogTransform);
    VeskShaderFx::SetFloatArray(effect, "FogParameter", fogParameter, 2);
    VeskShaderFx::SetVector(effect, "MaterialDiffuse", diffuse);
    device_->SetRenderState(RS_FOGENABLE, 1);
    device_->SetRenderState(RS_FOGCOLOR, 0xFF00FFFFu);
    const std::vector<std::array<float, 3>> quad = {
        {0, 0, 0}, {float(W), 0, 0},        {float(W), float(H), 0},
        {0, 0, 0}, {float(W), float(H), 0}, {0, float(H), 0}};
    const std::vector<std::array<float, 3>> normals = {{0, 0, -1}, {0, 0, -1}};
    Draw(effect, quad, normals);
    Compare(
        [&](int x, int) -> std::optional<uint32_t> {
            double f = 1.0 - double(x) / W;
            const double colour[3] = {0.2 * 255, 0.4 * 255, 0.8 * 255}, fog[3] = {255, 255, 0};
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c)
                out |= uint32_t(std::lround(fog[c] + (std::lround(colour[c]) - fog[c]) * f))
                       << (8 * c);
            return out;
        },
        W* H);
    // Alpha 0.75 (191) fails a test for more than 200: nothing changes.
    device_->SetRenderState(RS_FOGENABLE, 0);
    device_->SetRenderState(RS_ALPHATESTENABLE, 1);
    device_->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    device_->SetRenderState(RS_ALPHAREF, 200);
    std::vector<uint32_t> before = Frame();
    device_->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
    Draw(effect, quad, normals);
    EXPECT_EQ(Frame(), before);
    device_->SetRenderState(RS_ALPHAREF, 190);
    Draw(effect, quad, normals);
    EXPECT_EQ(Frame()[0], 0xCC6633u);
    device_->SetRenderState(RS_ALPHATESTENABLE, 0);
    VeskShaderFx::Release(effect);
}

}  // namespace
