// The memory device context.
#include "platform/gdi/gdi_dc.h"

#include <cstring>
#include <new>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

namespace {

uint8_t* PixelAt(HDC dc, int32_t x, int32_t y) {
    if (!dc || x < 0 || y < 0 || x >= dc->width || y >= dc->height) return nullptr;
    // Widening before the multiplication keeps the offset of a large surface from overflowing 32
    // bits. With a pitch of 16, pixel (2, 1) lies at byte 24.
    return dc->bits + size_t(y) * size_t(dc->pitch) + size_t(x) * 4;
}

}  // namespace

HDC CreateMemoryDC(void* bits, int32_t width, int32_t height, int32_t pitch) {
    // The width is widened because width * 4 can pass the 32-bit range, as 0x20000000 does.
    // Bottom-up rows (a negative pitch) are refused.
    if (!bits || width <= 0 || height <= 0 || pitch < 0 || int64_t(pitch) < int64_t(width) * 4)
        return nullptr;
    return new (std::nothrow) DeviceContext{static_cast<uint8_t*>(bits), width, height, pitch};
}

void DeleteDC(HDC dc) {
    delete dc;
}

HDC GetDC(void*) {
    return new (std::nothrow) DeviceContext{};
}

int ReleaseDC(void*, HDC dc) {
    if (!dc) return 0;
    delete dc;
    return 1;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF colour) {
    uint8_t* p = PixelAt(dc, x, y);
    if (!p) return CLR_INVALID;
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Red moves from the low byte to bits 16 to 23: colour 0x000000FF is stored as 0xFFFF0000.
    uint32_t argb = 0xFF000000u | r << 16 | g << 8 | b;
    // Copied bytewise because nothing requires bits or pitch to be a multiple of 4.
    std::memcpy(p, &argb, 4);
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
    const uint8_t* p = PixelAt(dc, x, y);
    if (!p) return CLR_INVALID;
    uint32_t argb;
    std::memcpy(&argb, p, 4);
    return RGB(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
}

}  // namespace gdi
