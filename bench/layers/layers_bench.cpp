// Layer benchmark: a 640x480 title scene of an opaque background, three 240x400 character
// layers with per-pixel alpha shown at layer alpha 200, and one 64x64 animation of four frames
// changing every update, run through the engine's per-frame animation and layer updates and its
// layer draw on the software device; and pixman compositing the same layers (OVER, the layer
// alpha as a solid mask) in the same run. Presenting is left out of both sides.
#include <pixman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/display/animation.h"
#include "engine/display/layer.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_texture.h"
#include "platform/win/win_test.h"

namespace {

// The strip texture is kFrame * kFrames = 256 pixels wide and one 64-pixel cell high.
constexpr int W = 640, H = 480, kCharW = 240, kCharH = 400, kFrame = 64, kFrames = 4;
constexpr int kRuns = 60;
constexpr uint32_t kCharAlpha = 200;
// The characters span x 20 to 260, 200 to 440 and 380 to 620, so neighbours overlap by 60 pixels
// and blending runs over already blended pixels. All three stay inside the 640x480 picture, as 60
// + 400 = 460.
const int kCharX[3] = {20, 200, 380}, kCharY = 60;
constexpr int kAnimX = 540, kAnimY = 20;

// Run fills these and main prints them once Boot has returned. g_ok turns true only at the end of
// Run, so every early return there counts as a failure.
double g_oursMs = 0, g_pixmanMs = 0;
bool g_ok = false;
int g_differing = 0;

double Ms(const timespec& a, const timespec& b) {
    // The nanosecond part may be negative and the sum still holds: 1.9 s to 2.1 s gives 1000 - 800
    // = 200 ms.
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// Best time of each side, run turn about so both see the same machine load, each timed run
// preceded by an untimed one. (<chrono> does not build with the Shift-JIS execution set.)
template <class F>
double TimedWarm(F& frame) {
    // Both calls advance the animation, so one TimedWarm moves it on by two frames.
    frame();
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    frame();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return Ms(t0, t1);
}

uint32_t Background(int x, int y) {
    return 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 |
           uint32_t((x ^ y) & 255);
}

// A figure: opaque inside an ellipse, fading out over its rim, clear outside.
uint32_t Character(int k, int x, int y) {
    double dx = (x - kCharW / 2.0) / (kCharW / 2.0), dy = (y - kCharH / 2.0) / (kCharH / 2.0);
    double r = dx * dx + dy * dy;
    // The rim falls linearly from 255 at r = 0.7 to 0 at r = 1, so r = 0.85 gives about 127.
    // Testing r >= 1.0 first keeps a negative value from being cast to unsigned.
    uint32_t a = r >= 1.0 ? 0 : r < 0.7 ? 255 : uint32_t(255 * (1.0 - r) / 0.3);
    // The colour is not multiplied by the alpha here; Premultiplied does that for pixman's copy.
    // Each channel must stay below 256 or it would spill into its neighbour: red is 60, 140 or 220
    // for k = 0 to 2.
    return a << 24 | uint32_t(80 * k + 60) << 16 | uint32_t(y * 255 / kCharH) << 8 |
           uint32_t(x * 255 / kCharW);
}

uint32_t Strip(int x, int y) {
    int f = x / kFrame, lx = x % kFrame;
    // Diagonal stripes: 12 of every 16 pixels are opaque and 4 have alpha 96, so the strip needs
    // real blending too.
    uint32_t a = (lx + y) % 16 < 12 ? 255 : 96;
    return a << 24 | uint32_t(60 * f + 40) << 16 | uint32_t(lx * 4) << 8 | uint32_t(y * 4);
}

// Creates a w by hh layer and fills its texture from pixel(x, y), which may be a plain function or
// a lambda that carries the character's number. Returns false if the layer cannot be created or
// its texture cannot be locked.
template <class P>
bool MakeLayer(QVLayerHandle& h, const char* name, uint32_t depth, int w, int hh, P pixel) {
    if (!QVLayer::CreateFromFile(h, name, nullptr, depth, nullptr, w, hh)) return false;
    int32_t pitch, tw, th;
    uint32_t* bits = QVTextureOps::LockTexture(h->second->image, pitch, tw, th);
    if (!bits) return false;
    // The pitch is in bytes and may exceed w * 4, so rows are stepped by pitch / 4 pixels and not
    // by w.
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x) bits[y * (pitch / 4) + x] = pixel(x, y);
    VeskTexture::Unlock(h->second->image, true);
    return true;
}

// Pixman's OVER expects colours already multiplied by their alpha. The returned image uses the
// memory of `store` without copying it, so the vector must outlive the image and must not be
// resized meanwhile.
pixman_image_t* Premultiplied(std::vector<uint32_t>& store, int w, int h,
                              uint32_t (*pixel)(int, int, int), int k) {
    store.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t t = pixel(k, x, y), a = t >> 24;
            // Rounds down: a colour of 200 at alpha 96 becomes 19200 / 255 = 75. This is one
            // source of the small differences the final comparison tolerates.
            auto pm = [a](uint32_t c) { return c * a / 255; };
            store[size_t(y) * w + x] =
                a << 24 | pm((t >> 16) & 255) << 16 | pm((t >> 8) & 255) << 8 | pm(t & 255);
        }
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, store.data(), w * 4);
}

