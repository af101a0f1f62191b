// Effects benchmark: one frame of each screen-sized (640x480) effect on the engine's locked
// textures, against pixman doing the nearest equivalent in the same run:
//   fade     the alpha step and the draw of the picture at half alpha over the back buffer
//            (pixman: OVER with a solid mask);
//   mosaic   8 x 8 blocks (pixman: nearest scaling down by 8 and back up);
//   blur     strength 5 (pixman: its separable convolution filter, a 5 x 5 box);
//   wave     amplitude 20, a 120-row wave length (pixman: each row copied at its shift);
//   mapping  half the level, alpha step 8 (pixman: IN with an a8 mask).
// Each side's best time, run turn about, the picture set up again before every timed frame.
#include <pixman.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/display/texture.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_texture.h"
#include "platform/win/win_test.h"

namespace {

constexpr int W = 640, H = 480, kRuns = 30;

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// The best time of `frame` and of `anchor`, each set up by its own untimed step first.
struct Pair {
    double ours = 1e9, theirs = 1e9;
};
Pair Measure(const std::function<void()>& setUp, const std::function<void()>& frame,
             const std::function<void()>& anchorSetUp, const std::function<void()>& anchor) {
    Pair p;
    timespec t0, t1;
    for (int i = 0; i < kRuns; ++i) {
        setUp();
        clock_gettime(CLOCK_MONOTONIC, &t0);
        frame();
        clock_gettime(CLOCK_MONOTONIC, &t1);
        p.ours = std::min(p.ours, Ms(t0, t1));
        anchorSetUp();
        clock_gettime(CLOCK_MONOTONIC, &t0);
        anchor();
        clock_gettime(CLOCK_MONOTONIC, &t1);
        p.theirs = std::min(p.theirs, Ms(t0, t1));
    }
    return p;
}

uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 3 + y) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
}

void FillTexture(VTEXTURE t, const std::vector<uint32_t>& pixels) {
    void* bits = nullptr;
    int32_t pitch = 0;
    if (!VeskTexture::Lock(t, &bits, &pitch, nullptr, nullptr, nullptr, nullptr)) return;
    for (int y = 0; y < H; ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + y * pitch, &pixels[y * W], W * 4);
    VeskTexture::Unlock(t, true);
}

void Report(const char* what, const char* anchor, const Pair& p) {
    std::printf("figure %s: %.3f ms per frame\n", what, p.ours);
    std::printf("figure pixman %s: %.3f ms per frame\n", anchor, p.theirs);
    std::printf("ratio %s vs pixman %s: %.2f (goal <= 2)\n", what, anchor, p.ours / p.theirs);
}

