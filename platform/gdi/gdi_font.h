// Our stand-in for GDI's fonts: font objects made by face, cell height, weight and italic, their
// text metrics, ABC widths and glyph bitmaps (GetGlyphOutlineA's 1-bit and 65-level grey forms).
// Character codes are CP932: one byte, or lead byte * 256 + trail byte. Faces are found with
// fontconfig (the usual Windows Japanese faces map to the IPA fonts) and rasterised by FreeType;
// tests can put a fake glyph source in FreeType's place (platform/gdi/gdi_test.h).
#pragma once
#include <cstdint>

#include "platform/gdi/gdi_dc.h"

namespace gdi {

struct Font;
using HFONT = Font*;

inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// Weights, character set and the request flags CreateFontA takes (values as GDI has them).
inline constexpr int32_t FW_DONTCARE = 0;
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_SEMIBOLD = 600;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr uint32_t SHIFTJIS_CHARSET = 128;
inline constexpr uint32_t OUT_TT_PRECIS = 4;
inline constexpr uint32_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr uint32_t PROOF_QUALITY = 2;
inline constexpr uint32_t FIXED_PITCH = 1;
inline constexpr uint32_t FF_MODERN = 0x30;

// GetGlyphOutlineA formats.
inline constexpr uint32_t GGO_METRICS = 0;
inline constexpr uint32_t GGO_BITMAP = 1;        // 1 bit a pixel, MSB first
inline constexpr uint32_t GGO_GRAY8_BITMAP = 6;  // 1 byte a pixel, levels 0 to 64

struct TEXTMETRICA {
    int32_t tmHeight;  // ascent + descent: the cell height
    int32_t tmAscent;
    int32_t tmDescent;
    int32_t tmInternalLeading;
    int32_t tmExternalLeading;
    int32_t tmAveCharWidth;
    int32_t tmMaxCharWidth;
    int32_t tmWeight;
    int32_t tmOverhang;
    int32_t tmDigitizedAspectX;
    int32_t tmDigitizedAspectY;
    uint8_t tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    uint8_t tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};

struct ABC {
    int32_t abcA;   // pen to the left edge of the black box
    uint32_t abcB;  // black-box width
    int32_t abcC;   // right edge of the box to the next pen position
};

struct POINT {
    int32_t x, y;
};

struct GLYPHMETRICS {
    uint32_t gmBlackBoxX, gmBlackBoxY;
    POINT gmptGlyphOrigin;  // the box's top-left corner from the pen on the baseline, y up
    int16_t gmCellIncX, gmCellIncY;
};

// 16.16 fixed point, as GDI's FIXED: value + fract / 65536.
struct FIXED {
    uint16_t fract;
    int16_t value;
};
struct MAT2 {
    FIXED eM11, eM12, eM21, eM22;
};
inline constexpr MAT2 kIdentityMat2 = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// A font of the face (CP932 text) whose cell (ascent + descent) is `height` pixels; a negative
// height asks for that character height (em) instead, 0 for 16. A weight of FW_SEMIBOLD or more
// emboldens, italic slants. Width, escapement, orientation, underline, strike-out, the
// precisions, quality and pitch are taken as GDI takes them but change nothing here. A face that
// is not installed never fails: the Windows Japanese faces (ＭＳ ゴシック, ＭＳ 明朝 and their P
// forms) are the IPA fonts, other names go to fontconfig's best Japanese match and IPAGothic
// is the last resort. Null only when no font file can be opened at all.
HFONT CreateFontA(int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                  int32_t weight, uint32_t italic, uint32_t underline, uint32_t strikeOut,
                  uint32_t charSet, uint32_t outPrecision, uint32_t clipPrecision, uint32_t quality,
                  uint32_t pitchAndFamily, const char* face);
// Frees a font; false for null. A font still selected into a context must not be deleted.
bool DeleteObject(HFONT font);

// The context's font becomes `font` (null: none); the font it had before comes back.
HFONT SelectObject(HDC dc, HFONT font);

// The metrics of the context's font; false without a font.
bool GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// The ABC widths of every code from first to last into abc[0 .. last - first]; false without a
// font or for last < first.
bool GetCharABCWidthsA(HDC dc, uint32_t first, uint32_t last, ABC* abc);
// One glyph of the context's font. GGO_METRICS fills the metrics only. The bitmap forms fill the
// metrics and return the bitmap's size in bytes (rows padded to 4 bytes, top row first); with a
// buffer of at least that size the bitmap is written too. A glyph without pixels (a space) has a
// 1 x 1 black box at the pen and size 0. A code that CP932 cannot spell gives the font's missing
// glyph. GDI_ERROR without a font or metrics, for an unknown format, or when the buffer is too
// small. The matrix (null: identity) transforms the outline.
uint32_t GetGlyphOutlineA(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics,
                          uint32_t bufferSize, void* buffer, const MAT2* matrix);

}  // namespace gdi
