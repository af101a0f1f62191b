// 24-bit BMP files written from a pixel function, for the tests, fuzz targets and benchmarks
// that lay out a title of their own.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace bmp_files {

using Pixel = std::function<uint32_t(int, int)>;

inline void Put32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The bytes of a 24-bit bottom-up BMP whose pixel (x, y) is pixel(x, y) as 0xRRGGBB.
inline std::string Bmp(int w, int h, const Pixel& pixel) {
    int stride = (w * 3 + 3) & ~3;
    std::string s = "BM";
    Put32(s, 54 + stride * h);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, w);
    Put32(s, h);
    s += '\x01';
    s += '\0';
    s += '\x18';
    s += '\0';
    for (int k = 0; k < 6; ++k) Put32(s, 0);
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            row += static_cast<char>(p & 0xFF);
            row += static_cast<char>((p >> 8) & 0xFF);
            row += static_cast<char>((p >> 16) & 0xFF);
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

// That BMP as the file at `path`.
inline void WriteBmp(const std::string& path, int w, int h, const Pixel& pixel) {
    std::ofstream(path, std::ios::binary) << Bmp(w, h, pixel);
}

}  // namespace bmp_files
