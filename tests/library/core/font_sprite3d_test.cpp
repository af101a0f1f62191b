// 3D text sprites with the fake glyph source: the longest line, creation and rebuilding, and a
// text placed by a pose, drawn through the device's transform stage and compared pixel by pixel.
#include <gtest/gtest.h>

#include "library/3d/matrix.h"
#include "library/3d/style.h"
#include "library/3d/vesk_sprite3d.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite3d.h"
#include "platform/gdi/gdi_test.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

class FontSprite3DTest : public Draw2DTest {
  protected:
    void SetUp() override {
        gdi::test::UseFakeGlyphs([](int32_t, uint32_t) { return 4; });  // A 1, B 2, C 1
        Draw2DTest::SetUp();
        ASSERT_TRUE(VeskSprite3D::Initialize());
        ASSERT_TRUE(VeskFont::Initialize());
        ASSERT_TRUE(VeskFontSprite3D::Initialize());
        Vesk3D::EnableFilter(false);
        // World units are back-buffer pixels, y down, pixel centres on texel centres.
        CMatrix p(2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / W,
                  1.0f + 1.0f / H, 0, 1);
        ASSERT_EQ(Vesk3D::GetDevice()->SetTransform(d3d::TS_PROJECTION, p.m), d3d::D3D_OK);
        font_ = VeskFont::Create("ＭＳ ゴシック", 8, false, false);  // ascent 7
        ASSERT_NE(font_, nullptr);
    }
    void TearDown() override {
        VeskFont::Release(font_);
        VeskFontSprite3D::Finalize();
        VeskFont::Finalize();
        VeskSprite3D::Finalize();
        Draw2DTest::TearDown();
        gdi::test::UseRealGlyphs();
    }
    VFONT font_ = nullptr;
};

TEST_F(FontSprite3DTest, LongestLine) {
    CFontSprite3D* set = VeskFontSprite3D::GetManager()->Create("A", 6, font_, true);
    ASSERT_NE(set, nullptr);
    struct Case {
        const char* text;
        int32_t bytes;
    } cases[] = {{"", 0}, {"AB", 2}, {"AB\nCDE\nF", 3}, {"A\tB", 6}, {"日本\nA", 4}};
    for (const Case& c : cases) EXPECT_EQ(set->GetMaxLineLength(c.text), c.bytes) << c.text;
    set->Release();
}

// "AB" at size 8 and height 8 (scale 1), the pose at (32, 24): the longest line (2 bytes)
// starts the pen at -4 and the line at 4. A's cell (4 x 10) is centred at pen + A + 2 = -1,
// B's at 3 (the pen moved half a size); each cell shows turned half a turn (the rectangle
// builder's corner at (+w/2, +h/2) takes the cell's top left), so the box (cell columns 1-2,
// rows 1-7) lands at x = left + 3 - column, y = top + 9 - row.
TEST_F(FontSprite3DTest, TextPlacedByAPose) {
    for (bool proportional : {false, true}) {
        CFontSprite3D* set = VeskFontSprite3D::GetManager()->Create("AB", 12, font_, true);
        ASSERT_NE(set, nullptr);
        CStyle pose;
        pose.SetPosition(32, 24, 0);
        pose.UpdateMatrix();
        ClearFrame();
        set->Begin();
        EXPECT_TRUE(proportional ? set->DrawStringProportional("AB", pose, 8, 0xFFFFFFFF)
                                 : set->DrawString("AB", pose, 8, 0xFFFFFFFF));
        set->End();
        ASSERT_TRUE(Vesk3D::BeginScene());
        set->Rendering();
        Vesk3D::EndScene();
        // Fixed pitch: A at pen -4 + A 1, B at pen 0 + 1. Proportional: no A; B at -4 + 4 + 1.
        const int aLeft = proportional ? 32 - 4 - 0 : 32 - 4 + 1 - 0;
        const int bLeft = proportional ? 32 + 1 : 32 + 1;
        ExpectFrame(
            [&](int x, int y) {
                bool rows = y >= 23 + 9 - 7 && y <= 23 + 9 - 1;
                bool a = x == aLeft + 3 - 1 || x == aLeft + 3 - 2;
                bool b = x == bLeft + 3 - 1 || x == bLeft + 3 - 2;
                return rows && (a || b) ? 0xFFFFFFu : kBlack;
            },
            proportional ? "proportional" : "fixed pitch");
        set->Release();
    }
}

TEST_F(FontSprite3DTest, RebuildMakesNewSheetsAndSprites) {
    CFontSprite3D* set = VeskFontSprite3D::GetManager()->Create("AB", 6, font_, true);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->Rebuild("日本語", 6));
    EXPECT_EQ(set->FindGlyph('A'), nullptr);
    EXPECT_EQ(set->GetGlyphCount(), 3);
    ASSERT_NE(set->GetSprite(0), nullptr);
    EXPECT_EQ(set->GetSprite(0)->GetTexture(0), set->GetSheet(0));
    EXPECT_EQ(font_->GetRefCount(), 2);
    set->Release();
    EXPECT_EQ(font_->GetRefCount(), 1);
    EXPECT_EQ(VeskFontSprite3D::GetManager()->CreateFromFile("no_such.vfs", nullptr, 6, 12),
              nullptr);
}

}  // namespace
