// Inside the image loader: the decoders of each file format and what they share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3dx/d3dx_load.h"

namespace d3dx::decode {

// Largest picture accepted: each side, and the pixels in all (256 MiB of 32-bit pixels). Checked
// on the header's values before anything is allocated for them.
inline constexpr uint32_t kMaxSide = 16384;
inline constexpr uint64_t kMaxPixels = uint64_t(64) << 20;

// The size check of every decoder; a refusal leaves its cause.
bool SizeAcceptable(uint64_t width, uint64_t height);

// The causes a decoder leaves when it refuses a file (failure_cause.h): data too short for the
// picture its header claims, and the decoder's own words about damage.
void RefuseTooLittleData();
void RefuseDamage(const char* format, const char* reason);

// A decoded picture: 32-bit ARGB words, rows top to bottom, no gaps.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;

    // Sizes the picture (all pixels transparent black); false when the size is refused.
    bool Allocate(uint32_t w, uint32_t h) {
        if (!SizeAcceptable(w, h)) return false;
        width = w;
        height = h;
        argb.assign(size_t(w) * h, 0);
        return true;
    }
    uint32_t* Row(uint32_t y) { return argb.data() + size_t(y) * width; }
};

// Little-endian fields of a byte buffer; reads outside it give 0 and are caught by the
// callers' size checks before any use.
inline uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t Le32(const uint8_t* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// One channel of a pixel word described by a bit mask, widened to 8 bits.
struct Channel {
    uint32_t mask = 0, shift = 0, max = 0;
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!(m & 1)) {
            m >>= 1;
            shift++;
        }
        max = m;
    }
    uint32_t Get(uint32_t v, uint32_t absent) const {
        if (!mask) return absent;
        uint32_t c = (v & mask) >> shift;
        if (max == 255) return c & 255;
        return uint32_t((uint64_t(c) * 255 + max / 2) / max);
    }
};

// Each decoder reads the header into info; with a picture it also decodes the pixels. A
// result other than D3D_OK is the failure to report.
d3d::HRESULT DecodeBmp(const uint8_t* data, size_t size, ImageInfo* info, Picture* out);
d3d::HRESULT DecodePng(const uint8_t* data, size_t size, ImageInfo* info, Picture* out);
d3d::HRESULT DecodeJpeg(const uint8_t* data, size_t size, ImageInfo* info, Picture* out);
d3d::HRESULT DecodeTga(const uint8_t* data, size_t size, ImageInfo* info, Picture* out);
d3d::HRESULT DecodeDds(const uint8_t* data, size_t size, ImageInfo* info, Picture* out);

bool LooksLikeTga(const uint8_t* data, size_t size);

}  // namespace d3dx::decode
