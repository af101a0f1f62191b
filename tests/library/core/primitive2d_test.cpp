// The 2D primitives drawn into a 64 x 48 back buffer and compared pixel by pixel: the quad path,
// triangle batches with clipping, capacity and depth sorting, points, lines, device reset, and
// the zoom and perspective steps. Expected pictures come from the geometry: vertices move by
// -0.5 after the screen scale, pixel centres lie at integers, and the top-left rule decides the
// pixels whose centres lie on an edge.
#include <gtest/gtest.h>

#include <cmath>

#include "library/core/primitive2d_base.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr uint32_t kOpaque = 0xFF000000u;

// Reads back what a batch stored (the store is the batch's own memory).
template <class Base>
class Inspect : public Base {
  public:
    using Base::Base;
    uint32_t Stored() const { return this->storedCount_; }
    VESKVERTEX2D At(uint32_t i) const {
        VESKVERTEX2D v;
        std::memset(&v, 0, sizeof v);
        std::memcpy(&v, this->store_ + i * this->vertexSize_, this->vertexSize_);
        return v;
    }
};

uint32_t Polygons() {
    return Vesk::App().polygons;
}

// ---- the quad path ------------------------------------------------------------------------------

TEST_F(Draw2DTest, QuadPathCoversItsDestinationAndTurnsAboutThePivot) {
    struct Case {
        uint32_t angle;
        int32_t pivotX;
        int left, top, right, bottom;  // pixels covered, inclusive
    } cases[] = {
        // (10, 8) 20 x 12: after the half-pixel shift the edges lie at 9.5 .. 29.5, 7.5 .. 19.5.
        {0, 0, 10, 8, 29, 19},
        {0, 10, 10, 8, 29, 19},  // unturned, the pivot changes nothing
        // A quarter turn about the centre (20, 14): 12 wide, 20 high.
        {16384, 0, 14, 4, 25, 23},
        // About (30, 14): x 24 .. 36, y -6 .. 14, cut by the top of the screen.
        {16384, 10, 24, 0, 35, 13},
    };
    for (const Case& c : cases) {
        ClearFrame();
        uint32_t before = Polygons();
        VESKRECT dst{10, 8, 20, 12}, uv{0, 0, 16, 16};
        CTexture* none = nullptr;
        VeskSimple::DrawQuad(dst, c.angle, &uv, kOpaque | kGreen, &none, 1, c.pivotX, 0);
        EXPECT_EQ(Polygons() - before, 2u);
        ExpectFrame(
            [&](int x, int y) {
                return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom ? kGreen : kBlack;
            },
            ("angle " + std::to_string(c.angle) + " pivot " + std::to_string(c.pivotX)).c_str());
    }
}

// Counts outside 3 to 256 and more than four stages draw nothing (they would run past the
// shared buffer or the callers' arrays).
TEST_F(Draw2DTest, QuadPathRefusesCountsItCannotHold) {
    VESKVERTEX2D fan[257];
    for (VESKVERTEX2D& v : fan) v = V(0, 0, kOpaque | kRed);
    fan[1] = V(60, 0, kOpaque | kRed);
    fan[2] = V(60, 40, kOpaque | kRed);
    for (uint32_t count : {2u, 257u}) {
        uint32_t before = Polygons();
        VeskSimple::DrawPrimitive(fan, count, nullptr, 0);
        EXPECT_EQ(Polygons(), before) << count;
    }
    VESKRECT dst{0, 0, 10, 10}, uv[5] = {};
    CTexture* none[5] = {};
    uint32_t before = Polygons();
    VeskSimple::DrawQuad(dst, 0, uv, kOpaque | kRed, none, 5, 0, 0);
    EXPECT_EQ(Polygons(), before);
    ExpectFrame([](int, int) { return kBlack; }, "nothing drawn");
    // The vertices stay in screen pixels of the caller until a fan is drawn.
    VeskSimple::DrawPrimitive(fan, 3, nullptr, 0);
    EXPECT_FLOAT_EQ(fan[1].x, 59.5f);
    EXPECT_FLOAT_EQ(fan[1].y, -0.5f);
}

// ---- triangle batches ---------------------------------------------------------------------------

// The right triangle (8, 4), (40, 4), (8, 36): after the shift its legs lie at x = 7.5 and
// y = 3.5 and its hypotenuse on x + y = 43, a right edge that keeps the pixels on it out.
bool InTriangle(int x, int y) {
    return x >= 8 && y >= 4 && x + y < 43;
}

