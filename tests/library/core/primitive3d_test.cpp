// 3D point, line and triangle batches: the room each batch has, the request counts, the draw
// through the pose's world matrix, and the redraw of the kept batch after a device reset.
#include "library/3d/primitive3d.h"

#include <gtest/gtest.h>

#include "library/3d/vesk_line3d.h"
#include "library/3d/vesk_point3d.h"
#include "library/3d/vesk_primitive3d.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

VESKVERTEX3D At(float x, float y, uint32_t colour) {
    VESKVERTEX3D v{};
    v.x = x;
    v.y = y;
    v.diffuse = colour;
    return v;
}

class Primitive3DTest : public Draw2DTest {
  protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        ASSERT_TRUE(VeskPoint3D::Initialize());
        ASSERT_TRUE(VeskLine3D::Initialize());
        ASSERT_TRUE(VeskPrimitive3D::Initialize());
        Project();
    }
    void TearDown() override {
        VeskPrimitive3D::Finalize();
        VeskLine3D::Finalize();
        VeskPoint3D::Finalize();
        Draw2DTest::TearDown();
    }
    // World units are back-buffer pixels, y down (pixel centres at whole units).
    static void Project() {
        CMatrix p(2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1.0f, 1.0f, 0, 1);
        Vesk3D::GetDevice()->SetTransform(d3d::TS_PROJECTION, p.m);
        Vesk3D::GetDevice()->SetTransform(d3d::TS_VIEW, CMatrix().Identity().m);
    }
};

// A point batch for 4 vertices takes 3 points and counts every one asked for, across batches;
// the points land where the pose moves them; a device reset keeps the batch.
TEST_F(Primitive3DTest, PointBatchKeepsOneVertexFree) {
    CPoint3D* points = VeskPoint3D::GetManager()->Create(4);
    ASSERT_NE(points, nullptr);
    const VESKVERTEX3D p[4] = {At(1, 1, 0xFFFF0000), At(3, 1, 0xFF00FF00), At(5, 1, 0xFF0000FF),
                               At(7, 1, 0xFFFFFFFF)};
    points->Begin();
    EXPECT_FALSE(points->Push(p, 4));
    EXPECT_EQ(points->GetVertexCount(), 3u);
    EXPECT_EQ(points->GetRequestCount(), 4);
    points->End();
    points->SetPosition(10, 20, 0);
    points->UpdateMatrix();
    points->Render();
    auto expected = [](int x, int y) -> uint32_t {
        if (y != 21) return kBlack;
        return x == 11 ? 0xFF0000 : x == 13 ? 0x00FF00 : x == 15 ? 0x0000FF : kBlack;
    };
    ExpectFrame(expected, "points");
    Vesk3D::ResetDevice(true);
    Vesk3D::SetBlendMode(0);
    Project();
    ClearFrame();
    points->Render();
    ExpectFrame(expected, "points after reset");
    points->Begin();
    EXPECT_TRUE(points->Push(p, 1));
    EXPECT_EQ(points->GetRequestCount(), 5);  // points keep counting across batches
    points->Release();
}

// Five lines into a batch for 5 vertices: two fit, the third is refused, six vertices asked for.
TEST_F(Primitive3DTest, LineBatchTakesWholeLines) {
    CLine3D* lines = VeskLine3D::GetManager()->Create(5);
    ASSERT_NE(lines, nullptr);
    VESKVERTEX3D l[10];
    for (int i = 0; i < 5; ++i) {
        l[2 * i] = At(2, float(4 + 4 * i), 0xFFFFFF00);
        l[2 * i + 1] = At(10, float(4 + 4 * i), 0xFFFFFF00);
    }
    lines->Begin();
    EXPECT_FALSE(lines->Push(l, 5));
    EXPECT_EQ(lines->GetVertexCount(), 4u);
    EXPECT_EQ(lines->GetRequestCount(), 6);
    lines->End();
    lines->UpdateMatrix();
    lines->Render();
    ExpectFrame(
        [](int x, int y) { return (y == 4 || y == 8) && x >= 2 && x < 10 ? 0xFFFF00u : kBlack; },
        "lines");
    lines->Release();
}

// A triangle batch for 6 vertices takes exactly two triangles; Begin starts its count again.
TEST_F(Primitive3DTest, TriangleBatchTakesExactlyItsCapacity) {
    CPrimitive3D* triangles = VeskPrimitive3D::GetManager()->Create(6, 0);
    ASSERT_NE(triangles, nullptr);
    const VESKVERTEX3D t[9] = {At(0, 0, 0xFF00FFFF),  At(8, 0, 0xFF00FFFF),  At(0, 8, 0xFF00FFFF),
                               At(8, 0, 0xFF00FFFF),  At(8, 8, 0xFF00FFFF),  At(0, 8, 0xFF00FFFF),
                               At(20, 0, 0xFFFFFFFF), At(28, 0, 0xFFFFFFFF), At(20, 8, 0xFFFFFFFF)};
    triangles->Begin();
    EXPECT_FALSE(triangles->Push(t, 3));
    EXPECT_EQ(triangles->GetVertexCount(), 6u);
    EXPECT_EQ(triangles->GetRequestCount(), 9);
    triangles->End();
    triangles->UpdateMatrix();
    triangles->Render();
    ExpectFrame([](int x, int y) { return x < 8 && y < 8 ? 0x00FFFFu : kBlack; }, "triangles");
    triangles->Begin();
    EXPECT_EQ(triangles->GetRequestCount(), 0);
    // An empty batch draws nothing.
    ClearFrame();
    triangles->Render();
    ExpectFrame([](int, int) { return kBlack; }, "empty batch");
    triangles->Release();
    EXPECT_EQ(VeskPrimitive3D::GetManager()->Create(6, 5), nullptr);  // four sets at most
}

}  // namespace