bool Run() {
    std::vector<uint32_t> picture(W * H), work(W * H), mapPixels(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            picture[y * W + x] = Pattern(x, y);
            mapPixels[y * W + x] = 0xFF000000u | static_cast<uint32_t>((x + y) * 255 / (W + H))
                                                     << 16;
        }
    QVTexture t, map;
    if (!t.Create(nullptr, false, 0, W, H) || !map.Create(nullptr, false, 0, W, H)) return false;
    FillTexture(t.image, picture);
    FillTexture(map.image, mapPixels);
    t.position = t.cut = VESKRECT{0, 0, W, H};

    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, picture.data(), W * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, work.data(), W * 4);
    auto copyIn = [&] { std::memcpy(work.data(), picture.data(), work.size() * 4); };
    auto restore = [&] { FillTexture(t.image, picture); };

    // ---- fade ----
    Vesk3D::SetBlendMode(1);
    auto fadeSetUp = [&] {
        t.alpha = 128.0;
        t.StartMoveAlpha(-1.0, 0.0);
        Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF203040u, 1.0f, 0, nullptr);
    };
    auto fade = [&] {
        t.Execute();
        Vesk3D::BeginScene();
        t.Draw();
        Vesk3D::EndScene();
    };
    pixman_color_t half = {0, 0, 0, 0x7F7F};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    auto fadeAnchor = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, W, H);
    };
    Report("fade", "OVER with a solid mask", Measure(fadeSetUp, fade, copyIn, fadeAnchor));
    t.alphaMove.reset();

    // ---- mosaic ----
    std::vector<uint32_t> small((W / 8) * (H / 8));
    pixman_image_t* smallImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, W / 8, H / 8, small.data(), W / 8 * 4);
    auto mosaicSetUp = [&] {
        restore();
        t.StartMosaic(8, 8, 0, 0, 8, 8, 0, 0, 0, 0);
    };
    auto mosaic = [&] { t.ExeMosaic(); };
    auto mosaicAnchor = [&] {
        pixman_transform_t down, up;
        pixman_transform_init_scale(&down, pixman_int_to_fixed(8), pixman_int_to_fixed(8));
        pixman_transform_init_scale(&up, pixman_double_to_fixed(1.0 / 8),
                                    pixman_double_to_fixed(1.0 / 8));
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_transform(src, &down);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, smallImage, 2, 2, 0, 0, 0, 0, W / 8,
                                 H / 8);
        pixman_image_set_transform(src, nullptr);
        pixman_image_set_filter(smallImage, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_transform(smallImage, &up);
        pixman_image_composite32(PIXMAN_OP_SRC, smallImage, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        pixman_image_set_transform(smallImage, nullptr);
    };
    Report("mosaic 8x8", "nearest down and up by 8",
           Measure(mosaicSetUp, mosaic, copyIn, mosaicAnchor));
    t.EndMosaic();

    // ---- blur ----
    auto blurSetUp = [&] {
        restore();
        t.StartBlur(5, 0, 5, 0, 0, 0, 0);
    };
    auto blur = [&] { t.ExeBlur(); };
    std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(5), pixman_int_to_fixed(5), 0, 0};
    for (int k = 0; k < 10; ++k) params.push_back(pixman_double_to_fixed(1.0 / 5));
    auto blurAnchor = [&] {
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(),
                                static_cast<int>(params.size()));
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    };
    Report("blur 5", "separable convolution 5x5", Measure(blurSetUp, blur, copyIn, blurAnchor));
    t.EndBlur();

    // ---- wave ----
    const float none[3] = {0, 0, 0};
    const int32_t target[3] = {20, 120, 0};
    auto waveSetUp = [&] {
        restore();
        t.StartWave(20, 120, 0, none, target, 0, 0, 0, 0);
    };
    auto wave = [&] { t.ExeWave(); };
    std::vector<int> shifts(H);
    for (int y = 0; y < H; ++y) shifts[y] = static_cast<int>(20 * std::sin(y * 3.0 * M_PI / 180));
    auto waveAnchor = [&] {
        for (int y = 0; y < H; ++y) {
            int s = shifts[y];
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, s < 0 ? -s : 0, y, 0, 0,
                                     s > 0 ? s : 0, y, W - (s < 0 ? -s : s), 1);
        }
    };
    Report("wave", "row copies at their shifts", Measure(waveSetUp, wave, copyIn, waveAnchor));
    t.EndWave();

    // ---- mapping ----
    auto mappingSetUp = [&] {
        restore();
        t.StartMapping(map.image, 255.0f / 60, 8, 0, 0, 0, 0);
        t.mapping->level = 128.0f;
    };
    auto mapping = [&] { t.ExeMapping(); };
    std::vector<uint8_t> alphaMask(W * H);
    for (int k = 0; k < W * H; ++k) alphaMask[k] = static_cast<uint8_t>(k * 7);
    pixman_image_t* a8 =
        pixman_image_create_bits(PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(alphaMask.data()), W);
    auto mappingAnchor = [&] {
        pixman_image_composite32(PIXMAN_OP_IN, a8, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
    };
    Report("mapping", "IN with an a8 mask", Measure(mappingSetUp, mapping, copyIn, mappingAnchor));
    t.EndMapping();

    // What every frame of an effect on a screen picture pays the library before any effect
    // work: the picture is a render target, so its lock reads it back and its unlock uploads it.
    double lockMs = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        void* bits = nullptr;
        int32_t pitch = 0;
        if (VeskTexture::Lock(t.image, &bits, &pitch, nullptr, nullptr, nullptr, nullptr))
            VeskTexture::Unlock(t.image, true);
        clock_gettime(CLOCK_MONOTONIC, &t1);
        lockMs = std::min(lockMs, Ms(t0, t1));
    }
    std::printf("figure lock and upload of a 640x480 render target: %.3f ms\n", lockMs);

    pixman_image_unref(a8);
    pixman_image_unref(smallImage);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(src);
    t.Release();
    map.Release();
    return true;
}

}  // namespace

int main() {
    win::test::Reset();  // headless, real clock
    Vesk::App() = Vesk::Application{};
    Vesk::SetTitle("bench-effects");
    Vesk::SetScreenInfo(0, 0, W, H, true);
    Vesk::SetFrameRate(60);
    auto& s = QVSystem::State();
    s.width = W;
    s.height = H;
    bool ok = Vesk::Init() && Vesk3D::Initialize() &&
              Vesk3D::Start(Vesk::GetWindowHandle(), true) && VeskTexture::Initialize() &&
              VeskSimple::Initialize() && Run();
    VeskSimple::Finalize();
    VeskTexture::Finalize();
    Vesk3D::Finalize();
    Vesk::App().started = true;
    Vesk::Finalize();
    if (!ok) {
        std::fprintf(stderr, "the device or the effects did not start\n");
        return 1;
    }
    return 0;
}
