// Sprite benchmark: one 640x480 frame of 500 sprites of 64x64 with alpha, each turned by its
// own angle, drawn through the library's sprite batch (built, copied into its vertex buffer and
// rendered every frame, bilinear, alpha-blended) on the software device; and the same 500
// turned images composited with pixman (bilinear, OVER) in the same run. Presenting is left out
// of both sides.
#include <pixman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_texture.h"
#include "platform/win/win_test.h"

namespace {

constexpr int W = 640, H = 480, kSprites = 500, kSize = 64, kRuns = 40;

double g_oursMs = 0, g_pixmanMs = 0;
bool g_ok = false;
int g_differing = 0;

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// Best time of each side, run turn about so both see the same machine load, each timed run
// preceded by an untimed one. (<chrono> does not build with the Shift-JIS execution set.)
template <class F>
double TimedWarm(F& frame) {
    frame();
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    frame();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return Ms(t0, t1);
}

// A round sprite, straight (not premultiplied) colour: opaque in the middle, fading out to the
// edge, coloured across.
uint32_t Texel(int x, int y) {
    double dx = x - 31.5, dy = y - 31.5, r = std::sqrt(dx * dx + dy * dy) / 32.0;
    uint32_t a = r >= 1.0 ? 0 : uint32_t(255 * (1.0 - r * r));
    uint32_t red = uint32_t(x * 4), green = uint32_t(y * 4), blue = uint32_t((x ^ y) * 4) & 255;
    return a << 24 | red << 16 | green << 8 | blue;
}

struct Placement {
    float x, y;      // top-left of the unturned destination
    uint32_t angle;  // 16-bit
};

std::vector<Placement> Placements() {
    std::vector<Placement> out;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < kSprites; ++i) {
        float x = float(next() % (W - kSize)), y = float(next() % (H - kSize));
        out.push_back({x, y, next()});
    }
    return out;
}

