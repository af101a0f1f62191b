// Materials: their colours at construction and after SetMaterial, texture references and
// names, refused stages and states, and the render states and textures they apply.
#include "library/3d/material.h"

#include <gtest/gtest.h>

#include <cstring>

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

// Apply sends the material's own set only when it is in use, and binds its textures always.
TEST_F(MaterialTest, ApplySendsItsStatesAndBindsItsTextures) {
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

    m->Apply();  // the set is not in use: only the textures
    EXPECT_EQ(state(d3d::RS_DESTBLEND), d3d::BLEND_INVSRCALPHA);
    EXPECT_EQ(VeskTexture::GetTexelOffset(), 0.5f);
    EXPECT_EQ(bound(0), nullptr);
    EXPECT_EQ(bound(1), t->GetTexturePtr());

    m->EnableRenderStateSet(true);
    m->Apply();
    EXPECT_EQ(state(d3d::RS_SRCBLEND), d3d::BLEND_ONE);
    EXPECT_EQ(state(d3d::RS_DESTBLEND), d3d::BLEND_ONE);
    EXPECT_EQ(VeskTexture::GetTexelOffset(), 0.0f);
    uint32_t v = 0;
    device->GetSamplerState(2, d3d::SAMP_ADDRESSU, &v);
    EXPECT_EQ(v, d3d::TADDRESS_CLAMP);
    m->Release();
    VeskTexture::Release(t);
}

}  // namespace
