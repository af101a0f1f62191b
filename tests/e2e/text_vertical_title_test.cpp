// A vertical page in IPAMincho, typed out and composed, against a reviewed picture: columns from
// right to left, the full stop in the upper right of its cell, the long vowel mark and the
// brackets turned, and ruby right of its base.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/title_fixture.h"
#include "tests/support/golden_png.h"

namespace {

class TextVerticalTitle : public Title {};

TEST_F(TextVerticalTitle, VerticalPageMatchesItsGoldenPicture) {
    const std::string shot = dir_ + "/text_vertical_page.png";
    unlink(shot.c_str());
    Run("window_size 120, 160\n"
        "create_window\n"
        "text_font \"ＭＳ 明朝\", 20\n"
        "text_ruby_font \"ＭＳ 明朝\", 10\n"
        "text_form VERTICAL\n"
        "text_speed 10\n"
        "text_position 96, 6\n"
        "text_line_size 150\n"
        "text_line_space 6\n"
        "text \"「[雪/ゆき]」ー、ッ。\\nコーヒーを[飲/の]む。\"\n"
        "wait 500\n"
        "save_screen \"text_vertical_page.png\", \"png\"\n"
        "end\n");
    ASSERT_EQ(log_.find("エラー"), std::string::npos) << log_;
    golden::Picture got, want;
    ASSERT_TRUE(golden::Read(shot, &got)) << log_;
    const std::string path = std::string(QV_E2E_GOLDEN_DIR) + "/text_vertical_page.png";
    if (golden::UpdateRequested()) {
        ASSERT_TRUE(golden::Write(path, got));
    }
    ASSERT_TRUE(golden::Read(path, &want));
    int inked = 0;
    for (uint8_t v : want.grey) inked += v > 128;
    EXPECT_GT(inked, 300);
    int off = golden::CountDiffering(got, want);
    EXPECT_LE(off, 20) << off << " pixels differ";
    unlink(shot.c_str());
}

}  // namespace
