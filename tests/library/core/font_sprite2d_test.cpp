// Glyph sheets and 2D text sprites with the fake glyph source: glyph indexes, the sheet build
// (sizes, rows, shared and repeated glyphs, glyphs that cannot fit), the pen rules, text drawn on
// the back buffer, rebuilding, the font-sheet reader's checks and the facade.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "platform/gdi/gdi_test.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class FontSprite2DTest : public Draw2DTest {
  protected:
    void SetUp() override {
        gdi::test::UseFakeGlyphs();
        Draw2DTest::SetUp();
        ASSERT_TRUE(VeskFont::Initialize());
        ASSERT_TRUE(VeskFontSprite2D::Initialize());
        Vesk3D::EnableFilter(false);
    }
    void TearDown() override {
        for (VFONTSPRITE s : sets_) VeskFontSprite2D::Release(s);
        for (VFONT f : fonts_) VeskFont::Release(f);
        VeskFontSprite2D::Finalize();
        VeskFont::Finalize();
        Draw2DTest::TearDown();
        gdi::test::UseRealGlyphs();
    }
    VFONT Font(int32_t size) {
        VFONT f = VeskFont::Create("ＭＳ ゴシック", size, false, false);
        EXPECT_NE(f, nullptr);
        fonts_.push_back(f);
        return f;
    }
    // capacity: vertices a sheet's sprite takes, 6 a character (the engine draws one).
    VFONTSPRITE Set(const char* text, int32_t size, bool grey = true, uint32_t capacity = 6) {
        VFONTSPRITE s = VeskFontSprite2D::Create(text, 1, capacity, Font(size), false, grey);
        if (s) sets_.push_back(s);
        return s;
    }
    std::vector<VFONT> fonts_;
    std::vector<VFONTSPRITE> sets_;
};

TEST_F(FontSprite2DTest, GlyphIndexes) {
    CFontSprite2D probe(VeskFontSprite2D::GetManager());
    struct Case {
        uint16_t code, index;
    } cases[] = {
        {0x0000, 0},      {0x0041, 0x41},   {0x00FF, 0xFF},   {0x0100, 0xFFFF}, {0x8040, 0xFFFF},
        {0x8041, 0},      {0x8140, 0xFF},   {0x9FFF, 0x1FBE}, {0xA000, 0xFFFF}, {0xC081, 0xFFFF},
        {0xC082, 0},      {0xE040, 0x1FBE}, {0xEEFF, 0x2E7D}, {0xEF00, 0x24DD}, {0xFC4E, 12843},
        {0xFC4F, 0xFFFF}, {0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(probe.GetGlyphIndex(c.code), c.index) << c.code;
}

TEST_F(FontSprite2DTest, SheetSizeRowsAndCells) {
    // Ten characters at size 24 (cell 26): area 6760, so 128 x 128 sheets of 4 rows. Each
    // single-byte glyph takes a cell of B + 2 = 12, double-byte ones 24; a row takes glyphs
    // while fill + width < 128.
    VFONTSPRITE s = Set("ABCDEFGHIJ", 24);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSheetWidth(), 128);
    EXPECT_EQ(s->GetSheetHeight(), 128);
    EXPECT_EQ(s->GetSheetCount(), 1);
    EXPECT_EQ(s->GetGlyphCount(), 10);
    const VESKGLYPH* j = s->FindGlyph('J');
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->left, 9 * 12);
    EXPECT_EQ(j->top, 0);
    EXPECT_EQ(j->right, 10 * 12);
    EXPECT_EQ(j->bottom, 26);
    EXPECT_EQ(j->width, 12);
    EXPECT_EQ(j->a, 1);
    EXPECT_EQ(j->c, 1);
    int32_t size = 0;
    VeskFontSprite2D::GetFontSize(s, &size);
    EXPECT_EQ(size, 24);
    VeskFontSprite2D::GetFontSize(nullptr, &size);
    EXPECT_EQ(size, -1);

    // Eleven glyphs of 12 do not fit one row of 128 (fill 120 + 12 is not below 128): the
    // eleventh starts row 1.
    VFONTSPRITE t = Set("ABCDEFGHIJKLMNOP", 24);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetSheetWidth(), 128);  // 16 x 676 = 10816 <= 128 x 128
    const VESKGLYPH* k = t->FindGlyph('K');
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->left, 0);
    EXPECT_EQ(k->top, 26);

    // An empty text gives one empty sheet.
    VFONTSPRITE e = Set("", 24);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetSheetCount(), 1);
    EXPECT_EQ(e->GetGlyphCount(), 0);
}

