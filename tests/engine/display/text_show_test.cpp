// A text from the command to the screen with the fake glyph source: the text command's options
// and log, the typewriter over laid-out glyphs and the composed layer in the back buffer.
#include "engine/display/text_glyphs.h"
#include "engine/script/variable.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "tests/engine/display/text_fixture.h"

namespace {

class TextShow : public TextDevice {
  protected:
    void SetUp() override {
        TextDevice::SetUp();
        FontSize(20);
    }
    QVCommandId One(const std::string& line) {
        Load(line + "\nend\n");
        return QVCommand::ReadCommand();
    }
    static bool White(const std::vector<uint32_t>& f, int x, int y) {
        return f[y * W + x] == 0xFFFFFF;
    }
};

// Directives take the parameters after the body; what is left are the options.
TEST_F(TextShow, TextCommandOptionsAndLog) {
    EXPECT_EQ(One("text \"こんにちは%s\", \"世界\""), kCmdDone) << Log();
    ASSERT_EQ(QVTextLog::Data().entries.size(), 1u);
    EXPECT_EQ(QVTextLog::Data().entries[0].text, "こんにちは世界");
    EXPECT_EQ(QVTextLog::Data().entries[0].voice, "");
    EXPECT_EQ(text_->blocks.back().wait, 1);
    EXPECT_EQ(text_->mainLayer->second->alpha, 255.0);

    EXPECT_EQ(One("text \"あ\", wait"), kCmdDone) << Log();
    EXPECT_EQ(text_->lastNext, 0);
    EXPECT_EQ(One("text \"あ\\c\", 30, 40"), kCmdDone) << Log();
    EXPECT_EQ(text_->textX, 30.0f);
    EXPECT_EQ(text_->textY, 40.0f);
    EXPECT_EQ(text_->clickWaitType, kClickWaitContinue);
    EXPECT_EQ(Places(), "30,40");
    EXPECT_EQ(One("text \"あ\", no, 5"), kCmdError);
    Logged("音声に使用できないファイルの可能性があります\n");
    EXPECT_EQ(One("text \"あ\", \"loud\""), kCmdError);
    Logged("\"loud\" 不明な識別子です\n");
    EXPECT_EQ(One("text \"\""), kCmdError);
    Logged("テキスト本文に空文字列は指定できません\n");
    EXPECT_EQ(One("text \"あ\", 1, 2, no, \"v.ogg\", 3"), kCmdError);
    Logged(Error(1, "コマンドパラメータの指定数が間違っています\n"));
    EXPECT_EQ(One("text_log_off\ntext \"い\""), kCmdDone);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVTextLog::Data().entries.size(), 3u);
}

// What the screen must show: every glyph texture's pixels at the glyph's position, cut to its
// revealed width, white where the glyph has coverage, on black.
std::vector<uint32_t> Expected(const QVTextLayer& t) {
    std::vector<uint32_t> out(TextDevice::W * TextDevice::H, 0);
    for (const QVTextChar& c : t.chars) {
        const QVTexture& g = *c.glyph;
        int32_t pitch, w, h;
        uint32_t* bits = QVTextureOps::LockTexture(g.image, pitch, w, h);
        if (!bits) continue;
        for (int y = 0; y < h && y < int(g.position.h); ++y)
            for (int x = 0; x < w && x < int(g.position.w); ++x) {
                int sx = int(g.position.x) + x, sy = int(g.position.y) + y;
                if (sx < 0 || sy < 0 || sx >= TextDevice::W || sy >= TextDevice::H) continue;
                if (bits[y * pitch / 4 + x] >> 24) out[sy * TextDevice::W + sx] = 0xFFFFFF;
            }
        VeskTexture::Unlock(g.image, false);
    }
    return out;
}

int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Shown at once, the page is composed into the main layer and reaches the screen as the glyphs
// are: box glyphs of full coverage, white on black.
TEST_F(TextShow, ComposedPageInTheBackBuffer) {
    text_->SetPosition(10, 10);
    ASSERT_TRUE(text_->SetText("あい", 2, 0, 1)) << Log();
    text_->mainLayer->second->alpha = text_->shadowLayer->second->alpha = 255;
    DrawFrame();
    DrawFrame();
    auto f = Frame();
    EXPECT_EQ(Differences(f, Expected(*text_)), 0);
    EXPECT_TRUE(White(f, 15, 15));
    EXPECT_FALSE(White(f, 10, 15));
    EXPECT_EQ(text_->composedCount, 2u);
    // Faded to 128, the composed text fades with the layer.
    text_->mainLayer->second->alpha = 128;
    DrawFrame();
    EXPECT_EQ(Frame()[15 * W + 15], 0x808080u);
}

