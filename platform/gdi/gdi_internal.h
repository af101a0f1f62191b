// What the device contexts and the fonts of the GDI module share inside the module.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi_font.h"

namespace gdi {

struct DeviceContext {
    uint8_t* bits = nullptr;  // null for a window's context
    int32_t width = 0, height = 0, pitch = 0;
    Font* font = nullptr;  // the selected font
};

}  // namespace gdi

#include <memory>
#include <string>
#include <vector>

namespace gdi {

// One rasterised glyph as GetGlyphOutlineA hands it out.
struct GlyphImage {
    GLYPHMETRICS metrics{};
    int32_t advance = 0;
    bool empty = true;          // no pixels: a 1 x 1 box at the pen, no bitmap
    std::vector<uint8_t> bits;  // rows padded to 4 bytes, top row first
};

// Where a font's glyphs come from: FreeType over an installed face, or the tests' fake boxes.
class GlyphSource {
  public:
    virtual ~GlyphSource() = default;
    virtual TEXTMETRICA Metrics() const = 0;
    // The glyph of a CP932 code in GGO_BITMAP or GGO_GRAY8_BITMAP form, its outline transformed
    // by the matrix (null: identity).
    virtual bool Render(uint32_t code, uint32_t format, const MAT2* matrix, GlyphImage* out) = 0;
};

// The FreeType source for a face name (CP932); null when no font file can be opened.
std::unique_ptr<GlyphSource> CreateFreeTypeSource(const char* face, int32_t height, int32_t weight,
                                                  bool italic);
// The fake source of gdi_test.h, when it is switched on; null otherwise.
std::unique_ptr<GlyphSource> CreateFakeSourceIfEnabled(int32_t height);
// Counts one rasterised glyph (gdi::test::RasterisedGlyphs).
void CountRasterisedGlyph();

// Where fontconfig finds the face (UTF-8 name, Windows aliases applied): file and face index.
// False when fontconfig has no answer at all.
bool FindFontFile(const char* cp932Face, std::string* file, int* index);
bool FindFallbackFontFile(std::string* file, int* index);

// Bytes in one padded row of a glyph bitmap of that width.
inline uint32_t GlyphPitch(uint32_t format, uint32_t width) {
    return format == GGO_BITMAP ? (width + 31) / 32 * 4 : (width + 3) / 4 * 4;
}

}  // namespace gdi
