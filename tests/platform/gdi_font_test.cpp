// The GDI fonts: faces found and aliased, metrics, ABC widths and the two glyph-bitmap forms with
// their padding and the empty-glyph rule, the fake glyph source, and golden pictures of a few
// Japanese characters rasterised with IPAGothic in both forms.
#include "platform/gdi/gdi_font.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_dc.h"
#include "platform/gdi/gdi_test.h"

namespace {

using namespace gdi;

HFONT MakeFont(const char* face, int32_t height, int32_t weight = 0, bool italic = false) {
    return CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, SHIFTJIS_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, face);
}

// A window context with a font selected, given back at the end.
class Selected {
  public:
    explicit Selected(HFONT font) : font_(font), dc_(GetDC(nullptr)) { SelectObject(dc_, font_); }
    ~Selected() {
        SelectObject(dc_, nullptr);
        ReleaseDC(nullptr, dc_);
        DeleteObject(font_);
    }
    HDC dc() const { return dc_; }
    HFONT font() const { return font_; }

  private:
    HFONT font_;
    HDC dc_;
};

uint16_t Code(const char* sjis) {
    auto b = reinterpret_cast<const unsigned char*>(sjis);
    return b[1] ? uint16_t(b[0] << 8 | b[1]) : b[0];
}

struct Glyph {
    GLYPHMETRICS gm{};
    uint32_t size = 0;
    std::vector<uint8_t> bits;
};
Glyph Fetch(HDC dc, uint32_t code, uint32_t format) {
    Glyph g;
    g.size = GetGlyphOutlineA(dc, code, format, &g.gm, 0, nullptr, &kIdentityMat2);
    if (g.size != GDI_ERROR && g.size) {
        g.bits.resize(g.size);
        EXPECT_EQ(GetGlyphOutlineA(dc, code, format, &g.gm, g.size, g.bits.data(), nullptr),
                  g.size);
    }
    return g;
}

class GdiFontTest : public ::testing::Test {
  protected:
    void SetUp() override { test::UseRealGlyphs(); }
    void TearDown() override { test::UseRealGlyphs(); }
};

TEST_F(GdiFontTest, WindowsJapaneseFacesAreTheIpaFonts) {
    // The same face gives the same pixels; Gothic and Mincho differ.
    struct Case {
        const char* windows;
        const char* ipa;
    } cases[] = {{"ＭＳ ゴシック", "IPAGothic"},
                 {"ＭＳ 明朝", "IPAMincho"},
                 {"ＭＳ Ｐゴシック", "IPAPGothic"},
                 {"ＭＳ Ｐ明朝", "IPAPMincho"}};
    const uint16_t kanji = Code("永");
    std::vector<std::vector<uint8_t>> seen;
    for (const Case& c : cases) {
        Selected a(MakeFont(c.windows, 24)), b(MakeFont(c.ipa, 24));
        ASSERT_NE(a.font(), nullptr) << c.ipa;
        ASSERT_NE(b.font(), nullptr) << c.ipa;
        Glyph ga = Fetch(a.dc(), kanji, GGO_GRAY8_BITMAP),
              gb = Fetch(b.dc(), kanji, GGO_GRAY8_BITMAP);
        EXPECT_GT(ga.size, 0u) << c.ipa;
        EXPECT_EQ(ga.bits, gb.bits) << c.ipa;
        seen.push_back(ga.bits);
    }
    EXPECT_NE(seen[0], seen[1]) << "Gothic and Mincho look the same";
}

TEST_F(GdiFontTest, AFaceThatIsNotInstalledStillGivesJapaneseGlyphs) {
    for (const char* face : {"No Such Face Anywhere", "", "存在しない書体"}) {
        Selected s(MakeFont(face, 20));
        ASSERT_NE(s.font(), nullptr) << face;
        Glyph g = Fetch(s.dc(), Code("あ"), GGO_GRAY8_BITMAP);
        EXPECT_GT(g.size, 0u) << face;
        EXPECT_GT(g.gm.gmBlackBoxX, 4u) << face;
    }
}

TEST_F(GdiFontTest, MetricsOfACellHeight) {
    for (int32_t h : {12, 16, 24, 40}) {
        Selected s(MakeFont("ＭＳ ゴシック", h));
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(s.dc(), &tm));
        EXPECT_EQ(tm.tmHeight, h);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, h);
        EXPECT_GT(tm.tmAscent, h / 2);
        EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
    }
}