TEST_F(FontSprite2DTest, RepeatedAndSharedGlyphs) {
    struct Case {
        const char* text;
        int32_t glyphs;
        const char* probe;  // the character whose metrics are read
        int32_t width;      // its cell width
    } cases[] = {
        {"日日日", 1, "日", 24},
        {"\x81\x40\xFF", 1, "\xFF", 3},          // the full-width space first: 0xFF gets its cell
        {"\xFF\x81\x40", 1, "\x81\x40", 12},     // 0xFF first: the space gets its cell
        {"\xFC\x4E\xFC\x4F", 1, "\xFC\x4F", 0},  // 0xFC4F has no index and no glyph
        {"A\x88", 2, "\x88", 12},                // a lone lead byte at the end: one byte
    };
    for (const Case& c : cases) {
        VFONTSPRITE s = Set(c.text, 24);
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(s->GetGlyphCount(), c.glyphs) << c.text;
        int32_t a = -1, width = -1, cw = -1;
        EXPECT_EQ(s->GetGlyphMetrics(c.probe, &a, &width, &cw), c.width != 0) << c.text;
        if (c.width) {
            EXPECT_EQ(width, c.width) << c.text;
        }
    }
}

// A glyph wider than a whole sheet can never be placed: it is left out and the build goes on,
// instead of filling every sheet the set may have and failing.
TEST_F(FontSprite2DTest, AGlyphWiderThanTheSheetIsLeftOut) {
    gdi::test::UseFakeGlyphs([](int32_t h, uint32_t code) { return code == 'W' ? 100 : h / 2; });
    VFONTSPRITE s = Set("AWB", 8);  // area 3 x 100: 32 x 32 sheets
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSheetCount(), 1);
    EXPECT_EQ(s->GetGlyphCount(), 2);
    EXPECT_EQ(s->FindGlyph('W'), nullptr);
    EXPECT_NE(s->FindGlyph('B'), nullptr);
}

TEST_F(FontSprite2DTest, PenRules) {
    VFONTSPRITE s = Set("Aあ", 24);
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* text;
        int32_t spacing;
        bool halfWidth;
        int32_t x, y;    // MeasureString from (10, 5)
        int32_t px, py;  // MeasureStringProportional from (10, 5)
    } cases[] = {
        {"A", 0, true, 22, 5, 23, 5},   // (size + spacing) / 2; cell width + 1
        {"あ", 0, true, 34, 5, 35, 5},  // size + spacing; 24 + 1
        {"A", 4, true, 24, 5, 23, 5},   // (24 + 4) / 2
        {"A", 0, false, 34, 5, 23, 5},  // without the half-width flag: a full cell
        {"Aあ", 2, false, 62, 5, 48, 5},  {"\t", 0, true, 106, 5, 106, 5},  // 4 cells
        {"A\n", 2, true, 10, 31, 10, 31},  // a new line: back to x, size + spacing lower
        {"\b", 0, true, -14, 5, -14, 5},   // one cell back
        {" ", 2, true, 23, 5, 22, 5},      // half a cell (the proportional one has no spacing)
        {"Z", 0, true, 34, 5, 22, 5},      // no glyph: a cell; half a size
    };
    for (const Case& c : cases) {
        CFontSprite2D* fresh = Set("Aあ", 24);
        ASSERT_NE(fresh, nullptr);
        if (!c.halfWidth) fresh->DisableHalfWidth();
        fresh->Begin(c.spacing);
        VESKPOINTI p = fresh->MeasureString(c.text, 10, 5);
        EXPECT_EQ(p.x, c.x) << c.text << " spacing " << c.spacing;
        EXPECT_EQ(p.y, c.y) << c.text;
        VESKPOINTI q = fresh->MeasureStringProportional(c.text, 10, 5);
        EXPECT_EQ(q.x, c.px) << c.text << " spacing " << c.spacing;
        EXPECT_EQ(q.y, c.py) << c.text;
        fresh->End();
    }
}

