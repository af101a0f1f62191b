// 3D sprites: a textured rectangle placed by a matrix, drawn through the device's transform
// stage and compared pixel by pixel; stage textures and their references; the batch's room
// and its redraw after a device reset.
#include <gtest/gtest.h>

#include <cstring>

#include "library/3d/matrix.h"
#include "library/3d/vesk_sprite3d.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

uint32_t Texel(int x, int y) {
    return 0xFF000000u | uint32_t(x * 32 + 16) << 16 | uint32_t(y * 32 + 8) << 8 | 0x40u;
}

class Sprite3DTest : public Draw2DTest {
  protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        ASSERT_TRUE(VeskSprite3D::Initialize());
        Vesk3D::EnableFilter(false);  // point sampling, no texel offset
        texture_ = MakeTexture(8, 8, Texel);
        ASSERT_NE(texture_, nullptr);
        Project();
    }
    void TearDown() override {
        VeskTexture::Release(texture_);
        VeskSprite3D::Finalize();
        Draw2DTest::TearDown();
    }
    // World units are back-buffer pixels, y down, moved by half a pixel so that a pixel's
    // centre samples the middle of its texel.
    static void Project() {
        CMatrix p(2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / W,
                  1.0f + 1.0f / H, 0, 1);
        ASSERT_EQ(Vesk3D::GetDevice()->SetTransform(d3d::TS_PROJECTION, p.m), d3d::D3D_OK);
    }
    VTEXTURE texture_ = nullptr;
};

// An 8 x 8 rectangle at (20, 16): the corner at (+4, +4) takes the texture's top left, so with
// y pointing down the picture shows turned half a turn, and a placement turned half a turn
// about z shows it upright.
TEST_F(Sprite3DTest, RectanglePlacedByAMatrixMapsTexelsToPixels) {
    struct Case {
        const char* what;
        CMatrix placement;
        int left, top;  // the pixels covered: left..left+7, top..top+7
        bool upright;
    };
    CMatrix turned;
    turned.Rotation(0, 0, 0x8000);
    const Case cases[] = {
        {"identity", CMatrix().Identity(), 16, 12, false},
        {"translated", CMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 4, 0, 1), 26, 16, false},
        {"turned half a turn", turned, 16, 12, true},
    };
    CSprite3D* sprite = VeskSprite3D::Create(6, 1);
    ASSERT_NE(sprite, nullptr);
    sprite->AttachTexture(0, texture_);
    const VESKRECT rect{0, 0, 8, 8};
    for (const Case& c : cases) {
        ClearFrame();
        sprite->Begin();
        sprite->PushQuad(c.placement, 20, 16, 0, 8, 8, &rect, 0xFFFFFFFFu, 1);
        sprite->End();
        ASSERT_TRUE(Vesk3D::BeginScene());
        sprite->Render();
        Vesk3D::EndScene();
        ExpectFrame(
            [&](int x, int y) {
                int tx = x - c.left, ty = y - c.top;
                if (tx < 0 || tx >= 8 || ty < 0 || ty >= 8) return kBlack;
                if (!c.upright) tx = 7 - tx, ty = 7 - ty;
                return Texel(tx, ty) & 0xFFFFFF;
            },
            c.what);
    }
    sprite->Release();
}