// Both bitmap forms: rows padded to 4 bytes, the size the box needs, grey levels 0 to 64 with
// full coverage somewhere inside a kanji, ABC widths that add up to the advance.
TEST_F(GdiFontTest, BitmapFormsAndWidths) {
    Selected s(MakeFont("ＭＳ ゴシック", 24));
    for (const char* ch : {"A", "g", "日", "あ", "ー"}) {
        uint16_t code = Code(ch);
        Glyph grey = Fetch(s.dc(), code, GGO_GRAY8_BITMAP);
        Glyph mono = Fetch(s.dc(), code, GGO_BITMAP);
        ASSERT_NE(grey.size, GDI_ERROR) << ch;
        ASSERT_NE(mono.size, GDI_ERROR) << ch;
        EXPECT_EQ(grey.size, (grey.gm.gmBlackBoxX + 3) / 4 * 4 * grey.gm.gmBlackBoxY) << ch;
        EXPECT_EQ(mono.size, (mono.gm.gmBlackBoxX + 31) / 32 * 4 * mono.gm.gmBlackBoxY) << ch;
        uint8_t top = 0;
        for (uint8_t v : grey.bits) top = std::max(top, v);
        EXPECT_LE(top, 64) << ch;
        if (code > 0xFF) {
            EXPECT_EQ(top, 64) << ch;
        }
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsA(s.dc(), code, code, &abc));
        EXPECT_EQ(abc.abcB, grey.gm.gmBlackBoxX) << ch;
        EXPECT_EQ(abc.abcA, grey.gm.gmptGlyphOrigin.x) << ch;
        EXPECT_EQ(abc.abcA + int32_t(abc.abcB) + abc.abcC, grey.gm.gmCellIncX) << ch;
    }
    // A run of codes at once gives what one at a time gives.
    ABC run[3], one{};
    ASSERT_TRUE(GetCharABCWidthsA(s.dc(), 'A', 'C', run));
    ASSERT_TRUE(GetCharABCWidthsA(s.dc(), 'B', 'B', &one));
    EXPECT_EQ(run[1].abcB, one.abcB);
    EXPECT_EQ(run[1].abcC, one.abcC);
}

TEST_F(GdiFontTest, SpacesHaveNoBitmap) {
    Selected s(MakeFont("ＭＳ ゴシック", 24));
    for (uint32_t code : {0x20u, 0x8140u}) {
        for (uint32_t format : {GGO_BITMAP, GGO_GRAY8_BITMAP}) {
            Glyph g = Fetch(s.dc(), code, format);
            EXPECT_EQ(g.size, 0u) << code;
            EXPECT_EQ(g.gm.gmBlackBoxX, 1u) << code;
            EXPECT_EQ(g.gm.gmBlackBoxY, 1u) << code;
            EXPECT_GT(g.gm.gmCellIncX, 0) << code;
        }
    }
}