// A 24-pixel font typed at 100 ms a character (4 pixels a frame): after three frames the first
// glyph shows its leftmost 12 pixels only, drawn on its own beside the composed layer; later it is
// composed.
TEST_F(TextShow, RevealingCharacterIsWiped) {
    FontSize(24);
    text_->speed = 100;
    ASSERT_TRUE(text_->SetText("あい", 2, 0, 1));
    text_->mainLayer->second->alpha = 255;
    for (int i = 0; i < 3; ++i) DrawFrame();
    EXPECT_EQ(text_->chars[0].glyph->position.w, 12.0f);
    auto f = Frame();
    EXPECT_EQ(Differences(f, Expected(*text_)), 0);
    EXPECT_TRUE(White(f, 11, 5));
    EXPECT_FALSE(White(f, 12, 5));
    EXPECT_EQ(text_->composedCount, 0u);
    for (int i = 0; i < 10; ++i) DrawFrame();
    EXPECT_EQ(Differences(Frame(), Expected(*text_)), 0);
    EXPECT_EQ(text_->composedCount, 1u);
}

}  // namespace

namespace {

// A text's two pictures hold a small part of the whole picture (the window rounded up to powers
// of two, 256 x 128) and grow to what its characters' textures cover (64 x 64 here), while their
// sizes and rectangles stay the whole picture's: a character set beyond the held part, on a page
// already composed, shows with the ones before it, and what lies beyond the whole picture is cut
// off as before.
TEST_F(TextShow, PicturesGrowToWhatTheCharactersCover) {
    QVTexture& picture = *text_->mainLayer->second;
    QVTexture& shadow = *text_->shadowLayer->second;
    picture.alpha = shadow.alpha = 255;
    auto held = [](const QVTexture& p) {
        return std::pair{int(VeskTexture::GetWidth(p.image)), int(VeskTexture::GetHeight(p.image))};
    };
    const struct {
        float x, y;
        int width, height;  // held of both pictures once the character is composed
    } steps[] = {{0, 0, 64, 64}, {100, 0, 192, 64}, {130, 90, 256, 128}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        text_->SetPosition(step.x, step.y);
        ASSERT_TRUE(text_->SetText("あ", 2, 0, &step == steps ? 1 : 0)) << Log();
        DrawFrame();
        DrawFrame();
        for (const QVTexture* p : {&picture, &shadow}) {
            EXPECT_EQ(held(*p), std::pair(step.width, step.height));
            EXPECT_EQ(p->imageWidth, 256);
            EXPECT_EQ(p->imageHeight, 128);
            EXPECT_EQ(p->cut.w, 256.0f);
            EXPECT_EQ(p->position.h, 128.0f);
        }
        auto f = Frame();
        EXPECT_EQ(Differences(f, Expected(*text_)), 0);
        for (const auto& seen : steps) {
            EXPECT_TRUE(White(f, int(seen.x) + 5, int(seen.y) + 5));
            if (&seen == &step) break;
        }
    }

    // The history records the whole pictures, so that a save replays them whole; after a load
    // the pictures hold a small part again and grow back to the same page.
    for (QVLayerHandle layer : {text_->mainLayer, text_->shadowLayer}) {
        QVLayerHistoryRecord made;
        for (size_t n = 0; QVLayer::GetHistory(n, made); ++n)
            if (made.secondId == QVLayer::GetID(layer)) break;
        EXPECT_EQ(made.kind, kHistEmpty);
        EXPECT_EQ(made.secondRect[2], 256);
        EXPECT_EQ(made.secondRect[3], 128);
    }
    text_->ShrinkPictures();
    EXPECT_EQ(held(picture), std::pair(64, 64));
    EXPECT_EQ(held(shadow), std::pair(64, 64));
    EXPECT_EQ(picture.imageWidth, 256);
    EXPECT_EQ(picture.cut.h, 128.0f);
    DrawFrame();
    EXPECT_EQ(held(picture), std::pair(256, 128));
    EXPECT_EQ(Differences(Frame(), Expected(*text_)), 0);
}

// Short texts hold small pictures: two characters (64 x 64 glyph textures) near the corner take
// pictures of 128 x 128, half of the whole ones here (256 x 128) and a thirty-second of those of a
// 640 x 480 window (1024 x 512).
TEST_F(TextShow, ShortTextsHoldSmallPictures) {
    const int kTexts = 40;
    for (int i = 0; i < kTexts; ++i) {
        QVTextLayer* t = nullptr;
        ASSERT_TRUE(QVText::Create("t" + std::to_string(i), i, true, true, &t)) << Log();
        ASSERT_TRUE(t->font.CreateFont("fake", 20, 0, 0));
        t->SetPosition(float(i % 8), float(i % 5));
        ASSERT_TRUE(t->SetText("あい", 2, 0, 1)) << Log();
    }
    DrawFrame();
    DrawFrame();
    int64_t bytes = 0;
    for (const auto& [name, picture] : QVLayer::State().layers)
        bytes += int64_t{4} * VeskTexture::GetWidth(picture->image) *
                 VeskTexture::GetHeight(picture->image);
    EXPECT_LE(bytes, int64_t{kTexts + 1} * 2 * 128 * 128 * 4);
}

// The picture as a layer reads it: the held part, and transparent black beyond it.
std::vector<uint32_t> WholePixels(const QVTexture& t) {
    std::vector<uint32_t> out(size_t(t.textureWidth) * size_t(t.textureHeight), 0);
    int32_t pitch, w, h;
    uint32_t* bits = QVTextureOps::LockTexture(t.image, pitch, w, h);
    if (!bits) return out;
    for (int y = 0; y < h && y < t.textureHeight; ++y)
        for (int x = 0; x < w && x < t.textureWidth; ++x)
            out[size_t(y) * size_t(t.textureWidth) + size_t(x)] = bits[y * pitch / 4 + x];
    VeskTexture::Unlock(t.image, false);
    return out;
}

// A text layer's pictures are the whole render-target size (the window rounded up to powers of
// two, 1024 x 512 for 640 x 480) to whatever reads, moves, copies or saves them, though a short
// text's pictures hold a small part of it only: a thousand short texts, whose pictures would take
// 4 GiB whole, hold well under 500 MB.
TEST_F(TextShow, TextLayersAreWholePicturesHoldingWhatTheyShow) {
    QVSystem::State().width = 640;
    QVSystem::State().height = 480;
    const int kTexts = 1000;
    for (int i = 0; i < kTexts; ++i) {
        QVTextLayer* t = nullptr;
        ASSERT_TRUE(QVText::Create("t" + std::to_string(i), i, true, true, &t)) << Log();
        ASSERT_TRUE(t->font.CreateFont("fake", 20, 0, 0));
        t->SetPosition(float(i % 8), float(i % 5));
        ASSERT_TRUE(t->SetText("あい", 2, 0, 1)) << Log();
    }
    QVTextLayer& first = *QVText::Search("t0");
    QVTexture& picture = *first.mainLayer->second;
    picture.alpha = 255;  // the only one shown
    DrawFrame();
    DrawFrame();
    const std::vector<uint32_t> page = WholePixels(picture);
    ASSERT_NE(page[5 * 1024 + 5] >> 24, 0u) << "the first character";

    ASSERT_EQ(One("value v"), kCmdDone);
    const struct {
        const char* line;
        double want;
    } reads[] = {{"layer_get_position_w v, \"t0\"", 1024},
                 {"layer_get_position_h v, \"t0\"", 512},
                 {"layer_get_cut_w v, \"t0\"", 1024},
                 {"layer_get_cut_h v, \"t0\"", 512},
                 {"layer_get_position_w v, \"t0_sh\"", 1024}};
    for (const auto& read : reads) {
        ASSERT_EQ(One(read.line), kCmdDone) << read.line << Log();
        QVVariable* v = nullptr;
        ASSERT_TRUE(QVVariable::Search("v", &v));
        EXPECT_EQ(*v->Number(), read.want) << read.line;
    }

    // Moved with its whole size, the page moves and keeps its size.
    const auto before = Frame();
    ASSERT_EQ(One("layer_move_position \"t0\", 40, 0, 1024, 512"), kCmdDone) << Log();
    DrawFrame();
    const auto after = Frame();
    int moved = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            moved += after[y * W + x] != (x < 40 ? 0 : before[y * W + x - 40]);
    EXPECT_EQ(moved, 0);

    // A copy is the whole picture, the part never drawn transparent.
    ASSERT_EQ(One("copy_layer \"copy\", \"t0\", 1"), kCmdDone) << Log();
    QVLayerHandle copy;
    ASSERT_TRUE(QVLayer::Search("copy", copy));
    EXPECT_EQ(copy->second->imageWidth, 1024);
    EXPECT_EQ(copy->second->imageHeight, 512);
    EXPECT_TRUE(WholePixels(*copy->second) == page);

    // layer_save keeps the whole picture: after another page, layer_reset gives it back.
    QVTextLayer& second = *QVText::Search("t1");
    QVTexture& kept = *second.mainLayer->second;
    const std::vector<uint32_t> keptPage = WholePixels(kept);
    ASSERT_EQ(One("layer_save \"t1\""), kCmdDone) << Log();
    second.SetPosition(300, 300);
    ASSERT_TRUE(second.SetText("う", 2, 0, 1)) << Log();
    DrawFrame();
    EXPECT_FALSE(WholePixels(kept) == keptPage);
    ASSERT_EQ(One("layer_reset \"t1\""), kCmdDone) << Log();
    ASSERT_EQ(One("copy_layer \"reset\", \"t1\", 1"), kCmdDone) << Log();
    QVLayerHandle reset;
    ASSERT_TRUE(QVLayer::Search("reset", reset));
    EXPECT_EQ(reset->second->imageWidth, 1024);
    EXPECT_EQ(kept.cut.h, 512.0f);
    EXPECT_TRUE(WholePixels(*reset->second) == keptPage);

    int64_t bytes = 0;
    for (const auto& [name, t] : QVLayer::State().layers)
        for (VTEXTURE held : {t->image, t->saved})
            bytes += int64_t{4} * VeskTexture::GetWidth(held) * VeskTexture::GetHeight(held);
    EXPECT_LT(bytes, int64_t{500} << 20);
}

}  // namespace

