// Writes the sample title's pictures: a 640 x 480 background and its night, a 96 x 128 character
// and a strip of four 32 x 24 frames of a flying bird, the last two on black (the title loads them
// with black as the colour key), the menu button's three looks and the volume bar's groove, fill
// and knob, as 24-bit BMP files in the given folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

template <typename Pixel>
bool WriteBmp(const std::string& path, int w, int h, Pixel pixel) {
    int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, static_cast<uint32_t>(54 + stride * h));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put32(out, 1 | 24 << 16);
    for (int k = 0; k < 6; ++k) Put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        out.resize(start + static_cast<size_t>(stride), 0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    // A sky fading to a green ground below the horizon.
    bool ok = WriteBmp(dir + "/bg.bmp", 640, 480, [](int x, int y) -> uint32_t {
        if (y < 320) return uint32_t(40 + y / 4) << 16 | uint32_t(90 + y / 3) << 8 | 230;
        return uint32_t(30 + (x % 40)) << 16 | uint32_t(140 + (y - 320) / 4) << 8 | 40;
    });
    // The night: a dark blue sky with stars and a pale moon over a dark ground.
    ok = WriteBmp(dir + "/night.bmp", 640, 480,
                  [](int x, int y) -> uint32_t {
                      int mx = x - 500, my = y - 90;
                      if (mx * mx + my * my < 30 * 30) return 0xF0F0C8;
                      if (y < 320) {
                          // A star where a small hash of the position hits.
                          uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
                          if (h % 997 == 0) return 0xFFFFFF;
                          return uint32_t(8 + y / 20) << 16 | uint32_t(12 + y / 16) << 8 |
                                 uint32_t(40 + y / 6);
                      }
                      return uint32_t(10 + (x % 40) / 4) << 16 | uint32_t(40 + (y - 320) / 8) << 8 |
                             30;
                  }) &&
         ok;
    // A round-headed figure: an orange head over a blue body, black around it.
    ok = WriteBmp(dir + "/chara.bmp", 96, 128,
                  [](int x, int y) -> uint32_t {
                      int dx = x - 48, dy = y - 32;
                      if (dx * dx + dy * dy < 26 * 26) return 0xF0A050;
                      if (y >= 60 && y < 124 && x >= 20 && x < 76) return 0x3050C0;
                      return 0x000000;
                  }) &&
         ok;
    // A white bird seen from the front, its wings up, level, down and level again.
    ok = WriteBmp(dir + "/bird.bmp", 4 * 32, 24,
                  [](int x, int y) -> uint32_t {
                      static const int kTip[4] = {-9, 0, 8, 0};  // wing tip height from the body
                      int frame = x / 32, dx = x % 32 - 16, dy = y - 12;
                      if (dx * dx + 4 * dy * dy < 4 * 4 * 4) return 0x404050;
                      int reach = std::abs(dx);
                      if (reach < 4 || reach > 15) return 0x000000;
                      // Each wing runs from the body to its tip, two pixels thick.
                      int wingY = kTip[frame] * (reach - 4) / 11;
                      if (dy >= wingY - 1 && dy <= wingY) return 0xF0F0F0;
                      return 0x000000;
                  }) &&
         ok;
    // The menu button's three looks: dark blue off, lighter under the mouse, orange pressed, each
    // with a light frame; the title writes its label over it.
    const struct {
        const char* name;
        uint32_t face;
    } looks[] = {{"btn_off.bmp", 0x203070}, {"btn_point.bmp", 0x4060C0}, {"btn_on.bmp", 0xE08030}};
    for (const auto& look : looks) {
        uint32_t face = look.face;
        ok = WriteBmp(dir + "/" + look.name, 160, 40,
                      [face](int x, int y) -> uint32_t {
                          if (x < 2 || y < 2 || x >= 158 || y >= 38) return 0xD0D0E0;
                          return face;
                      }) &&
             ok;
    }
    // The volume bar: a grey groove, a green fill of the same size and a white knob.
    ok = WriteBmp(dir + "/bar_back.bmp", 200, 12, [](int, int) -> uint32_t { return 0x505050; }) &&
         ok;
    ok = WriteBmp(dir + "/bar_fill.bmp", 200, 12, [](int, int) -> uint32_t { return 0x40C040; }) &&
         ok;
    // The knob is as tall as the groove, white with a dark rim.
    ok = WriteBmp(dir + "/bar_knob.bmp", 12, 12,
                  [](int x, int y) -> uint32_t {
                      return x == 0 || y == 0 || x == 11 || y == 11 ? 0x202020 : 0xF0F0F0;
                  }) &&
         ok;
    return ok ? 0 : 1;
}