// Adapts Background to the three-argument function pointer Premultiplied takes; the first argument
// is ignored.
uint32_t BackgroundK(int, int x, int y) {
    return Background(x, y);
}
uint32_t StripK(int, int x, int y) {
    return Strip(x, y);
}

void Run() {
    // ---- ours: the engine's layers and animation, blended as the engine's main phase sets ----
    Vesk3D::SetBlendMode(1);
    QVLayerHandle bg, ch[3], strip;
    if (!MakeLayer(bg, "bg", 0, W, H, Background)) return;
    QVLayer::MoveAlpha(*bg->second, 0, 0, 255);
    // The depths 0, 10 to 12 and 20 match the order in which `theirs` composites: background,
    // characters, strip.
    for (int k = 0; k < 3; ++k) {
        std::string name = "ch" + std::to_string(k);
        if (!MakeLayer(ch[k], name.c_str(), 10 + k, kCharW, kCharH,
                       [k](int x, int y) { return Character(k, x, y); }))
            return;
        ch[k]->second->position =
            VESKRECT{float(kCharX[k]), float(kCharY), float(kCharW), float(kCharH)};
        QVLayer::MoveAlpha(*ch[k]->second, 0, 0, kCharAlpha);
    }
    if (!MakeLayer(strip, "strip", 20, kFrame * kFrames, kFrame, Strip)) return;
    QVAnimationFrames frames;
    for (int f = 0; f < kFrames; ++f) {
        // Each cut is x, y, width and height within the strip: frame 2 is {128, 0, 64, 64}. The
        // four lists get one entry per frame and must stay the same length.
        frames.cuts.push_back(VESKRECT{float(f * kFrame), 0, float(kFrame), float(kFrame)});
        frames.positions.push_back(
            VESKRECT{float(kAnimX), float(kAnimY), float(kFrame), float(kFrame)});
        frames.moveTimes.push_back(0);
        frames.durations.push_back(0);
    }
    QVAnimationHandle anim;
    if (!QVAnimation::Create("anim", anim, strip, nullptr, 0, frames)) return;
    QVAnimation::Play(*anim->second, 0, 0);
    auto ours = [&] {
        QVAnimation::Execute();
        bool mayRead;
        QVLayer::Execute(mayRead);
        Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr);
        QVLayer::Draw();
    };

    // ---- pixman: the same layers ----
    std::vector<uint32_t> dstPixels(size_t(W) * H), bgStore, chStore[3], stripStore;
    // The destination has no alpha channel, so its top byte carries no meaning and is left out of
    // the comparison below.
    pixman_image_t* pdst = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, dstPixels.data(), W * 4);
    pixman_image_t* pbg = Premultiplied(bgStore, W, H, BackgroundK, 0);
    pixman_image_t* pch[3];
    for (int k = 0; k < 3; ++k) pch[k] = Premultiplied(chStore[k], kCharW, kCharH, Character, k);
    pixman_image_t* pstrip = Premultiplied(stripStore, kFrame * kFrames, kFrame, StripK, 0);
    // Pixman colours have 16 bits a channel; multiplying by 257 maps 255 to 65535 exactly, and 200
    // to 51400.
    pixman_color_t alpha = {0, 0, 0, uint16_t(kCharAlpha * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    int frame = 0;
    auto theirs = [&] {
        frame = (frame + 1) % kFrames;
        // SRC overwrites the whole picture, so this side needs no clear and nothing remains from
        // the previous frame.
        pixman_image_composite32(PIXMAN_OP_SRC, pbg, nullptr, pdst, 0, 0, 0, 0, 0, 0, W, H);
        for (int k = 0; k < 3; ++k)
            pixman_image_composite32(PIXMAN_OP_OVER, pch[k], mask, pdst, 0, 0, 0, 0, kCharX[k],
                                     kCharY, kCharW, kCharH);
        pixman_image_composite32(PIXMAN_OP_OVER, pstrip, nullptr, pdst, frame * kFrame, 0, 0, 0,
                                 kAnimX, kAnimY, kFrame, kFrame);
    };

    g_oursMs = g_pixmanMs = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        g_oursMs = std::min(g_oursMs, TimedWarm(ours));
        g_pixmanMs = std::min(g_pixmanMs, TimedWarm(theirs));
    }
    // Both pictures should agree but for rounding, with the animation on the same frame.
    ours();
    // `theirs` advances the frame before drawing, so it is set one behind: a current frame of 0
    // gives -1, which becomes 0 again.
    frame = int(anim->second->current) - 1;
    theirs();
    void* back = nullptr;
    int backPitch = 0;
    if (Vesk3D::LockBackBuffer(&back, &backPitch, nullptr, nullptr, nullptr)) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t a = static_cast<uint32_t*>(back)[y * (backPitch / 4) + x],
                         b = dstPixels[size_t(y) * W + x];
                int worst = 0;
                // Shifts 0, 8 and 16 cover blue, green and red. A pixel counts once, by its worst
                // channel, when that differs by 3 or more.
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst,
                                     std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
                g_differing += worst > 2;
            }
        Vesk3D::UnlockBackBuffer();
    }
    g_ok = true;
    // The images are released while the vectors holding their pixels are still alive.
    for (pixman_image_t* i : {pdst, pbg, pch[0], pch[1], pch[2], pstrip, mask})
        pixman_image_unref(i);
    QVAnimation::ReleaseAll(false);
    QVLayer::ReleaseAll(false);
}

}  // namespace