TEST_F(Draw2DTest, TriangleBatchDrawsClippedTrianglesAsTheScissorCutsThem) {
    struct Case {
        const char* what;
        bool scissor;
        d3d::Rect rect;
        int32_t requests;
        std::function<bool(int, int)> inside;
    } cases[] = {
        {"whole", false, {}, 3, InTriangle},
        // The right edge x = 24 cuts the corner (39.5, 3.5): a quadrilateral, a fan of two.
        {"cut right",
         true,
         {0, 0, 24, 47},
         6,
         [](int x, int y) { return InTriangle(x, y) && x < 24; }},
        // The left edge x = 16 cuts both left corners off: one triangle remains.
        {"cut left",
         true,
         {16, 0, 63, 47},
         3,
         [](int x, int y) { return InTriangle(x, y) && x >= 16; }},
        {"outside", true, {50, 0, 63, 47}, 0, [](int, int) { return false; }},
    };
    for (const Case& c : cases) {
        CPrimitive2D* batch = VeskPrimitive2D::GetManager()->Create(30, 0, false);
        ASSERT_NE(batch, nullptr);
        if (c.scissor) batch->SetScissor(&c.rect);
        ClearFrame();
        const VESKVERTEX2D tri[3] = {V(8, 4, kOpaque | kRed), V(40, 4, kOpaque | kRed),
                                     V(8, 36, kOpaque | kRed)};
        batch->Begin();
        EXPECT_TRUE(batch->Push(tri, 1)) << c.what;
        batch->End();
        uint32_t before = Polygons();
        batch->Render();
        EXPECT_EQ(batch->GetRequestCount(), c.requests) << c.what;
        EXPECT_EQ(Polygons() - before, uint32_t(c.requests / 3)) << c.what;
        ExpectFrame([&](int x, int y) { return c.inside(x, y) ? kRed : kBlack; }, c.what);
        batch->Release();
    }
}

TEST_F(Draw2DTest, TriangleClippingAtTheScissorEdges) {
    auto* batch = new Inspect<CPrimitive2D>(VeskPrimitive2D::GetManager());
    ASSERT_TRUE(batch->Create(30, 0, false));
    d3d::Rect r{8, 8, 40, 24};
    batch->SetScissor(&r);
    struct Case {
        const char* what;
        VESKVERTEX2D tri[3];
        int32_t requests;
    } cases[] = {
        // Lying on the left edge (x = 8 after the shift) it stays whole.
        {"on the left edge", {V(8.5f, 10, 0), V(20, 10, 0), V(8.5f, 20, 0)}, 3},
        {"left of it", {V(0, 10, 0), V(8, 10, 0), V(0, 20, 0)}, 0},
        // Covering the rectangle, it comes out as the rectangle: a fan of two.
        {"covering", {V(0, 0, 0), V(128, 0, 0), V(0, 128, 0)}, 6},
    };
    for (const Case& c : cases) {
        batch->Begin();
        EXPECT_TRUE(batch->Push(c.tri, 1)) << c.what;
        EXPECT_EQ(batch->GetRequestCount(), c.requests) << c.what;
    }
    // The covering triangle's corners are the rectangle's.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (uint32_t i = 0; i < batch->Stored(); ++i) {
        VESKVERTEX2D v = batch->At(i);
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    EXPECT_NEAR(minX, 8.0f, 1e-4f);
    EXPECT_NEAR(maxX, 40.0f, 1e-4f);
    EXPECT_NEAR(minY, 8.0f, 1e-4f);
    EXPECT_NEAR(maxY, 24.0f, 1e-4f);
    // A triangle that cuts the two top corners off leaves a hexagon: a fan of four.
    const VESKVERTEX2D corners[3] = {V(24, -6, 0), V(52, 30, 0), V(-4, 30, 0)};
    batch->Begin();
    EXPECT_TRUE(batch->Push(corners, 1));
    EXPECT_EQ(batch->GetRequestCount(), 12);
    batch->Release();
}

