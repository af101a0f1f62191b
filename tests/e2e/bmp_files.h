// Pictures for whole-title tests: 24-bit BMP files written from a pixel function
// (bmp_write.h), and screenshots read back as 0xRRGGBB pixels.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bmp_write.h"
#include "title_fixture.h"

namespace bmp_files {

inline uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(s[at + k]);
    return v;
}

// The screenshot's pixels as 0xRRGGBB, top row first (24- or 32-bit BMP).
inline bool ReadBmp(const std::string& path, int& w, int& h, std::vector<uint32_t>& out) {
    std::string s = ReadAll(path);
    if (s.size() < 54 || s[0] != 'B' || s[1] != 'M') return false;
    uint32_t offset = Get32(s, 10);
    w = static_cast<int32_t>(Get32(s, 18));
    int32_t rawH = static_cast<int32_t>(Get32(s, 22));
    int bpp = static_cast<uint8_t>(s[28]);
    h = rawH < 0 ? -rawH : rawH;
    int bytes = bpp / 8;
    size_t stride = (static_cast<size_t>(w) * bytes + 3) & ~size_t{3};
    if (s.size() < offset + stride * h) return false;
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        int row = rawH < 0 ? y : h - 1 - y;
        const char* p = s.data() + offset + stride * row;
        for (int x = 0; x < w; ++x) {
            const auto* q = reinterpret_cast<const uint8_t*>(p + x * bytes);
            out[static_cast<size_t>(y) * w + x] = uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
        }
    }
    return true;
}

}  // namespace bmp_files
