// Font objects and the GDI text calls over a glyph source. Each font keeps the last glyph it
// rasterised in each form, because callers ask for the same glyph several times in a row
// (ABC widths, then the metrics, then the size of the bitmap, then the bitmap).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_test.h"

namespace gdi {

// A font owns its glyph source, a copy of the source's metrics and one cached glyph for each form.
// Contexts only point at it, so the cache is shared by every context the font is selected into.
struct Font {
    std::unique_ptr<GlyphSource> source;
    TEXTMETRICA metrics{};
    // The last glyph of each form (index 0: 1-bit, 1: grey), for the identity matrix only.
    struct Cached {
        bool valid = false;
        uint32_t code = 0;
        GlyphImage image;
    } cache[2];
};

namespace {

std::atomic<uint64_t> g_rasterised{0};

// A bytewise comparison is enough because MAT2 holds only 16-bit fields, with no padding between
// them.
bool IsIdentity(const MAT2* m) {
    return !m || std::memcmp(m, &kIdentityMat2, sizeof(MAT2)) == 0;
}

// The glyph in the form asked for: from the font's cache when it is the last one rasterised in
// that form, else rasterised now. Null when the source cannot render it.
const GlyphImage* FindGlyph(Font* font, uint32_t code, uint32_t format, const MAT2* matrix,
                            GlyphImage* scratch) {
    // A transformed glyph goes to the caller's scratch image and stays out of the cache, whose
    // slots are keyed by code alone and could not tell two matrices apart.
    if (!IsIdentity(matrix))
        return font->source->Render(code, format, matrix, scratch) ? scratch : nullptr;
    // Separate slots let a caller alternate between the 1-bit and grey forms of a glyph without
    // rasterising it again each time.
    Font::Cached& slot = font->cache[format == GGO_BITMAP ? 0 : 1];
    if (slot.valid && slot.code == code) return &slot.image;
    // Render overwrites the slot's image, so a pointer returned earlier for this form now shows
    // the new glyph. After a failure the slot is invalid, and asking for the same code again
    // renders again.
    slot.valid = font->source->Render(code, format, nullptr, &slot.image);
    slot.code = code;
    return slot.valid ? &slot.image : nullptr;
}

}  // namespace

void CountRasterisedGlyph() {
    ++g_rasterised;
}

HFONT CreateFontA(int32_t height, int32_t, int32_t, int32_t, int32_t weight, uint32_t italic,
                  uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                  const char* face) {
    if (height == 0) height = 16;
    // The fake source is asked first: while it is enabled, face, weight and italic have no effect
    // and FreeType is not used.
    std::unique_ptr<GlyphSource> source = CreateFakeSourceIfEnabled(height);
    if (!source) source = CreateFreeTypeSource(face ? face : "", height, weight, italic != 0);
    if (!source) return nullptr;
    Font* font = new (std::nothrow) Font;
    if (!font) return nullptr;
    font->source = std::move(source);
    font->metrics = font->source->Metrics();
    return font;
}

bool DeleteObject(HFONT font) {
    if (!font) return false;
    delete font;
    return true;
}

HFONT SelectObject(HDC dc, HFONT font) {
    if (!dc) return nullptr;
    // Only the pointer changes hands. Neither font is freed, so the caller still has to delete
    // both.
    HFONT previous = dc->font;
    dc->font = font;
    return previous;
}

bool GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    if (!dc || !dc->font || !metrics) return false;
    *metrics = dc->font->metrics;
    return true;
}

// The widths come from the grey form, the one the metrics calls that follow ask for.
bool GetCharABCWidthsA(HDC dc, uint32_t first, uint32_t last, ABC* abc) {
    if (!dc || !dc->font || !abc || last < first) return false;
    GlyphImage scratch;
    // The end test sits at the bottom of the loop so that a last code of 0xFFFFFFFF stops it
    // instead of wrapping round to 0.
    for (uint32_t code = first;; ++code) {
        const GlyphImage* glyph = FindGlyph(dc->font, code, GGO_GRAY8_BITMAP, nullptr, &scratch);
        // Entries already written for earlier codes stay in abc when a later glyph fails.
        if (!glyph) return false;
        ABC& out = abc[code - first];
        out.abcA = glyph->empty ? 0 : glyph->metrics.gmptGlyphOrigin.x;
        out.abcB = glyph->metrics.gmBlackBoxX;
        // The three widths add up to the advance. The cast keeps the sum signed, since C is
        // negative when the box reaches past the next pen position. A fake 'A' at height 16 has
        // advance 8, A 1 and B 6, which leaves C 1.
        out.abcC = glyph->advance - out.abcA - int32_t(out.abcB);
        if (code == last) break;
    }
    return true;
}

