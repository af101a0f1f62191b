// Fonts with the fake glyph source: the glyph buffer, the begin stack, glyphs placed, clipped
// and blitted into every target format, the grey levels' alpha, strings in both pitches, widths
// and measuring, and the font module's facade.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/vesk_font.h"
#include "platform/gdi/gdi_test.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

using namespace d3d;

// Fake glyphs in a font of cell 24: ascent 21; a single-byte code has A 1, B 10, C 1 (advance 12),
// a double-byte one A 1, B 22, C 1 (advance 24); the box runs from the cell's top to the baseline.
constexpr int32_t kSize = 24, kAscent = 21;

class FontTest : public Draw2DTest {
  protected:
    void SetUp() override {
        gdi::test::UseFakeGlyphs();
        Draw2DTest::SetUp();
        ASSERT_TRUE(VeskFont::Initialize());
    }
    void TearDown() override {
        VeskFont::Finalize();
        Draw2DTest::TearDown();
        gdi::test::UseRealGlyphs();
    }

    // A texture of the format filled with zero bytes; null when the device has no such format.
    static CTexture* Target(Format format, uint32_t w = 64, uint32_t h = 32) {
        CTexture* t = VeskTexture::GetManager()->CreateEx(w, h, 1, 0, format, POOL_MANAGED);
        if (!t) return nullptr;
        void* bits = nullptr;
        int32_t pitch = 0;
        if (t->Lock(nullptr, &bits, &pitch, nullptr, nullptr, nullptr)) {
            std::memset(bits, 0, size_t(pitch) * h);
            t->Unlock();
        }
        return t;
    }
    // The texture's pixel (x, y), 2 or 4 bytes.
    static uint32_t Pixel(CTexture* t, int x, int y) {
        void* bits = nullptr;
        int32_t pitch = 0;
        Format f = 0;
        uint32_t v = 0;
        if (!t->Lock(nullptr, &bits, &pitch, nullptr, nullptr, &f)) return 0xDEADBEEF;
        int bytes = f == FMT_A8R8G8B8 || f == FMT_X8R8G8B8 ? 4 : 2;
        std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * bytes, bytes);
        t->Unlock();
        return v;
    }
    // Pixels of the texture that are not zero, as a map of rows ('#' set, '.' clear).
    static std::string Map(CTexture* t, int w, int h) {
        std::string out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) out += Pixel(t, x, y) ? '#' : '.';
            out += '\n';
        }
        return out;
    }

    CFont* NewFont(int32_t size = kSize) {
        CFont* f = VeskFont::Create("ＭＳ ゴシック", size, false, false);
        EXPECT_NE(f, nullptr);
        return f;
    }
};

TEST_F(FontTest, GlyphBufferAndSize) {
    struct Case {
        int32_t size;
        bool made;
        uint32_t buffer;
    } cases[] = {
        {24, true, 2304}, {1, true, 4}, {100, true, 40000}, {0, false, 0}, {-24, false, 0}};
    for (const Case& c : cases) {
        CFont* f = VeskFont::Create("ＭＳ 明朝", c.size, false, false);
        EXPECT_EQ(f != nullptr, c.made) << c.size;
        if (!f) continue;
        EXPECT_EQ(f->GetGlyphBufferSize(), c.buffer);
        EXPECT_EQ(f->GetSize(), c.size);
        VeskFont::Release(f);
    }
}

TEST_F(FontTest, SeventeenthBeginIsRefused) {
    CFontMgr* m = VeskFont::GetManager();
    std::vector<CFont*> fonts;
    for (int i = 0; i < 17; ++i) fonts.push_back(NewFont());
    for (CFont* f : fonts) VeskFont::Begin(f, true);
    EXPECT_EQ(m->GetStackDepth(), 16);
    EXPECT_EQ(m->GetTop(), fonts[15]);
    EXPECT_TRUE(fonts[15]->IsBegun());
    EXPECT_FALSE(fonts[16]->IsBegun());
    EXPECT_EQ(fonts[0]->GetRefCount(), 2);
    VeskFont::Begin(nullptr, true);
    EXPECT_EQ(m->GetStackDepth(), 16);
    for (int i = 0; i < 20; ++i) VeskFont::End();  // more Ends than Begins do nothing
    EXPECT_EQ(m->GetStackDepth(), 0);
    EXPECT_FALSE(fonts[0]->IsBegun());
    EXPECT_EQ(fonts[0]->GetRefCount(), 1);
    for (CFont* f : fonts) VeskFont::Release(f);
}

