// Sprites and textured quads: rectangles and their turns drawn with a texture into the 64 x 48
// back buffer and compared pixel by pixel, the texture coordinates the builders give (texel
// offset, empty stages), rings, stage textures and their references, and the log lines of
// creation and destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "library/3d/matrix.h"
#include "library/core/log.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Every texel its own colour.
uint32_t Texel(int x, int y) {
    return 0xFF000000u | uint32_t(x * 32 + 16) << 16 | uint32_t(y * 32 + 8) << 8 | 0x40u;
}

class Inspect : public CSprite2D {
  public:
    using CSprite2D::CSprite2D;
    uint32_t Stored() const { return storedCount_; }
    VESKVERTEX2D At(uint32_t i) const {
        VESKVERTEX2D v;
        std::memset(&v, 0, sizeof v);
        std::memcpy(&v, store_ + i * vertexSize_, vertexSize_);
        return v;
    }
};

class Sprite2DTest : public Draw2DTest {
  protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        Vesk3D::EnableFilter(false);  // point sampling, no texel offset
        texture_ = MakeTexture(8, 8, Texel);
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override {
        VeskTexture::Release(texture_);
        Draw2DTest::TearDown();
    }
    Inspect* NewSprite(uint32_t count, int32_t type) {
        auto* s = new Inspect(VeskSprite2D::GetManager());
        EXPECT_TRUE(s->Create(count, type, false));
        return s;
    }
    VTEXTURE texture_ = nullptr;
};

// The quad path and a sprite both show an 8 x 8 texture 1:1 at (10, 12); a quarter turn of the
// sprite about its centre (32, 24) shows texel (py - 20, 35 - px) at pixel (px, py).
TEST_F(Sprite2DTest, TexturedQuadAndTurnedSpriteMapTexelsToPixels) {
    VESKRECT dst{10, 12, 8, 8}, src{0, 0, 8, 8};
    CTexture* stages[1] = {texture_};
    VeskSimple::DrawQuad(dst, 0, &src, kWhite, stages, 1, 0, 0);
    Inspect* sprite = NewSprite(12, 1);
    sprite->AttachTexture(0, texture_);
    sprite->Begin();
    EXPECT_TRUE(sprite->DrawSquareRotate({28, 20, 8, 8}, 0, &src, kWhite, 16384, 1, 0, 0));
    sprite->End();
    sprite->Render();
    ExpectFrame(
        [](int x, int y) -> uint32_t {
            if (x >= 10 && x < 18 && y >= 12 && y < 20) return Texel(x - 10, y - 12) & 0xFFFFFF;
            if (x >= 28 && x < 36 && y >= 20 && y < 28) return Texel(y - 20, 35 - x) & 0xFFFFFF;
            return kBlack;
        },
        "1:1 quad and turned sprite");
    sprite->Release();
}

// An eighth of a turn of a 20 x 20 square about (32, 24): the pixels whose centres lie within
// 10 of the centre along both diagonals.
TEST_F(Sprite2DTest, SpriteTurnedAnEighth) {
    Inspect* sprite = NewSprite(6, 0);
    sprite->Begin();
    EXPECT_TRUE(sprite->DrawSquareRotate({22, 14, 20, 20}, 0, nullptr, 0xFF00FF00u, 8192, 0, 0, 0));
    sprite->End();
    sprite->Render();
    const double reach = 10.0 * std::sqrt(2.0);
    ExpectFrame(
        [&](int x, int y) -> uint32_t {
            double dx = x - 31.5, dy = y - 23.5;
            return std::fabs(dx + dy) < reach && std::fabs(dx - dy) < reach ? 0x00FF00 : kBlack;
        },
        "eighth turn");
    sprite->Release();
}