// Text on the back buffer through the facade: each glyph's box lands one pixel right of and
// below its cell's corner, the cell drawn at pen + A; single-byte characters advance half a cell.
TEST_F(FontSprite2DTest, TextOnTheBackBuffer) {
    // Size 16: ascent 14; A: A 1, B 6 (advance 8); あ: A 1, B 14 (advance 16).
    for (bool grey : {true, false}) {
        ClearFrame();
        VFONTSPRITE s = Set("Aあ\nA", 16, grey, 6 * 3);
        ASSERT_NE(s, nullptr);
        VeskFontSprite2D::Begin(s, 0);
        VeskFontSprite2D::DrawString(s, "Aあ\nA", 2, 3, 0, kWhite, 0, 0, 0);
        VeskFontSprite2D::End(s);
        VeskFontSprite2D::Rendering(s);
        ExpectFrame(
            [](int x, int y) {
                bool line1 = y >= 4 && y < 18, line2 = y >= 20 && y < 34;
                bool a = x >= 4 && x < 10, kana = x >= 12 && x < 26;
                return (line1 && (a || kana)) || (line2 && a) ? 0xFFFFFFu : kBlack;
            },
            grey ? "grey glyphs" : "1-bit glyphs");
    }
    // Null sets are ignored.
    VeskFontSprite2D::Begin(nullptr, 0);
    VeskFontSprite2D::DrawString(nullptr, "A", 0, 0, 0, kWhite, 0, 0, 0);
    VeskFontSprite2D::End(nullptr);
    VeskFontSprite2D::Rendering(nullptr);
    VeskFontSprite2D::Release(nullptr);
}

TEST_F(FontSprite2DTest, DrawCharResults) {
    VFONTSPRITE s = Set("Aあ", 16);
    ASSERT_NE(s, nullptr);
    s->Begin(0);
    VESKRECT r{0, 0, 16, 16};
    EXPECT_EQ(s->DrawChar("あい", r, 0, kWhite), 2);
    EXPECT_EQ(s->DrawCharRotate("A", r, 0, kWhite, 0x4000), 1);
    EXPECT_EQ(s->DrawCharRotateXYZ("B", r, 0, kWhite, 0, 0, 0), 0);
    EXPECT_EQ(s->DrawChar("", r, 0, kWhite), 0);
    s->End();
}

TEST_F(FontSprite2DTest, RebuildKeepsTheFontAndMakesNewSheets) {
    VFONT font = Font(16);
    VFONTSPRITE s = VeskFontSprite2D::Create("AB", 1, 6, font, false, true);
    ASSERT_NE(s, nullptr);
    sets_.push_back(s);
    EXPECT_EQ(font->GetRefCount(), 2);
    CTexture* before = s->GetSheet(0);
    before->AddRef();
    EXPECT_TRUE(s->Rebuild("日本語です", 6));
    EXPECT_EQ(font->GetRefCount(), 2);
    EXPECT_EQ(s->FindGlyph('A'), nullptr);
    EXPECT_NE(s->FindGlyph(0x93FA), nullptr);  // 日
    EXPECT_EQ(s->GetGlyphCount(), 5);
    EXPECT_EQ(before->GetRefCount(), 1);  // the old sheet is given up by the set and its sprite
    EXPECT_NE(s->GetSprite(0), nullptr);
    EXPECT_EQ(s->GetSprite(0)->GetTexture(0), s->GetSheet(0));
    VeskTexture::Release(before);
}

// ---- font-sheet files --------------------------------------------------------------------------

std::string SheetFile(uint8_t sheets, uint16_t glyphs, uint32_t records,
                      const char* signature = "VFS") {
    std::string f(CBaseFontSheet::kFileNamesOffset, '\0');
    std::memcpy(f.data(), signature, 3);
    f[4] = 20;
    f[5] = char(sheets);
    f[6] = 0;
    f[7] = 1;  // 256
    f[8] = 0;
    f[9] = 1;
    f[10] = char(glyphs & 0xFF);
    f[11] = char(glyphs >> 8);
    for (uint32_t i = 0; i < CBaseFontSheet::kGlyphIndexes; ++i) {
        f[12 + 2 * i] = char(0xFF);
        f[13 + 2 * i] = char(0xFF);
    }
    // 'A' (index 0x41) is record 0, 'B' record 1, 'C' record 7.
    f[12 + 2 * 0x41] = 0;
    f[13 + 2 * 0x41] = 0;
    f[12 + 2 * 0x42] = 1;
    f[13 + 2 * 0x42] = 0;
    f[12 + 2 * 0x43] = 7;
    f[13 + 2 * 0x43] = 0;
    for (uint8_t i = 0; i < sheets; ++i) {
        std::string name(32, 'n');  // no terminator inside the 32 bytes
        f += name;
    }
    for (uint32_t i = 0; i < records; ++i) {
        const uint8_t r[12] = {uint8_t(i == 1 ? 9 : 0), 2, 14, 3, 0, 0, 14, 0, 22, 0, 0, 0};
        f.append(reinterpret_cast<const char*>(r), 12);
    }
    return f;
}

