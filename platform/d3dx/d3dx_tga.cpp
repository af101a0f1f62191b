// Truevision TGA: colour-mapped (8-bit indices into a 15-, 16-, 24- or 32-bit map), true colour
// (15, 16, 24, 32 bits) and grey (8 bits, or 16 with alpha), stored plain or run-length coded,
// from any of the four corners.
#include "platform/d3dx/d3dx_decode.h"

namespace d3dx::decode {

namespace {

using d3d::D3D_OK;
using d3d::D3DXERR_INVALIDDATA;
using d3d::HRESULT;

// Decodes a TGA held in memory to ARGB pixels, or just describes it when no picture is asked for.
// The 18-byte header is parsed and checked first, and the decoder then makes sure that the colour
// map and the least possible pixel data fit the file before it allocates. Plain and run-length
// data share two steps: one turns the stored bytes into a colour, through the map if there is one,
// and the other places pixel number i according to the corner the file starts from.
struct Header {
    uint32_t idLength, mapType, type, mapFirst, mapLength, mapDepth, width, height, bpp, desc;
    bool Mapped() const { return (type & 7) == 1; }
    bool Grey() const { return (type & 7) == 3; }
    bool Rle() const { return type & 8; }
    uint32_t AlphaBits() const { return desc & 15; }
};

// Reads up to byte 17, so the caller must have checked for 18 bytes. Bytes 8 to 11 are not used.
Header Parse(const uint8_t* d) {
    return Header{d[0], d[1],         d[2],         Le16(d + 3), Le16(d + 5),
                  d[7], Le16(d + 12), Le16(d + 14), d[16],       d[17]};
}

bool Valid(const Header& h) {
    if (h.mapType > 1) return false;
    // Bit 3 marks run-length coding and the low three bits give the kind: 10 is 8 + 2, run-length
    // true colour.
    if (h.type != 1 && h.type != 2 && h.type != 3 && h.type != 9 && h.type != 10 && h.type != 11)
        return false;
    if (!SizeAcceptable(h.width, h.height)) return false;
    if (h.Mapped()) {
        if (h.mapType != 1 || h.bpp != 8 || h.mapLength == 0) return false;
        if (h.mapDepth != 15 && h.mapDepth != 16 && h.mapDepth != 24 && h.mapDepth != 32)
            return false;
    } else if (h.Grey()) {
        if (h.bpp != 8 && h.bpp != 16) return false;
    } else if (h.bpp != 15 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
        return false;
    }
    // A colour map may come with any type, and is then skipped; its depth must still be sane.
    if (h.mapType == 1 && h.mapDepth != 15 && h.mapDepth != 16 && h.mapDepth != 24 &&
        h.mapDepth != 32)
        return false;
    return (h.desc & 0xC0) == 0;
}

// One pixel of a given depth as ARGB; 16 bits carry alpha only when asked.
uint32_t Pixel(const uint8_t* p, uint32_t depth, bool grey, bool alpha) {
    if (grey) return depth == 8 ? Argb(255, p[0], p[0], p[0]) : Argb(p[1], p[0], p[0], p[0]);
    switch (depth) {
        case 15:
        case 16: {
            uint32_t v = Le16(p);
            // Widens 5 bits to 8 by repeating the top bits, so that 0 stays 0 and 31 becomes 248 |
            // 7 = 255.
            auto w = [](uint32_t c) { return c << 3 | c >> 2; };
            return Argb(alpha ? (v & 0x8000 ? 255 : 0) : 255, w(v >> 10 & 31), w(v >> 5 & 31),
                        w(v & 31));
        }
        case 24:
            return Argb(255, p[2], p[1], p[0]);
        default:
            return Argb(alpha ? p[3] : 255, p[2], p[1], p[0]);
    }
}

d3d::Format FormatOf(const Header& h) {
    if (h.Mapped()) return d3d::FMT_P8;
    if (h.Grey()) return h.bpp == 8 ? d3d::FMT_L8 : d3d::FMT_A8L8;
    switch (h.bpp) {
        case 15:
            return d3d::FMT_X1R5G5B5;
        case 16:
            return h.AlphaBits() ? d3d::FMT_A1R5G5B5 : d3d::FMT_X1R5G5B5;
        case 24:
            return d3d::FMT_R8G8B8;
        default:
            return h.AlphaBits() ? d3d::FMT_A8R8G8B8 : d3d::FMT_X8R8G8B8;
    }
}

}  // namespace

// The format has no signature at its start, so the whole header is tested for plausible values.
bool LooksLikeTga(const uint8_t* data, size_t size) {
    return size >= 18 && Valid(Parse(data));
}

HRESULT DecodeTga(const uint8_t* d, size_t size, ImageInfo* info, Picture* out) {
    if (size < 18) return D3DXERR_INVALIDDATA;
    Header h = Parse(d);
    if (!Valid(h)) return D3DXERR_INVALIDDATA;
    size_t pos = 18 + size_t(h.idLength);
    uint32_t mapBytes = (h.mapDepth + 7) / 8;
    size_t mapSize = h.mapType == 1 ? size_t(h.mapLength) * mapBytes : 0;
    // pos is compared first, because size - pos would wrap if the file ended inside the id field.
    if (pos > size || size - pos < mapSize) return D3DXERR_INVALIDDATA;
    const uint8_t* map = d + pos;
    pos += mapSize;
    uint32_t pixelBytes = (h.bpp + 7) / 8;
    uint64_t count = uint64_t(h.width) * h.height;
    // The 64-bit count keeps the product from overflowing, as both sides come from 16-bit fields.
    if (!h.Rle() && count * pixelBytes > size - pos) return D3DXERR_INVALIDDATA;
    // A run-length file holds at least a packet byte and one pixel for every 128 pixels.
    if (h.Rle() && (count + 127) / 128 * (1 + pixelBytes) > size - pos) return D3DXERR_INVALIDDATA;

    *info = ImageInfo{};
    info->Width = h.width;
    info->Height = h.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = FormatOf(h);
    info->ResourceType = d3d::RTYPE_TEXTURE;
    info->ImageFileFormat = IFF_TGA;
    if (!out) return D3D_OK;
    if (!out->Allocate(h.width, h.height)) return D3DXERR_INVALIDDATA;

    bool alpha = h.AlphaBits() != 0;
    auto colour = [&](const uint8_t* p) -> uint32_t {
        if (!h.Mapped()) return Pixel(p, h.bpp, h.Grey(), alpha);
        uint32_t idx = p[0];
        // The map covers indices from mapFirst on: with mapFirst 16 and mapLength 4, 16 to 19 are
        // valid. Others give transparent black instead of reading outside the map.
        if (idx < h.mapFirst || idx - h.mapFirst >= h.mapLength) return 0;
        return Pixel(map + size_t(idx - h.mapFirst) * mapBytes, h.mapDepth, false,
                     h.mapDepth == 32 || (h.mapDepth == 16 && alpha));
    };
    bool topDown = h.desc & 0x20, rightToLeft = h.desc & 0x10;
    // i counts pixels in file order. Rows run bottom-up unless bit 5 of desc is set: in a picture
    // 4 rows high, the first stored row becomes row 3.
    auto store = [&](uint64_t i, uint32_t c) {
        uint32_t y = uint32_t(i / h.width), x = uint32_t(i % h.width);
        if (!topDown) y = h.height - 1 - y;
        if (rightToLeft) x = h.width - 1 - x;
        out->Row(y)[x] = c;
    };
    const uint8_t* p = d + pos;
    const uint8_t* end = d + size;
    if (!h.Rle()) {
        for (uint64_t i = 0; i < count; ++i, p += pixelBytes) store(i, colour(p));
        return D3D_OK;
    }
    // Packets may run on from one row into the next, but not past the picture.
    for (uint64_t i = 0; i < count;) {
        if (p >= end) return D3DXERR_INVALIDDATA;
        uint32_t packet = *p++;
        // The low 7 bits hold the count less one: 0x83 repeats one pixel 4 times, while 0x02 is
        // followed by 3 separate pixels.
        uint32_t n = (packet & 0x7F) + 1;
        if (n > count - i) return D3DXERR_INVALIDDATA;
        if (packet & 0x80) {
            if (size_t(end - p) < pixelBytes) return D3DXERR_INVALIDDATA;
            uint32_t c = colour(p);
            p += pixelBytes;
            for (uint32_t k = 0; k < n; ++k) store(i++, c);
        } else {
            if (size_t(end - p) < size_t(n) * pixelBytes) return D3DXERR_INVALIDDATA;
            for (uint32_t k = 0; k < n; ++k, p += pixelBytes) store(i++, colour(p));
        }
    }
    return D3D_OK;
}

}  // namespace d3dx::decode