// Capacity counts vertices: 6 take two triangles; the third is refused, alone or within one
// Push, and what came before stays and is drawn.
TEST_F(Draw2DTest, FullTriangleBatchRefusesTheRest) {
    CPrimitive2D* batch = VeskPrimitive2D::GetManager()->Create(6, 0, false);
    ASSERT_NE(batch, nullptr);
    // Three 8 x 8 squares' upper-left halves in a row.
    VESKVERTEX2D tris[9];
    for (int i = 0; i < 3; ++i) {
        float x = 4 + 16.0f * i;
        tris[3 * i] = V(x, 4, kOpaque | kBlue);
        tris[3 * i + 1] = V(x + 8, 4, kOpaque | kBlue);
        tris[3 * i + 2] = V(x, 12, kOpaque | kBlue);
    }
    batch->Begin();
    EXPECT_TRUE(batch->Push(tris, 1));
    EXPECT_TRUE(batch->Push(tris + 3, 1));
    EXPECT_FALSE(batch->Push(tris + 6, 1));
    batch->Begin();
    EXPECT_FALSE(batch->Push(tris, 3));
    EXPECT_EQ(batch->GetRequestCount(), 9);  // the refused triangle counts as requested
    batch->End();
    batch->Render();
    ExpectFrame(
        [](int x, int y) {
            for (int i = 0; i < 2; ++i) {
                int dx = x - (4 + 16 * i), dy = y - 4;
                if (dx >= 0 && dy >= 0 && dx + dy < 7) return kBlue;
            }
            return kBlack;
        },
        "two of three");
    // Resize empties the batch: nothing is drawn until new triangles come.
    EXPECT_TRUE(batch->Resize(9));
    ClearFrame();
    batch->Render();
    ExpectFrame([](int, int) { return kBlack; }, "after resize");
    batch->Begin();
    EXPECT_TRUE(batch->Push(tris, 3));
    batch->Release();
}

// Sorted batches draw the deeper triangle first, whatever the push order; a triangle at depth
// 1.0 is beyond the buckets and dropped.
TEST_F(Draw2DTest, SortedBatchDrawsDeepestFirst) {
    CPrimitive2D* batch = VeskPrimitive2D::GetManager()->Create(15, 0, true);
    ASSERT_NE(batch, nullptr);
    auto square = [](float x, uint32_t colour, float z, VESKVERTEX2D* out) {
        out[0] = V(x, 8, colour, z), out[1] = V(x + 16, 8, colour, z);
        out[2] = V(x + 16, 24, colour, z), out[3] = V(x + 16, 24, colour, z);
        out[4] = V(x, 24, colour, z), out[5] = V(x, 8, colour, z);
    };
    VESKVERTEX2D near[6], far[6], beyond[3];
    square(8, kOpaque | kRed, 0.25f * 65535, near);
    square(16, kOpaque | kGreen, 0.75f * 65535, far);
    beyond[0] = V(0, 0, kOpaque | kBlue, 65535);
    beyond[1] = V(60, 0, kOpaque | kBlue, 65535);
    beyond[2] = V(0, 40, kOpaque | kBlue, 65535);
    batch->Begin();
    EXPECT_TRUE(batch->Push(near, 2));
    EXPECT_TRUE(batch->Push(far, 2));
    EXPECT_TRUE(batch->Push(beyond, 1));
    batch->End();
    uint32_t before = Polygons();
    batch->Render();
    EXPECT_EQ(Polygons() - before, 4u);
    ExpectFrame(
        [](int x, int y) {
            if (y < 8 || y >= 24) return kBlack;
            if (x >= 8 && x < 24) return kRed;  // the nearer square, drawn last
            if (x >= 24 && x < 32) return kGreen;
            return kBlack;
        },
        "near over far");
    batch->Release();
}

// After a device loss and reset every batch shows what it showed before, without new pushes.
TEST_F(Draw2DTest, BatchesRedrawTheirStoreAfterADeviceReset) {
    CPrimitive2D* batch = VeskPrimitive2D::GetManager()->Create(3, 0, false);
    CPoint2D* points = VeskPoint2D::GetManager()->Create(4);
    ASSERT_NE(batch, nullptr);
    ASSERT_NE(points, nullptr);
    const VESKVERTEX2D tri[3] = {V(8, 4, kOpaque | kRed), V(40, 4, kOpaque | kRed),
                                 V(8, 36, kOpaque | kRed)};
    const VESKVERTEX2D dot = V(50, 40, kOpaque | kGreen);
    batch->Begin();
    ASSERT_TRUE(batch->Push(tri, 1));
    batch->End();
    points->Begin();
    ASSERT_TRUE(points->Push(&dot, 1));
    points->End();
    Vesk3D::ResetDevice(true);
    EXPECT_EQ(Vesk3D::GetDevice()->TestCooperativeLevel(), d3d::D3D_OK);  // buffers let go
    Vesk3D::SetBlendMode(0);
    ClearFrame();
    batch->Render();
    points->Render();
    // The point (50, 40) is stored at (49.5, 39.5) and lights the pixel whose centre is (49, 39).
    ExpectFrame(
        [](int x, int y) {
            if (x == 49 && y == 39) return kGreen;
            return InTriangle(x, y) ? kRed : kBlack;
        },
        "after reset");
    batch->Release();
    points->Release();
}