TEST_F(Sprite2DTest, SquareCornersAndTextureCoordinates) {
    VTEXTURE big = MakeTexture(16, 16, Texel);
    Inspect* sprite = NewSprite(30, 2);
    sprite->AttachTexture(0, big);
    const VESKRECT uv[2] = {{0, 0, 16, 16}, {0, 0, 16, 16}};
    struct Case {
        bool filter;
        float l, t, r, b;
    } cases[] = {
        {false, 0.0f, 0.0f, 1.0f, 1.0f},
        // Bilinear: half a pixel inside the source rectangle, 0.5 to 15.5.
        {true, 0.5f / 16, 0.5f / 16, 15.5f / 16, 15.5f / 16},
    };
    for (const Case& c : cases) {
        Vesk3D::EnableFilter(c.filter);
        sprite->Begin();
        ASSERT_TRUE(sprite->DrawSquare({10, 20, 30, 40}, 0, uv, kWhite, 2));
        ASSERT_EQ(sprite->Stored(), 6u);
        // TL, TR, BR and BR, BL, TL, each shifted by half a pixel.
        const float xs[6] = {10, 40, 40, 40, 10, 10}, ys[6] = {20, 20, 60, 60, 60, 20};
        const bool left[6] = {true, false, false, false, true, true};
        const bool top[6] = {true, true, false, false, false, true};
        for (int i = 0; i < 6; ++i) {
            VESKVERTEX2D v = sprite->At(i);
            EXPECT_FLOAT_EQ(v.x, xs[i] - 0.5f) << i;
            EXPECT_FLOAT_EQ(v.y, ys[i] - 0.5f) << i;
            EXPECT_FLOAT_EQ(v.rhw, 1.0f);
            EXPECT_FLOAT_EQ(v.uv[0][0], left[i] ? c.l : c.r) << i << " filter " << c.filter;
            EXPECT_FLOAT_EQ(v.uv[0][1], top[i] ? c.t : c.b) << i << " filter " << c.filter;
            // Stage 1 has no texture: 0.0, although the stage count includes it.
            EXPECT_EQ(v.uv[1][0], 0.0f);
            EXPECT_EQ(v.uv[1][1], 0.0f);
        }
    }
    Vesk3D::EnableFilter(false);
    sprite->Release();
    VeskTexture::Release(big);
}

