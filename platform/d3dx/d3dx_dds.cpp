// DirectDraw surfaces: uncompressed pixels described by channel masks (RGB, luminance, alpha)
// and the block formats DXT1 to DXT5, which are decoded to ARGB. A surface is loaded from the
// first level of the first face or slice.
#include "platform/d3dx/d3dx_decode.h"

namespace d3dx::decode {

namespace {

using d3d::D3D_OK;
using d3d::D3DXERR_INVALIDDATA;
using d3d::HRESULT;

// DDSD bits are tested in the header's flags, DDPF bits in its pixel format flags and DDSCAPS2
// bits in caps2. The three sets overlap in value, so a bit means nothing without its field.
enum : uint32_t {
    DDSD_MIPMAPCOUNT = 0x20000,
    DDSD_DEPTH = 0x800000,
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_ALPHA = 0x2,
    DDPF_FOURCC = 0x4,
    DDPF_RGB = 0x40,
    DDPF_LUMINANCE = 0x20000,
    DDSCAPS2_CUBEMAP = 0x200,
    DDSCAPS2_VOLUME = 0x200000,
};

// The fields DecodeDds copies out of the file, so that only it deals in byte offsets. The masks
// stand in the order red, green, blue, alpha.
struct Header {
    uint32_t flags, height, width, depth, mips, pfFlags, fourCC, bits, masks[4], caps2;
};

// The Direct3D format with exactly these masks, or UNKNOWN.
d3d::Format FormatFromMasks(const Header& h) {
    struct Entry {
        uint32_t bits, r, g, b, a;
        d3d::Format format;
    };
    // Alpha takes part in the match: the same 32-bit colour masks give A8R8G8B8 with an alpha mask
    // of 0xFF000000 and X8R8G8B8 with none.
    static const Entry kRgb[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, d3d::FMT_A8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, d3d::FMT_X8R8G8B8},
        {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, d3d::FMT_A8B8G8R8},
        {32, 0xFF, 0xFF00, 0xFF0000, 0, d3d::FMT_X8B8G8R8},
        {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, d3d::FMT_A2R10G10B10},
        {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, d3d::FMT_A2B10G10R10},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, d3d::FMT_R8G8B8},
        {16, 0xF800, 0x7E0, 0x1F, 0, d3d::FMT_R5G6B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, d3d::FMT_A1R5G5B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0, d3d::FMT_X1R5G5B5},
        {16, 0xF00, 0xF0, 0xF, 0xF000, d3d::FMT_A4R4G4B4},
        {16, 0xF00, 0xF0, 0xF, 0, d3d::FMT_X4R4G4B4},
        {16, 0xE0, 0x1C, 0x3, 0xFF00, d3d::FMT_A8R3G3B2},
        {8, 0xE0, 0x1C, 0x3, 0, d3d::FMT_R3G3B2},
    };
    // The stored alpha mask counts only when the flag announces it; otherwise leftover bits in
    // that field would spoil the match with an X format.
    uint32_t a = h.pfFlags & DDPF_ALPHAPIXELS ? h.masks[3] : 0;
    if (h.pfFlags & DDPF_RGB) {
        for (const Entry& e : kRgb)
            if (e.bits == h.bits && e.r == h.masks[0] && e.g == h.masks[1] && e.b == h.masks[2] &&
                e.a == a)
                return e.format;
        return d3d::FMT_UNKNOWN;
    }
    // Only the first mask describes luminance; the green and blue masks are not looked at, here or
    // when the pixels are read.
    if (h.pfFlags & DDPF_LUMINANCE) {
        if (h.bits == 8 && h.masks[0] == 0xFF && !a) return d3d::FMT_L8;
        if (h.bits == 16 && h.masks[0] == 0xFF && a == 0xFF00) return d3d::FMT_A8L8;
        if (h.bits == 8 && h.masks[0] == 0xF && a == 0xF0) return d3d::FMT_A4L4;
        if (h.bits == 16 && h.masks[0] == 0xFFFF && !a) return d3d::FMT_L16;
        return d3d::FMT_UNKNOWN;
    }
    if ((h.pfFlags & DDPF_ALPHA) && h.bits == 8 && h.masks[3] == 0xFF) return d3d::FMT_A8;
    return d3d::FMT_UNKNOWN;
}

