// PNG through libpng: every colour type and depth, palettes with transparency, interlacing.
// 16-bit channels are scaled to 8 bits; rows go to the picture's sink as they are read (an
// interlaced picture's even rows are held until its last pass). libpng's errors come back
// through its jump buffer, and its own limits refuse pictures larger than ours before it
// allocates for them.
#include <png.h>

#include <csetjmp>

#include "platform/d3dx/d3dx_decode.h"

namespace d3dx::decode {

namespace {

using d3d::D3D_OK;
using d3d::D3DXERR_INVALIDDATA;
using d3d::HRESULT;

struct Source {
    const uint8_t* data;
    size_t size, pos;
};

void Read(png_structp png, png_bytep out, png_size_t n) {
    Source* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->pos) png_error(png, "truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

void Fail(png_structp png, png_const_charp message) {
    RefuseDamage("PNG", message);
    png_longjmp(png, 1);
}
void Warn(png_structp, png_const_charp) {}

d3d::Format FormatOf(int colorType, int depth) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            return depth == 16 ? d3d::FMT_L16 : d3d::FMT_L8;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return depth == 16 ? d3d::FMT_A16B16G16R16 : d3d::FMT_A8L8;
        case PNG_COLOR_TYPE_PALETTE:
            return d3d::FMT_P8;
        case PNG_COLOR_TYPE_RGB:
            return depth == 16 ? d3d::FMT_A16B16G16R16 : d3d::FMT_R8G8B8;
        default:
            return depth == 16 ? d3d::FMT_A16B16G16R16 : d3d::FMT_A8R8G8B8;
    }
}

// Everything that must survive a jump out of libpng lives here, outside the jumping frame.
struct State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint32_t> even;  // an interlaced picture's even rows
    ~State() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

HRESULT Run(State& st, Source& src, ImageInfo* info, Picture* out) {
    if (setjmp(png_jmpbuf(st.png))) return D3DXERR_INVALIDDATA;
    png_set_read_fn(st.png, &src, Read);
    png_set_user_limits(st.png, kMaxSide, kMaxSide);
    png_read_info(st.png, st.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(st.png, st.info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!SizeAcceptable(w, h)) return D3DXERR_INVALIDDATA;
    *info = ImageInfo{};
    info->Width = w;
    info->Height = h;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = FormatOf(colorType, depth);
    info->ResourceType = d3d::RTYPE_TEXTURE;
    info->ImageFileFormat = IFF_PNG;
    if (!out) return D3D_OK;
    // Deflate packs at most 1032 bytes into one, so a file too small to hold its rows is
    // refused before the picture is allocated.
    uint64_t channels = png_get_channels(st.png, st.info);
    uint64_t raw = uint64_t(h) * ((uint64_t(w) * channels * uint64_t(depth) + 7) / 8 + 1);
    if (uint64_t(src.size) * 1040 < raw) {
        RefuseTooLittleData();
        return D3DXERR_INVALIDDATA;
    }

    // Everything becomes 8-bit B, G, R, A bytes: one little-endian ARGB word a pixel.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(st.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
    if (png_get_valid(st.png, st.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(st.png);
    if (depth == 16) png_set_scale_16(st.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(st.png);
    png_set_bgr(st.png);
    png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha
    const int passes = png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);
    if (png_get_rowbytes(st.png, st.info) != size_t(w) * 4) return D3DXERR_INVALIDDATA;
    if (HRESULT hr = out->Start(w, h, true); hr != D3D_OK) return hr;
    auto line = [&] { return reinterpret_cast<png_bytep>(out->Line()); };
    if (interlace == PNG_INTERLACE_NONE) {
        for (uint32_t y = 0; y < h; ++y) {
            png_read_row(st.png, line(), nullptr);
            out->Put(y);
        }
        return D3D_OK;
    }
    // Interlaced, every pass reads every row, each setting the pixels it holds. The passes
    // before the last make only the even rows, which are held (half the picture) until the
    // last makes the odd ones; the rows go on in that pass, in order.
    st.even.assign(size_t((h + 1) / 2) * w, 0);
    auto evenRow = [&](uint32_t y) { return st.even.data() + size_t(y / 2) * w; };
    for (int pass = 0; pass + 1 < passes; ++pass)
        for (uint32_t y = 0; y < h; ++y)
            png_read_row(st.png, y % 2 ? nullptr : reinterpret_cast<png_bytep>(evenRow(y)),
                         nullptr);
    for (uint32_t y = 0; y < h; ++y) {
        if (y % 2) {
            png_read_row(st.png, line(), nullptr);
            out->Put(y);
        } else {
            png_read_row(st.png, nullptr, nullptr);
            out->sink->Take(y, evenRow(y));
        }
    }
    return D3D_OK;
}

}  // namespace

HRESULT DecodePng(const uint8_t* data, size_t size, ImageInfo* info, Picture* out) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return D3DXERR_INVALIDDATA;
    State st;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
    if (!st.png) return d3d::E_OUTOFMEMORY;
    st.info = png_create_info_struct(st.png);
    if (!st.info) return d3d::E_OUTOFMEMORY;
    Source src{data, size, 0};
    return Run(st, src, info, out);
}

}  // namespace d3dx::decode
