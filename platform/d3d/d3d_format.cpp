// Pixel format sizes and row conversions of the software device.
#include "platform/d3d/d3d_format.h"

#include <cstring>

namespace d3d {

uint32_t BytesPerPixel(Format format) {
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            return 4;
        case FMT_R5G6B5:
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4:
            return 2;
        default:
            return 0;
    }
}

bool IsStorableFormat(Format format) {
    return BytesPerPixel(format) != 0;
}

bool IsRenderTargetFormat(Format format) {
    return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8 || format == FMT_R5G6B5 ||
           format == FMT_X1R5G5B5;
}

bool IsDepthFormat(Format format) {
    return format == FMT_D16 || format == FMT_D24X8 || format == FMT_D24S8 || format == FMT_D32;
}

bool HasStencil(Format format) {
    return format == FMT_D24S8;
}

bool HasNoAlpha(Format format) {
    return format == FMT_X8R8G8B8 || format == FMT_R5G6B5 || format == FMT_X1R5G5B5 ||
           format == FMT_X4R4G4B4;
}

// Widens an n-bit channel value to 8 bits by bit replication (0 -> 0, all ones -> 255).
static inline uint32_t Widen(uint32_t v, int bits) {
    switch (bits) {
        case 1:
            return v ? 255 : 0;
        case 4:
            return v << 4 | v;
        case 5:
            return v << 3 | v >> 2;
        case 6:
            return v << 2 | v >> 4;
        default:
            return v;
    }
}

static inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t PixelToArgb(Format format, const void* src) {
    uint32_t v = 0;
    if (BytesPerPixel(format) == 4) {
        std::memcpy(&v, src, 4);
    } else {
        uint16_t h;
        std::memcpy(&h, src, 2);
        v = h;
    }
    switch (format) {
        case FMT_A8R8G8B8:
            return v;
        case FMT_X8R8G8B8:
            return v | 0xFF000000u;
        case FMT_R5G6B5:
            return Argb(255, Widen(v >> 11 & 31, 5), Widen(v >> 5 & 63, 6), Widen(v & 31, 5));
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            return Argb(format == FMT_A1R5G5B5 ? Widen(v >> 15, 1) : 255, Widen(v >> 10 & 31, 5),
                        Widen(v >> 5 & 31, 5), Widen(v & 31, 5));
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4:
            return Argb(format == FMT_A4R4G4B4 ? Widen(v >> 12, 4) : 255, Widen(v >> 8 & 15, 4),
                        Widen(v >> 4 & 15, 4), Widen(v & 15, 4));
        default:
            return 0;
    }
}

void RowToArgb(Format format, const void* src, uint32_t* dst, uint32_t count) {
    if (format == FMT_A8R8G8B8) {
        std::memcpy(dst, src, size_t(count) * 4);
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(src);
    uint32_t step = BytesPerPixel(format);
    for (uint32_t i = 0; i < count; ++i) dst[i] = PixelToArgb(format, p + size_t(i) * step);
}

void RowFromArgb(Format format, const uint32_t* src, void* dst, uint32_t count) {
    if (BytesPerPixel(format) == 4) {
        uint32_t* out = static_cast<uint32_t*>(dst);
        uint32_t orMask = format == FMT_X8R8G8B8 ? 0xFF000000u : 0;
        for (uint32_t i = 0; i < count; ++i) out[i] = src[i] | orMask;
        return;
    }
    uint16_t* out = static_cast<uint16_t*>(dst);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = src[i];
        uint32_t a = c >> 24, r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        uint32_t v = 0;
        switch (format) {
            case FMT_R5G6B5:
                v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                break;
            case FMT_X1R5G5B5:
                v = 1u << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                break;
            case FMT_A1R5G5B5:
                v = (a > 127 ? 1u : 0u) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                break;
            case FMT_A4R4G4B4:
                v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
                break;
            case FMT_X4R4G4B4:
                v = 15u << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
                break;
            default:
                break;
        }
        out[i] = uint16_t(v);
    }
}

}  // namespace d3d
