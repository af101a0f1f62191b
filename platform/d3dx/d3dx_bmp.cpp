// Windows bitmaps: the OS/2 core header and the 40- to 124-byte info headers; 1, 4 and 8 bits
// with a palette (RLE4 and RLE8 included), 16 and 32 bits with or without bit fields, 24 bits;
// rows bottom-up, or top-down for a negative height.
#include <algorithm>

#include "platform/d3dx/d3dx_decode.h"

namespace d3dx::decode {

namespace {

using d3d::D3D_OK;
using d3d::D3DXERR_INVALIDDATA;
using d3d::HRESULT;

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

struct Header {
    uint32_t width = 0, height = 0, bpp = 0, compression = BI_RGB;
    bool topDown = false;
    uint32_t masks[4] = {};  // R, G, B, A
    bool hasMasks = false;
    uint32_t palette[256] = {};
    uint32_t paletteCount = 0;
    size_t pixels = 0;  // offset of the pixel data
};

HRESULT ReadHeader(const uint8_t* d, size_t size, Header* h) {
    if (size < 14 + 12 || d[0] != 'B' || d[1] != 'M') return D3DXERR_INVALIDDATA;
    uint32_t offBits = Le32(d + 10);
    uint32_t hdrSize = Le32(d + 14);
    const uint8_t* ih = d + 14;
    if (hdrSize < 12 || hdrSize > size - 14) return D3DXERR_INVALIDDATA;
    int64_t w, hgt;
    uint32_t planes;
    bool core = hdrSize == 12;
    if (core) {
        w = Le16(ih + 4);
        hgt = Le16(ih + 6);
        planes = Le16(ih + 8);
        h->bpp = Le16(ih + 10);
    } else {
        if (hdrSize < 40) return D3DXERR_INVALIDDATA;
        w = int32_t(Le32(ih + 4));
        hgt = int32_t(Le32(ih + 8));
        planes = Le16(ih + 12);
        h->bpp = Le16(ih + 14);
        h->compression = Le32(ih + 16);
    }
    if (planes != 1) return D3DXERR_INVALIDDATA;
    if (hgt < 0) {
        h->topDown = true;
        hgt = -hgt;
    }
    if (!SizeAcceptable(uint64_t(std::max<int64_t>(w, 0)), uint64_t(hgt)))
        return D3DXERR_INVALIDDATA;
    h->width = uint32_t(w);
    h->height = uint32_t(hgt);

    switch (h->bpp) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return D3DXERR_INVALIDDATA;
    }
    switch (h->compression) {
        case BI_RGB:
            break;
        case BI_RLE8:
        case BI_RLE4:
            // Run-length data is always bottom-up.
            if (h->bpp != (h->compression == BI_RLE8 ? 8u : 4u) || h->topDown)
                return D3DXERR_INVALIDDATA;
            break;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS:
            if (h->bpp != 16 && h->bpp != 32) return D3DXERR_INVALIDDATA;
            h->hasMasks = true;
            break;
        default:
            return D3DXERR_INVALIDDATA;
    }

    size_t pos = 14 + size_t(hdrSize);
    if (h->hasMasks) {
        uint32_t count = h->compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (hdrSize >= 52) {
            // The masks are part of the larger headers (alpha from 56 bytes on).
            for (uint32_t i = 0; i < 3; ++i) h->masks[i] = Le32(ih + 40 + 4 * i);
            if (hdrSize >= 56) h->masks[3] = Le32(ih + 52);
        } else {
            if (size - pos < size_t(count) * 4) return D3DXERR_INVALIDDATA;
            for (uint32_t i = 0; i < count; ++i) h->masks[i] = Le32(d + pos + 4 * i);
            pos += size_t(count) * 4;
        }
        if (!h->masks[0] && !h->masks[1] && !h->masks[2]) return D3DXERR_INVALIDDATA;
    } else if (h->bpp == 16) {
        h->masks[0] = 0x7C00;
        h->masks[1] = 0x03E0;
        h->masks[2] = 0x001F;
    } else if (h->bpp == 32) {
        h->masks[0] = 0x00FF0000;
        h->masks[1] = 0x0000FF00;
        h->masks[2] = 0x000000FF;
    }

