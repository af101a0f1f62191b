// Inside the image loader: the decoders of each file format and what they share.
#pragma once
#include <algorithm>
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

// Where the rows of a picture go as they are decoded (the loader's writer into a surface).
class RowSink {
  public:
    // Before the first row: the picture's size, and whether its rows come top to bottom or
    // bottom to top. False refuses the picture.
    virtual bool Begin(uint32_t width, uint32_t height, bool topDown) = 0;
    // Row y, whole (width ARGB words), in the order Begin said; the sink may change it.
    virtual void Take(uint32_t y, uint32_t* row) = 0;

  protected:
    ~RowSink() = default;
};

// A decoded picture: 32-bit ARGB words, rows top to bottom, no gaps. A decoder that makes its
// rows one at a time in order hands each to the sink (Start, Line, Put) instead, so that a large
// picture is never held whole; the others decode it whole (Allocate, Row) for the caller to
// hand on.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    RowSink* sink = nullptr;
    std::vector<uint32_t> line;  // the row being made for the sink

    // Sizes the picture (all pixels transparent black); false when the size is refused.
    bool Allocate(uint32_t w, uint32_t h) {
        if (!SizeAcceptable(w, h)) return false;
        width = w;
        height = h;
        argb.assign(size_t(w) * h, 0);
        return true;
    }
    uint32_t* Row(uint32_t y) { return argb.data() + size_t(y) * width; }

    // Rows one at a time: D3DXERR_INVALIDDATA when the size is refused, D3DERR_INVALIDCALL when
    // the sink refuses the picture. The line starts transparent black.
    d3d::HRESULT Start(uint32_t w, uint32_t h, bool topDown) {
        if (!SizeAcceptable(w, h)) return d3d::D3DXERR_INVALIDDATA;
        if (!sink->Begin(w, h, topDown)) return d3d::D3DERR_INVALIDCALL;
        width = w;
        height = h;
        line.assign(w, 0);
        return d3d::D3D_OK;
    }
    uint32_t* Line() { return line.data(); }
    // Row y is made: it goes to the sink, and the line is transparent black again.
    void Put(uint32_t y) {
        sink->Take(y, line.data());
        std::fill(line.begin(), line.end(), 0u);
    }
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
