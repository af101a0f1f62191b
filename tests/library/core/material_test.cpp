// Materials: their colours at construction and after SetMaterial, texture references and
// names, refused stages and states, and what they draw: the render states, textures and colours
// they apply and the faces of an attribute range.
#include "library/3d/material.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d/d3d_device.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

using MaterialTest = Draw2DTest;

void ExpectColour(const d3d::ColorValue& c, float r, float g, float b, float a, const char* what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

bool SameSet(const VESKRENDERSTATESET& a, const VESKRENDERSTATESET& b) {
    return std::memcmp(a.samplerStates, b.samplerStates, sizeof a.samplerStates) == 0 &&
           std::memcmp(a.stageStates, b.stageStates, sizeof a.stageStates) == 0 &&
           a.blendMode == b.blendMode && a.alpha == b.alpha && a.filter == b.filter &&
           a.zBuffer == b.zBuffer && a.zWrite == b.zWrite;
}

TEST_F(MaterialTest, ColoursAtConstructionAndAfterSetMaterial) {
    CMaterial* m = new CMaterial;
    ExpectColour(m->GetMaterial().Diffuse, 1, 1, 1, 1, "diffuse");
    ExpectColour(m->GetMaterial().Ambient, 0.3f, 0.3f, 0.3f, 0, "ambient");
    ExpectColour(m->GetMaterial().Emissive, 0, 0, 0, 0, "emissive");
    VESKRENDERSTATESET defaults;
    Vesk3D::GetDefaultRenderStateSet(&defaults);
    EXPECT_TRUE(SameSet(m->GetRenderStateSet(), defaults));
    EXPECT_FALSE(m->IsRenderStateSetEnabled());

    d3d::Material given;
    given.Diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
    given.Emissive = {0.1f, 0.1f, 0.1f, 0.0f};
    given.Ambient = {9.0f, 9.0f, 9.0f, 0.75f};
    given.Power = 5.0f;
    m->SetMaterial(given);
    ExpectColour(m->GetMaterial().Ambient, 0.4f, 0.25f, 0.1f, 0.75f, "ambient after");
    EXPECT_EQ(m->GetMaterial().Power, 5.0f);
    m->SetAlpha(0.5f);
    ExpectColour(m->GetMaterial().Diffuse, 1.0f, 0.5f, 0.0f, 0.5f, "diffuse alpha");
    m->Release();
}

// Each stage holds one reference; stage 4 changes nothing; names and editors refuse what does
// not fit the material's tables.
TEST_F(MaterialTest, TexturesNamesAndRefusedStages) {
    VTEXTURE t = MakeTexture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_NE(t, nullptr);
    const int32_t base = t->GetRefCount();
    CMaterial* m = new CMaterial;
    m->SetTexture(0, t);
    m->SetTexture(0, t);
    m->SetTexture(3, t);
    m->SetTexture(4, t);
    EXPECT_EQ(t->GetRefCount(), base + 2);
    m->SetTexture(3, nullptr);
    EXPECT_EQ(t->GetRefCount(), base + 1);

    char name[CMaterial::kNameSize];
    EXPECT_TRUE(m->SetTextureName(1, "wall.png"));
    m->GetTextureName(1, name);
    EXPECT_STREQ(name, "wall.png");
    std::strcpy(name, "x");
    m->GetTextureName(4, name);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(m->SetTextureName(4, "a"));
    const std::string longest(259, 'n'), tooLong(260, 'n');
    EXPECT_TRUE(m->SetTextureName(2, longest.c_str()));
    EXPECT_FALSE(m->SetTextureName(2, tooLong.c_str()));
    m->GetTextureName(2, name);
    EXPECT_EQ(std::string(name), longest);

    const VESKRENDERSTATESET before = m->GetRenderStateSet();
    EXPECT_FALSE(m->SetTextureStageState(4, d3d::TSS_COLOROP, 1));
    EXPECT_FALSE(m->SetTextureStageState(0, 33, 1));
    EXPECT_FALSE(m->SetSamplerState(4, d3d::SAMP_MAGFILTER, 1));
    EXPECT_FALSE(m->SetSamplerState(0, 14, 1));
    EXPECT_TRUE(SameSet(m->GetRenderStateSet(), before));
    m->Release();
    EXPECT_EQ(t->GetRefCount(), base);
    VeskTexture::Release(t);
}

// Draw sends the material's own set only when it is in use, and binds its textures always; with
// nothing bound to draw from, the device refuses and no faces are counted.
TEST_F(MaterialTest, DrawSendsItsStatesAndBindsItsTextures) {
    VTEXTURE t = MakeTexture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_NE(t, nullptr);
    CMaterial* m = new CMaterial;
    m->SetTexture(1, t);
    m->SetBlendMode(3);
    m->EnableFilter(false);
    ASSERT_TRUE(m->SetSamplerState(2, d3d::SAMP_ADDRESSU, d3d::TADDRESS_CLAMP));
    d3d::Device* device = Vesk3D::GetDevice();
    auto state = [device](uint32_t s) {
        uint32_t v = 0;
        device->GetRenderState(s, &v);
        return v;
    };
    auto bound = [device](uint32_t stage) {
        d3d::BaseTexture* b = nullptr;
        device->GetTexture(stage, &b);
        if (b) b->Release();
        return b;
    };
    Vesk3D::SetBlendMode(1);
    Vesk3D::EnableFilter(true);
    Vesk3D::SetTexture(0, t);
    const d3d::AttributeRange range{0, 0, 1, 0, 3};

    EXPECT_EQ(m->Draw(0, nullptr, range), 0u);  // the set is not in use: only the textures
    EXPECT_EQ(state(d3d::RS_DESTBLEND), d3d::BLEND_INVSRCALPHA);
    EXPECT_EQ(VeskTexture::GetTexelOffset(), 0.5f);
    EXPECT_EQ(bound(0), nullptr);
    EXPECT_EQ(bound(1), t->GetTexturePtr());

    m->EnableRenderStateSet(true);
    EXPECT_EQ(m->Draw(0, nullptr, range), 0u);
    EXPECT_EQ(state(d3d::RS_SRCBLEND), d3d::BLEND_ONE);
    EXPECT_EQ(state(d3d::RS_DESTBLEND), d3d::BLEND_ONE);
    EXPECT_EQ(VeskTexture::GetTexelOffset(), 0.0f);
    uint32_t v = 0;
    device->GetSamplerState(2, d3d::SAMP_ADDRESSU, &v);
    EXPECT_EQ(v, d3d::TADDRESS_CLAMP);
    m->Release();
    VeskTexture::Release(t);
}

// An effect that notes what it is given, in order.
struct Recorder : CShader {
    std::vector<std::string> calls;
    std::vector<CTexture*> textures;
    std::vector<std::array<float, 4>> vectors;
    void CommitChanges() override { calls.push_back("commit"); }
    void SetTexture(const char* parameter, CTexture* texture) override {
        calls.push_back(parameter);
        textures.push_back(texture);
    }
    void SetVector(const char* parameter, const float* v) override {
        calls.push_back(parameter);
        vectors.push_back({v[0], v[1], v[2], v[3]});
    }
};

// With the texture flag the effect receives all four textures, empty ones included, and the
// device's stages stay as they were; with the material flag it receives the diffuse colour and
// the ambient colour with alpha 1; the changes are committed last. An empty range touches
// nothing at all.
TEST_F(MaterialTest, DrawHandsTexturesAndColoursToTheEffect) {
    VTEXTURE t = MakeTexture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_NE(t, nullptr);
    CMaterial* m = new CMaterial;
    m->SetTexture(1, t);
    d3d::Material colours;
    colours.Diffuse = {1.0f, 0.5f, 0.0f, 0.75f};
    colours.Emissive = {0.1f, 0.1f, 0.1f, 0.0f};
    colours.Ambient.a = 0.2f;
    m->SetMaterial(colours);
    m->EnableRenderStateSet(true);
    m->SetBlendMode(3);
    d3d::Device* device = Vesk3D::GetDevice();
    auto bound = [device](uint32_t stage) {
        d3d::BaseTexture* b = nullptr;
        device->GetTexture(stage, &b);
        if (b) b->Release();
        return b;
    };
    auto destBlend = [device] {
        uint32_t v = 0;
        device->GetRenderState(d3d::RS_DESTBLEND, &v);
        return v;
    };
    Vesk3D::SetBlendMode(1);
    Vesk3D::SetTexture(0, t);
    auto* effect = new Recorder;

    EXPECT_EQ(m->Draw(0x420, effect, d3d::AttributeRange{0, 0, 0, 0, 3}), 0u);
    EXPECT_TRUE(effect->calls.empty());
    EXPECT_EQ(destBlend(), d3d::BLEND_INVSRCALPHA);
    EXPECT_EQ(bound(0), t->GetTexturePtr());

    m->Draw(0x420, effect, d3d::AttributeRange{0, 0, 1, 0, 3});
    const std::vector<std::string> calls = {"TextureStage0", "TextureStage1",   "TextureStage2",
                                            "TextureStage3", "MaterialDiffuse", "MaterialAmbient",
                                            "commit"};
    EXPECT_EQ(effect->calls, calls);
    EXPECT_EQ(effect->textures, (std::vector<CTexture*>{nullptr, t, nullptr, nullptr}));
    ASSERT_EQ(effect->vectors.size(), 2u);
    const std::array<float, 4> diffuse{1.0f, 0.5f, 0.0f, 0.75f}, ambient{0.4f, 0.25f, 0.1f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(effect->vectors[0][i], diffuse[i]) << i;
        EXPECT_FLOAT_EQ(effect->vectors[1][i], ambient[i]) << i;
    }
    EXPECT_EQ(bound(0), t->GetTexturePtr());  // the device's stages untouched
    EXPECT_EQ(bound(1), nullptr);
    EXPECT_EQ(destBlend(), d3d::BLEND_ONE);  // the set still applies

    // Without the flags only the commit reaches the effect, and the stages take the textures.
    effect->calls.clear();
    m->Draw(0, effect, d3d::AttributeRange{0, 0, 1, 0, 3});
    EXPECT_EQ(effect->calls, std::vector<std::string>{"commit"});
    EXPECT_EQ(bound(0), nullptr);
    EXPECT_EQ(bound(1), t->GetTexturePtr());
    effect->Release();
    m->Release();
    VeskTexture::Release(t);
}

// Three triangles, one in each 16-pixel column, drawn through the indexed draw: a range draws
// its own faces only and counts them; a range past the indices, or whose first index does not
// fit 32 bits, draws nothing and counts nothing. Without an effect the faces draw all the same.
TEST_F(MaterialTest, DrawIssuesTheRangeOfFaces) {
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    d3d::Device* device = Vesk3D::GetDevice();
    d3d::VertexBuffer* vertices = nullptr;
    d3d::IndexBuffer* indices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(9 * sizeof(Vertex), 0, d3d::FVF_XYZRHW | d3d::FVF_DIFFUSE,
                                         d3d::POOL_MANAGED, &vertices, nullptr),
              d3d::D3D_OK);
    ASSERT_EQ(
        device->CreateIndexBuffer(9 * 2, 0, d3d::FMT_INDEX16, d3d::POOL_MANAGED, &indices, nullptr),
        d3d::D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), d3d::D3D_OK);
    for (int k = 0; k < 3; ++k) {
        const float left = 16.0f * k;
        const Vertex face[3] = {{left + 2, 2, 0, 1, 0xFFFFFFFFu},
                                {left + 14, 2, 0, 1, 0xFFFFFFFFu},
                                {left + 2, 14, 0, 1, 0xFFFFFFFFu}};
        std::memcpy(static_cast<Vertex*>(data) + 3 * k, face, sizeof face);
    }
    vertices->Unlock();
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), d3d::D3D_OK);
    // Faces 0, 1, 2 use the triangles of columns 2, 0, 1.
    const uint16_t order[9] = {6, 7, 8, 0, 1, 2, 3, 4, 5};
    std::memcpy(data, order, sizeof order);
    indices->Unlock();
    device->SetFVF(d3d::FVF_XYZRHW | d3d::FVF_DIFFUSE);
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    device->SetIndices(indices);

    struct Case {
        const char* what;
        d3d::AttributeRange range;
        uint32_t drawn;
        bool columns[3];
    };
    const Case cases[] = {
        {"face 1", {0, 1, 1, 0, 3}, 1, {true, false, false}},
        {"faces 1 and 2", {0, 1, 2, 0, 6}, 2, {true, true, false}},
        {"all three", {0, 0, 3, 0, 9}, 3, {true, true, true}},
        {"past the indices", {0, 1, 3, 0, 9}, 0, {false, false, false}},
        // 0x55555556 x 3 wraps round to index 2 in 32 bits.
        {"first index past 32 bits", {0, 0x55555556u, 1, 0, 3}, 0, {false, false, false}},
    };
    CMaterial* m = new CMaterial;
    for (const Case& c : cases) {
        ClearFrame();
        EXPECT_EQ(m->Draw(0, nullptr, c.range), c.drawn) << c.what;
        const std::vector<uint32_t> frame = Frame();
        for (int k = 0; k < 3; ++k) {
            int lit = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 16 * k; x < 16 * k + 16; ++x) lit += frame[y * W + x] != kBlack;
            EXPECT_EQ(lit > 0, c.columns[k]) << c.what << " column " << k;
        }
    }
    m->Release();
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vertices->Release();
    indices->Release();
}

}  // namespace