namespace {

// A text's layers belong to the text: clearing the layers leaves them, and the text still draws.
TEST_F(TextShow, ClearingLayersLeavesTheTextsOwn) {
    // clear_layer, and the release of every layer, which the text does not precede here.
    for (bool (*clear)() : {+[] { return ClearLayer(); },
                            +[] {
                                QVLayer::ReleaseAll(false);
                                return true;
                            }}) {
        QVLayerHandle other;
        ASSERT_TRUE(QVLayer::CreateFromFile(other, "other", nullptr, 0, nullptr, 0, 0));
        ASSERT_TRUE(clear());
        EXPECT_EQ(QVLayer::State().layers.size(), 2u);
        QVLayerHandle h;
        EXPECT_TRUE(QVLayer::Search("0text", h));
        EXPECT_TRUE(QVLayer::Search("0text_sh", h));
        EXPECT_EQ(QVText::SearchByLayer(h), 2);
        ASSERT_TRUE(text_->SetText("あ", 2, 0, 1));
        text_->mainLayer->second->alpha = 255;
        DrawFrame();
        EXPECT_TRUE(White(Frame(), 10, 10));
        // A layer made afterwards takes no id of the text's layers.
        QVLayerHandle fresh;
        ASSERT_TRUE(QVLayer::CreateFromFile(fresh, "fresh", nullptr, 0, nullptr, 0, 0));
        EXPECT_NE(QVLayer::GetID(fresh), QVLayer::GetID(text_->mainLayer));
        EXPECT_NE(QVLayer::GetID(fresh), QVLayer::GetID(text_->shadowLayer));
        QVLayer::Delete(fresh, false, true);
    }
}

}  // namespace

