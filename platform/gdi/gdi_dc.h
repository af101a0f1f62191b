// Our stand-in for the GDI device contexts the library uses: a memory device context over 32-bit
// X8R8G8B8 / A8R8G8B8 pixels that someone else owns (a locked surface), and a window's context,
// which has no pixels of its own and serves to measure and rasterise text with the font selected
// into it (platform/gdi/gdi_font.h). Every context holds one selected font, none at first.
#pragma once
#include <cstdint>

namespace gdi {

struct DeviceContext;
using HDC = DeviceContext*;
// 0x00BBGGRR, as GDI spells colours.
using COLORREF = uint32_t;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}

// A context over width x height pixels whose rows are pitch bytes apart; the pixels stay the
// caller's and must outlive the context. Null for a size or pitch that cannot hold the pixels.
HDC CreateMemoryDC(void* bits, int32_t width, int32_t height, int32_t pitch);
void DeleteDC(HDC dc);
// The context of a window (any handle, null included): no pixels, a font can be selected into it.
// Give it back with ReleaseDC; each call makes a context of its own.
HDC GetDC(void* window);
// 1 when the context was released, 0 for null.
int ReleaseDC(void* window, HDC dc);

// Writes an opaque pixel (GDI has no alpha: the top byte becomes 0xFF); the colour written, or
// CLR_INVALID outside the pixels or without a context.
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF colour);
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);

}  // namespace gdi
