// Pages with a shadow and ruby with its own shadow, typed out and composed on the software device
// with the fake glyph source, against reviewed pictures that must match pixel for pixel: lines and
// columns, fixed cells and proportional, with a ruby group that the line end splits (its ruby
// follows each base character), a tab, half-width letters and a closing mark pushed out of the
// line end with its bracket. One picture is taken while a character is being revealed (the
// composed layers plus the character drawn alone), one when the page is shown whole.
#include "tests/engine/display/text_fixture.h"
#include "tests/support/golden_png.h"

namespace {

class TextGolden : public TextDevice {
  protected:
    void SetUp() override {
        TextDevice::SetUp();
        FontSize(20);
        ASSERT_TRUE(text_->rubyFont.CreateFont("fake", 8, 0, 0));
        text_->lineSize = 108;
        text_->lineSpace = text_->autoLineSpace = 12;
        text_->color = 0xFFFFFFFFu;
        text_->shadowColor = 0xFFC02020u;
        text_->shadowX = text_->shadowY = 2;
        text_->rubyColor = 0xFF40E0E0u;
        text_->rubyShadowColor = 0xFF2040C0u;
        text_->rubyShadowX = text_->rubyShadowY = 1;
        text_->rubyOffset = 1;
        text_->speed = 100;
        text_->mainLayer->second->alpha = text_->shadowLayer->second->alpha = 255;
    }

    // The frame against the picture of that name (written anew when QV_UPDATE_GOLDEN is set).
    void ExpectPicture(const std::string& name) {
        std::vector<uint32_t> f = Frame();
        golden::ColourPicture got{W, H, {}};
        for (uint32_t p : f) {
            got.rgb.push_back(uint8_t(p >> 16));
            got.rgb.push_back(uint8_t(p >> 8));
            got.rgb.push_back(uint8_t(p));
        }
        const std::string path = std::string(QV_DISPLAY_GOLDEN_DIR) + "/" + name;
        if (golden::UpdateRequested()) {
            ASSERT_TRUE(golden::Write(path, got));
        }
        golden::ColourPicture want;
        ASSERT_TRUE(golden::Read(path, &want)) << path;
        ASSERT_EQ(want.width, W);
        ASSERT_EQ(want.height, H);
        int off = 0;
        for (size_t i = 0; i < got.rgb.size(); ++i) off += got.rgb[i] != want.rgb[i];
        EXPECT_EQ(off, 0) << name << ": " << off << " colour values differ";
    }
};

TEST_F(TextGolden, ShadowedPagesWithRubyMatchTheirPictures) {
    const struct {
        const char* name;
        uint8_t form;
        uint8_t proportional;
        float x, y;
    } pages[] = {
        {"lines", kFormHorizontal, 0, 8, 12},
        {"lines_proportional", kFormHorizontal, 1, 8, 12},
        {"columns", kFormVertical, 0, 130, 6},
        {"columns_proportional", kFormVertical, 1, 130, 6},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        text_->form = page.form;
        text_->proportional = page.proportional;
        text_->SetPosition(page.x, page.y);
        // Five characters a line: the group 文章 is split by the line end.
        ASSERT_TRUE(
            text_->SetText("[漢/かん]字を[読/よ][文章/ぶんしょう]む。a\tbc「あい」。", 2, 1, 1))
            << Log();
        for (int i = 0; i < 45; ++i) DrawFrame();
        ASSERT_GT(text_->shownCount, 4u);
        ASSERT_LT(text_->shownCount, text_->chars.size());
        ExpectPicture(std::string("text_") + page.name + "_typing.png");
        for (int i = 0; i < 400 && text_->shownCount < text_->chars.size(); ++i) DrawFrame();
        DrawFrame();
        ExpectPicture(std::string("text_") + page.name + ".png");
    }
}

}  // namespace