TEST_F(FontTest, WidthsThroughTheFacade) {
    CFont* f = NewFont();
    gdi::ABC abc{7, 7, 7};
    EXPECT_EQ(VeskFont::GetWidth(nullptr, 'A', &abc), 0);
    EXPECT_EQ(abc.abcA, 7);                          // nothing written for a null font
    EXPECT_EQ(VeskFont::GetWidth(f, 'A', &abc), 0);  // not begun
    struct Case {
        uint16_t code;
        int32_t width, a, c;
    } cases[] = {{'A', 10, 1, 1}, {0x82A0, 22, 1, 1}, {' ', 1, 0, 11}, {0x8140, 1, 0, 23}};
    VeskFont::Begin(f, true);
    for (const Case& c : cases) {
        EXPECT_EQ(VeskFont::GetWidth(f, c.code, &abc), c.width) << c.code;
        EXPECT_EQ(int32_t(abc.abcB), c.width) << c.code;
        EXPECT_EQ(abc.abcA, c.a) << c.code;
        EXPECT_EQ(abc.abcC, c.c) << c.code;
    }
    EXPECT_EQ(f->GetTextMetrics().tmHeight, kSize);
    EXPECT_EQ(f->GetTextMetrics().tmAscent, kAscent);
    VeskFont::End();
    VeskFont::Release(f);
    VeskFont::Release(nullptr);
}

TEST_F(FontTest, GreyLevelsToAlpha) {
    CFont* f = NewFont();
    const uint8_t levels[4] = {0, 1, 32, 64};
    const uint32_t alphas[4] = {0, 3, 127, 255};
    uint8_t source[4];
    std::memcpy(source, levels, 4);
    uint32_t out[4] = {};
    VESKBLITRECT src{0, 0, 4, 1, 4, source};
    VESKBLITRECT dst{0, 0, 4, 1, 16, reinterpret_cast<uint8_t*>(out)};
    f->BlitGray8888(0x80123456, dst, src);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], alphas[i] << 24 | 0x123456) << int(levels[i]);
    uint16_t out16[4] = {};
    dst.pitch = 8;
    dst.bits = reinterpret_cast<uint8_t*>(out16);
    f->BlitGray4444(0x80123456, dst, src);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out16[i], (alphas[i] >> 4) << 12 | 0x135) << i;
    VeskFont::Release(f);
}

// One glyph of each form into each target format: the colour each blit writes, and whether the
// grey path is taken.
TEST_F(FontTest, GlyphIntoEveryTargetFormat) {
    const uint32_t colour = 0x40F08418;  // R F0, G 84, B 18; alpha 40 ignored
    struct Case {
        Format format;
        bool greyTarget;
        uint32_t mono, grey;  // the pixel a box pixel gets from DrawChar and DrawCharGray
    } cases[] = {
        {FMT_A8R8G8B8, true, 0xFFF08418, 0xFFF08418}, {FMT_X8R8G8B8, true, 0xFFF08418, 0xFFF08418},
        {FMT_R5G6B5, false, 0xF423, 0xF423},  // grey falls back to 1 bit
        {FMT_X1R5G5B5, false, 0xFA03, 0xFA03},        {FMT_A1R5G5B5, false, 0xFA03, 0xFA03},
        {FMT_A4R4G4B4, true, 0xFF81, 0xFF81},         {FMT_X4R4G4B4, true, 0xFF81, 0xFF81},
    };
    CFont* f = NewFont();
    for (const Case& c : cases) {
        for (bool grey : {false, true}) {
            CTexture* t = Target(c.format);
            ASSERT_NE(t, nullptr) << c.format;
            f->SetTarget(t);
            f->Begin(false);
            EXPECT_EQ(f->IsGreyTarget(), c.greyTarget) << c.format;
            grey ? f->DrawCharGray(4, 2, colour, 'A') : f->DrawChar(4, 2, colour, 'A');
            f->End();
            // The box: columns 4 + 0 .. 4 + 9 (origin x is not applied), rows 2 .. 2 + 20.
            EXPECT_EQ(Pixel(t, 4, 2), grey ? c.grey : c.mono) << c.format;
            EXPECT_EQ(Pixel(t, 13, 2 + kAscent - 1), grey ? c.grey : c.mono) << c.format;
            EXPECT_EQ(Pixel(t, 14, 2), 0u) << c.format;
            EXPECT_EQ(Pixel(t, 4, 2 + kAscent), 0u) << c.format;
            EXPECT_EQ(Pixel(t, 3, 2), 0u) << c.format;
            f->SetTarget(nullptr);
            VeskTexture::Release(t);
        }
    }
    VeskFont::Release(f);
}