namespace {

// A page after a longer one, with shadows and ruby, shows just what it shows on its own: the
// glyph textures and the layers cleared for it keep nothing of the page before, also when the
// device was lost and reset in between.
TEST_F(TextShow, PageAfterALongerOneKeepsNothingOfIt) {
    text_->shadowX = text_->shadowY = 2;
    text_->rubyShadowX = text_->rubyShadowY = 1;
    ASSERT_TRUE(text_->rubyFont.CreateFont("fake", 8, 0, 0));
    text_->mainLayer->second->alpha = text_->shadowLayer->second->alpha = 255;
    auto show = [&](const char* page, float x, float y) {
        text_->speed = text_->interval = 0;
        text_->SetPosition(x, y);
        ASSERT_TRUE(text_->SetText(page, 2, 0, 1)) << Log();
        DrawFrame();
        DrawFrame();
    };
    const char* kShort = "[字/じ]か";
    show(kShort, 60, 70);
    const std::vector<uint32_t> alone = Frame();
    for (bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "device lost between" : "one after the other");
        show("[漢字/かんじ]を[読/よ]む。[文章/ぶんしょう]の[終/お]わり", 4, 4);
        if (lose) {
            d3d::ForceDeviceLoss(Vesk3D::GetDevice());
            Vesk3D::Present();
            ASSERT_EQ(Vesk3D::GetDevice()->TestCooperativeLevel(), d3d::D3D_OK);
        }
        show(kShort, 60, 70);
        EXPECT_EQ(Differences(Frame(), alone), 0);
    }
}

