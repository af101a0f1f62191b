// Kernels of the rasteriser: SSE2 (every x86-64 has it) and, where the processor has it, an
// AVX2 version chosen once at run time; plain loops for the tails. All give the same bytes.
#include "platform/d3d/d3d_raster_kernels.h"

#include <immintrin.h>

#include <vector>

namespace d3d {

namespace {

// One pixel of the source-alpha blend, the rule the vector loops follow.
inline uint32_t BlendOne(uint32_t s, uint32_t d, uint32_t alphaOr) {
    uint32_t a = s >> 24, out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t sc = s >> (c * 8) & 255, dc = d >> (c * 8) & 255;
        out |= uint32_t(Div255(int32_t(sc * a + dc * (255 - a)))) << (c * 8);
    }
    return out | alphaOr;
}

// The full source-alpha blend of eight pixels, `times` over, BlendOne's bytes in every lane.
// s * a + d * (255 - a) is at most 255 * 255, so with the source's part and the rounding's 128
// worked out once, each pass is one multiply, one add and the divide by 255; the pixels stay
// 16 bits a channel from one pass to the next. kOr false: the alpha OR is 0 and left out.
template <bool kOr>
__attribute__((target("avx2"), always_inline)) inline __m256i BlendEightAvx2(__m256i s, __m256i d,
                                                                             __m256i orMask,
                                                                             int times) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c128 = _mm256_set1_epi16(128);
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i c257 = _mm256_set1_epi16(257);
    // Copies the alpha byte of each pixel into all four 16-bit lanes of that pixel.
    const __m256i alphaShuffle =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                         6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
    const __m256i al = _mm256_shuffle_epi8(sl, alphaShuffle);
    const __m256i ah = _mm256_shuffle_epi8(sh, alphaShuffle);
    const __m256i il = _mm256_sub_epi16(c255, al), ih = _mm256_sub_epi16(c255, ah);
    const __m256i pl = _mm256_add_epi16(_mm256_mullo_epi16(sl, al), c128);
    const __m256i ph = _mm256_add_epi16(_mm256_mullo_epi16(sh, ah), c128);
    const __m256i orl = _mm256_unpacklo_epi8(orMask, zero),
                  orh = _mm256_unpackhi_epi8(orMask, zero);
    __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
    for (int k = 0; k < times; ++k) {
        // round(t / 255) = (x + (x >> 8)) >> 8 with x = t + 128 <= 65153, which is
        // (x * 257) >> 16: the high half of one unsigned multiply
        dl = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(dl, il), pl), c257);
        dh = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(dh, ih), ph), c257);
        if (kOr) {
            dl = _mm256_or_si256(dl, orl);
            dh = _mm256_or_si256(dh, orh);
        }
    }
    return _mm256_packus_epi16(dl, dh);
}

template <bool kOr>
__attribute__((target("avx2"))) void BlendRowAvx2(uint32_t* dst, const uint32_t* src, int n,
                                                  uint32_t alphaOr, int times) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i orMask = _mm256_set1_epi32(int32_t(alphaOr));
    const __m256i alphaBits = _mm256_set1_epi32(int32_t(0xFF000000u));
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i a = _mm256_and_si256(s, alphaBits);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaBits)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(s, orMask));
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            BlendEightAvx2<kOr>(s, d, orMask, times));
    }
    if (i == n) return;
    // The last few pixels as one group under a lane mask (the full blend, no shortcut, so each
    // gets exactly BlendOne's bytes): a row split at a triangle's edge ends in such a part.
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
    const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask,
                           BlendEightAvx2<kOr>(s, d, orMask, times));
}

__attribute__((target("avx2"))) void BlendSrcAlphaRowAvx2(uint32_t* dst, const uint32_t* src, int n,
                                                          uint32_t alphaOr, int times) {
    // A target that keeps alpha ORs nothing into the passes.
    if (alphaOr == 0)
        BlendRowAvx2<false>(dst, src, n, alphaOr, times);
    else
        BlendRowAvx2<true>(dst, src, n, alphaOr, times);
}

