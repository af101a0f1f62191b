// JPEG through libjpeg: grey, colour and CMYK pictures, baseline and progressive, each row to the
// picture's sink as it is read; CMYK (and YCCK, which libjpeg turns into CMYK) is shown as RGB.
// libjpeg's errors jump back here instead of ending the process, and a file that ends early or
// whose coded data is damaged is refused rather than patched up.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include "platform/d3dx/d3dx_decode.h"

namespace d3dx::decode {

namespace {

using d3d::D3D_OK;
using d3d::D3DXERR_INVALIDDATA;
using d3d::HRESULT;

struct ErrorManager {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg's own words for what went wrong are the cause of the refusal.
void Fail(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    RefuseDamage("JPEG", message);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void Emit(j_common_ptr cinfo, int level) {
    // Level -1 is a warning; those that matter say the data ran out or is damaged, where
    // libjpeg would carry on with made-up pixels. The decoding stops at the first: a
    // progressive file would otherwise run every remaining scan over nothing.
    int code = cinfo->err->msg_code;
    if (level < 0 &&
        (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE))
        Fail(cinfo);
}

// Every block of every component has its own coded DC value, at least one bit with Huffman
// codes (and far more than 1/64 of one with arithmetic coding), so a file too small for its
// blocks is damaged. Checked before the decoder allocates the whole picture's coefficients.
bool DataCanCoverBlocks(const jpeg_decompress_struct& c, size_t size) {
    uint64_t blocks = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const uint64_t w =
            (uint64_t(c.image_width) * comp.h_samp_factor + uint64_t(c.max_h_samp_factor) * 8 - 1) /
            (uint64_t(c.max_h_samp_factor) * 8);
        const uint64_t h = (uint64_t(c.image_height) * comp.v_samp_factor +
                            uint64_t(c.max_v_samp_factor) * 8 - 1) /
                           (uint64_t(c.max_v_samp_factor) * 8);
        blocks += w * h;
    }
    const uint64_t bits = uint64_t(size) * 8;
    return c.arith_code ? bits * 64 >= blocks : bits >= blocks;
}
void Quiet(j_common_ptr) {}

// One row of CMYK as RGB: each channel is the white that its ink and the black leave. Print
// tools that write an Adobe marker (Photoshop, ImageMagick) store the inks inverted, 255 for no
// ink; a file without the marker holds them as they are.
void CmykRowToArgb(const uint8_t* cmyk, uint32_t width, bool inverted, uint32_t* out) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4) {
        uint32_t white[4];
        for (int k = 0; k < 4; ++k) white[k] = inverted ? cmyk[k] : 255u - cmyk[k];
        auto channel = [&](int k) { return (white[k] * white[3] + 127) / 255; };
        out[x] = Argb(255, channel(0), channel(1), channel(2));
    }
}

// Everything that must survive a jump out of libjpeg lives here, outside the jumping frame.
struct State {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    bool created = false;
    std::vector<uint8_t> inks;  // one row of a CMYK picture
    State() {
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = Fail;
        err.mgr.emit_message = Emit;
        err.mgr.output_message = Quiet;
    }
    ~State() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

HRESULT Run(State& st, const uint8_t* data, size_t size, ImageInfo* info, Picture* out) {
    jpeg_decompress_struct& c = st.cinfo;
    if (setjmp(st.err.jump)) return D3DXERR_INVALIDDATA;
    jpeg_create_decompress(&c);
    st.created = true;
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) return D3DXERR_INVALIDDATA;
    if (!SizeAcceptable(c.image_width, c.image_height)) return D3DXERR_INVALIDDATA;
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    if (cmyk ? c.num_components != 4 : c.num_components != 1 && c.num_components != 3)
        return D3DXERR_INVALIDDATA;
    bool grey = c.num_components == 1;
    *info = ImageInfo{};
    info->Width = c.image_width;
    info->Height = c.image_height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = grey ? d3d::FMT_L8 : d3d::FMT_R8G8B8;
    info->ResourceType = d3d::RTYPE_TEXTURE;
    info->ImageFileFormat = IFF_JPG;
    if (!out) return D3D_OK;
    if (!DataCanCoverBlocks(c, size)) {
        RefuseTooLittleData();
        return D3DXERR_INVALIDDATA;
    }

    // B, G, R, A bytes are one little-endian ARGB word a pixel, alpha 255; CMYK comes out as
    // four bytes a pixel too, converted row by row.
    c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    if (c.output_width != c.image_width || c.output_height != c.image_height ||
        c.output_components != 4)
        return D3DXERR_INVALIDDATA;
    if (HRESULT hr = out->Start(c.output_width, c.output_height, true); hr != D3D_OK) return hr;
    if (cmyk) st.inks.resize(size_t(c.output_width) * 4);
    while (c.output_scanline < c.output_height) {
        const uint32_t y = c.output_scanline;
        uint32_t* pixels = out->Line();
        JSAMPROW row = cmyk ? st.inks.data() : reinterpret_cast<JSAMPROW>(pixels);
        if (jpeg_read_scanlines(&c, &row, 1) != 1) return D3DXERR_INVALIDDATA;
        if (cmyk) CmykRowToArgb(st.inks.data(), c.output_width, c.saw_Adobe_marker, pixels);
        out->Put(y);
    }
    jpeg_abort_decompress(&c);
    return D3D_OK;
}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, ImageInfo* info, Picture* out) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return D3DXERR_INVALIDDATA;
    State st;
    return Run(st, data, size, info, out);
}

}  // namespace d3dx::decode