// A stage keeps one reference to its texture and gives it up when replaced or destroyed; stage 4
// is ignored; a stage without a texture gives coordinates 0 and draws the vertex colour.
TEST_F(Sprite3DTest, StageTexturesHoldOneReferenceEach) {
    CSprite3D* sprite = VeskSprite3D::Create(12, 1);
    ASSERT_NE(sprite, nullptr);
    const int32_t base = texture_->GetRefCount();
    sprite->AttachTexture(0, texture_);
    sprite->AttachTexture(0, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    sprite->AttachTexture(4, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    EXPECT_EQ(sprite->GetTexture(4), nullptr);
    sprite->AttachTexture(1, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 2);
    sprite->AttachTexture(1, nullptr);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    sprite->AttachTexture(0, nullptr);
    EXPECT_EQ(texture_->GetRefCount(), base);

    // Untextured, the stage modulates the vertex colour with nothing: the colour shows.
    const VESKRECT rect{0, 0, 8, 8};
    ClearFrame();
    sprite->Begin();
    sprite->PushQuad(CMatrix().Identity(), 8, 8, 0, 4, 4, &rect, 0xFF00FF00u, 1);
    sprite->End();
    sprite->Render();
    ExpectFrame([](int x, int y) { return x >= 6 && x < 10 && y >= 6 && y < 10 ? 0x00FF00u : 0u; },
                "untextured");

    sprite->AttachTexture(2, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    sprite->Release();
    EXPECT_EQ(texture_->GetRefCount(), base);
}

// A batch of 6 vertices takes one rectangle; the second is refused and counted. After a device
// loss and reset the kept batch draws again without a new push.
TEST_F(Sprite3DTest, FullBatchDropsAndResetRedraws) {
    CSprite3D* sprite = VeskSprite3D::Create(6, 1);
    ASSERT_NE(sprite, nullptr);
    sprite->AttachTexture(0, texture_);
    const VESKRECT rect{0, 0, 8, 8};
    CMatrix turned;
    turned.Rotation(0, 0, 0x8000);
    sprite->Begin();
    sprite->PushQuad(turned, 20, 16, 0, 8, 8, &rect, 0xFFFFFFFFu, 1);
    sprite->PushQuad(turned, 40, 30, 0, 8, 8, &rect, 0xFFFFFFFFu, 1);
    sprite->End();
    EXPECT_EQ(sprite->GetVertexCount(), 6u);
    EXPECT_EQ(sprite->GetRequestCount(), 9);  // the second rectangle stops at its first triangle
    Vesk3D::ResetDevice(true);
    EXPECT_EQ(Vesk3D::GetDevice()->TestCooperativeLevel(), d3d::D3D_OK);
    Vesk3D::SetBlendMode(0);
    Vesk3D::EnableFilter(false);
    Project();
    ClearFrame();
    sprite->Render();
    ExpectFrame(
        [](int x, int y) {
            int tx = x - 16, ty = y - 12;
            if (tx < 0 || tx >= 8 || ty < 0 || ty >= 8) return kBlack;
            return Texel(tx, ty) & 0xFFFFFF;
        },
        "after reset");
    sprite->Release();
}

// With bilinear filtering the coordinates move half a texel inside the source rectangle; a
// stage without a texture, or beyond the stage count, gets 0.
TEST_F(Sprite3DTest, TexelOffsetAndEmptyStages) {
    struct Inspect : CSprite3D {
        using CSprite3D::CSprite3D;
        VESKVERTEX3D At(uint32_t i) const {
            VESKVERTEX3D v{};
            std::memcpy(&v, store_ + i * vertexSize_, vertexSize_);
            return v;
        }
    };
    auto* sprite = new Inspect(VeskSprite3D::GetManager());
    ASSERT_TRUE(sprite->Create(6, 3));
    sprite->AttachTexture(0, texture_);
    sprite->AttachTexture(2, texture_);
    Vesk3D::EnableFilter(true);
    const VESKRECT rects[3] = {{2, 0, 4, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}};
    sprite->Begin();
    sprite->PushQuad(CMatrix().Identity(), 0, 0, 0, 4, 8, rects, 0xFFFFFFFFu, 2);
    // Corner A (+2, +4) takes the left and top, corner C (-2, -4) the right and bottom.
    const VESKVERTEX3D a = sprite->At(0), c = sprite->At(2);
    EXPECT_FLOAT_EQ(a.x, 2.0f);
    EXPECT_FLOAT_EQ(c.y, -4.0f);
    EXPECT_FLOAT_EQ(a.uv[0][0], 2.5f / 8);
    EXPECT_FLOAT_EQ(a.uv[0][1], 0.5f / 8);
    EXPECT_FLOAT_EQ(c.uv[0][0], 5.5f / 8);
    EXPECT_FLOAT_EQ(c.uv[0][1], 7.5f / 8);
    for (const VESKVERTEX3D& v : {a, c}) {
        EXPECT_EQ(v.uv[1][0], 0.0f);  // no texture
        EXPECT_EQ(v.uv[2][1], 0.0f);  // beyond the stage count
    }
    sprite->Release();
}

// Creation needs a device and at most four coordinate pairs a vertex.
TEST_F(Sprite3DTest, CreationRefusesMoreThanFourTextureSets) {
    EXPECT_EQ(VeskSprite3D::Create(6, 5), nullptr);
    CSprite3D* sprite = VeskSprite3D::Create(6, 4);
    ASSERT_NE(sprite, nullptr);
    sprite->Release();
}

}  // namespace