// The top bits are repeated below the shifted value so that the range is filled: 31 gives 248 | 7
// = 255, and 0 stays 0. A plain shift would stop at 248.
uint32_t Widen565(uint32_t c) {
    uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    return Argb(255, r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
}

// Weighted mean of two colours, channel by channel, rounded down; 255 and 0 with weights 2 and 1
// over 3 give 170. Alpha is opaque whatever the inputs hold.
uint32_t Mix(uint32_t c0, uint32_t c1, uint32_t w0, uint32_t w1, uint32_t div) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= ((c0 >> s & 255) * w0 + (c1 >> s & 255) * w1) / div << s;
    return out;
}

// One 4 x 4 block's colours (8 bytes); DXT1 allows the three-colour mode with transparency.
void ColourBlock(const uint8_t* b, bool dxt1, uint32_t out[16]) {
    uint32_t e0 = Le16(b), e1 = Le16(b + 2);
    uint32_t c[4] = {Widen565(e0), Widen565(e1), 0, 0};
    // The order of the two end colours selects the mode, so the raw 16-bit values are compared.
    // The other formats carry their own alpha and use four colours in either order.
    if (e0 > e1 || !dxt1) {
        c[2] = Mix(c[0], c[1], 2, 1, 3);
        c[3] = Mix(c[0], c[1], 1, 2, 3);
    } else {
        c[2] = Mix(c[0], c[1], 1, 1, 2);
        c[3] = 0;  // transparent black
    }
    // Two bits a pixel, row by row, with the top left pixel in the lowest bits.
    uint32_t bits = Le32(b + 4);
    for (int i = 0; i < 16; ++i) out[i] = c[bits >> (2 * i) & 3];
}

// DXT1 blocks are colour alone; the others put 8 bytes of alpha before the colours, which replace
// the opaque alpha ColourBlock wrote. DXT2 and DXT4 decode like DXT3 and DXT5: colours stay as
// stored, with no division by alpha.
void DecodeBlock(d3d::Format f, const uint8_t* b, uint32_t out[16]) {
    if (f == d3d::FMT_DXT1) {
        ColourBlock(b, true, out);
        return;
    }
    ColourBlock(b + 8, false, out);
    if (f == d3d::FMT_DXT2 || f == d3d::FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // The low half of a byte belongs to the even pixel. A byte 0xA3 gives alpha 0x33 to
            // the first pixel and 0xAA to the second.
            uint32_t a = b[i / 2] >> (4 * (i & 1)) & 15;
            out[i] = (out[i] & 0xFFFFFF) | (a << 4 | a) << 24;
        }
        return;
    }
    uint32_t a[8] = {b[0], b[1]};
    // The order of the end values picks the table. 255 and 0 give six steps between, from 218 down
    // to 36; 0 and 255 give four, 51 to 204, and leave the last two entries for exact 0 and 255.
    if (a[0] > a[1]) {
        for (uint32_t i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // Sixteen indices of 3 bits fill 48 bits and cross byte borders, so the six bytes are gathered
    // into one word first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | a[bits >> (3 * i) & 7] << 24;
}

bool IsBlockFormat(d3d::Format f) {
    return f == d3d::FMT_DXT1 || f == d3d::FMT_DXT2 || f == d3d::FMT_DXT3 || f == d3d::FMT_DXT4 ||
           f == d3d::FMT_DXT5;
}

}  // namespace