// The quad path's corners sample half a pixel inside with bilinear filtering: a black and a
// white texel stretched over two pixels leave the left pixel grey, where without the offset it
// samples the black texel's centre exactly.
TEST_F(Sprite2DTest, QuadPathTexelOffsetFollowsTheFilter) {
    VTEXTURE pair = MakeTexture(2, 1, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    CTexture* stages[1] = {pair};
    VESKRECT dst{0, 0, 2, 1}, src{0, 0, 2, 1};
    ClearFrame();
    Vesk3D::EnableFilter(true);
    VeskSimple::DrawQuad(dst, 0, &src, kWhite, stages, 1, 0, 0);
    uint32_t grey = Frame()[0] & 0xFF;
    EXPECT_GT(grey, 0x20u);
    EXPECT_LT(grey, 0x60u);
    Vesk3D::SetSamplerState(0, d3d::SAMP_ADDRESSU, d3d::TADDRESS_CLAMP);
    VeskTexture::SetTexelOffset(0.0f);  // linear filtering, no offset
    VeskSimple::DrawQuad(dst, 0, &src, kWhite, stages, 1, 0, 0);
    EXPECT_EQ(Frame()[0] & 0xFF, 0u);
    Vesk3D::EnableFilter(false);
    VeskTexture::Release(pair);
}

// Four segments: the first vertex straight above the centre at radius 2, and the segments'
// borders at -16384, 0, 16384, 32768: top, right, bottom, left.
TEST_F(Sprite2DTest, RingSegmentsStartAtTheTopAndRunClockwise) {
    Inspect* sprite = NewSprite(60, 1);
    sprite->AttachTexture(0, texture_);
    VESKRECT uv{0, 0, 8, 8};
    sprite->Begin();
    sprite->DrawRing(32, 24, 0, &uv, 5, 10, 0xFF0000FFu, 0xFFFF0000u, 4, 1.0f, 1);
    ASSERT_EQ(sprite->Stored(), 24u);
    const float dx[4] = {0, 10, 0, -10}, dy[4] = {-10, 0, 10, 0};
    for (int i = 0; i < 4; ++i) {
        VESKVERTEX2D v = sprite->At(6 * i);
        EXPECT_NEAR(v.x, 32 + dx[i] - 0.5f, 1e-4f) << i;
        EXPECT_NEAR(v.y, 24 + dy[i] - 0.5f, 1e-4f) << i;
        EXPECT_EQ(v.diffuse, 0xFFFF0000u);  // the outer radius takes colour 2
        EXPECT_FLOAT_EQ(v.uv[0][0], 0.0f);
        EXPECT_FLOAT_EQ(v.uv[0][1], 1.0f);
        // The inner corner of the segment's start: radius 1, colour 1, (uR, vB).
        VESKVERTEX2D inner = sprite->At(6 * i + 4);
        EXPECT_NEAR(inner.x, 32 + dx[i] / 2 - 0.5f, 1e-4f) << i;
        EXPECT_EQ(inner.diffuse, 0xFF0000FFu);
        EXPECT_FLOAT_EQ(inner.uv[0][0], 1.0f);
    }
    // No segments, nothing pushed.
    sprite->Begin();
    sprite->DrawRing(32, 24, 0, &uv, 5, 10, kWhite, kWhite, 0, 1.0f, 1);
    EXPECT_EQ(sprite->Stored(), 0u);
    sprite->Release();
}

// Each stage texture gains a reference and loses it with the sprite; stage 4 changes nothing.
TEST_F(Sprite2DTest, StageTexturesHoldReferences) {
    CSprite2D* sprite = VeskSprite2D::Create(6, 1, false);
    ASSERT_NE(sprite, nullptr);
    int32_t refs = texture_->GetRefCount();
    sprite->AttachTexture(4, texture_);
    EXPECT_EQ(texture_->GetRefCount(), refs);
    for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(sprite->GetTexture(s), nullptr);
    sprite->AttachTexture(2, texture_);
    EXPECT_EQ(texture_->GetRefCount(), refs + 1);
    EXPECT_EQ(sprite->GetTexture(2), texture_);
    sprite->Release();
    EXPECT_EQ(texture_->GetRefCount(), refs);
}

// Turned in space about the rectangle's centre: a half turn about y mirrors it left to right, a
// quarter turn about x lays it flat, its rows at the depths z - h / 2 and z + h / 2; a matrix
// places a rectangle of stage 0's source size centred on the origin.
TEST_F(Sprite2DTest, SquaresTurnedInSpaceAndByAMatrix) {
    Inspect* sprite = NewSprite(30, 1);
    const VESKRECT uv{0, 0, 8, 4};
    sprite->Begin();
    ASSERT_TRUE(sprite->DrawSquareRotateXYZ({10, 20, 8, 4}, 1000, &uv, kWhite, 0, 0x8000, 0, 1));
    // The first vertex is the top-left corner, now at the right.
    EXPECT_NEAR(sprite->At(0).x, 18 - 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->At(0).y, 20 - 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->At(0).z, 1000 / 65535.0f, 1e-6f);
    EXPECT_NEAR(sprite->At(1).x, 10 - 0.5f, 1e-4f);
    sprite->Begin();
    ASSERT_TRUE(sprite->DrawSquareRotateXYZ({10, 20, 8, 4}, 1000, &uv, kWhite, 0x4000, 0, 0, 1));
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(sprite->At(i).y, 22 - 0.5f, 1e-4f) << i;
        EXPECT_NEAR(std::fabs(sprite->At(i).z * 65535.0f - 1000), 2.0f, 1e-2f) << i;
    }
    EXPECT_NEAR(sprite->At(0).z + sprite->At(2).z, 2000 / 65535.0f, 1e-6f);  // top and bottom
    CMatrix move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 20, 500, 1);
    sprite->Begin();
    ASSERT_TRUE(sprite->DrawSquareMatrix(move, &uv, kWhite, 1));
    const float xs[6] = {26, 34, 34, 34, 26, 26}, ys[6] = {18, 18, 22, 22, 22, 18};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(sprite->At(i).x, xs[i] - 0.5f, 1e-4f) << i;
        EXPECT_NEAR(sprite->At(i).y, ys[i] - 0.5f, 1e-4f) << i;
        EXPECT_NEAR(sprite->At(i).z, 500 / 65535.0f, 1e-6f) << i;
    }
    sprite->Release();
}