TEST_F(GdiFontTest, RefusedCalls) {
    HDC bare = GetDC(nullptr);
    GLYPHMETRICS gm{};
    TEXTMETRICA tm{};
    ABC abc{};
    EXPECT_EQ(GetGlyphOutlineA(bare, 'A', GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_FALSE(GetTextMetricsA(bare, &tm));
    EXPECT_FALSE(GetCharABCWidthsA(bare, 'A', 'A', &abc));
    EXPECT_EQ(ReleaseDC(nullptr, bare), 1);
    EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);

    Selected s(MakeFont("ＭＳ ゴシック", 24));
    EXPECT_EQ(GetGlyphOutlineA(s.dc(), 'A', 3, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(s.dc(), 'A', GGO_BITMAP, nullptr, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_FALSE(GetCharABCWidthsA(s.dc(), 'B', 'A', &abc));
    // A buffer one byte short is refused and left alone.
    uint32_t size =
        GetGlyphOutlineA(s.dc(), Code("漢"), GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr);
    ASSERT_GT(size, 1u);
    std::vector<uint8_t> buffer(size, 0xAB);
    EXPECT_EQ(GetGlyphOutlineA(s.dc(), Code("漢"), GGO_GRAY8_BITMAP, &gm, size - 1, buffer.data(),
                               nullptr),
              GDI_ERROR);
    EXPECT_EQ(buffer[0], 0xAB);
    // Codes CP932 cannot spell (a lone lead byte, an unassigned pair) give the missing glyph.
    for (uint32_t code : {0x81u, 0x8540u, 0xFFFFu}) {
        EXPECT_NE(GetGlyphOutlineA(s.dc(), code, GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
        EXPECT_TRUE(GetCharABCWidthsA(s.dc(), code, code, &abc));
    }
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(SelectObject(nullptr, s.font()), nullptr);
}

TEST_F(GdiFontTest, SelectingGivesBackThePreviousFont) {
    HFONT a = MakeFont("IPAGothic", 12), b = MakeFont("IPAMincho", 30);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(SelectObject(dc, a), nullptr);
    EXPECT_EQ(SelectObject(dc, b), a);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 30);
    EXPECT_EQ(SelectObject(dc, nullptr), b);
    ReleaseDC(nullptr, dc);
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(GdiFontTest, BoldIsWiderAndItalicLeans) {
    Selected normal(MakeFont("IPAGothic", 32)), bold(MakeFont("IPAGothic", 32, 1000)),
        italic(MakeFont("IPAGothic", 32, 0, true));
    const uint16_t code = Code("｜");
    Glyph n = Fetch(normal.dc(), code, GGO_GRAY8_BITMAP);
    Glyph b = Fetch(bold.dc(), code, GGO_GRAY8_BITMAP);
    Glyph i = Fetch(italic.dc(), code, GGO_GRAY8_BITMAP);
    EXPECT_GT(b.gm.gmBlackBoxX, n.gm.gmBlackBoxX);
    EXPECT_GT(b.gm.gmCellIncX, n.gm.gmCellIncX);
    EXPECT_GT(i.gm.gmBlackBoxX, n.gm.gmBlackBoxX + 3);  // a tall straight stroke slanted
    EXPECT_EQ(i.gm.gmBlackBoxY, n.gm.gmBlackBoxY);
}

// The fake source: a box of the advance the test chose, at the documented place.
TEST_F(GdiFontTest, FakeGlyphSource) {
    test::UseFakeGlyphs();
    struct Case {
        uint32_t code;
        uint32_t boxX, boxY;
        int32_t a, c;
        uint32_t size;  // grey bitmap bytes
    } cases[] = {
        {'A', 10, 21, 1, 1, 12 * 21},     // half the cell (24 / 2 = 12): A 1, B 10, C 1
        {0x93FA, 22, 21, 1, 1, 24 * 21},  // 日: the whole cell
        {0x20, 1, 1, 0, 11, 0},           // space: no bitmap
        {0x8140, 1, 1, 0, 23, 0},         // full-width space
        {'\n', 1, 1, 0, 11, 0},           // control codes are empty
    };
    Selected s(MakeFont("whatever face", 24));
    ASSERT_NE(s.font(), nullptr);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(s.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 24);
    EXPECT_EQ(tm.tmAscent, 21);
    EXPECT_EQ(tm.tmDescent, 3);
    for (const Case& c : cases) {
        Glyph g = Fetch(s.dc(), c.code, GGO_GRAY8_BITMAP);
        EXPECT_EQ(g.gm.gmBlackBoxX, c.boxX) << c.code;
        EXPECT_EQ(g.gm.gmBlackBoxY, c.boxY) << c.code;
        EXPECT_EQ(g.size, c.size) << c.code;
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsA(s.dc(), c.code, c.code, &abc));
        EXPECT_EQ(abc.abcA, c.a) << c.code;
        EXPECT_EQ(abc.abcB, c.boxX) << c.code;
        EXPECT_EQ(abc.abcC, c.c) << c.code;
        if (c.size) {
            EXPECT_EQ(g.bits[0], 64);
            EXPECT_EQ(g.bits[c.boxX - 1], 64);
            EXPECT_EQ(g.gm.gmptGlyphOrigin.y, int32_t(c.boxY));
        }
        Glyph m = Fetch(s.dc(), c.code, GGO_BITMAP);
        if (c.size) {
            ASSERT_EQ(m.size, 4 * c.boxY) << c.code;
            // Each row: the first boxX bits set, MSB first, the padding clear.
            for (uint32_t bit = 0; bit < 32; ++bit)
                EXPECT_EQ((m.bits[bit / 8] >> (7 - bit % 8)) & 1, bit < c.boxX ? 1 : 0)
                    << c.code << " bit " << bit;
        }
    }
    // A test's own advances.
    test::UseFakeGlyphs([](int32_t, uint32_t code) { return code == 'i' ? 4 : 9; });
    Selected t(MakeFont("ＭＳ ゴシック", 24));
    ABC abc[2];
    ASSERT_TRUE(GetCharABCWidthsA(t.dc(), 'i', 'j', abc));
    EXPECT_EQ(abc[0].abcA + int32_t(abc[0].abcB) + abc[0].abcC, 4);
    EXPECT_EQ(abc[1].abcA + int32_t(abc[1].abcB) + abc[1].abcC, 9);
    // Fonts made before the switch keep their source.
    test::UseRealGlyphs();
    Glyph again = Fetch(t.dc(), 'j', GGO_GRAY8_BITMAP);
    EXPECT_EQ(again.gm.gmCellIncX, 9);
}

TEST_F(GdiFontTest, AGlyphAskedForAgainIsNotRasterisedAgain) {
    test::UseFakeGlyphs();
    Selected s(MakeFont("x", 16));
    test::ResetRasterisedGlyphs();
    ABC abc{};
    GetCharABCWidthsA(s.dc(), 'Q', 'Q', &abc);
    Fetch(s.dc(), 'Q', GGO_GRAY8_BITMAP);  // metrics, size and bitmap
    EXPECT_EQ(test::RasterisedGlyphs(), 1u);
    Fetch(s.dc(), 'Q', GGO_BITMAP);  // the other form is a glyph of its own
    EXPECT_EQ(test::RasterisedGlyphs(), 2u);
    Fetch(s.dc(), 'R', GGO_GRAY8_BITMAP);
    Fetch(s.dc(), 'Q', GGO_GRAY8_BITMAP);
    EXPECT_EQ(test::RasterisedGlyphs(), 4u);
}

// ---- golden pictures ---------------------------------------------------------------------------

// Three characters side by side in a strip of 3 * 24 x 24 pixels, each glyph placed at its pen
// (x = 24 * i + origin x, y = ascent - origin y), grey levels scaled to 0-255.
std::vector<uint8_t> Strip(uint32_t format, int* width, int* height) {
    const char* text[] = {"日", "本", "語"};
    const int cell = 24;
    *width = cell * 3;
    *height = cell;
    std::vector<uint8_t> out(size_t(*width) * *height, 0);
    Selected s(MakeFont("IPAGothic", cell));
    TEXTMETRICA tm{};
    GetTextMetricsA(s.dc(), &tm);
    for (int i = 0; i < 3; ++i) {
        Glyph g = Fetch(s.dc(), Code(text[i]), format);
        uint32_t pitch = g.gm.gmBlackBoxY ? g.size / g.gm.gmBlackBoxY : 0;
        for (uint32_t r = 0; r < g.gm.gmBlackBoxY && g.size; ++r) {
            for (uint32_t c = 0; c < g.gm.gmBlackBoxX; ++c) {
                int x = cell * i + g.gm.gmptGlyphOrigin.x + int(c);
                int y = tm.tmAscent - g.gm.gmptGlyphOrigin.y + int(r);
                if (x < 0 || y < 0 || x >= *width || y >= *height) continue;
                uint8_t v = format == GGO_BITMAP
                                ? ((g.bits[r * pitch + c / 8] >> (7 - c % 8)) & 1 ? 255 : 0)
                                : uint8_t(std::min(255, g.bits[r * pitch + c] * 4));
                out[size_t(y) * *width + x] = v;
            }
        }
    }
    return out;
}

std::string GoldenPath(const char* name) {
    return std::string(QV_GDI_GOLDEN_DIR) + "/" + name;
}

bool ReadGrey(const std::string& path, std::vector<uint8_t>* pixels, int* w, int* h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    pixels->resize(PNG_IMAGE_SIZE(image));
    *w = int(image.width);
    *h = int(image.height);
    return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

void WriteGrey(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_GRAY;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

// A font renderer's version may move an edge pixel or shade it differently: small differences
// pass, a wrong glyph, place or form does not.
TEST_F(GdiFontTest, GoldenPicturesOfIpaGothic) {
    struct Case {
        const char* file;
        uint32_t format;
    } cases[] = {{"ipagothic24_grey.png", GGO_GRAY8_BITMAP}, {"ipagothic24_mono.png", GGO_BITMAP}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::vector<uint8_t> got = Strip(c.format, &w, &h);
        if (std::getenv("QV_UPDATE_GOLDEN")) WriteGrey(GoldenPath(c.file), got, w, h);
        std::vector<uint8_t> want;
        int gw = 0, gh = 0;
        ASSERT_TRUE(ReadGrey(GoldenPath(c.file), &want, &gw, &gh)) << c.file;
        ASSERT_EQ(gw, w);
        ASSERT_EQ(gh, h);
        int off = 0, inked = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            off += std::abs(int(got[i]) - int(want[i])) > 64;
            inked += want[i] > 128;
        }
        EXPECT_GT(inked, 150) << c.file;
        EXPECT_LE(off, 12) << c.file << ": " << off << " pixels differ";
    }
}

}  // namespace
