// 2D benchmark: a 1280x720 picture (a gradient with noise, made here and encoded with libpng
// and libjpeg in memory) decoded into an A8R8G8B8 surface by the image loader, against bare
// libpng and libjpeg decoding the same bytes into a buffer of 32-bit pixels in the same run.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <time.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/d3d/d3d_resource.h"
#include "platform/d3dx/d3dx_load.h"

namespace {

constexpr uint32_t W = 1280, H = 720;
using Bytes = std::vector<uint8_t>;

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

template <class F>
double Time(F& f) {
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    f();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return Ms(t0, t1);
}

// Best time of each side over rounds run turn about, so both see the same machine load.
template <class A, class B>
void Best(A& a, B& b, int rounds, double* ta, double* tb) {
    a();
    b();
    *ta = *tb = 1e30;
    for (int i = 0; i < rounds; ++i) {
        *ta = std::min(*ta, Time(a));
        *tb = std::min(*tb, Time(b));
    }
}

// RGB rows: diagonal gradients with a few levels of noise.
Bytes Picture() {
    Bytes rgb(size_t(W) * H * 3);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            seed = seed * 1103515245u + 12345u;
            int noise = int(seed >> 28) - 8;
            uint8_t* p = &rgb[(size_t(y) * W + x) * 3];
            p[0] = uint8_t(std::clamp(int(x * 255 / W) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(y * 255 / H) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(int((x + y) * 255 / (W + H)) - noise, 0, 255));
        }
    return rgb;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

Bytes EncodePng(const Bytes& rgb) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < H; ++y) png_write_row(png, &rgb[size_t(y) * W * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodeJpeg(const Bytes& rgb) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = W;
    c.image_height = H;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < H) {
        JSAMPROW r = const_cast<uint8_t*>(&rgb[size_t(c.next_scanline) * W * 3]);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(mem, mem + size);
    std::free(mem);
    return out;
}

struct Source {
    const Bytes* data;
    size_t pos;
};
void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->data->size() - s->pos) png_error(png, "truncated");
    std::copy_n(s->data->data() + s->pos, n, out);
    s->pos += n;
}

// Bare libpng: the same bytes into a fresh buffer of B, G, R, A pixels.
bool BarePng(const Bytes& file, std::vector<uint32_t>* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Source src{&file, 0};
    png_set_read_fn(png, &src, PngRead);
    png_read_info(png, info);
    uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    out->resize(size_t(w) * h);
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(&(*out)[size_t(y) * w]);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Bare libjpeg: the same bytes into a fresh buffer of B, G, R, A pixels.
bool BareJpeg(const Bytes& file, std::vector<uint32_t>* out) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    out->resize(size_t(c.output_width) * c.output_height);
    while (c.output_scanline < c.output_height) {
        JSAMPROW r = reinterpret_cast<JSAMPROW>(&(*out)[size_t(c.output_scanline) * W]);
        jpeg_read_scanlines(&c, &r, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

}  // namespace

int main() {
    Bytes rgb = Picture();
    Bytes png = EncodePng(rgb), jpeg = EncodeJpeg(rgb);
    auto* surface =
        new d3d::Surface(W, H, d3d::FMT_A8R8G8B8, d3d::POOL_MANAGED, 0, nullptr, nullptr);
    bool ok = true;
    auto load = [&](const Bytes& file) {
        ok &= d3dx::LoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file.data(),
                                                uint32_t(file.size()), nullptr,
                                                d3dx::FILTER_TRIANGLE, 0, nullptr) == d3d::D3D_OK;
    };
    auto oursPng = [&] { load(png); };
    auto oursJpeg = [&] { load(jpeg); };
    auto barePng = [&] {
        std::vector<uint32_t> px;
        ok &= BarePng(png, &px);
    };
    auto bareJpeg = [&] {
        std::vector<uint32_t> px;
        ok &= BareJpeg(jpeg, &px);
    };
    double op, bp, oj, bj;
    Best(oursPng, barePng, 15, &op, &bp);
    Best(oursJpeg, bareJpeg, 25, &oj, &bj);
    surface->Release();
    if (!ok) {
        std::fprintf(stderr, "a decode failed\n");
        return 1;
    }
    std::printf("figure PNG 1280x720 (%zu bytes) decoded into a surface: %.3f ms\n", png.size(),
                op);
    std::printf("figure PNG 1280x720 decoded by bare libpng: %.3f ms\n", bp);
    std::printf("figure JPEG 1280x720 (%zu bytes) decoded into a surface: %.3f ms\n", jpeg.size(),
                oj);
    std::printf("figure JPEG 1280x720 decoded by bare libjpeg: %.3f ms\n", bj);
    std::printf("ratio PNG 1280x720 decode into a surface vs bare libpng: %.2f (goal <= 1.3)\n",
                op / bp);
    std::printf("ratio JPEG 1280x720 decode into a surface vs bare libjpeg: %.2f (goal <= 1.3)\n",
                oj / bj);
    return 0;
}