uint32_t GetGlyphOutlineA(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics,
                          uint32_t bufferSize, void* buffer, const MAT2* matrix) {
    if (!dc || !dc->font || !metrics) return GDI_ERROR;
    if (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_GRAY8_BITMAP)
        return GDI_ERROR;
    GlyphImage scratch;
    // A metrics request is served from the grey form, so a grey bitmap call that follows for the
    // same code finds the glyph cached.
    const GlyphImage* glyph = FindGlyph(
        dc->font, code, format == GGO_BITMAP ? GGO_BITMAP : GGO_GRAY8_BITMAP, matrix, &scratch);
    if (!glyph) return GDI_ERROR;
    *metrics = glyph->metrics;
    if (format == GGO_METRICS) return 1;
    uint32_t size = uint32_t(glyph->bits.size());
    // Without a buffer the call is a size query. Size 0 is a success too, for a glyph without
    // pixels, and differs from GDI_ERROR.
    if (!buffer || bufferSize == 0) return size;
    if (bufferSize < size) return GDI_ERROR;
    if (size) std::memcpy(buffer, glyph->bits.data(), size);
    return size;
}

}  // namespace gdi

namespace gdi::test {
namespace {

struct FakeState {
    bool on = false;
    FakeAdvance advance;
};
FakeState& Fake() {
    static FakeState state;
    return state;
}

class FakeSource : public GlyphSource {
  public:
    // The sign of the height is dropped, so -16 and 16 give the same fake font, unlike the em and
    // cell heights of a real one.
    FakeSource(int32_t height, FakeAdvance advance)
        : height_(height < 0 ? -height : height), advance_(std::move(advance)) {}

    TEXTMETRICA Metrics() const override {
        TEXTMETRICA tm{};
        tm.tmHeight = height_;
        // Subtracting the rounded descent keeps ascent + descent equal to the height: 20 gives 18
        // and 2.
        tm.tmAscent = height_ - height_ / 8;
        tm.tmDescent = height_ / 8;
        tm.tmAveCharWidth = height_ / 2;
        tm.tmMaxCharWidth = height_;
        tm.tmWeight = FW_NORMAL;
        tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFF;
        tm.tmDefaultChar = 0x1F;
        tm.tmBreakChar = 0x20;
        tm.tmPitchAndFamily = FIXED_PITCH | FF_MODERN;
        tm.tmCharSet = uint8_t(SHIFTJIS_CHARSET);
        return tm;
    }

    bool Render(uint32_t code, uint32_t format, const MAT2*, GlyphImage* out) override {
        CountRasterisedGlyph();
        // Without an advance function, two-byte codes are as wide as the height and one-byte codes
        // half that: 16 and 8 at height 16.
        int32_t advance =
            advance_ ? advance_(height_, code) : (code > 0xFF ? height_ : height_ / 2);
        advance = std::max(advance, 0);
        out->advance = advance;
        out->metrics = {};
        out->metrics.gmCellIncX = int16_t(advance);
        out->bits.clear();
        // Control codes, the space and CP932's full-width space 0x8140 have no pixels, nor has a
        // glyph without advance. They keep the 1 x 1 box and an empty bitmap.
        out->empty = code < 0x21 || code == 0x8140 || advance == 0;
        if (out->empty) {
            out->metrics.gmBlackBoxX = out->metrics.gmBlackBoxY = 1;
            return true;
        }
        // One column stays free on each side when the advance allows it: 8 gives a box 6 wide. An
        // advance of 2 takes no bearing, as the box would shrink to nothing.
        int32_t bearing = advance >= 3 ? 1 : 0;
        uint32_t width = uint32_t(advance - 2 * bearing);
        uint32_t rows = uint32_t(std::max(height_ - height_ / 8, 1));
        out->metrics.gmBlackBoxX = width;
        out->metrics.gmBlackBoxY = rows;
        // The origin's height equals the row count, so the box stands on the baseline.
        out->metrics.gmptGlyphOrigin = {bearing, int32_t(rows)};
        uint32_t pitch = GlyphPitch(format, width);
        out->bits.assign(size_t(pitch) * rows, 0);
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = out->bits.data() + size_t(r) * pitch;
            for (uint32_t c = 0; c < width; ++c) {
                // The box is filled solid, in grey with the top level 64. In the 1-bit form column
                // 10 sets 0x20 in the row's byte 1.
                if (format == GGO_BITMAP)
                    row[c / 8] |= uint8_t(0x80 >> (c % 8));
                else
                    row[c] = 64;
            }
        }
        return true;
    }

  private:
    int32_t height_;
    FakeAdvance advance_;
};

}  // namespace

// Affects only fonts created afterwards, because each fake source takes its own copy of the
// advance function.
void UseFakeGlyphs(FakeAdvance advance) {
    Fake().on = true;
    Fake().advance = std::move(advance);
}
// Fonts already created with a fake source keep it until they are deleted.
void UseRealGlyphs() {
    Fake().on = false;
    Fake().advance = nullptr;
}
bool UsingFakeGlyphs() {
    return Fake().on;
}
uint64_t RasterisedGlyphs() {
    return g_rasterised.load();
}
// Resets the count only. Glyphs cached in fonts stay, so asking for one of them again still counts
// nothing.
void ResetRasterisedGlyphs() {
    g_rasterised = 0;
}

}  // namespace gdi::test

namespace gdi {

// Null sends CreateFontA on to FreeType.
std::unique_ptr<GlyphSource> CreateFakeSourceIfEnabled(int32_t height) {
    if (!test::Fake().on) return nullptr;
    return std::make_unique<test::FakeSource>(height, test::Fake().advance);
}

}  // namespace gdi