TEST_F(FontTest, GlyphsAreClippedAtTheTargetsEdges) {
    CFont* f = NewFont();
    CTexture* t = Target(FMT_A8R8G8B8, 16, 16);
    f->SetTarget(t);
    f->Begin(false);
    f->DrawChar(-3, 0, 0xFFFFFF, 'A');  // columns 0..9 of the box land at -3..6
    EXPECT_EQ(Map(t, 16, 1), "#######.........\n");
    f->DrawChar(12, 10, 0xFFFFFF, 'B');  // right and bottom cut
    EXPECT_EQ(Map(t, 16, 16).substr(17 * 15), "#######.....####\n");
    // Entirely outside: nothing drawn, nothing written elsewhere.
    std::string before = Map(t, 16, 16);
    for (int32_t x : {-40, 16, 400}) f->DrawChar(x, 0, 0xFFFFFF, 'C');
    f->DrawChar(0, -30, 0xFFFFFF, 'C');
    f->DrawChar(0, 16, 0xFFFFFF, 'C');
    EXPECT_EQ(Map(t, 16, 16), before);
    f->End();
    f->SetTarget(nullptr);
    VeskTexture::Release(t);
    VeskFont::Release(f);
}

// A space has no bitmap: drawing it after a glyph must not copy what the glyph left in the
// buffer. A glyph larger than the buffer is skipped.
TEST_F(FontTest, EmptyAndOversizedGlyphsDrawNothing) {
    gdi::test::UseFakeGlyphs([](int32_t h, uint32_t code) { return code == 'W' ? 200 : h / 2; });
    CFont* f = NewFont(8);  // buffer 256 bytes; 'W' needs 200 x 7 grey bytes
    CTexture* t = Target(FMT_A8R8G8B8, 16, 16);
    f->SetTarget(t);
    f->Begin(false);
    f->DrawCharGray(0, 0, 0xFFFFFF, 'A');
    std::string before = Map(t, 16, 16);
    f->DrawCharGray(8, 8, 0xFFFFFF, ' ');
    f->DrawChar(8, 8, 0xFFFFFF, 0x8140);
    f->DrawCharGray(0, 8, 0xFFFFFF, 'W');
    EXPECT_EQ(Map(t, 16, 16), before);
    f->End();
    f->SetTarget(nullptr);
    VeskTexture::Release(t);
    VeskFont::Release(f);
}

