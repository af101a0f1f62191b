// Surface to image file. The pixels are read as ARGB; formats without alpha are written as
// RGB, the others as RGBA (PNG) or 32-bit BMP; JPEG has no alpha.
#include "platform/d3dx/d3dx_save.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d/d3d_format.h"
#include "platform/file/file_replace.h"

namespace d3dx {

namespace {

// Copies a surface, or a rectangle of it, into a top-down ARGB picture and encodes that as BMP,
// PNG or JPEG. The encoding is done in memory: BMP as a string, PNG and JPEG through a memory
// stream that the library writes to. The finished bytes then go to PlatformFile::ReplaceFile in
// one call. Errors inside libpng and libjpeg come back by longjmp to the writer that made the
// call, which frees the library's state and returns false.
struct Image {
    uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<uint32_t> argb;  // rows top to bottom
};

// Low byte first, as BMP wants, whatever the machine's own byte order: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// BMP: BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to 4 bytes. The bytes are
// made at their final size, ready to be written as they are.
std::string BmpBytes(const Image& img) {
    uint32_t bpp = img.alpha ? 4 : 3;
    // Rounds a row up to a multiple of 4 bytes: 5 RGB pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    uint32_t stride = (img.width * bpp + 3) & ~3u;
    uint32_t dataSize = stride * img.height;
    std::vector<uint8_t> h;
    h.push_back('B');
    h.push_back('M');
    // The pixels start at byte 54, after 14 bytes of file header and 40 of info header.
    Put32(h, 54 + dataSize);
    Put32(h, 0);
    Put32(h, 54);
    Put32(h, 40);
    Put32(h, img.width);
    // A positive height declares bottom-up rows, so the loop below has to start at the last row.
    Put32(h, img.height);
    Put16(h, 1);
    Put16(h, uint16_t(bpp * 8));
    Put32(h, 0);  // no compression
    Put32(h, dataSize);
    Put32(h, 2835);  // 72 dpi
    Put32(h, 2835);
    Put32(h, 0);
    Put32(h, 0);
    std::string b(54 + size_t(dataSize), '\0');  // the row padding stays 0
    std::copy(h.begin(), h.end(), b.begin());
    char* o = b.data() + 54;
    // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
    // without wrapping in the body.
    for (uint32_t y = img.height; y-- > 0; o += stride) {
        const uint32_t* row = &img.argb[size_t(y) * img.width];
        char* p = o;
        for (uint32_t x = 0; x < img.width; ++x) {
            uint32_t c = row[x];
            *p++ = char(uint8_t(c));
            *p++ = char(uint8_t(c >> 8));
            *p++ = char(uint8_t(c >> 16));
            if (bpp == 4) *p++ = char(uint8_t(c >> 24));
        }
    }
    return b;
}

// libpng requires that an error handler does not return; the jump lands at the setjmp in WritePng.
void PngError(png_structp png, png_const_charp) {
    longjmp(png_jmpbuf(png), 1);
}

bool WritePng(FILE* f, const Image& img) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Constructed before setjmp, so a longjmp back into this function does not skip its
    // destructor. RGB rows fill just the first 3 * width bytes.
    std::vector<uint8_t> row(size_t(img.width) * 4);
    // The jump target must be set before the calls below, which may fail through PngError.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, 8,
                 img.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < img.height; ++y) {
        uint8_t* o = row.data();
        for (uint32_t x = 0; x < img.width; ++x) {
            uint32_t c = img.argb[size_t(y) * img.width + x];
            *o++ = uint8_t(c >> 16);
            *o++ = uint8_t(c >> 8);
            *o++ = uint8_t(c);
            if (img.alpha) *o++ = uint8_t(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// mgr has to stay the first member: JpegFail receives a pointer to it and casts that back to the
// whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void JpegFail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

bool WriteJpeg(FILE* f, const Image& img) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // Replaces the library's default handler, which would end the process.
    err.mgr.error_exit = JpegFail;
    std::vector<uint8_t> row(size_t(img.width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = img.width;
    cinfo.image_height = img.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality comes after, or
    // the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = &img.argb[size_t(cinfo.next_scanline) * img.width];
        for (uint32_t x = 0; x < img.width; ++x) {
            row[x * 3] = uint8_t(src[x] >> 16);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x]);
        }
        JSAMPROW r = row.data();
        // Advances next_scanline, which the loop tests.
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

d3d::HRESULT SaveSurfaceToFile(const char* path, uint32_t format, d3d::Surface* surface,
                               const void*, const d3d::Rect* rect) {
    if (!path || !*path || !surface) return d3d::D3DERR_INVALIDCALL;
    if (format != IFF_BMP && format != IFF_JPG && format != IFF_PNG) return d3d::D3DERR_INVALIDCALL;
    d3d::Rect r{0, 0, int32_t(surface->Width()), int32_t(surface->Height())};
    if (rect) {
        r = *rect;
        // The right and bottom edges are exclusive: left 2 and right 5 give columns 2, 3 and 4. An
        // empty or inverted rectangle is refused.
        if (r.left < 0 || r.top < 0 || r.right > int32_t(surface->Width()) ||
            r.bottom > int32_t(surface->Height()) || r.left >= r.right || r.top >= r.bottom)
            return d3d::D3DERR_INVALIDCALL;
    }
    Image img;
    img.width = uint32_t(r.right - r.left);
    img.height = uint32_t(r.bottom - r.top);
    img.alpha = !d3d::HasNoAlpha(surface->GetFormat());
    img.argb.resize(size_t(img.width) * img.height);
    const uint32_t* px = surface->ArgbForRead();
    // Formats without alpha get 255 in the top byte, so argb holds opaque pixels.
    uint32_t orMask = img.alpha ? 0 : 0xFF000000u;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x)
            img.argb[size_t(y) * img.width + x] =
                px[size_t(r.top + y) * surface->Width() + size_t(r.left + x)] | orMask;

    // The picture is encoded in memory and then put on disk whole, so a failed encode or a
    // target that may not be replaced leaves the old file as it was.
    if (format == IFF_BMP)
        return PlatformFile::ReplaceFile(path, BmpBytes(img)) == 0 ? d3d::D3D_OK : d3d::E_FAIL;
    char* bytes = nullptr;
    size_t size = 0;
    FILE* f = ::open_memstream(&bytes, &size);
    if (!f) return d3d::E_FAIL;
    bool ok = format == IFF_PNG ? WritePng(f, img) : WriteJpeg(f, img);
    // Closing comes first in the expression so that it happens after a failed encode too. It also
    // has to precede the use of bytes and size, which are final only once the stream is closed.
    // The buffer belongs to the caller and is freed on both outcomes.
    ok = std::fclose(f) == 0 && ok;
    ok = ok && PlatformFile::ReplaceFile(path, std::string_view(bytes, bytes ? size : 0)) == 0;
    std::free(bytes);
    if (!ok) return d3d::E_FAIL;
    return d3d::D3D_OK;
}

d3d::HRESULT SaveTextureToFile(const char* path, uint32_t format, d3d::BaseTexture* texture,
                               const void* palette) {
    // The type test is what makes the cast to Texture below valid.
    if (!texture || texture->GetType() != d3d::RTYPE_TEXTURE) return d3d::D3DERR_INVALIDCALL;
    return SaveSurfaceToFile(path, format, static_cast<d3d::Texture*>(texture)->Level(0), palette,
                             nullptr);
}

}  // namespace d3dx
