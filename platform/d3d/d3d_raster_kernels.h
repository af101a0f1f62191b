// Inner loops and channel arithmetic of the rasteriser, shared by its paths so that the fast
// kernels and the per-pixel rules give the same bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace d3d {

// round(t / 255) for 0 <= t <= 2 * 255 * 255.
inline int32_t Div255(int32_t t) {
    return (t + 127) / 255;
}
// round(a * b / 255) of two channel values.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    return uint32_t(Div255(int32_t(a * b)));
}

// Bilinear mix of four ARGB texels with weights fu, fv in 1/256 (0 keeps p00 exactly).
inline uint32_t BilinearMix(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fu,
                            uint32_t fv) {
    uint64_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv,
             w11 = fu * fv;
    // Two channels a word, 32 bits apart, so the weighted sums never carry into each other.
    auto even = [](uint32_t p) { return uint64_t(p & 0xFF) | uint64_t(p & 0xFF0000) << 16; };
    auto odd = [](uint32_t p) { return uint64_t(p >> 8 & 0xFF) | uint64_t(p >> 24) << 32; };
    const uint64_t half = 0x0000800000008000ull;
    uint64_t e = even(p00) * w00 + even(p10) * w10 + even(p01) * w01 + even(p11) * w11 + half;
    uint64_t o = odd(p00) * w00 + odd(p10) * w10 + odd(p01) * w01 + odd(p11) * w11 + half;
    return uint32_t(e >> 16 & 0xFF) | uint32_t(e >> 48 & 0xFF) << 16 |
           uint32_t(o >> 16 & 0xFF) << 8 | uint32_t(o >> 48 & 0xFF) << 24;
}

// A texel combined with a constant colour: the colour channels (and/or alpha) modulated.
inline uint32_t ApplyConstantColour(uint32_t texel, uint32_t colour, bool rgb, bool alpha) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t t = texel >> (i * 8) & 255, c = colour >> (i * 8) & 255;
        bool mod = i == 3 ? alpha : rgb;
        out |= (mod ? Mul255(t, c) : t) << (i * 8);
    }
    return out;
}

// dst = src * srcAlpha + dst * (1 - srcAlpha) on every channel, alpha included, rounded as
// Div255; the result is ORed with alphaOr (targets without alpha keep it at 255). With `times`
// the blend is applied that many times over, each pixel read and written once.
void BlendSrcAlphaRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alphaOr, int times = 1);
// Every form of that kernel this processor can run, the one BlendSrcAlphaRow uses first (tests
// compare each with the pixel rule).
std::vector<void (*)(uint32_t*, const uint32_t*, int, uint32_t, int)> BlendSrcAlphaRowKernels();
// out = src ORed with alphaOr, then each alpha byte times `alpha` (as Mul255), the colour bytes
// kept: a picture drawn faded.
void ScaleAlphaRow(uint32_t* out, const uint32_t* src, int n, uint32_t alpha, uint32_t alphaOr);

// How many texels at the start (ClearPrefix) or at the end (ClearSuffix) of a row have alpha 0.
int ClearPrefix(const uint32_t* p, int n);
int ClearSuffix(const uint32_t* p, int n);

}  // namespace d3d