// ---- points and lines ---------------------------------------------------------------------------

TEST_F(Draw2DTest, PointsRoundToPixelsAndKeepInsideTheScissor) {
    auto* points = new Inspect<CPoint2D>(VeskPoint2D::GetManager());
    ASSERT_TRUE(points->Create(8));
    d3d::Rect r{4, 4, 20, 20};
    points->SetScissor(&r);
    const VESKVERTEX2D in[] = {
        V(10.5f, 20.4f, kOpaque | kRed),  // (11, 20), stored at (10.5, 19.5)
        V(20, 10, kOpaque | kGreen),      // on the right edge: kept
        V(21, 10, kOpaque | kBlue),       // a pixel beyond: skipped, not counted
        V(10, 2, kOpaque | kBlue),        // above the top
    };
    points->Begin();
    EXPECT_TRUE(points->Push(in, 4));
    EXPECT_EQ(points->GetRequestCount(), 2);
    ASSERT_EQ(points->Stored(), 2u);
    EXPECT_FLOAT_EQ(points->At(0).x, 10.5f);
    EXPECT_FLOAT_EQ(points->At(0).y, 19.5f);
    points->End();
    uint32_t before = Polygons();
    points->Render();
    EXPECT_EQ(Polygons() - before, 2u);
    ExpectFrame(
        [](int x, int y) {
            if (x == 10 && y == 19) return kRed;
            if (x == 19 && y == 9) return kGreen;
            return kBlack;
        },
        "points");
    // The request count of points runs on from creation.
    points->Begin();
    EXPECT_TRUE(points->Push(in, 1));
    EXPECT_EQ(points->GetRequestCount(), 3);
    points->Release();
}

// A batch for 4 vertices takes 3 points or 1 line; the next one is refused.
TEST_F(Draw2DTest, FullPointAndLineBatchesRefuseTheRest) {
    CPoint2D* points = VeskPoint2D::GetManager()->Create(4);
    CLine2D* lines = VeskLine2D::GetManager()->Create(4);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(lines, nullptr);
    VESKVERTEX2D v[4] = {V(1, 1, kOpaque | kRed), V(3, 1, kOpaque | kRed), V(5, 1, kOpaque | kRed),
                         V(7, 1, kOpaque | kRed)};
    points->Begin();
    EXPECT_FALSE(points->Push(v, 4));
    lines->Begin();
    EXPECT_TRUE(lines->Push(v, 1));
    EXPECT_FALSE(lines->Push(v + 2, 1));
    points->End();
    points->Render();
    ExpectFrame([](int x, int y) { return y == 0 && (x == 0 || x == 2 || x == 4) ? kRed : kBlack; },
                "three points");
    points->Release();
    lines->Release();
}

TEST_F(Draw2DTest, LinesAreClippedToTheScissor) {
    auto* lines = new Inspect<CLine2D>(VeskLine2D::GetManager());
    ASSERT_TRUE(lines->Create(16));
    d3d::Rect r{10, 4, 60, 40};
    lines->SetScissor(&r);
    // From (29.5, 9.5) inside to (3.5, 9.5) beyond the left edge: t = 19.5 / 26 = 0.75.
    VESKVERTEX2D l[4] = {V(30, 10, kOpaque | 0x0000FF, 0), V(4, 10, kOpaque | 0x0000FF, 65535),
                         V(20, 1, kOpaque | kRed), V(40, 2, kOpaque | kRed)};  // above the top
    lines->Begin();
    EXPECT_TRUE(lines->Push(l, 2));
    EXPECT_EQ(lines->GetRequestCount(), 2);
    ASSERT_EQ(lines->Stored(), 2u);
    VESKVERTEX2D end = lines->At(1);
    EXPECT_FLOAT_EQ(end.x, 10.0f);
    EXPECT_FLOAT_EQ(end.y, 9.5f);
    EXPECT_FLOAT_EQ(end.z, 0.75f);
    lines->End();
    lines->Render();
    // The line steps over the pixels between its ends, the end itself left out.
    ExpectFrame([](int x, int y) { return y == 10 && x >= 11 && x <= 29 ? kBlue : kBlack; },
                "clipped line");
    // Colours are interpolated per channel and truncated.
    VESKVERTEX2D a = V(0, 0, 0xFF00FF10u), b = V(1, 0, 0x01FF0000u), c;
    a.uv[3][1] = 2.0f;
    CPrimitive2DBase::InterpolateVertex(a, b, &c, 0.75f);
    EXPECT_EQ(c.diffuse, 0x40BF3F04u);
    EXPECT_FLOAT_EQ(c.x, 0.75f);
    EXPECT_FLOAT_EQ(c.uv[3][1], 0.5f);
    lines->Release();
}

