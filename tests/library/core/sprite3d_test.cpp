// 3D sprites: a textured rectangle placed by a matrix, drawn through the device's transform
// stage and compared pixel by pixel; stage textures and their references; the batch's room
// and its redraw after a device reset; the corners the quad, ring, cylinder and strip builders
// store, a ring drawn, and the log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "library/3d/matrix.h"
#include "library/3d/vesk_sprite3d.h"
#include "library/core/log.h"
#include "library/core/vesk_math.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

uint32_t Texel(int x, int y) {
    return 0xFF000000u | uint32_t(x * 32 + 16) << 16 | uint32_t(y * 32 + 8) << 8 | 0x40u;
}

// A sprite whose stored vertices can be read back.
struct Inspect : CSprite3D {
    using CSprite3D::CSprite3D;
    VESKVERTEX3D At(uint32_t i) const {
        VESKVERTEX3D v{};
        std::memcpy(&v, store_ + i * vertexSize_, vertexSize_);
        return v;
    }
};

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
    sprite->SetTexture(0, texture_);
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
    sprite->SetTexture(0, texture_);
    sprite->SetTexture(0, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    sprite->SetTexture(4, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    EXPECT_EQ(sprite->GetTexture(4), nullptr);
    sprite->SetTexture(1, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 2);
    sprite->SetTexture(1, nullptr);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    sprite->SetTexture(0, nullptr);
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

    sprite->SetTexture(2, texture_);
    EXPECT_EQ(texture_->GetRefCount(), base + 1);
    sprite->Release();
    EXPECT_EQ(texture_->GetRefCount(), base);
}

// A batch of 6 vertices takes one rectangle; the second is refused and counted. After a device
// loss and reset the kept batch draws again without a new push.
TEST_F(Sprite3DTest, FullBatchDropsAndResetRedraws) {
    CSprite3D* sprite = VeskSprite3D::Create(6, 1);
    ASSERT_NE(sprite, nullptr);
    sprite->SetTexture(0, texture_);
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
    auto* sprite = new Inspect(VeskSprite3D::GetManager());
    ASSERT_TRUE(sprite->Create(6, 3));
    sprite->SetTexture(0, texture_);
    sprite->SetTexture(2, texture_);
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

// What one stored vertex should hold: position, colour and the stage-0 coordinates.
struct Expected {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void ExpectVertices(const Inspect& sprite, const std::vector<Expected>& expected,
                    const char* what) {
    ASSERT_EQ(sprite.GetVertexCount(), expected.size()) << what;
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const VESKVERTEX3D v = sprite.At(i);
        const Expected& e = expected[i];
        EXPECT_NEAR(v.x, e.x, 1e-4f) << what << " vertex " << i;
        EXPECT_NEAR(v.y, e.y, 1e-4f) << what << " vertex " << i;
        EXPECT_NEAR(v.z, e.z, 1e-4f) << what << " vertex " << i;
        EXPECT_EQ(v.diffuse, e.colour) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(v.uv[0][0], e.u) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(v.uv[0][1], e.v) << what << " vertex " << i;
    }
}

// The directions of the five angles a ring or cylinder of four segments passes: it starts a
// quarter turn back from +x (at -y) and steps a quarter turn.
constexpr float kDir[5][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Rings and cylinders of four segments, and quads, with their corners, colours and texture
// coordinates, plain and under a placement that turns a quarter turn about z and moves by
// (100, 0, 0): the quad takes the move, the ring and cylinder only the turn.
TEST_F(Sprite3DTest, QuadRingAndCylinderCornersAsTables) {
    auto* sprite = new Inspect(VeskSprite3D::GetManager());
    ASSERT_TRUE(sprite->Create(64, 1));
    sprite->SetTexture(0, texture_);  // 8 x 8, no texel offset
    // Rectangle (0, 2)-(8, 6): U 0..1; the ring and cylinder scale y by the V scale 0.5 first.
    const VESKRECT rect{0, 2, 8, 4};
    const float v0 = 2.0f / 8, v1 = 6.0f / 8, sv0 = 1.0f / 8, sv1 = 3.0f / 8;
    const uint32_t c1 = 0xFF112233u, c2 = 0xFF445566u;
    const CMatrix plain = CMatrix().Identity();
    const CMatrix turned(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1);
    // Where the placement takes a local point (translation left out).
    auto turn = [](float x, float y) { return std::pair<float, float>(-y, x); };

    for (bool isTurned : {false, true}) {
        const CMatrix& m = isTurned ? turned : plain;
        auto place = [&](float x, float y, float z, uint32_t colour, float u, float v) {
            if (isTurned) std::tie(x, y) = turn(x, y);
            return Expected{x + 10, y + 20, z + 30, colour, u, v};
        };

        // Quad 4 x 2: A (2, 1) left top, B (-2, 1) right top, C (-2, -1) right bottom,
        // D (2, -1) left bottom; triangles A B C, C D A.
        sprite->Begin();
        sprite->PushQuad(m, 10, 20, 30, 4, 2, &rect, c1, 1);
        {
            auto q = [&](float x, float y, float u, float v) {
                Expected e = place(x, y, 0, c1, u, v);
                if (isTurned) e.x += 100;
                return e;
            };
            const Expected a = q(2, 1, 0, v0), b = q(-2, 1, 1, v0), c = q(-2, -1, 1, v1),
                           d = q(2, -1, 0, v1);
            ExpectVertices(*sprite, {a, b, c, c, d, a}, isTurned ? "turned quad" : "quad");
        }

        // Ring between radius 1 (colour 1, right edge) and 2 (colour 2, left edge): per
        // segment A (first angle, outer, bottom), B (second, outer, top), C (first, inner,
        // bottom), D (second, inner, top); triangles A B C and B D C.
        sprite->Begin();
        sprite->PushRing(m, 10, 20, 30, &rect, 1, 2, c1, c2, 4, 0.5f, 1);
        {
            std::vector<Expected> want;
            for (int i = 0; i < 4; ++i) {
                auto at = [&](int k, float r, uint32_t c, float u, float v) {
                    return place(kDir[i + k][0] * r, kDir[i + k][1] * r, 0, c, u, v);
                };
                const Expected a = at(0, 2, c2, 0, sv1), b = at(1, 2, c2, 0, sv0),
                               c = at(0, 1, c1, 1, sv1), d = at(1, 1, c1, 1, sv0);
                want.insert(want.end(), {a, b, c, b, d, c});
            }
            ExpectVertices(*sprite, want, isTurned ? "turned ring" : "ring");
        }

        // Cylinder radius 2, height 6: A (first angle, z -3, right top), B (first, +3, left
        // top), C (second, +3, left bottom), D (second, -3, right bottom); A B C, C D A.
        sprite->Begin();
        sprite->PushCylinder(m, 10, 20, 30, &rect, 2, 6, c1, 4, 0.5f, 1);
        {
            std::vector<Expected> want;
            for (int i = 0; i < 4; ++i) {
                auto at = [&](int k, float z, float u, float v) {
                    return place(kDir[i + k][0] * 2, kDir[i + k][1] * 2, z, c1, u, v);
                };
                const Expected a = at(0, -3, 1, sv0), b = at(0, 3, 0, sv0), c = at(1, 3, 0, sv1),
                               d = at(1, -3, 1, sv1);
                want.insert(want.end(), {a, b, c, c, d, a});
            }
            ExpectVertices(*sprite, want, isTurned ? "turned cylinder" : "cylinder");
        }
    }
    sprite->Release();
}

// The three ribbons through three points: each point reaches its width to either side along
// the plane's second axis, turned by its angle (the middle point a quarter turn); u is 0 on the
// minus side and 1 on the plus side, v runs 0, 0.5, 1; segment i is (M_i, P_i, M_i+1) and
// (M_i+1, P_i+1, P_i).
TEST_F(Sprite3DTest, StripsThroughPointsAsTables) {
    using Builder =
        void (CSprite3D::*)(const float*, const float*, const float*, const float*, const uint32_t*,
                            const uint32_t*, uint32_t, const VESKRECT*);
    struct Case {
        const char* what;
        Builder push;
        // The point moved by the offset (ox, oy) times sign.
        Expected (*corner)(float x, float y, float z, float ox, float oy, float sign);
    };
    const Case cases[] = {
        {"XY", &CSprite3D::PushStripXY,
         [](float x, float y, float z, float ox, float oy, float k) {
             return Expected{x + k * ox, y + k * oy, z, 0, 0, 0};
         }},
        {"YZ", &CSprite3D::PushStripYZ,
         [](float x, float y, float z, float ox, float oy, float k) {
             return Expected{x, y + k * oy, z + k * ox, 0, 0, 0};
         }},
        {"XZ", &CSprite3D::PushStripXZ,
         [](float x, float y, float z, float ox, float oy, float k) {
             return Expected{x + k * ox, y, z + k * oy, 0, 0, 0};
         }},
    };
    const float x[3] = {0, 10, 20}, y[3] = {1, 2, 3}, z[3] = {5, 6, 7}, width[3] = {1, 2, 3};
    const uint32_t angle[3] = {0, 0x4000, 0};
    const uint32_t colour[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    // (0, width) turned: (0, w) at angle 0, (-w, 0) at a quarter turn.
    const float ox[3] = {0, -2, 0}, oy[3] = {1, 0, 3};
    const VESKRECT rect{0, 0, 8, 8};

    auto* sprite = new Inspect(VeskSprite3D::GetManager());
    ASSERT_TRUE(sprite->Create(64, 1));
    sprite->SetTexture(0, texture_);
    for (const Case& c : cases) {
        std::vector<Expected> m, p;
        for (int i = 0; i < 3; ++i) {
            Expected e = c.corner(x[i], y[i], z[i], ox[i], oy[i], -1);
            e.colour = colour[i];
            e.u = 0;
            e.v = 0.5f * i;
            m.push_back(e);
            e = c.corner(x[i], y[i], z[i], ox[i], oy[i], +1);
            e.colour = colour[i];
            e.u = 1;
            e.v = 0.5f * i;
            p.push_back(e);
        }
        sprite->Begin();
        (sprite->*c.push)(x, y, z, width, angle, colour, 3, &rect);
        ExpectVertices(*sprite,
                       {m[0], p[0], m[1], m[1], p[1], p[0], m[1], p[1], m[2], m[2], p[2], p[1]},
                       c.what);

        // Two points make exactly two triangles, v from the top to the bottom.
        sprite->Begin();
        (sprite->*c.push)(x, y, z, width, angle, colour, 2, &rect);
        ASSERT_EQ(sprite->GetVertexCount(), 6u) << c.what;
        EXPECT_FLOAT_EQ(sprite->At(0).uv[0][1], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(sprite->At(2).uv[0][1], 1.0f) << c.what;

        // One point, or a missing array, makes nothing.
        sprite->Begin();
        (sprite->*c.push)(x, y, z, width, angle, colour, 1, &rect);
        (sprite->*c.push)(x, y, z, nullptr, angle, colour, 3, &rect);
        (sprite->*c.push)(x, y, z, width, angle, nullptr, 3, &rect);
        EXPECT_EQ(sprite->GetVertexCount(), 0u) << c.what;
        EXPECT_EQ(sprite->GetRequestCount(), 0) << c.what;
    }
    sprite->Release();
}

// A full batch keeps what fitted and takes nothing past its capacity; each later segment still
// asks, and is refused at its first triangle. No segments, or a negative count, ask for nothing.
TEST_F(Sprite3DTest, BuildersStopAtTheBatchCapacity) {
    const float x[3] = {0, 1, 2}, y[3] = {}, z[3] = {}, width[3] = {1, 1, 1};
    const uint32_t angle[3] = {}, colour[3] = {1, 2, 3};
    const VESKRECT rect{0, 0, 8, 8};
    const CMatrix m = CMatrix().Identity();
    struct Case {
        const char* what;
        uint32_t capacity;
        std::function<void(CSprite3D*)> push;
        uint32_t kept;
        int32_t asked;
    };
    const Case cases[] = {
        {"quad", 3, [&](CSprite3D* s) { s->PushQuad(m, 0, 0, 0, 2, 2, &rect, 1, 1); }, 3, 6},
        {"ring of 4 in 9", 9,
         [&](CSprite3D* s) { s->PushRing(m, 0, 0, 0, &rect, 1, 2, 1, 2, 4, 1, 1); }, 9, 18},
        {"cylinder of 4 in 12", 12,
         [&](CSprite3D* s) { s->PushCylinder(m, 0, 0, 0, &rect, 1, 2, 1, 4, 1, 1); }, 12, 18},
        {"strip of 3 in 8", 8,
         [&](CSprite3D* s) { s->PushStripXZ(x, y, z, width, angle, colour, 3, &rect); }, 6, 9},
        {"ring of 0", 9, [&](CSprite3D* s) { s->PushRing(m, 0, 0, 0, &rect, 1, 2, 1, 2, 0, 1, 1); },
         0, 0},
        {"cylinder of -1", 9,
         [&](CSprite3D* s) { s->PushCylinder(m, 0, 0, 0, &rect, 1, 2, 1, -1, 1, 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        auto* sprite = new Inspect(VeskSprite3D::GetManager());
        ASSERT_TRUE(sprite->Create(c.capacity, 1));
        sprite->Begin();
        c.push(sprite);
        EXPECT_EQ(sprite->GetVertexCount(), c.kept) << c.what;
        EXPECT_EQ(sprite->GetRequestCount(), c.asked) << c.what;
        sprite->Release();
    }
}

// A ring of more than 32768 segments still walks its angles evenly: segment i begins at
// i x 65536 / n - 0x4000, a product past 32 bits for the later segments.
TEST_F(Sprite3DTest, RingOfManySegmentsKeepsItsAngles) {
    const int32_t n = 40000;
    const int32_t i = 36000;
    auto* sprite = new Inspect(VeskSprite3D::GetManager());
    ASSERT_TRUE(sprite->Create(uint32_t(n) * 6, 0));
    sprite->Begin();
    sprite->PushRing(CMatrix().Identity(), 0, 0, 0, nullptr, 1, 2, 1, 2, n, 1, 0);
    ASSERT_EQ(sprite->GetVertexCount(), uint32_t(n) * 6);
    const uint32_t a0 = uint32_t(int64_t(i) * 65536 / n - 0x4000);
    const VESKVERTEX3D a = sprite->At(uint32_t(i) * 6);
    EXPECT_FLOAT_EQ(a.x, 2 * VeskMath::Cos(a0));
    EXPECT_FLOAT_EQ(a.y, 2 * VeskMath::Sin(a0));
    sprite->Release();
}

// A ring of four segments drawn through the device: the band between the inner and the outer
// square of corners, here the diamond band 8 < |dx| + |dy| < 16 about (32, 24).
TEST_F(Sprite3DTest, RingDrawsItsDiamondBand) {
    CSprite3D* sprite = VeskSprite3D::Create(24, 0);
    ASSERT_NE(sprite, nullptr);
    sprite->Begin();
    sprite->PushRing(CMatrix().Identity(), 32, 24, 0, nullptr, 8, 16, 0xFFFFFFFFu, 0xFFFFFFFFu, 4,
                     1, 0);
    sprite->End();
    ClearFrame();
    ASSERT_TRUE(Vesk3D::BeginScene());
    sprite->Render();
    Vesk3D::EndScene();
    // Pixels clear of the two edges must be exactly in or out; the edges themselves follow the
    // fill rule and are not checked.
    const std::vector<uint32_t> frame = Frame();
    int wrong = 0;
    std::string map;
    for (int py = 0; py < H; ++py) {
        for (int px = 0; px < W; ++px) {
            const int d = std::abs(px - 32) + std::abs(py - 24);
            const bool edge = std::abs(d - 8) <= 1 || std::abs(d - 16) <= 1;
            const uint32_t want = d > 8 && d < 16 ? 0xFFFFFFu : kBlack;
            const bool bad = !edge && frame[py * W + px] != want;
            wrong += bad;
            map += bad ? 'X' : frame[py * W + px] == kBlack ? '.' : 'o';
        }
        map += '\n';
    }
    EXPECT_EQ(wrong, 0) << map;
    sprite->Release();
}

// Creation writes its line heads and the batch's lines; destruction writes the sprite's line,
// then the batch's with the name.
TEST_F(Sprite3DTest, CreationAndDestructionLogLines) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("qv_sprite3d_log_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "VeskLog.html";
    auto text = [&file] {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string t = std::regex_replace(all.str(), std::regex("<BR>\n?"), "\n");
        return std::regex_replace(t, std::regex("<[^>]*>"), "");
    };
    Vesk::SetLogFileName(file.c_str());
    ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
    const size_t start = text().size();
    CSprite3D* sprite = VeskSprite3D::Create(6, 1);
    ASSERT_NE(sprite, nullptr);
    sprite->SetName("ring");
    sprite->Release();
    const std::string lines = text().substr(start);
    Vesk::LogClose();
    Vesk::SetLogFileName("");
    fs::remove_all(dir);
    EXPECT_EQ(
        lines,
        "CSprite3D::CreateCSprite3D::Create : CPrimitive3D::Create描画用頂点バッファ生成 : "
        "頂点保存用バッファ生成 { \n　　 }  VERTEX COUNT [    6 ] : VERTEX SIZE [  24BYTE ] : "
        "Success!\n : Success!Success!\n"
        "CSprite3D Destruct\nCPrimitive3D Destruct [ring]\n");
}

}  // namespace