// The builders answer their Push: the triangle builder keeps each vertex's colour, and a
// rectangle that does not fit any more is refused.
TEST_F(Sprite2DTest, BuildersAnswerTheirPush) {
    Inspect* sprite = NewSprite(9, 0);
    sprite->Begin();
    EXPECT_TRUE(sprite->DrawSquare({0, 0, 4, 4}, 0, nullptr, kWhite, 0));
    VESKVERTEX2D a = V(0, 0, 0xFF110000u), b = V(6, 0, 0xFF002200u), c = V(0, 6, 0xFF000033u);
    EXPECT_TRUE(sprite->DrawTriangleRotate(a, b, c, 0, 0));
    EXPECT_FALSE(sprite->DrawTriangleRotate(a, b, c, 0, 0));
    EXPECT_FALSE(sprite->DrawSquare({0, 0, 4, 4}, 0, nullptr, kWhite, 0));
    ASSERT_EQ(sprite->Stored(), 9u);
    EXPECT_EQ(sprite->At(6).diffuse, 0xFF110000u);
    EXPECT_EQ(sprite->At(8).diffuse, 0xFF000033u);
    EXPECT_NEAR(sprite->At(7).x, 5.5f, 1e-4f);
    sprite->Release();
}

// ---- log lines ----------------------------------------------------------------------------------

namespace fs = std::filesystem;

// The log's text without its mark-up, from the first fragment written after the header.
std::string LogText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    size_t body = text.find("alink=\"#444444\">\n");
    text = body == std::string::npos ? text : text.substr(body + 17);
    text = std::regex_replace(text, std::regex("<BR>\n?"), "\n");
    return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

TEST_F(Draw2DTest, CreationAndDestructionLogLines) {
    fs::path dir = fs::temp_directory_path() / ("qv_prim_log_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Vesk::SetLogFileName((dir / "VeskLog.html").c_str());
    ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
    size_t start = LogText(dir / "VeskLog.html").size();
    CSprite2D* sprite = VeskSprite2D::Create(6, 1, false);
    ASSERT_NE(sprite, nullptr);
    sprite->Release();
    EXPECT_EQ(VeskSprite2D::Create(6, 5, false), nullptr);
    CPoint2D* points = VeskPoint2D::GetManager()->Create(4);
    ASSERT_NE(points, nullptr);
    points->SetName("dots");
    points->Release();
    CPrimitive2D* sorted = VeskPrimitive2D::GetManager()->Create(3, 0, true);
    ASSERT_NE(sorted, nullptr);
    sorted->Release();
    std::string text = LogText(dir / "VeskLog.html").substr(start);
    Vesk::LogClose();
    Vesk::SetLogFileName("");
    fs::remove_all(dir);
    EXPECT_EQ(text,
              "CSprite2D::Create : 描画用頂点バッファ生成 : 頂点保存用バッファ生成 :  VERTEX COUNT "
              "[    6 ] : VERTEX SIZE [  28BYTE ] : Success!\n"
              "CSprite2D Destruct\nCPrimitive2D Destruct\n"
              "CSprite2D::CreateFailed!\nCSprite2D Destruct\nCPrimitive2D Destruct\n"
              "CPoint2D::CreateCPoint2D::Create描画用頂点バッファ生成 : 頂点保存用バッファ生成 { \n"
              "　　 }  VERTEX COUNT [    4 ] : VERTEX SIZE [  20BYTE ] : Success!\nSuccess!\n"
              "CPoint2D Destruct [dots]\n"
              "CPrimitive2D::Create : 描画用頂点バッファ生成 : 頂点ソート用バッファ生成 : "
              "頂点ソート用リストバッファ生成 :  VERTEX COUNT [    3 ] : VERTEX SIZE [  20BYTE ] : "
              "Success!\nCPrimitive2D Destruct\n");
}

}  // namespace