HRESULT DecodeDds(const uint8_t* d, size_t size, ImageInfo* info, Picture* out) {
    // The length is tested first, as the fixed offsets read below all lie within these 128 bytes:
    // the 4-byte signature and a 124-byte header.
    if (size < 128 || d[0] != 'D' || d[1] != 'D' || d[2] != 'S' || d[3] != ' ' ||
        Le32(d + 4) != 124 || Le32(d + 76) != 32)
        return D3DXERR_INVALIDDATA;
    Header h{};
    h.flags = Le32(d + 8);
    h.height = Le32(d + 12);
    h.width = Le32(d + 16);
    h.depth = Le32(d + 24);
    h.mips = Le32(d + 28);
    h.pfFlags = Le32(d + 80);
    h.fourCC = Le32(d + 84);
    h.bits = Le32(d + 88);
    for (int i = 0; i < 4; ++i) h.masks[i] = Le32(d + 92 + 4 * i);
    h.caps2 = Le32(d + 112);
    // Bounding the sides here also keeps the rounding up to whole blocks below from wrapping.
    if (!SizeAcceptable(h.width, h.height)) return D3DXERR_INVALIDDATA;

    // The Direct3D values of the DXT formats are their four character codes, so an accepted code
    // serves as the format unchanged.
    d3d::Format format = h.pfFlags & DDPF_FOURCC
                             ? (IsBlockFormat(h.fourCC) ? h.fourCC : d3d::FMT_UNKNOWN)
                             : FormatFromMasks(h);
    if (format == d3d::FMT_UNKNOWN) return D3DXERR_INVALIDDATA;
    bool blocks = IsBlockFormat(format);
    // Blocks cut by the edge are stored whole: a 5 x 5 DXT1 picture has 2 x 2 blocks, 32 bytes.
    // Uncompressed rows are taken as packed, without padding.
    uint64_t levelBytes = blocks ? uint64_t((h.width + 3) / 4) * ((h.height + 3) / 4) *
                                       (format == d3d::FMT_DXT1 ? 8 : 16)
                                 : uint64_t(h.width) * (h.bits / 8) * h.height;
    if (levelBytes > size - 128) return D3DXERR_INVALIDDATA;

    *info = ImageInfo{};
    info->Width = h.width;
    info->Height = h.height;
    // A count is believed only when its flag is set and it is not zero; otherwise it is 1.
    info->Depth = (h.caps2 & DDSCAPS2_VOLUME) && (h.flags & DDSD_DEPTH) && h.depth ? h.depth : 1;
    info->MipLevels = (h.flags & DDSD_MIPMAPCOUNT) && h.mips ? h.mips : 1;
    info->Format = format;
    info->ResourceType = h.caps2 & DDSCAPS2_CUBEMAP  ? d3d::RTYPE_CUBETEXTURE
                         : h.caps2 & DDSCAPS2_VOLUME ? d3d::RTYPE_VOLUMETEXTURE
                                                     : d3d::RTYPE_TEXTURE;
    info->ImageFileFormat = IFF_DDS;
    // Without a picture only the header is wanted, but the data has already been checked against
    // the first level's size.
    if (!out) return D3D_OK;
    if (!out->Allocate(h.width, h.height)) return D3DXERR_INVALIDDATA;

    const uint8_t* p = d + 128;
    if (blocks) {
        uint32_t stride = format == d3d::FMT_DXT1 ? 8 : 16;
        uint32_t block[16];
        for (uint32_t by = 0; by < h.height; by += 4) {
            for (uint32_t bx = 0; bx < h.width; bx += 4, p += stride) {
                DecodeBlock(format, p, block);
                // Blocks at the right and bottom edges reach past the picture, so their surplus
                // pixels are dropped. At width 5 the second block gives one column.
                for (uint32_t y = by; y < by + 4 && y < h.height; ++y)
                    for (uint32_t x = bx; x < bx + 4 && x < h.width; ++x)
                        out->Row(y)[x] = block[(y - by) * 4 + (x - bx)];
            }
        }
        return D3D_OK;
    }
    // The formats matched by mask have 8, 16, 24 or 32 bits, so the division is exact and a pixel
    // fits the 32-bit word v.
    uint32_t bytes = h.bits / 8;
    bool luminance = h.pfFlags & DDPF_LUMINANCE;
    bool alphaOnly = !(h.pfFlags & (DDPF_RGB | DDPF_LUMINANCE));
    // Luminance feeds its one mask to all three colours, giving grey. An alpha mask of 0 makes Get
    // return 255, opaque.
    Channel r(h.masks[0]), g(luminance ? h.masks[0] : h.masks[1]),
        b(luminance ? h.masks[0] : h.masks[2]),
        a(h.pfFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA) ? h.masks[3] : 0);
    for (uint32_t y = 0; y < h.height; ++y) {
        uint32_t* o = out->Row(y);
        for (uint32_t x = 0; x < h.width; ++x, p += bytes) {
            uint32_t v = 0;
            // The pixel is put together lowest byte first, as the masks expect: bytes 10 20 30
            // (hex) make 0x302010, whose red under 0xFF0000 is 0x30.
            for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
            o[x] = alphaOnly ? Argb(a.Get(v, 255), 0, 0, 0)
                             : Argb(a.Get(v, 255), r.Get(v, 0), g.Get(v, 0), b.Get(v, 0));
        }
    }
    return D3D_OK;
}

}  // namespace d3dx::decode