TEST_F(FontTest, StringAdvances) {
    CFont* f = NewFont();
    CTexture* t = Target(FMT_A8R8G8B8, 256, 64);
    f->SetTarget(t);
    f->Begin(false);
    struct Case {
        const char* text;
        int32_t fixed, proportional, measured;
    } cases[] = {
        {"AB", 24, 20, 24},       // 2 x h / 2; 2 x B; 2 x (A + B + C)
        {"日本", 48, 44, 48},     // 2 x h; 2 x 22
        {"A B", 36, 32, 36},      // a space is h / 2 in every rule
        {"A　B", 48, 44, 48},     // the full-width space is h
        {"A\tB", 120, 116, 120},  // the tab: 4 h
        {"AB\nA", 12, 10, 12},    // a new line starts again at x
        {"A\bB", 36, -4, 0},      // back space: a glyph in the fixed rule, - h in the others
        {"A\x82", 24, 20, 24},    // a lone lead byte at the end is a single-byte character
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f->DrawString(0, 0, 0xFFFFFF, c.text), c.fixed) << c.text;
        EXPECT_EQ(f->DrawStringGray(0, 0, 0xFFFFFF, c.text), c.fixed) << c.text;
        EXPECT_EQ(f->DrawStringProportional(0, 0, 0xFFFFFF, c.text), c.proportional) << c.text;
        EXPECT_EQ(f->DrawStringProportionalGray(0, 0, 0xFFFFFF, c.text), c.proportional) << c.text;
        EXPECT_EQ(f->MeasureString(c.text), c.measured) << c.text;
    }
    f->End();
    f->SetTarget(nullptr);
    VeskTexture::Release(t);
    VeskFont::Release(f);
}

// Where a fixed-pitch string puts its glyphs: A's width moves each glyph, then the pen goes on
// by h / 2 from where it was; a new line is h lower.
TEST_F(FontTest, FixedPitchStringPlacesGlyphs) {
    gdi::test::UseFakeGlyphs([](int32_t, uint32_t) { return 4; });  // A 1, B 2, C 1
    CFont* f = NewFont(8);                                          // h 8, ascent 7
    CTexture* t = Target(FMT_A8R8G8B8, 16, 16);
    f->SetTarget(t);
    f->Begin(false);
    f->DrawString(0, 0, 0xFFFFFF, "ab\nc");
    EXPECT_EQ(Map(t, 16, 16),
              ".##..##.........\n"
              ".##..##.........\n"
              ".##..##.........\n"
              ".##..##.........\n"
              ".##..##.........\n"
              ".##..##.........\n"
              ".##..##.........\n"
              "................\n"
              ".##.............\n"
              ".##.............\n"
              ".##.............\n"
              ".##.............\n"
              ".##.............\n"
              ".##.............\n"
              ".##.............\n"
              "................\n");
    f->End();
    f->SetTarget(nullptr);
    VeskTexture::Release(t);
    VeskFont::Release(f);
}

TEST_F(FontTest, WithoutATargetTheBackBufferIsDrawnOn) {
    CFont* f = NewFont(8);
    f->Begin(false);
    f->DrawChar(10, 20, 0x00FF00, 0x82A0);  // box 6 x 7 at (10, 20)
    f->End();
    ExpectFrame(
        [](int x, int y) { return x >= 10 && x < 16 && y >= 20 && y < 27 ? 0x00FF00u : kBlack; },
        "one glyph on the back buffer");
    // The manager's draws go to the top font; nothing without one.
    CFontMgr* m = VeskFont::GetManager();
    EXPECT_EQ(m->DrawString(0, 0, 0xFFFFFF, "AB"), 0);
    m->Begin(f, false);
    EXPECT_EQ(m->DrawString(0, 0, 0xFFFFFF, "AB"), 8);
    EXPECT_EQ(m->DrawStringProportional(0, 0, 0xFFFFFF, "AB"), 4);
    m->End();
    VeskFont::Release(f);
}

TEST_F(FontTest, TargetReferences) {
    CFont* f = NewFont();
    CTexture* a = Target(FMT_A8R8G8B8);
    CTexture* b = Target(FMT_A8R8G8B8);
    f->SetTarget(a);
    EXPECT_EQ(a->GetRefCount(), 2);
    f->SetTarget(b);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    VeskFont::Release(f);  // the font lets go of its target
    EXPECT_EQ(b->GetRefCount(), 1);
    VeskTexture::Release(a);
    VeskTexture::Release(b);
}

}  // namespace