    if (h->bpp <= 8) {
        uint32_t maxCount = 1u << h->bpp;
        uint32_t used = core ? 0 : Le32(ih + 32);
        if (used > maxCount) return D3DXERR_INVALIDDATA;
        h->paletteCount = used ? used : maxCount;
        uint32_t entry = core ? 3 : 4;
        if (size - pos < size_t(h->paletteCount) * entry) return D3DXERR_INVALIDDATA;
        for (uint32_t i = 0; i < h->paletteCount; ++i) {
            const uint8_t* e = d + pos + size_t(i) * entry;
            h->palette[i] = Argb(255, e[2], e[1], e[0]);
        }
        pos += size_t(h->paletteCount) * entry;
    }
    // The pixel offset is the file's word; a zero one (some writers) means right after.
    h->pixels = offBits ? offBits : pos;
    if (h->pixels > size) return D3DXERR_INVALIDDATA;
    return D3D_OK;
}

d3d::Format FormatOf(const Header& h, bool alphaSeen) {
    if (h.bpp <= 8) return d3d::FMT_P8;
    if (h.bpp == 24) return d3d::FMT_R8G8B8;
    const uint32_t* m = h.masks;
    if (h.bpp == 16) {
        if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return d3d::FMT_R5G6B5;
        if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F)
            return m[3] == 0x8000 ? d3d::FMT_A1R5G5B5 : d3d::FMT_X1R5G5B5;
        if (m[0] == 0x0F00 && m[1] == 0x00F0 && m[2] == 0x000F)
            return m[3] == 0xF000 ? d3d::FMT_A4R4G4B4 : d3d::FMT_X4R4G4B4;
        return m[3] ? d3d::FMT_A8R8G8B8 : d3d::FMT_X8R8G8B8;
    }
    if (m[0] == 0x000000FF && m[1] == 0x0000FF00 && m[2] == 0x00FF0000)
        return m[3] ? d3d::FMT_A8B8G8R8 : d3d::FMT_X8B8G8R8;
    if (!h.hasMasks) return alphaSeen ? d3d::FMT_A8R8G8B8 : d3d::FMT_X8R8G8B8;
    return m[3] ? d3d::FMT_A8R8G8B8 : d3d::FMT_X8R8G8B8;
}

// Uncompressed rows, handed to the picture's sink top to bottom whatever their order in the file.
HRESULT DecodePlain(const uint8_t* d, size_t size, const Header& h, Picture* out, bool* alphaSeen) {
    uint64_t stride = (uint64_t(h.width) * h.bpp + 31) / 32 * 4;
    if (stride * h.height > size - h.pixels) return D3DXERR_INVALIDDATA;
    // 32-bit rows without bit fields may still carry alpha: it counts when any pixel has some.
    bool rawAlpha = h.bpp == 32 && !h.hasMasks;
    if (rawAlpha) {
        for (uint64_t i = 3; i < stride * h.height && !*alphaSeen; i += 4)
            *alphaSeen = d[h.pixels + i] != 0;
    }
    if (!out) return D3D_OK;
    if (HRESULT hr = out->Start(h.width, h.height, true); hr != D3D_OK) return hr;
    Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
    const uint32_t opaque = rawAlpha && !*alphaSeen ? 0xFF000000u : 0;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* s = d + h.pixels + size_t(stride) * (h.topDown ? y : h.height - 1 - y);
        uint32_t* o = out->Line();
        switch (h.bpp) {
            case 1:
            case 4:
            case 8: {
                uint32_t perByte = 8 / h.bpp, mask = (1u << h.bpp) - 1;
                for (uint32_t x = 0; x < h.width; ++x) {
                    uint32_t shift = 8 - h.bpp * (x % perByte + 1);
                    uint32_t idx = s[x / perByte] >> shift & mask;
                    o[x] = idx < h.paletteCount ? h.palette[idx] : 0xFF000000u;
                }
                break;
            }
            case 24:
                for (uint32_t x = 0; x < h.width; ++x, s += 3) o[x] = Argb(255, s[2], s[1], s[0]);
                break;
            case 16:
            case 32:
                for (uint32_t x = 0; x < h.width; ++x) {
                    uint32_t v = h.bpp == 16 ? Le16(s + 2 * size_t(x)) : Le32(s + 4 * size_t(x));
                    if (rawAlpha)
                        o[x] = v | opaque;
                    else
                        o[x] = Argb(a.Get(v, 255), r.Get(v, 0), g.Get(v, 0), b.Get(v, 0));
                }
                break;
        }
        out->Put(y);
    }
    return D3D_OK;
}