void Run() {
    const std::vector<Placement> placements = Placements();
    // ---- ours: the sprite batch ----
    VTEXTURE texture = VeskTexture::Create(kSize, kSize, 12);
    CSprite2D* sprite = VeskSprite2D::Create(kSprites * 6, 1, false);
    if (!texture || !sprite) return;
    void* bits = nullptr;
    int32_t pitch = 0;
    if (!VeskTexture::Lock(texture, &bits, &pitch, nullptr, nullptr, nullptr, nullptr)) return;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            static_cast<uint32_t*>(bits)[y * (pitch / 4) + x] = Texel(x, y);
    VeskTexture::Unlock(texture, true);
    sprite->AttachTexture(0, texture);
    Vesk3D::SetBlendMode(1);
    Vesk3D::EnableAlpha(true);
    Vesk3D::EnableFilter(true);
    const VESKRECT uv{0, 0, float(kSize), float(kSize)};
    auto ours = [&] {
        Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF203040u, 1.0f, 0, nullptr);
        Vesk3D::BeginScene();
        sprite->Begin();
        for (const Placement& p : placements)
            sprite->DrawSquareRotate({p.x, p.y, float(kSize), float(kSize)}, 0, &uv, 0xFFFFFFFFu,
                                     p.angle, 1, 0, 0);
        sprite->End();
        sprite->Render();
        Vesk3D::EndScene();
    };

    // ---- pixman: the same images, turned about their centres ----
    std::vector<uint32_t> dstPixels(W * H), srcPixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // pixman composites premultiplied colour.
            uint32_t t = Texel(x, y), a = t >> 24;
            auto pm = [a](uint32_t c) { return c * a / 255; };
            srcPixels[y * kSize + x] =
                a << 24 | pm((t >> 16) & 255) << 16 | pm((t >> 8) & 255) << 8 | pm(t & 255);
        }
    pixman_image_t* pdst = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, dstPixels.data(), W * 4);
    pixman_image_t* psrc =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, srcPixels.data(), kSize * 4);
    pixman_image_set_filter(psrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(psrc, PIXMAN_REPEAT_NONE);
    pixman_color_t clearColour = {0x2020, 0x3030, 0x4040, 0xFFFF};
    pixman_rectangle16_t whole = {0, 0, W, H};
    // Per sprite: destination pixels of its bounding box back to source pixels.
    struct Job {
        pixman_transform_t transform;
        int x, y, w, h;
    };
    std::vector<Job> jobs;
    for (const Placement& p : placements) {
        double a = p.angle * 2.0 * M_PI / 65536.0, c = std::cos(a), s = std::sin(a);
        double cx = p.x + kSize / 2.0, cy = p.y + kSize / 2.0, reach = kSize / 2.0 * std::sqrt(2.0);
        Job j;
        j.x = int(std::floor(cx - reach));
        j.y = int(std::floor(cy - reach));
        j.w = j.h = int(std::ceil(2 * reach)) + 1;
        // source = R(-a) (dest + box origin - centre) + size / 2
        double m[2][2] = {{c, s}, {-s, c}};
        double ox = j.x - cx, oy = j.y - cy;
        pixman_transform_init_identity(&j.transform);
        for (int r = 0; r < 2; ++r) {
            for (int k = 0; k < 2; ++k) j.transform.matrix[r][k] = pixman_double_to_fixed(m[r][k]);
            j.transform.matrix[r][2] =
                pixman_double_to_fixed(m[r][0] * ox + m[r][1] * oy + kSize / 2.0);
        }
        jobs.push_back(j);
    }
    auto theirs = [&] {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, pdst, &clearColour, 1, &whole);
        for (const Job& j : jobs) {
            pixman_image_set_transform(psrc, &j.transform);
            pixman_image_composite32(PIXMAN_OP_OVER, psrc, nullptr, pdst, 0, 0, 0, 0, j.x, j.y, j.w,
                                     j.h);
        }
    };

    g_oursMs = g_pixmanMs = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        g_oursMs = std::min(g_oursMs, TimedWarm(ours));
        g_pixmanMs = std::min(g_pixmanMs, TimedWarm(theirs));
    }
    // Both pictures should agree but for rounding at the sprites' edges.
    ours();
    theirs();
    void* back = nullptr;
    int backPitch = 0;
    if (Vesk3D::LockBackBuffer(&back, &backPitch, nullptr, nullptr, nullptr)) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t a = static_cast<uint32_t*>(back)[y * (backPitch / 4) + x],
                         b = dstPixels[y * W + x];
                int worst = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst,
                                     std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
                g_differing += worst > 16;
            }
        Vesk3D::UnlockBackBuffer();
    }
    g_ok = true;
    pixman_image_unref(pdst);
    pixman_image_unref(psrc);
    sprite->Release();
    VeskTexture::Release(texture);
}

}  // namespace

namespace Vesk {
bool PreMain() {
    return true;
}
bool UserInit() {
    SetTitle(("bench-sprites-" + std::to_string(getpid())).c_str());
    SetScreenInfo(0, 0, W, H, true);
    SetUseFlags(0);
    EnableCursor();
    SetFrameRate(0);
    return true;
}
void Main(int, char**) {
    if (Start()) Run();
    Finalize();
}
bool MessageProc(uint32_t, win::WPARAM, win::LPARAM) {
    return true;
}
bool AcceleratorProc(win::MSG*) {
    return false;
}
}  // namespace Vesk

void ScreenRefresh() {}

int main(int argc, char** argv) {
    win::test::Reset();  // headless, real clock
    Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv);
    if (!g_ok) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    std::printf("figure 500 rotated alpha sprites: %.3f ms per frame\n", g_oursMs);
    std::printf("figure pixman 500 rotated alpha images: %.3f ms per frame\n", g_pixmanMs);
    std::printf("figure pixels more than 16 apart from pixman's picture: %d of %d\n", g_differing,
                W * H);
    std::printf("ratio 500 rotated alpha sprites vs pixman: %.2f (goal <= 1.5)\n",
                g_oursMs / g_pixmanMs);
    return 0;
}
