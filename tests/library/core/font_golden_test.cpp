// Real glyphs through the whole road: IPAGothic (as ＭＳ ゴシック) measured and rasterised into
// glyph sheets, in grey and in 1 bit, drawn by text sprites onto the back buffer and compared
// with a reviewed picture within a tolerance.
#include <gtest/gtest.h>

#include <string>

#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "platform/gdi/gdi_test.h"
#include "tests/library/core/draw2d_fixture.h"
#include "tests/support/golden_png.h"

namespace {

std::string GoldenPath(const char* name) {
    return std::string(QV_GOLDEN_DIR) + "/" + name;
}

class FontGoldenTest : public Draw2DTest {
  protected:
    void SetUp() override {
        gdi::test::UseRealGlyphs();
        Draw2DTest::SetUp();
        ASSERT_TRUE(VeskFont::Initialize());
        ASSERT_TRUE(VeskFontSprite2D::Initialize());
        Vesk3D::EnableFilter(false);
    }
    void TearDown() override {
        VeskFontSprite2D::Finalize();
        VeskFont::Finalize();
        Draw2DTest::TearDown();
    }
};

TEST_F(FontGoldenTest, JapaneseLinesInGreyAndOneBit) {
    // Blending as the text layers draw: the glyph's alpha over the frame.
    Vesk3D::SetBlendMode(1);
    VFONT font = VeskFont::Create("ＭＳ ゴシック", 16, false, false);
    ASSERT_NE(font, nullptr);
    const char* lines[2] = {"日本語の", "文字だ。"};
    for (int i = 0; i < 2; ++i) {
        VFONTSPRITE set = VeskFontSprite2D::Create(lines[i], 1, 6 * 4, font, false, i == 0);
        ASSERT_NE(set, nullptr);
        VeskFontSprite2D::Begin(set, 0);
        VeskFontSprite2D::DrawString(set, lines[i], 0, float(4 + 22 * i), 0, 0xFFFFFFFF, 0, 0, 0);
        VeskFontSprite2D::End(set);
        VeskFontSprite2D::Rendering(set);
        VeskFontSprite2D::Release(set);
    }
    VeskFont::Release(font);
    golden::Picture got{W, H, {}};
    for (uint32_t pixel : Frame()) got.grey.push_back(uint8_t(pixel >> 8));  // green
    const std::string path = GoldenPath("text_sprites_ipagothic16.png");
    if (golden::UpdateRequested()) {
        ASSERT_TRUE(golden::Write(path, got));
    }
    golden::Picture want;
    ASSERT_TRUE(golden::Read(path, &want)) << path;
    int inked = 0;
    for (uint8_t v : want.grey) inked += v > 128;
    EXPECT_GT(inked, 300);
    EXPECT_LE(golden::CountDiffering(got, want), 16);
}

}  // namespace