// RLE8 and RLE4: runs and literal stretches; escapes end a line, the picture, or move on.
// Pixels a move skips stay transparent black. Runs past the row's end, moves past the picture
// and data that ends before the end mark are damage. The rows go to the picture's sink bottom to
// top, as they are coded.
HRESULT DecodeRle(const uint8_t* d, size_t size, const Header& h, Picture* out) {
    bool four = h.compression == BI_RLE4;
    const uint8_t* p = d + h.pixels;
    const uint8_t* end = d + size;
    uint32_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](uint32_t idx) {
        out->Line()[x] = idx < h.paletteCount ? h.palette[idx] : 0xFF000000u;
        x++;
    };
    // The rows from y on (`n` of them, or up to the top) are done.
    auto rowsDone = [&](uint32_t n) {
        for (; n > 0 && y < h.height; --n, ++y) out->Put(h.height - 1 - y);
        y += n;
    };
    // A two-byte run paints at most 255 pixels, so data too short to paint every pixel that
    // way is refused before the picture is allocated: a few bytes that end the picture at
    // once would otherwise cost a picture of any size.
    if (uint64_t(end - p) * 128 < uint64_t(h.width) * h.height) {
        RefuseTooLittleData();
        return D3DXERR_INVALIDDATA;
    }
    if (HRESULT hr = out->Start(h.width, h.height, false); hr != D3D_OK) return hr;
    for (;;) {
        if (end - p < 2) return D3DXERR_INVALIDDATA;
        uint32_t n = p[0], v = p[1];
        p += 2;
        if (n) {
            if (y >= h.height || n > h.width - x) return D3DXERR_INVALIDDATA;
            for (uint32_t i = 0; i < n; ++i) put(four ? (i & 1 ? v & 15 : v >> 4) : v);
            continue;
        }
        if (v == 0) {  // end of line
            x = 0;
            rowsDone(1);
        } else if (v == 1) {  // end of picture
            rowsDone(h.height);
            return D3D_OK;
        } else if (v == 2) {  // move
            if (end - p < 2) return D3DXERR_INVALIDDATA;
            uint32_t dx = p[0], dy = p[1];
            p += 2;
            if (dx > h.width - x || dy > h.height - y) return D3DXERR_INVALIDDATA;
            x += dx;
            rowsDone(dy);
        } else {  // v literal pixels, padded to a 16-bit boundary
            size_t bytes = four ? (v + 1) / 2 : v;
            size_t padded = (bytes + 1) & ~size_t(1);
            if (y >= h.height || v > h.width - x || size_t(end - p) < padded)
                return D3DXERR_INVALIDDATA;
            for (uint32_t i = 0; i < v; ++i)
                put(four ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            p += padded;
        }
    }
}

}  // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, ImageInfo* info, Picture* out) {
    Header h;
    HRESULT hr = ReadHeader(data, size, &h);
    if (hr != D3D_OK) return hr;
    bool alphaSeen = false;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        // Only the decoder can tell whether run-length data is whole.
        hr = out ? DecodeRle(data, size, h, out) : D3D_OK;
    } else {
        hr = DecodePlain(data, size, h, out, &alphaSeen);
    }
    if (hr != D3D_OK) return hr;
    *info = ImageInfo{};
    info->Width = h.width;
    info->Height = h.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = FormatOf(h, alphaSeen);
    info->ResourceType = d3d::RTYPE_TEXTURE;
    info->ImageFileFormat = IFF_BMP;
    return D3D_OK;
}

}  // namespace d3dx::decode