void BlendSrcAlphaRowSse2(uint32_t* dst, const uint32_t* src, int n, uint32_t alphaOr, int times) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c257 = _mm_set1_epi16(257);
    const __m128i orMask = _mm_set1_epi32(int32_t(alphaOr));
    const __m128i alphaBits = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i a = _mm_and_si128(s, alphaBits);
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaBits));
        if (opaque == 0xFFFF) {  // all four opaque: the source itself
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(s, orMask));
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;  // all clear
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // As the AVX2 loop: s * a + 128 and 255 - a once, then one multiply and add a pass.
        __m128i r[2];
        for (int h = 0; h < 2; ++h) {
            __m128i s16 = h == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
            __m128i d16 = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
            __m128i or16 =
                h == 0 ? _mm_unpacklo_epi8(orMask, zero) : _mm_unpackhi_epi8(orMask, zero);
            __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            __m128i inv = _mm_sub_epi16(c255, a16);
            // s*a + d*(255-a) lies in 0..65025, so 16-bit arithmetic holds it exactly.
            __m128i part = _mm_add_epi16(_mm_mullo_epi16(s16, a16), c128);
            for (int k = 0; k < times; ++k) {
                // round(t / 255) = (x + (x >> 8)) >> 8 with x = t + 128 <= 65153, which is
                // (x * 257) >> 16: the high half of one unsigned multiply
                d16 = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d16, inv), part), c257);
                d16 = _mm_or_si128(d16, or16);
            }
            r[h] = d16;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(r[0], r[1]));
    }
    for (; i < n; ++i)
        for (int k = 0; k < times; ++k) dst[i] = BlendOne(src[i], dst[i], alphaOr);
}

// Mul255 in shifts (the same rounding for products of two bytes), so that the loop vectorises.
#define QV_SCALE_ALPHA_LOOP                                     \
    for (int i = 0; i < n; ++i) {                               \
        uint32_t c = src[i] | alphaOr;                          \
        uint32_t p = (c >> 24) * alpha + 128;                   \
        out[i] = (c & 0xFFFFFFu) | ((p + (p >> 8)) >> 8) << 24; \
    }

__attribute__((target("avx2"))) void ScaleAlphaRowAvx2(uint32_t* out, const uint32_t* src, int n,
                                                       uint32_t alpha, uint32_t alphaOr) {
    QV_SCALE_ALPHA_LOOP
}

void ScaleAlphaRowPlain(uint32_t* out, const uint32_t* src, int n, uint32_t alpha,
                        uint32_t alphaOr) {
    QV_SCALE_ALPHA_LOOP
}
#undef QV_SCALE_ALPHA_LOOP

using RowScale = void (*)(uint32_t*, const uint32_t*, int, uint32_t, uint32_t);
const RowScale g_scaleAlpha =
    __builtin_cpu_supports("avx2") ? ScaleAlphaRowAvx2 : ScaleAlphaRowPlain;