// Bad input gives the safe result: a page far longer than the layer is laid out and composed
// (what falls outside the layer is cut off), unknown markup is plain text, and a lone lead byte
// at the end is a character of its own.
TEST_F(TextShow, TextLongerThanTheLayer) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "あ";
    body += "a]b/c\x82";
    text_->lineSize = W;
    ASSERT_TRUE(text_->SetText(body, 2, 0, 1)) << Log();
    text_->mainLayer->second->alpha = 255;
    DrawFrame();
    DrawFrame();
    EXPECT_EQ(text_->chars.size(), 206u);
    EXPECT_EQ(text_->chars.back().chara, "\x82");
    EXPECT_GT(text_->chars.back().glyph->position.y, 400.0f);
    EXPECT_EQ(text_->composedCount, 206u);
    EXPECT_TRUE(White(Frame(), 5, 5));
}

// Every character of a page holds a glyph texture of its own, so a page is held to a bound on
// them: a text past it is refused with the reason before it takes more, however small its
// glyphs, and the next page is laid out as usual.
TEST_F(TextShow, PageGlyphsAreBounded) {
    FontSize(8);
    std::string body;
    for (int i = 0; i < 20000; ++i) body += "あ";
    EXPECT_FALSE(text_->SetText(body, 2, 0, 1));
    EXPECT_NE(Log().find("テキストが長すぎるか文字が大きすぎるため描画できません"),
              std::string::npos)
        << Log();
    EXPECT_LE(text_->glyphPool.size(), kMaxPageGlyphPixels / kMinGlyphPixels);
    ASSERT_TRUE(text_->SetText("あい", 2, 0, 1)) << Log();
    EXPECT_EQ(text_->chars.size(), 2u);
}

}  // namespace

namespace {

// The click-wait icon: a layer put up at the end of the typed text when the output waits,
// faded out after the wait key, and forgotten by its slot when the layer is deleted.
TEST_F(TextShow, ClickWaitIconAtTheTextEnd) {
    QVLayerHandle icon;
    ASSERT_TRUE(QVLayer::CreateFromFile(icon, "icon", nullptr, 2000, nullptr, 8, 8));
    EXPECT_EQ(One("click_wait_image NEW, \"icon\""), kCmdDone) << Log();
    EXPECT_EQ(One("text_wait_key \"KEY_SPACE\", push"), kCmdDone) << Log();
    EXPECT_EQ(One("text_wait_key_on"), kCmdDone);
    EXPECT_EQ(One("text \"あい\", 10, 20"), kCmdDone) << Log();
    QVTexture& t = *icon->second;
    EXPECT_EQ(t.alpha, 0.0);
    EXPECT_FALSE(QVText::Execute());  // shown at once: the icon goes up after "い"
    EXPECT_EQ(t.alpha, 255.0);
    EXPECT_EQ(t.position.x, 10.0f + 40);
    EXPECT_EQ(t.position.y, 20.0f);
    EXPECT_EQ(t.position.w, 8.0f);
    EXPECT_FALSE(QVText::Execute());
    QVInput::SearchKeyGroup("KEY_SPACE")->state = kKeyPush;
    EXPECT_FALSE(QVText::Execute());  // the key: hidden at once (no fade-out time)
    EXPECT_EQ(t.alpha, 0.0);
    EXPECT_TRUE(QVText::Execute());

    // Without wait keys no key takes the icon down: the next output does.
    EXPECT_EQ(One("text_wait_key_off"), kCmdDone);
    EXPECT_EQ(One("text \"う\""), kCmdDone) << Log();
    EXPECT_TRUE(QVText::Execute());
    EXPECT_EQ(t.alpha, 255.0);
    EXPECT_TRUE(QVText::Execute());
    EXPECT_EQ(t.alpha, 255.0);
    EXPECT_EQ(One("text \"え\", no"), kCmdDone) << Log();
    EXPECT_EQ(t.alpha, 0.0);
    QVLayer::Delete(icon, false, true);
    EXPECT_FALSE(QVImage::IsValid(*QVClickWait::Slot(0).image));
}

}  // namespace