namespace Vesk {
bool PreMain() {
    return true;
}
bool UserInit() {
    SetTitle(("bench-layers-" + std::to_string(getpid())).c_str());
    // The screen has the size of pixman's destination, which lets Run compare the two pixel by
    // pixel.
    SetScreenInfo(0, 0, W, H, true);
    SetUseFlags(0);
    EnableCursor();
    SetFrameRate(0);
    return true;
}
void Main(int, char**) {
    // Finalize runs whether or not Start succeeded; if it failed, Run is skipped and g_ok stays
    // false.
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
        std::fprintf(stderr, "the library or the layers did not start\n");
        return 1;
    }
    std::printf(
        "figure title scene update and draw (background, 3 alpha characters, 1 "
        "animation): %.3f ms per frame\n",
        g_oursMs);
    std::printf(
        "how: the engine and pixman run in turn, %d frames each, every timed frame after an "
        "untimed one; the best frame of each\n",
        kRuns);
    std::printf("figure pixman compositing the same layers: %.3f ms per frame\n", g_pixmanMs);
    std::printf("figure pixels more than 2 apart from pixman's picture: %d of %d\n", g_differing,
                W * H);
    std::printf("ratio title scene update and draw vs pixman: %.2f (goal <= 1.2)\n",
                g_oursMs / g_pixmanMs);
    return 0;
}