TEST_F(FontSprite2DTest, FontSheetReader) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"good", SheetFile(1, 2, 2), true},
        {"signature in lower case", SheetFile(1, 2, 2, "vfs"), true},
        {"wrong signature", SheetFile(1, 2, 2, "VFZ"), false},
        {"no terminator after the signature",
         [] {
             std::string f = SheetFile(1, 2, 2);
             f[3] = 'X';
             return f;
         }(),
         false},
        {"cut inside the glyph map", SheetFile(1, 2, 2).substr(0, 1000), false},
        {"cut inside the records", SheetFile(1, 2, 1), false},
        {"33 sheets", SheetFile(33, 0, 0), false},
        {"more glyphs than indexes", SheetFile(0, 12845, 0), false},
        {"empty", std::string(), false},
    };
    for (const Case& c : cases) {
        CFontSprite2D* set = new CFontSprite2D(VeskFontSprite2D::GetManager());
        EXPECT_EQ(set->CreateFromData(c.bytes.data(), uint32_t(c.bytes.size()), nullptr, 12), c.ok)
            << c.what;
        if (c.ok) {
            EXPECT_EQ(set->GetSheetCount(), 1) << c.what;
            EXPECT_EQ(set->GetGlyphCount(), 2) << c.what;
            int32_t size = 0;
            set->GetFontSize(&size);
            EXPECT_EQ(size, 20);
            int32_t a = 0, width = 0, cw = 0;
            EXPECT_TRUE(set->GetGlyphMetrics("A", &a, &width, &cw)) << c.what;
            EXPECT_EQ(a, 2);
            EXPECT_EQ(width, 14);
            EXPECT_EQ(cw, 3);
            // B's record names sheet 9, which the file does not have; C's record 7 does not exist.
            EXPECT_FALSE(set->GetGlyphMetrics("B", nullptr, nullptr, nullptr)) << c.what;
            EXPECT_FALSE(set->GetGlyphMetrics("C", nullptr, nullptr, nullptr)) << c.what;
            // Drawing with sheets left empty draws nothing and reads nothing out of range.
            set->Begin(0);
            EXPECT_TRUE(set->DrawString("ABC", 0, 0, 0, kWhite));
            set->End();
        }
        set->Release();
    }
    // A missing file.
    CFontSprite2D* missing =
        VeskFontSprite2D::GetManager()->CreateFromFile("no_such.vfs", nullptr, 6, false, 12);
    EXPECT_EQ(missing, nullptr);
}

}  // namespace

// ---- log lines ---------------------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

// The log's text without its mark-up, from the first fragment written after the header.
std::string LogText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    size_t body = text.find("alink=\"#444444\">\n");
    text = body == std::string::npos ? text : text.substr(body + 17);
    text = std::regex_replace(text, std::regex("<BR>\n?"), "\n");
    return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

TEST_F(FontSprite2DTest, LogLines) {
    fs::path dir = fs::temp_directory_path() / ("qv_font_log_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Vesk::SetLogFileName((dir / "VeskLog.html").c_str());
    ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
    size_t start = LogText(dir / "VeskLog.html").size();
    VFONT font = VeskFont::Create("ＭＳ ゴシック", 24, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(VeskFont::Create("ＭＳ ゴシック", 0, false, false), nullptr);
    VFONTSPRITE set = VeskFontSprite2D::Create("AB", 1, 6, font, false, true);
    ASSERT_NE(set, nullptr);
    set->SetName("two");
    VeskFontSprite2D::Release(set);
    VeskFont::Release(font);
    std::string text = LogText(dir / "VeskLog.html").substr(start);
    Vesk::LogClose();
    Vesk::SetLogFileName("");
    fs::remove_all(dir);
    EXPECT_EQ(
        text,
        "CFont::Create :  : フォントバッファ用メモリ確保 :  } FONT FACE [ ＭＳ ゴシック ] : "
        "FONT SIZE [ 24 ] : Success!\n"
        "CFont::Create :  : フォントバッファ用メモリ確保 : フォントバッファ用メモリの確保に失敗\n"
        "Failed!\nCFont Destruct\n"
        "CFontSprite2D::Create : Texture {\n"
        "　CTexture::Create : SIZE [ 64 x 64 ] FORMAT [ A8R8G8B8 ] : \n"
        "} Sprite {\n"
        "　CSprite2D::Create : 描画用頂点バッファ生成 : 頂点保存用バッファ生成 :  VERTEX COUNT "
        "[    6 ] : VERTEX SIZE [  28BYTE ] : Success!\n"
        "} : SHEET COUNT [ 1 ] : Success!\n"
        "CFontSprite2D Destruct [two]\nCSprite2D Destruct\nCPrimitive2D Destruct\n"
        "CFont Destruct\n");
}

}  // namespace