// A row blended more than once over into a target that keeps alpha (glyphs into their
// textures and text layers) sixteen pixels at a time: an opaque or a clear whole group its
// shortcut, any other group and the last few pixels the full blend. Where nothing is ORed into
// the alpha a clear texel's full blend leaves its pixel as it was, so the bytes do not depend on
// how a row is cut into groups. Everything else as the AVX2 kernel does it.
__attribute__((target("avx2,avx512f,avx512bw"))) void BlendSrcAlphaRowAvx512(
    uint32_t* dst, const uint32_t* src, int n, uint32_t alphaOr, int times) {
    if (times == 1 || alphaOr != 0) {
        BlendSrcAlphaRowAvx2(dst, src, n, alphaOr, times);
        return;
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m512i c128 = _mm512_set1_epi16(128), c255 = _mm512_set1_epi16(255),
                  c257 = _mm512_set1_epi16(257);
    // Copies the alpha byte of each pixel into all four 16-bit lanes of that pixel.
    alignas(64) static constexpr uint8_t kAlphaShuffle[64] = {
        6,  7,  6,  7,  6,  7,  6,  7,  14, 15, 14, 15, 14, 15, 14, 15, 6,  7,  6,  7,  6,  7,
        6,  7,  14, 15, 14, 15, 14, 15, 14, 15, 6,  7,  6,  7,  6,  7,  6,  7,  14, 15, 14, 15,
        14, 15, 14, 15, 6,  7,  6,  7,  6,  7,  6,  7,  14, 15, 14, 15, 14, 15, 14, 15};
    const __m512i alphaShuffle = _mm512_load_si512(kAlphaShuffle);
    const __m512i alphaBits = _mm512_set1_epi32(int32_t(0xFF000000u));
    for (int i = 0; i < n; i += 16) {
        const bool whole = n - i >= 16;
        const __mmask16 m = whole ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        const __m512i s = _mm512_maskz_loadu_epi32(m, src + i);
        if (whole) {
            const __m512i a = _mm512_and_si512(s, alphaBits);
            if (_mm512_cmpeq_epi32_mask(a, alphaBits) == 0xFFFF) {
                _mm512_storeu_si512(dst + i, s);
                continue;
            }
            if (_mm512_cmpeq_epi32_mask(a, zero) == 0xFFFF) continue;
        }
        const __m512i d = _mm512_maskz_loadu_epi32(m, dst + i);
        const __m512i sl = _mm512_unpacklo_epi8(s, zero), sh = _mm512_unpackhi_epi8(s, zero);
        const __m512i al = _mm512_shuffle_epi8(sl, alphaShuffle);
        const __m512i ah = _mm512_shuffle_epi8(sh, alphaShuffle);
        const __m512i il = _mm512_sub_epi16(c255, al), ih = _mm512_sub_epi16(c255, ah);
        const __m512i pl = _mm512_add_epi16(_mm512_mullo_epi16(sl, al), c128);
        const __m512i ph = _mm512_add_epi16(_mm512_mullo_epi16(sh, ah), c128);
        __m512i dl = _mm512_unpacklo_epi8(d, zero), dh = _mm512_unpackhi_epi8(d, zero);
        for (int k = 0; k < times; ++k) {
            // As the AVX2 kernel: the divide by 255 is the high half of a multiply by 257.
            dl = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(dl, il), pl), c257);
            dh = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(dh, ih), ph), c257);
        }
        _mm512_mask_storeu_epi32(dst + i, m, _mm512_packus_epi16(dl, dh));
    }
}

using RowBlend = void (*)(uint32_t*, const uint32_t*, int, uint32_t, int);

const RowBlend g_blendSrcAlpha = BlendSrcAlphaRowKernels().front();

}  // namespace

void BlendSrcAlphaRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alphaOr, int times) {
    g_blendSrcAlpha(dst, src, n, alphaOr, times);
}

std::vector<void (*)(uint32_t*, const uint32_t*, int, uint32_t, int)> BlendSrcAlphaRowKernels() {
    std::vector<RowBlend> kernels;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2"))
        kernels.push_back(BlendSrcAlphaRowAvx512);
    if (__builtin_cpu_supports("avx2")) kernels.push_back(BlendSrcAlphaRowAvx2);
    kernels.push_back(BlendSrcAlphaRowSse2);
    return kernels;
}

namespace {

// A bit for each of the four texels from p whose alpha is 0.
inline int ClearMask4(const uint32_t* p) {
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                    _mm_set1_epi32(int32_t(0xFF000000u)));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, _mm_setzero_si128())));
}

}  // namespace

int ClearPrefix(const uint32_t* p, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const int clear = ClearMask4(p + i);
        if (clear != 15) return i + __builtin_ctz(unsigned(~clear));
    }
    while (i < n && (p[i] >> 24) == 0) ++i;
    return i;
}

int ClearSuffix(const uint32_t* p, int n) {
    int i = n;
    for (; i >= 4; i -= 4) {
        const int clear = ClearMask4(p + i - 4);
        // The clear texels at the end of the four: the leading zeros of the visible ones' bits.
        if (clear != 15) return n - i + (__builtin_clz(unsigned(~clear & 15)) - 28);
    }
    while (i > 0 && (p[i - 1] >> 24) == 0) --i;
    return n - i;
}

void ScaleAlphaRow(uint32_t* out, const uint32_t* src, int n, uint32_t alpha, uint32_t alphaOr) {
    g_scaleAlpha(out, src, n, alpha, alphaOr);
}

}  // namespace d3d