// ---- zoom and perspective -----------------------------------------------------------------------

// Both reach every batch of the four modules and act on vertices pushed afterwards.
TEST_F(Draw2DTest, ZoomAndPerspectiveApplyToLaterPushes) {
    auto* points = new Inspect<CPoint2D>(VeskPoint2D::GetManager());
    auto* tris = new Inspect<CPrimitive2D>(VeskPrimitive2D::GetManager());
    ASSERT_TRUE(points->Create(8));
    ASSERT_TRUE(tris->Create(9, 0, false));
    const VESKVERTEX2D p = V(20, 24, kOpaque | kRed, 32767);
    points->Begin();
    ASSERT_TRUE(points->Push(&p, 1));
    Vesk3D::SetPrimitive2DZoom(true, 32, 24, 2.0f);
    EXPECT_FLOAT_EQ(points->At(0).x, 19.5f);  // already stored: unchanged
    ASSERT_TRUE(points->Push(&p, 1));
    EXPECT_FLOAT_EQ(points->At(1).x, 7.5f);  // (20 - 32) * 2 + 32 = 8, shifted
    Vesk3D::SetPrimitive2DZoom(false, 32, 24, 1.0f);
    // Depth 49151 with factor 4: t = 65536, r = 65535 / 131071, just under a half.
    Vesk3D::SetPrimitive2DPerspective(true, 32, 24, 4.0f);
    const VESKVERTEX2D deep[3] = {V(0, 24, 0, 49151), V(64, 24, 0, 49151), V(0, 48, 0, 49151)};
    tris->Begin();
    ASSERT_TRUE(tris->Push(deep, 1));
    const float r = 65535.0f / 131071.0f;
    VESKVERTEX2D v = tris->At(2);
    EXPECT_NEAR(v.x, (0 - 32) * r + 32 - 0.5f, 1e-4f);
    EXPECT_NEAR(v.y, (48 - 24) * r + 24 - 0.5f, 1e-4f);
    EXPECT_NEAR(v.z, 49151.0f / 65535.0f / r, 1e-5f);
    EXPECT_NEAR(v.rhw, 1.0f / v.z, 1e-5f);
    Vesk3D::SetPrimitive2DPerspective(false, 32, 24, 100.0f);
    points->Release();
    tris->Release();
}

// ---- creation -----------------------------------------------------------------------------------

// Creations that cannot be built are released at once and answer null: a vertex type that keeps
// more than a vertex holds, and counts whose bytes do not fit 32 bits.
TEST_F(Draw2DTest, CreationsThatCannotBeBuiltAnswerNull) {
    EXPECT_EQ(VeskPrimitive2D::GetManager()->Create(6, 5, false), nullptr);
    EXPECT_EQ(VeskPrimitive2D::GetManager()->Create(6, -1, false), nullptr);
    EXPECT_EQ(VeskSprite2D::Create(0x40000000u, 4, false), nullptr);
    EXPECT_EQ(VeskPoint2D::GetManager()->Create(0x10000000u), nullptr);
    EXPECT_EQ(VeskLine2D::GetManager()->Create(0x10000000u), nullptr);
    EXPECT_EQ(VeskPrimitive2D::GetManager()->GetCount(), 0);
    EXPECT_EQ(VeskSprite2D::GetManager()->GetCount(), 0);
    EXPECT_EQ(VeskPoint2D::GetManager()->GetCount(), 0);
    CPrimitive2D* batch = VeskPrimitive2D::GetManager()->Create(3, 4, true);
    ASSERT_NE(batch, nullptr);
    EXPECT_FALSE(batch->Resize(0x40000000u));
    // After a failed resize nothing is stored and nothing is pushed.
    const VESKVERTEX2D tri[3] = {V(0, 0, 0), V(8, 0, 0), V(0, 8, 0)};
    EXPECT_FALSE(batch->Push(tri, 1));
    batch->Release();
}

}  // namespace
