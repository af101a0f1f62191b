// The software rasteriser. A triangle is set up once (fixed-point edges with 8 subpixel bits
// for an exact top-left rule, double-precision attribute planes), then walked span by span.
// Each span is first turned into source colours (a direct pointer into the texture for 1:1
// quads, a sampling loop for one texture stage with a constant colour, or the full per-pixel
// stage evaluation), then written by one blender chosen per draw call.
#include "platform/d3d/d3d_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/d3d_raster_kernels.h"
#include "platform/d3d/d3d_resource.h"

namespace d3d {

namespace {

constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;
// Triangles are walked in fixed point within this many pixels of the origin; one reaching
// beyond is clipped to it first.
constexpr double kGuard = 32768.0;

inline uint32_t Channel(uint32_t c, int i) {
    return c >> (i * 8) & 255;
}

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

struct Plane {
    double c = 0, dx = 0, dy = 0;
    double At(double x, double y) const { return c + dx * x + dy * y; }
};

// Plane through three values at the three (snapped) vertex positions.
Plane MakePlane(const double* px, const double* py, double v0, double v1, double v2) {
    double dx1 = px[1] - px[0], dy1 = py[1] - py[0];
    double dx2 = px[2] - px[0], dy2 = py[2] - py[0];
    double det = dx1 * dy2 - dx2 * dy1;
    Plane p;
    p.dx = ((v1 - v0) * dy2 - (v2 - v0) * dy1) / det;
    p.dy = ((v2 - v0) * dx1 - (v1 - v0) * dx2) / det;
    p.c = v0 - p.dx * px[0] - p.dy * py[0];
    return p;
}

// Texture addressing of one axis; sets *outside for BORDER texels beyond the edge.
inline int Address(int64_t i, int n, uint32_t mode, bool* outside) {
    switch (mode) {
        case TADDRESS_CLAMP:
            return int(std::clamp<int64_t>(i, 0, n - 1));
        case TADDRESS_BORDER:
            if (i < 0 || i >= n) {
                *outside = true;
                return 0;
            }
            return int(i);
        case TADDRESS_MIRROR: {
            int64_t m = i % (2 * int64_t(n));
            if (m < 0) m += 2 * int64_t(n);
            return int(m < n ? m : 2 * int64_t(n) - 1 - m);
        }
        case TADDRESS_MIRRORONCE:
            if (i < 0) i = -i - 1;
            return int(std::min<int64_t>(i, n - 1));
        default: {  // WRAP
            if ((n & (n - 1)) == 0) return int(i & (n - 1));
            int64_t m = i % n;
            return int(m < 0 ? m + n : m);
        }
    }
}

inline uint32_t Fetch(const SamplerSetup& smp, int64_t iu, int64_t iv) {
    bool outside = false;
    int u = Address(iu, int(smp.width), smp.addressU, &outside);
    int v = Address(iv, int(smp.height), smp.addressV, &outside);
    if (outside) return smp.border;
    return smp.texels[size_t(v) * smp.width + size_t(u)] | smp.alphaOr;
}

// Texel coordinates are 16.16 fixed point in texel units; point sampling takes the texel the
// coordinate falls in, bilinear the four around the coordinate minus half a texel, with
// weights rounded to 1/256 so that a sample at a texel centre is that texel exactly.
inline uint32_t SamplePointFixed(const SamplerSetup& smp, int64_t U, int64_t V) {
    return Fetch(smp, U >> 16, V >> 16);
}

inline uint32_t SampleBilinearFixed(const SamplerSetup& smp, int64_t U, int64_t V) {
    int64_t tu = U - 0x8000 + 0x80, tv = V - 0x8000 + 0x80;
    int64_t iu = tu >> 16, iv = tv >> 16;
    uint32_t fu = uint32_t(tu >> 8) & 255, fv = uint32_t(tv >> 8) & 255;
    if (iu >= 0 && iv >= 0 && iu + 1 < int64_t(smp.width) && iv + 1 < int64_t(smp.height)) {
        // The whole footprint lies inside: no addressing needed.
        const uint32_t* p = smp.texels + size_t(iv) * smp.width + size_t(iu);
        if (fu == 0 && fv == 0) return p[0] | smp.alphaOr;
        uint32_t o = smp.alphaOr;
        return BilinearMix(p[0] | o, p[1] | o, p[smp.width] | o, p[smp.width + 1] | o, fu, fv);
    }
    uint32_t p00 = Fetch(smp, iu, iv);
    if (fu == 0 && fv == 0) return p00;
    uint32_t p10 = Fetch(smp, iu + 1, iv), p01 = Fetch(smp, iu, iv + 1),
             p11 = Fetch(smp, iu + 1, iv + 1);
    return BilinearMix(p00, p10, p01, p11, fu, fv);
}

// std::llround (halves away from zero) without the library call: the part cut off by the
// conversion toward zero is exact, so comparing it with one half gives the same integer.
inline int64_t RoundHalfAway(double v) {
    if (!(std::fabs(v) < 4e18)) return std::llround(v);  // huge or not a number
    int64_t i = int64_t(v);
    double f = v - double(i);
    if (f >= 0.5)
        ++i;
    else if (f <= -0.5)
        --i;
    return i;
}

inline int64_t ToFixed(double v) {
    return RoundHalfAway(std::clamp(v, -1e12, 1e12) * 65536.0);
}

inline uint32_t PackColour(const double* c) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        long v = std::lround(std::clamp(c[i], 0.0, 255.0));
        out |= uint32_t(v) << (i * 8);
    }
    return out;
}

// Colour and alpha rules of one texture operation, channel by channel.
inline uint32_t OpChannel(uint32_t op, uint32_t a, uint32_t b) {
    switch (op) {
        case TOP_SELECTARG1:
            return a;
        case TOP_SELECTARG2:
            return b;
        case TOP_MODULATE:
            return Mul255(a, b);
        case TOP_MODULATE2X:
            return std::min(255u, Mul255(a, b) * 2);
        case TOP_MODULATE4X:
            return std::min(255u, Mul255(a, b) * 4);
        case TOP_ADD:
            return std::min(255u, a + b);
        default:
            return a;
    }
}

inline uint32_t ApplyOp(uint32_t op, uint32_t a, uint32_t b, int first, int last) {
    uint32_t out = 0;
    for (int i = first; i <= last; ++i)
        out |= OpChannel(op, Channel(a, i), Channel(b, i)) << (i * 8);
    return out;
}

inline uint32_t Arg(uint32_t arg, uint32_t current, uint32_t diffuse, uint32_t texel,
                    uint32_t factor) {
    uint32_t v;
    switch (arg & TA_SELECTMASK) {
        case TA_DIFFUSE:
            v = diffuse;
            break;
        case TA_CURRENT:
            v = current;
            break;
        case TA_TEXTURE:
            v = texel;
            break;
        case TA_TFACTOR:
            v = factor;
            break;
        default:
            v = 0;
            break;
    }
    if (arg & 0x10) v = ~v;                       // complement
    if (arg & 0x20) v = (v >> 24) * 0x01010101u;  // alpha replicate
    return v;
}

inline uint32_t Factor(uint32_t f, const uint32_t* s, const uint32_t* d, const uint32_t* bf,
                       int c) {
    uint32_t sa = s[3], da = d[3];
    switch (f) {
        case BLEND_ZERO:
            return 0;
        case BLEND_ONE:
            return 255;
        case BLEND_SRCCOLOR:
            return s[c];
        case BLEND_INVSRCCOLOR:
            return 255 - s[c];
        case BLEND_SRCALPHA:
            return sa;
        case BLEND_INVSRCALPHA:
            return 255 - sa;
        case BLEND_DESTALPHA:
            return da;
        case BLEND_INVDESTALPHA:
            return 255 - da;
        case BLEND_DESTCOLOR:
            return d[c];
        case BLEND_INVDESTCOLOR:
            return 255 - d[c];
        case BLEND_SRCALPHASAT:
            return c == 3 ? 255 : std::min(sa, 255 - da);
        case BLEND_BOTHSRCALPHA:
            return sa;
        case BLEND_BOTHINVSRCALPHA:
            return 255 - sa;
        case BLEND_BLENDFACTOR:
            return bf[c];
        case BLEND_INVBLENDFACTOR:
            return 255 - bf[c];
        default:
            return 0;
    }
}

// ---- blenders (one per draw call) ----

void BlendGeneric(uint32_t* dst, const uint32_t* src, int n, const DrawState& s, int times) {
    for (int i = 0; i < n; ++i) {
        if (!Rasterizer::AlphaTestPasses(s, src[i])) continue;
        for (int k = 0; k < times; ++k) dst[i] = Rasterizer::BlendPixel(s, src[i], dst[i]);
    }
}

// A copy gives the same pixels however often it is repeated.
void BlendCopy(uint32_t* dst, const uint32_t* src, int n, const DrawState& s, int) {
    if (s.targetAlphaOr == 0) {
        std::memcpy(dst, src, size_t(n) * 4);
        return;
    }
    for (int i = 0; i < n; ++i) dst[i] = src[i] | s.targetAlphaOr;
}

void BlendSrcAlpha(uint32_t* dst, const uint32_t* src, int n, const DrawState& s, int times) {
    BlendSrcAlphaRow(dst, src, n, s.targetAlphaOr, times);
}

enum ConstMode : uint8_t { kTex, kDiff, kMul };

}  // namespace

// ---- per-pixel building blocks ----------------------------------------------------------

uint32_t Rasterizer::CombineStages(const DrawState& s, uint32_t diffuse, const uint32_t* texels) {
    uint32_t cur = diffuse;
    for (uint32_t i = 0; i < s.stageCount; ++i) {
        const StageSetup& st = s.stages[i];
        uint32_t tex = texels[i];
        uint32_t rgb = ApplyOp(st.colorOp, Arg(st.colorArg1, cur, diffuse, tex, s.textureFactor),
                               Arg(st.colorArg2, cur, diffuse, tex, s.textureFactor), 0, 2);
        uint32_t alpha =
            st.alphaOp == TOP_DISABLE
                ? cur & 0xFF000000u
                : ApplyOp(st.alphaOp, Arg(st.alphaArg1, cur, diffuse, tex, s.textureFactor),
                          Arg(st.alphaArg2, cur, diffuse, tex, s.textureFactor), 3, 3);
        cur = alpha | rgb;
    }
    return cur;
}

template <class T>
static bool CompareValues(uint32_t func, T value, T reference) {
    switch (func) {
        case CMP_NEVER:
            return false;
        case CMP_LESS:
            return value < reference;
        case CMP_EQUAL:
            return value == reference;
        case CMP_LESSEQUAL:
            return value <= reference;
        case CMP_GREATER:
            return value > reference;
        case CMP_NOTEQUAL:
            return value != reference;
        case CMP_GREATEREQUAL:
            return value >= reference;
        default:
            return true;
    }
}

bool Rasterizer::AlphaTestPasses(const DrawState& s, uint32_t src) {
    return !s.alphaTest || CompareValues(s.alphaFunc, src >> 24, s.alphaRef & 255);
}

bool Rasterizer::Compare(uint32_t func, float value, float reference) {
    return CompareValues(func, value, reference);
}

uint32_t Rasterizer::ApplyFog(uint32_t colour, uint32_t fogColour, float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    uint32_t out = colour & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        float c = float(Channel(colour, i)), g = float(Channel(fogColour, i));
        out |= uint32_t(std::lround(g + (c - g) * f)) << (i * 8);
    }
    return out;
}

// Blending applies the same factors and operation to alpha as to colour.
uint32_t Rasterizer::BlendPixel(const DrawState& s, uint32_t src, uint32_t dstIn) {
    if (!s.blendEnable) return src | s.targetAlphaOr;
    uint32_t dst = dstIn | s.targetAlphaOr;
    uint32_t sc[4], dc[4], bf[4];
    for (int i = 0; i < 4; ++i) {
        sc[i] = Channel(src, i);
        dc[i] = Channel(dst, i);
        bf[i] = Channel(s.blendFactor, i);
    }
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t fs = Factor(s.srcBlend, sc, dc, bf, c);
        uint32_t fd = Factor(s.destBlend, sc, dc, bf, c);
        if (s.srcBlend == BLEND_BOTHSRCALPHA) fd = 255 - sc[3];
        if (s.srcBlend == BLEND_BOTHINVSRCALPHA) fd = sc[3];
        int32_t ps = int32_t(sc[c] * fs), pd = int32_t(dc[c] * fd);
        int32_t v;
        switch (s.blendOp) {
            case BLENDOP_SUBTRACT:
                v = Div255(std::max(0, ps - pd));
                break;
            case BLENDOP_REVSUBTRACT:
                v = Div255(std::max(0, pd - ps));
                break;
            case BLENDOP_MIN:
                v = int32_t(std::min(sc[c], dc[c]));
                break;
            case BLENDOP_MAX:
                v = int32_t(std::max(sc[c], dc[c]));
                break;
            default:
                v = std::min(255, Div255(ps + pd));
                break;
        }
        out |= uint32_t(v) << (c * 8);
    }
    return out | s.targetAlphaOr;
}

uint32_t Rasterizer::Sample(const SamplerSetup& smp, float u, float v, bool minify) {
    if (!smp.texels) return 0xFFFFFFFFu;  // an empty stage reads as opaque white
    int64_t U = ToFixed(double(u) * smp.width), V = ToFixed(double(v) * smp.height);
    uint32_t filter = minify ? smp.minFilter : smp.magFilter;
    return filter >= TEXF_LINEAR ? SampleBilinearFixed(smp, U, V) : SamplePointFixed(smp, U, V);
}

// ---- what a draw overwrites ----------------------------------------------------------------

bool Rasterizer::FanFillsClip(const DrawState& s, const ScreenVertex* const q[4]) {
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(q[i]->x) <= kGuard && std::fabs(q[i]->y) <= kGuard)) return false;
        X[i] = RoundHalfAway(double(q[i]->x) * kSub);
        Y[i] = RoundHalfAway(double(q[i]->y) * kSub);
    }
    if (X[0] == X[2] || Y[0] == Y[2]) return false;
    const bool corners = (X[1] == X[0] && Y[1] == Y[2] && X[3] == X[2] && Y[3] == Y[0]) ||
                         (X[1] == X[2] && Y[1] == Y[0] && X[3] == X[0] && Y[3] == Y[2]);
    if (!corners) return false;
    // Both triangles turn the same way round, so one culling test stands for both.
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if ((s.cullMode == CULL_CW && area > 0) || (s.cullMode == CULL_CCW && area < 0)) return false;
    // The fill rule gives the rectangle the pixel centres from its left and top edges on, up to
    // but not on its right and bottom edges, and each on the diagonal to one of the triangles.
    const int64_t left = std::min(X[0], X[2]), right = std::max(X[0], X[2]);
    const int64_t top = std::min(Y[0], Y[2]), bottom = std::max(Y[0], Y[2]);
    return left <= s.clipLeft * kSub && right > (int64_t(s.clipRight) - 1) * kSub &&
           top <= s.clipTop * kSub && bottom > (int64_t(s.clipBottom) - 1) * kSub;
}

bool Rasterizer::IgnoresTarget(const DrawState& s, const ScreenVertex* const q[4]) {
    if (s.zTest) return false;
    if (!s.blendEnable ||
        (s.srcBlend == BLEND_ONE && s.destBlend == BLEND_ZERO && s.blendOp == BLENDOP_ADD))
        return !s.alphaTest;
    if (!(s.srcBlend == BLEND_SRCALPHA && s.destBlend == BLEND_INVSRCALPHA &&
          s.blendOp == BLENDOP_ADD))
        return false;
    // An alpha test that an alpha of 255 passes.
    if (s.alphaTest && s.alphaFunc != CMP_ALWAYS &&
        !(s.alphaFunc == CMP_GREATER && (s.alphaRef & 255) == 0))
        return false;
    // The source-alpha blend of alpha 255 is the source: one stage whose alpha is the texture's,
    // the diffuse alpha or the product of the two, each opaque.
    if (s.stageCount != 1) return false;
    bool diffuseOpaque = true;
    for (int i = 0; i < 4; ++i)
        diffuseOpaque = diffuseOpaque && (q[i]->diffuse >> 24) == 255 && q[i]->rhw == q[0]->rhw;
    const SamplerSetup& smp = s.samplers[0];
    bool textureOpaque =
        !smp.texels || smp.alphaOr == 0xFF000000u || (smp.level && smp.level->Opaque());
    if ((smp.addressU == TADDRESS_BORDER || smp.addressV == TADDRESS_BORDER) &&
        (smp.border >> 24) != 255)
        textureOpaque = false;
    auto opaque = [&](uint32_t arg) {
        return arg == TA_TEXTURE ? textureOpaque : arg == TA_DIFFUSE && diffuseOpaque;
    };
    const StageSetup& st = s.stages[0];
    switch (st.alphaOp) {
        case TOP_DISABLE:
            return diffuseOpaque;
        case TOP_SELECTARG1:
            return opaque(st.alphaArg1);
        case TOP_SELECTARG2:
            return opaque(st.alphaArg2);
        case TOP_MODULATE:
            return opaque(st.alphaArg1) && opaque(st.alphaArg2);
        default:
            return false;
    }
}

// ---- triangles --------------------------------------------------------------------------

struct Rasterizer::Triangle {
    bool perspective = false;
    Plane q;         // 1/w (perspective only)
    Plane z;         // depth, linear on screen
    Plane color[4];  // channels b, g, r, a (times 1/w when perspective)
    bool constColor = false;
    uint32_t color0 = 0;
    Plane fog;                   // fog factor (times 1/w when perspective)
    Plane tex[MAX_TEXTURES][2];  // texture coordinates (times 1/w when perspective)
    bool minify[MAX_TEXTURES] = {};
    // Minification decided pixel by pixel (perspective, and the two filters differ).
    bool minifyPerPixel[MAX_TEXTURES] = {};
    // One stage whose arguments are the texture and the diffuse colour: combined by its rule.
    bool oneStage = false;
    // One-stage path: stage 0's coordinates in texels, and how the constant colour applies.
    bool texPath = false;
    Plane texel[2];
    ConstMode rgbMode = kTex, aMode = kTex;
    // Texels of alpha 0 leave their pixels unchanged (source-alpha blend, their alpha kept 0).
    bool clearSkips = false;
    // Rows whose texels are all see-through are left out before their edges are worked out:
    // under clearSkips with a target that keeps alpha such a row changes no pixel, and when the
    // texel row does not change along a pixel row (texel[1].dx is 0) each pixel row reads the
    // same one or two texel rows wherever it starts.
    bool skipClearRows = false;
    int64_t texelStepU = 0, texelStepV = 0;  // texel[].dx in 16.16, a pixel's step along a row
};

void Rasterizer::Begin(const DrawState& state, int times) {
    s_ = state;
    times_ = times;
    bool fastAlphaTest = !s_.alphaTest || s_.alphaFunc == CMP_ALWAYS ||
                         (s_.alphaFunc == CMP_GREATER && (s_.alphaRef & 255) == 0);
    if (!s_.blendEnable ||
        (s_.srcBlend == BLEND_ONE && s_.destBlend == BLEND_ZERO && s_.blendOp == BLENDOP_ADD))
        blender_ = s_.alphaTest ? BlendGeneric : BlendCopy;
    else if (s_.srcBlend == BLEND_SRCALPHA && s_.destBlend == BLEND_INVSRCALPHA &&
             s_.blendOp == BLENDOP_ADD && fastAlphaTest)
        // Alpha 0 leaves a pixel unchanged under this blend, so "alpha greater than 0" is moot.
        blender_ = BlendSrcAlpha;
    else
        blender_ = BlendGeneric;
}

// Which constant-colour rule a stage-0 operation follows when one argument is the texture and
// the other the diffuse colour; false for anything the one-stage path does not cover.
static bool ConstRule(uint32_t op, uint32_t a1, uint32_t a2, ConstMode* mode) {
    auto kind = [](uint32_t a) { return a == TA_TEXTURE ? kTex : a == TA_DIFFUSE ? kDiff : kMul; };
    if (op == TOP_DISABLE) {
        *mode = kDiff;
        return true;
    }
    if (op == TOP_SELECTARG1 || op == TOP_SELECTARG2) {
        ConstMode k = kind(op == TOP_SELECTARG1 ? a1 : a2);
        if (k == kMul) return false;
        *mode = k;
        return true;
    }
    if (op == TOP_MODULATE &&
        ((a1 == TA_TEXTURE && a2 == TA_DIFFUSE) || (a1 == TA_DIFFUSE && a2 == TA_TEXTURE))) {
        *mode = kMul;
        return true;
    }
    return false;
}

void Rasterizer::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    const ScreenVertex* v[3] = {&a, &b, &c};
    bool inGuard = true;
    for (const ScreenVertex* p : v) {
        if (!std::isfinite(p->x) || !std::isfinite(p->y)) return;
        inGuard = inGuard && std::fabs(p->x) <= kGuard && std::fabs(p->y) <= kGuard;
    }
    if (!inGuard) {
        DrawClippedTriangle(v);
        return;
    }
    Triangle t;
    int64_t X[3], Y[3];
    if (SetupSnapped(v, &t, X, Y)) WalkTriangle(t, X, Y);
}

// The snapped positions X, Y of a triangle within the guard band, turned to a positive area, and
// its setup; false when it is culled or reaches no row.
bool Rasterizer::SetupSnapped(const ScreenVertex* v[3], Triangle* t, int64_t* X, int64_t* Y) {
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundHalfAway(double(v[i]->x) * kSub);
        Y[i] = RoundHalfAway(double(v[i]->y) * kSub);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    // With y pointing down a positive area is clockwise on screen.
    if ((s_.cullMode == CULL_CW && area > 0) || (s_.cullMode == CULL_CCW && area < 0)) return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    if (!RowsToWalk(Y, nullptr, nullptr)) return false;

    // Attribute planes from the snapped positions.
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        px[i] = double(X[i]) / kSub;
        py[i] = double(Y[i]) / kSub;
    }
    SetupTriangle(t, v, px, py);
    return true;
}

// Whether every texel that pixel row y samples through the texel-row plane v is see-through:
// the row of V there for point sampling, and for bilinear the one below it too unless its
// weight is 0 (the texel rows ShadeSpanTexture reads, at any column, as v does not change along
// the row); beyond the edge of a BORDER axis the border colour, which skipClearRows has found
// clear.
static bool TexelRowsClearAt(const SamplerSetup& smp, int64_t V, bool minify) {
    const uint32_t filter = minify ? smp.minFilter : smp.magFilter;
    int64_t iv = V >> 16;
    int rows = 1;
    if (filter >= TEXF_LINEAR) {
        const int64_t tv = V - 0x8000 + 0x80;
        iv = tv >> 16;
        if (((tv >> 8) & 255) != 0) rows = 2;
    }
    for (int k = 0; k < rows; ++k) {
        bool outside = false;
        const int r = Address(iv + k, int(smp.height), smp.addressV, &outside);
        if (outside) continue;
        const Surface::RowSpan span = smp.level->VisibleSpan(uint32_t(r));
        if (span.begin != span.end) return false;
    }
    return true;
}

static bool TexelRowsClear(const SamplerSetup& smp, const Plane& v, bool minify, int x, int y) {
    return TexelRowsClearAt(smp, ToFixed(v.At(x, y)), minify);
}

// How many of the n texels from column u of row v are clear at the start (*lead) and, when
// asked, after those at the end (*tail). The level's kept visible span answers without a look at
// the texels unless the span starts inside the run. The end is asked for only where a clear
// texel blended leaves its pixel as it was (a target that keeps alpha), so there the ends the
// span gives are enough, and clear texels inside them are blended at no change.
static void ClearEnds(const SamplerSetup& smp, const uint32_t* texRow, int u, int v, int n,
                      int* lead, int* tail) {
    const Surface::RowSpan span =
        smp.level ? smp.level->VisibleSpan(uint32_t(v)) : Surface::RowSpan{u, u + n};
    const int begin = span.begin - u, end = span.end - u;
    if (begin >= n || end <= 0 || span.begin == span.end) {
        *lead = n;
        if (tail) *tail = 0;
        return;
    }
    if (tail) {
        *lead = std::max(begin, 0);
        *tail = std::max(n - end, 0);
        return;
    }
    *lead = begin > 0 ? begin : ClearPrefix(texRow, n);
}

// How one stage's texels reach the pixel when the constant colour leaves their colour as it is:
// every texel as it is (identity), or its alpha scaled by the constant's (alphaOnly).
struct TexelColourRule {
    bool identity = false, alphaOnly = false;
};

static TexelColourRule ColourRuleOf(ConstMode rgbMode, ConstMode aMode, uint32_t diffuse) {
    const bool colourKept =
        rgbMode == kTex || (rgbMode == kMul && (diffuse & 0xFFFFFF) == 0xFFFFFF);
    TexelColourRule rule;
    rule.identity = colourKept && (aMode == kTex || (aMode == kMul && (diffuse >> 24) == 0xFF));
    rule.alphaOnly = !rule.identity && colourKept && aMode == kMul;
    return rule;
}

// The n texels a 1:1 row from (U, V) in 16.16 takes, every pixel the next texel (for bilinear,
// exactly on its centre), with their column and row in *iu and *iv; null where they do not lie
// whole in the texture or a bilinear row falls between texels.
static const uint32_t* OneToOneRow(const SamplerSetup& smp, int64_t U, int64_t V, bool bilinear,
                                   int n, int64_t* iu, int64_t* iv) {
    int64_t u = U >> 16, v = V >> 16;
    if (bilinear) {
        const int64_t tu = U - 0x8000 + 0x80, tv = V - 0x8000 + 0x80;
        if (((tu >> 8) & 255) != 0 || ((tv >> 8) & 255) != 0) return nullptr;
        u = tu >> 16;
        v = tv >> 16;
    }
    if (u < 0 || u + n > int64_t(smp.width) || v < 0 || v >= int64_t(smp.height)) return nullptr;
    *iu = u;
    *iv = v;
    return smp.texels + size_t(v) * smp.width + size_t(u);
}

void Rasterizer::DrawFan(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                         const ScreenVertex& d) {
    const ScreenVertex* const one[3] = {&a, &b, &c};
    const ScreenVertex* const two[3] = {&a, &c, &d};
    DrawPair(one, two);
}

// Two triangles walked together, row by row; each keeps its own setup, so every pixel comes out
// as when they are drawn one after the other (on a row the first one's span is written before
// the second's, and a blend of the target's own pixels is never joined). Where a row of the one
// triangle ends just where the other's begins, as the two halves of a quad do, the two parts are
// shaded and blended as one span, when that gives the same bytes: both triangles on the one-stage
// path with the same colour, filter and texel steps, the texel coordinates meeting exactly at the
// join, the target not sampled (a walk row by row interleaves the two triangles' writes), and a
// blend whose bytes do not depend on where a span is cut (the source-alpha kernels work in groups
// from a span's start and set the alpha of a target without alpha only in groups they blend, so
// that blend needs every target alpha 255 or a target that keeps alpha).
void Rasterizer::DrawPair(const ScreenVertex* const one[3], const ScreenVertex* const two[3]) {
    bool inGuard = true;
    for (const ScreenVertex* const* v : {one, two})
        for (int i = 0; i < 3; ++i)
            inGuard = inGuard && std::fabs(v[i]->x) <= kGuard && std::fabs(v[i]->y) <= kGuard;
    const bool joinable =
        inGuard && s_.samplers[0].texels != s_.target &&
        (blender_ != BlendSrcAlpha || s_.targetAlphaOr == 0 || s_.targetAlphaFull);
    if (!joinable) {
        DrawTriangle(*one[0], *one[1], *one[2]);
        DrawTriangle(*two[0], *two[1], *two[2]);
        return;
    }
    Triangle t[2];
    int64_t X[2][3], Y[2][3];
    const ScreenVertex* v0[3] = {one[0], one[1], one[2]};
    const ScreenVertex* v1[3] = {two[0], two[1], two[2]};
    const bool live0 = SetupSnapped(v0, &t[0], X[0], Y[0]);
    const bool live1 = SetupSnapped(v1, &t[1], X[1], Y[1]);
    const Triangle &p = t[0], &q = t[1];
    if (!live0 || !live1 || !p.texPath || !q.texPath || p.rgbMode != q.rgbMode ||
        p.aMode != q.aMode || p.color0 != q.color0 || p.clearSkips != q.clearSkips ||
        p.minify[0] != q.minify[0] || p.texelStepU != q.texelStepU ||
        p.texelStepV != q.texelStepV) {
        if (live0) WalkTriangle(t[0], X[0], Y[0]);
        if (live1) WalkTriangle(t[1], X[1], Y[1]);
        return;
    }
    if (WalkRectangle(t, X, Y)) return;
    Edge e[2][3];
    int first[2], last[2];
    for (int k = 0; k < 2; ++k) {
        MakeEdges(X[k], Y[k], e[k]);
        RowsToWalk(Y[k], &first[k], &last[k]);
    }
    const bool texels = (p.rgbMode != kDiff || p.aMode != kDiff) && s_.samplers[0].texels;
    // A span's first texel coordinates are worked out once a row and handed to its shading. A
    // plane whose step along the row (texel[1].dx) or down the rows (texel[0].dy) is exactly 0
    // gives the same double wherever it is taken along that way, so a triangle's V of the
    // clear-row test is its V at any column of the row, and its U at the column of the row
    // before is its U again.
    struct Start {
        int64_t uv[2];
        int uColumn = INT32_MIN;
        bool vKnown = false;
    };
    Start at[2];
    auto startOf = [&](int k, int x, int y) -> const int64_t* {
        Start& st = at[k];
        if (!st.vKnown || t[k].texel[1].dx != 0.0) st.uv[1] = ToFixed(t[k].texel[1].At(x, y));
        if (st.uColumn != x || t[k].texel[0].dy != 0.0) st.uv[0] = ToFixed(t[k].texel[0].At(x, y));
        st.uColumn = x;
        return st.uv;
    };
    for (int y = std::min(first[0], first[1]); y <= std::max(last[0], last[1]); ++y) {
        int lo[2], hi[2];
        bool has[2];
        for (int k = 0; k < 2; ++k) {
            at[k].vKnown = false;
            has[k] = y >= first[k] && y <= last[k];
            if (has[k] && t[k].skipClearRows) {
                // skipClearRows holds only where texel[1].dx is 0.
                at[k].uv[1] = ToFixed(t[k].texel[1].At(s_.clipLeft, y));
                at[k].vKnown = true;
                has[k] = !TexelRowsClearAt(s_.samplers[0], at[k].uv[1], t[k].minify[0]);
            }
            has[k] = has[k] && RowSpan(e[k], y, &lo[k], &hi[k]);
        }
        if (has[0] && has[1]) {
            const int l = hi[1] + 1 == lo[0] ? 1 : 0, r = 1 - l;
            const bool meet = hi[l] + 1 == lo[r] && hi[r] + 1 - lo[l] <= kChunk;
            bool same = meet;
            const int64_t *sl = nullptr, *sr = nullptr;
            if (meet && texels) {
                const int64_t steps = lo[r] - lo[l];
                sl = startOf(l, lo[l], y);
                sr = startOf(r, lo[r], y);
                same =
                    sl[0] + steps * p.texelStepU == sr[0] && sl[1] + steps * p.texelStepV == sr[1];
            }
            if (same) {
                ShadeSpan(t[l], y, lo[l], hi[r] + 1, sl);
                continue;
            }
            ShadeSpan(t[0], y, lo[0], hi[0] + 1, l == 0 ? sl : sr);
            ShadeSpan(t[1], y, lo[1], hi[1] + 1, l == 1 ? sl : sr);
            continue;
        }
        for (int k = 0; k < 2; ++k)
            if (has[k]) ShadeSpan(t[k], y, lo[k], hi[k] + 1);
    }
}

namespace {

// A plane in 16.16 texel units whose value at every pixel centre within the guard band is worked
// out in doubles without rounding: its three terms are multiples of 1/65536 small enough that
// each product and sum is exact, so ToFixed of its value is c + dx x + dy y in integers.
struct ExactPlane {
    int64_t c, dx, dy;
    bool Set(const Plane& p) {
        auto fixed = [](double v, double limit, int64_t* out) {
            const double f = v * 65536.0;  // exact: a power of two
            if (!(std::fabs(v) < limit) || std::floor(f) != f) return false;
            *out = int64_t(f);
            return true;
        };
        return fixed(p.c, 1 << 24, &c) && fixed(p.dx, 256, &dx) && fixed(p.dy, 256, &dy);
    }
    int64_t At(int x, int y) const { return c + dx * x + dy * y; }
};

bool SamePlane(const Plane& a, const Plane& b) {
    return a.c == b.c && a.dx == b.dx && a.dy == b.dy;
}

}  // namespace

// Two triangles on the one-stage path that split an axis-aligned rectangle along a diagonal
// with one texel mapping, walked as DrawPair's joint walk would walk them, without its work a
// row: by the fill rule their pixels on each row are the rectangle's, joined into one span, and
// when both share texel planes of exact values every span starts where the plane puts it and
// steps as the joint walk steps, wherever the diagonal cuts the row. False, having drawn
// nothing, for any other pair.
bool Rasterizer::WalkRectangle(const Triangle* t, const int64_t (*X)[3], const int64_t (*Y)[3]) {
    const int64_t xa = std::min({X[0][0], X[0][1], X[0][2]}),
                  xb = std::max({X[0][0], X[0][1], X[0][2]}),
                  ya = std::min({Y[0][0], Y[0][1], Y[0][2]}),
                  yb = std::max({Y[0][0], Y[0][1], Y[0][2]});
    // Each triangle holds three corners of the rectangle, and the corners they leave out are
    // opposite ones, so that the two share the diagonal between the other two.
    int missing[2];
    for (int k = 0; k < 2; ++k) {
        int corners = 0;
        for (int i = 0; i < 3; ++i) {
            const bool left = X[k][i] == xa, top = Y[k][i] == ya;
            if (!(left || X[k][i] == xb) || !(top || Y[k][i] == yb)) return false;
            corners |= 1 << ((left ? 0 : 1) | (top ? 0 : 2));
        }
        if (__builtin_popcount(unsigned(corners)) != 3) return false;
        missing[k] = __builtin_ctz(unsigned(~corners & 15));
    }
    if ((missing[0] ^ missing[1]) != 3) return false;
    if (!SamePlane(t[0].texel[0], t[1].texel[0]) || !SamePlane(t[0].texel[1], t[1].texel[1]) ||
        t[0].skipClearRows != t[1].skipClearRows)
        return false;
    ExactPlane u, v;
    if (!u.Set(t[0].texel[0]) || !v.Set(t[0].texel[1]) || u.dx != t[0].texelStepU ||
        v.dx != t[0].texelStepV)
        return false;
    // Pixel centres on the left and top sides are inside, those on the right and bottom ones
    // are not.
    const int x0 = int(std::max<int64_t>(CeilDiv(xa, kSub), s_.clipLeft));
    const int x1 = int(std::min<int64_t>(CeilDiv(xb, kSub), s_.clipRight));
    const int y0 = int(std::max<int64_t>(CeilDiv(ya, kSub), s_.clipTop));
    const int y1 = int(std::min<int64_t>(CeilDiv(yb, kSub), s_.clipBottom));
    const Triangle& r = t[0];
    const SamplerSetup& smp = s_.samplers[0];
    const bool texels = (r.rgbMode != kDiff || r.aMode != kDiff) && smp.texels;
    // The rows of a picture drawn 1:1 into a target that keeps alpha, as a glyph is, shaded as
    // ShadeSpanTexture shades them (one chunk, texels straight from the texture, its clear ends
    // left out), without the choices it makes a row: every texel as it is, or its alpha scaled
    // by the constant's. Rows it takes another way go through it.
    const uint32_t diffuse = r.color0;
    const TexelColourRule rule = ColourRuleOf(r.rgbMode, r.aMode, diffuse);
    const bool quick = texels && r.clearSkips && s_.targetAlphaOr == 0 && u.dx == 0x10000 &&
                       v.dx == 0 && x1 - x0 <= kChunk &&
                       (rule.identity ? smp.alphaOr == 0 : rule.alphaOnly);
    const bool bilinear = (r.minify[0] ? smp.minFilter : smp.magFilter) >= TEXF_LINEAR;
    for (int y = y0; y < y1 && x0 < x1; ++y) {
        const int64_t start[2] = {u.At(x0, y), v.At(x0, y)};
        if (r.skipClearRows && TexelRowsClearAt(smp, start[1], r.minify[0])) continue;
        const int n = x1 - x0;
        int64_t iu = 0, iv = 0;
        const uint32_t* texRow =
            quick ? OneToOneRow(smp, start[0], start[1], bilinear, n, &iu, &iv) : nullptr;
        if (!texRow) {
            ShadeSpan(r, y, x0, x1, texels ? start : nullptr);
            continue;
        }
        int lead = 0, tail = 0;
        ClearEnds(smp, texRow, int(iu), int(iv), n, &lead, &tail);
        const int count = n - lead - tail;
        if (count <= 0) continue;
        uint32_t* row = s_.target + size_t(y) * s_.targetWidth + x0 + lead;
        if (rule.identity) {
            blender_(row, texRow + lead, count, s_, times_);
        } else {
            ScaleAlphaRow(scratch_, texRow + lead, count, diffuse >> 24, smp.alphaOr);
            blender_(row, scratch_, count, s_, times_);
        }
    }
    return true;
}

// A triangle with a vertex beyond the guard band, where the fixed-point edges would overflow:
// its outline is cut to the band and walked as a fan, while its attribute planes come from the
// original vertices, so the visible pixels are those of the whole triangle.
void Rasterizer::DrawClippedTriangle(const ScreenVertex* v[3]) {
    double area = (double(v[1]->x) - v[0]->x) * (double(v[2]->y) - v[0]->y) -
                  (double(v[2]->x) - v[0]->x) * (double(v[1]->y) - v[0]->y);
    if (!(area != 0)) return;
    if ((s_.cullMode == CULL_CW && area > 0) || (s_.cullMode == CULL_CCW && area < 0)) return;
    if (area < 0) std::swap(v[1], v[2]);

    // Sutherland-Hodgman against the four sides of the band. An intersection is always
    // measured from the inside end of an edge, so two triangles that share an edge cut it at
    // the same point and still meet without a gap.
    struct Point {
        double x, y;
    };
    Point poly[8], next[8];
    int n = 3;
    for (int i = 0; i < 3; ++i) poly[i] = {double(v[i]->x), double(v[i]->y)};
    for (int side = 0; side < 4 && n >= 3; ++side) {
        bool alongX = side < 2;
        double sign = side % 2 == 0 ? -1.0 : 1.0;  // the band is sign * coordinate <= kGuard
        auto inside = [&](const Point& p) { return sign * (alongX ? p.x : p.y) <= kGuard; };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Point& p = poly[i];
            const Point& q = poly[(i + 1) % n];
            bool pIn = inside(p), qIn = inside(q);
            if (pIn) next[m++] = p;
            if (pIn != qIn) {
                const Point& in = pIn ? p : q;
                const Point& out = pIn ? q : p;
                double bound = sign * kGuard;
                Point cut;
                if (alongX) {
                    double f = (bound - in.x) / (out.x - in.x);
                    cut = {bound, in.y + (out.y - in.y) * f};
                } else {
                    double f = (bound - in.y) / (out.y - in.y);
                    cut = {in.x + (out.x - in.x) * f, bound};
                }
                next[m++] = cut;
            }
        }
        n = m;
        std::copy(next, next + n, poly);
    }
    if (n < 3) return;

    int64_t X[8], Y[8];
    for (int i = 0; i < n; ++i) {
        X[i] = RoundHalfAway(poly[i].x * kSub);
        Y[i] = RoundHalfAway(poly[i].y * kSub);
    }
    if (!RowsToWalk(Y, nullptr, nullptr, n)) return;
    Triangle t;
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        px[i] = v[i]->x;
        py[i] = v[i]->y;
    }
    SetupTriangle(&t, v, px, py);
    for (int k = 1; k + 1 < n; ++k) {
        int64_t fx[3] = {X[0], X[k], X[k + 1]}, fy[3] = {Y[0], Y[k], Y[k + 1]};
        // A sliver that snapping turned over or flattened holds no pixel centre.
        if ((fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]) <= 0) continue;
        WalkTriangle(t, fx, fy);
    }
}

// The rows of the target that vertices at the snapped heights Y can reach; false for none.
bool Rasterizer::RowsToWalk(const int64_t* Y, int* first, int* last, int count) const {
    int64_t minY = *std::min_element(Y, Y + count), maxY = *std::max_element(Y, Y + count);
    int yStart = int(std::max<int64_t>(CeilDiv(minY, kSub), s_.clipTop));
    int yEnd = int(std::min<int64_t>(FloorDiv(maxY, kSub), s_.clipBottom - 1));
    if (first) *first = yStart;
    if (last) *last = yEnd;
    return yStart <= yEnd && s_.clipLeft < s_.clipRight;
}

void Rasterizer::SetupTriangle(Triangle* out, const ScreenVertex* const v[3], const double* px,
                               const double* py) {
    Triangle& t = *out;
    t.perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = t.perspective ? double(v[i]->rhw) : 1.0;
    if (t.perspective) t.q = MakePlane(px, py, w[0], w[1], w[2]);
    if (s_.zTest) t.z = MakePlane(px, py, v[0]->z, v[1]->z, v[2]->z);
    if (s_.fog) t.fog = MakePlane(px, py, v[0]->fog * w[0], v[1]->fog * w[1], v[2]->fog * w[2]);
    t.constColor = s_.shadeMode == SHADE_FLAT ||
                   (v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse);
    t.color0 = v[0]->diffuse;
    if (!t.constColor)
        for (int ch = 0; ch < 4; ++ch)
            t.color[ch] =
                MakePlane(px, py, Channel(v[0]->diffuse, ch) * w[0],
                          Channel(v[1]->diffuse, ch) * w[1], Channel(v[2]->diffuse, ch) * w[2]);
    for (uint32_t st = 0; st < s_.stageCount; ++st) {
        uint32_t set = s_.stages[st].texCoordIndex & (MAX_TEXTURES - 1);
        for (int k = 0; k < 2; ++k)
            t.tex[set][k] = MakePlane(px, py, v[0]->tex[set][k] * w[0], v[1]->tex[set][k] * w[1],
                                      v[2]->tex[set][k] * w[2]);
        // Minification when a pixel step covers more than one texel.
        const SamplerSetup& smp = s_.samplers[st];
        double ux = t.tex[set][0].dx * smp.width, vx = t.tex[set][1].dx * smp.height;
        double uy = t.tex[set][0].dy * smp.width, vy = t.tex[set][1].dy * smp.height;
        t.minify[st] =
            !t.perspective && std::max(ux * ux + vx * vx, uy * uy + vy * vy) > 1.0 + 1e-9;
        t.minifyPerPixel[st] = t.perspective && smp.minFilter != smp.magFilter;
    }
    if (s_.stageCount == 1) {
        const StageSetup& st = s_.stages[0];
        ConstMode rgb, al;
        if (ConstRule(st.colorOp, st.colorArg1, st.colorArg2, &rgb) &&
            ConstRule(st.alphaOp, st.alphaArg1, st.alphaArg2, &al)) {
            t.oneStage = true;
            t.rgbMode = rgb;
            t.aMode = al;
        }
    }
    // The engine's common case: one texture stage with a constant colour, no perspective, no
    // depth test and no fog.
    if (t.oneStage && !t.perspective && t.constColor && !s_.zTest && !s_.fog) {
        t.texPath = true;
        t.clearSkips = blender_ == BlendSrcAlpha && t.aMode != kDiff && s_.samplers[0].alphaOr == 0;
        uint32_t set = s_.stages[0].texCoordIndex & (MAX_TEXTURES - 1);
        const SamplerSetup& smp = s_.samplers[0];
        for (int k = 0; k < 2; ++k) {
            double size = k == 0 ? smp.width : smp.height;
            t.texel[k].c = t.tex[set][k].c * size;
            t.texel[k].dx = t.tex[set][k].dx * size;
            t.texel[k].dy = t.tex[set][k].dy * size;
        }
        t.texelStepU = ToFixed(t.texel[0].dx);
        t.texelStepV = ToFixed(t.texel[1].dx);
        // Texels beyond the edge of a BORDER axis read the border colour, which must be clear
        // too for its rows to be left out.
        const bool borderClear = (smp.border >> 24) == 0;
        t.skipClearRows = t.clearSkips && s_.targetAlphaOr == 0 && smp.texels && smp.level &&
                          t.texel[1].dx == 0.0 &&
                          (smp.addressU != TADDRESS_BORDER || borderClear) &&
                          (smp.addressV != TADDRESS_BORDER || borderClear);
    }
}

// Edges: E(P) = dX (Py - Ya) - dY (Px - Xa) >= 0 inside; pixels exactly on an edge belong to the
// triangle only when the edge is a top edge (horizontal, interior below) or a left edge, so two
// triangles sharing an edge never both draw a pixel on it.
void Rasterizer::MakeEdges(const int64_t* X, const int64_t* Y, Edge* e) {
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        e[i] = {X[j] - X[i], Y[j] - Y[i], X[i], Y[i], 0};
        bool topLeft = (e[i].dY == 0 && e[i].dX > 0) || e[i].dY < 0;
        e[i].bias = topLeft ? 0 : 1;
    }
}

// The pixels lo to hi (inclusive) of row y inside the edges and the clip rectangle; false for
// none.
bool Rasterizer::RowSpan(const Edge* e, int y, int* first, int* last) const {
    int64_t lo = s_.clipLeft, hi = s_.clipRight - 1;
    int64_t py256 = int64_t(y) * kSub;
    for (int i = 0; i < 3; ++i) {
        const Edge& ed = e[i];
        int64_t K = ed.dX * (py256 - ed.Ya) + ed.dY * ed.Xa;  // E = K - dY * 256 * px
        if (ed.dY < 0)
            lo = std::max(lo, CeilDiv(ed.bias - K, -ed.dY * kSub));
        else if (ed.dY > 0)
            hi = std::min(hi, FloorDiv(K - ed.bias, ed.dY * kSub));
        else if (K - ed.bias < 0)
            hi = lo - 1;
    }
    *first = int(lo);
    *last = int(hi);
    return lo <= hi;
}

// Walks the pixels of the triangle at the snapped positions X, Y (positive area).
void Rasterizer::WalkTriangle(const Triangle& t, const int64_t* X, const int64_t* Y) {
    int yStart, yEnd;
    if (!RowsToWalk(Y, &yStart, &yEnd)) return;
    Edge e[3];
    MakeEdges(X, Y, e);
    for (int y = yStart; y <= yEnd; ++y) {
        if (t.skipClearRows &&
            TexelRowsClear(s_.samplers[0], t.texel[1], t.minify[0], s_.clipLeft, y))
            continue;
        int lo, hi;
        if (RowSpan(e, y, &lo, &hi)) ShadeSpan(t, y, lo, hi + 1);
    }
}

void Rasterizer::ShadeSpan(const Triangle& t, int y, int x0, int x1, const int64_t* start) {
    uint32_t* row = s_.target + size_t(y) * s_.targetWidth;
    for (int x = x0; x < x1; x += kChunk) {
        int n = std::min(kChunk, x1 - x);
        const uint32_t* src = scratch_;
        int skip = 0;
        if (t.texPath) {
            ShadeSpanTexture(t, y, x, &skip, &n, scratch_, &src, x == x0 ? start : nullptr);
            if (n > 0) blender_(row + x + skip, src, n, s_, times_);
            continue;
        }
        ShadeSpanGeneric(t, y, x, x + n, scratch_, pass_);
        // Blend the runs of pixels that passed the tests.
        for (int i = 0; i < n;) {
            if (!pass_[i]) {
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < n && pass_[j]) ++j;
            blender_(row + x + i, scratch_ + i, j - i, s_, times_);
            i = j;
        }
    }
}

void Rasterizer::ShadeSpanTexture(const Triangle& t, int y, int x0, int* skip, int* count,
                                  uint32_t* out, const uint32_t** direct, const int64_t* start) {
    const SamplerSetup& smp = s_.samplers[0];
    int n = *count;
    uint32_t diffuse = t.color0;
    bool needTex = t.rgbMode != kDiff || t.aMode != kDiff;
    if (!needTex || !smp.texels) {
        // No texel matters (or the stage is empty and reads as white): a constant colour.
        uint32_t c =
            ApplyConstantColour(0xFFFFFFFFu, diffuse, t.rgbMode == kDiff || t.rgbMode == kMul,
                                t.aMode == kDiff || t.aMode == kMul);
        std::fill(out, out + n, c);
        return;
    }
    int64_t U = start ? start[0] : ToFixed(t.texel[0].At(x0, y));
    int64_t V = start ? start[1] : ToFixed(t.texel[1].At(x0, y));
    const int64_t dU = t.texelStepU, dV = t.texelStepV;
    uint32_t filter = t.minify[0] ? smp.minFilter : smp.magFilter;
    bool bilinear = filter >= TEXF_LINEAR;
    const TexelColourRule rule = ColourRuleOf(t.rgbMode, t.aMode, diffuse);
    const bool identity = rule.identity;

    int64_t iu = 0, iv = 0;
    const uint32_t* texRow =
        dU == 0x10000 && dV == 0 ? OneToOneRow(smp, U, V, bilinear, n, &iu, &iv) : nullptr;
    if (texRow && t.clearSkips) {
        // Under the source-alpha blend a texel of alpha 0 leaves its pixel as it is, and glyphs
        // and text layers are mostly such texels: only the part between the first and the last
        // visible texel is shaded and blended. A target that keeps no alpha has every blended
        // pixel's alpha set, so there only whole groups of the blend's vector width at the start
        // are left, and the tail stays.
        int lead, tail = 0;
        ClearEnds(smp, texRow, int(iu), int(iv), n, &lead, s_.targetAlphaOr == 0 ? &tail : nullptr);
        if (s_.targetAlphaOr != 0) lead &= ~7;
        int last = n - tail;
        texRow += lead;
        n = last - lead;
        *skip = lead;
        *count = n;
        if (n <= 0) return;
    }
    if (texRow && identity && smp.alphaOr == 0) {
        *direct = texRow;
        return;
    }
    // A faded picture: the colours as they are, the alpha times the constant's.
    if (rule.alphaOnly && texRow) {
        ScaleAlphaRow(out, texRow, n, diffuse >> 24, smp.alphaOr);
        return;
    }
    if (texRow) {
        for (int i = 0; i < n; ++i) out[i] = texRow[i] | smp.alphaOr;
    } else if (bilinear) {
        for (int i = 0; i < n; ++i, U += dU, V += dV) out[i] = SampleBilinearFixed(smp, U, V);
    } else {
        for (int i = 0; i < n; ++i, U += dU, V += dV) out[i] = SamplePointFixed(smp, U, V);
    }
    if (!identity) {
        bool rgbDiff = t.rgbMode == kDiff, aDiff = t.aMode == kDiff;
        for (int i = 0; i < n; ++i) {
            uint32_t c = out[i];
            uint32_t rgb = rgbDiff ? diffuse & 0xFFFFFF
                           : t.rgbMode == kMul
                               ? ApplyConstantColour(c, diffuse, true, false) & 0xFFFFFF
                               : c & 0xFFFFFF;
            uint32_t al = aDiff ? diffuse & 0xFF000000u
                          : t.aMode == kMul
                              ? ApplyConstantColour(c, diffuse, false, true) & 0xFF000000u
                              : c & 0xFF000000u;
            out[i] = al | rgb;
        }
    }
}

void Rasterizer::ShadeSpanGeneric(const Triangle& t, int y, int x0, int x1, uint32_t* out,
                                  uint8_t* pass) {
    float* zRow = s_.zTest ? s_.depth + size_t(y) * s_.depthPitch : nullptr;
    for (int x = x0; x < x1; ++x) {
        uint32_t* o = out + (x - x0);
        uint8_t* ok = pass + (x - x0);
        *ok = 0;
        float z = 0;
        if (zRow) {
            z = std::clamp(float(t.z.At(x, y)), 0.0f, 1.0f);
            if (!Compare(s_.zFunc, z, zRow[x])) continue;
        }
        double w = t.perspective ? 1.0 / t.q.At(x, y) : 1.0;
        uint32_t diffuse = t.color0;
        if (!t.constColor) {
            double c[4];
            for (int ch = 0; ch < 4; ++ch) c[ch] = t.color[ch].At(x, y) * w;
            diffuse = PackColour(c);
        }
        uint32_t texels[MAX_TEXTURES] = {};
        for (uint32_t st = 0; st < s_.stageCount; ++st) {
            uint32_t set = s_.stages[st].texCoordIndex & (MAX_TEXTURES - 1);
            const Plane& pu = t.tex[set][0];
            const Plane& pv = t.tex[set][1];
            double ud = pu.At(x, y) * w, vd = pv.At(x, y) * w;
            bool minify = t.minify[st];
            if (t.minifyPerPixel[st]) {
                // The texel step of one pixel: d(U/q) = (dU - u dq) / q, in texels.
                const SamplerSetup& smp = s_.samplers[st];
                double ux = (pu.dx - ud * t.q.dx) * w * smp.width;
                double vx = (pv.dx - vd * t.q.dx) * w * smp.height;
                double uy = (pu.dy - ud * t.q.dy) * w * smp.width;
                double vy = (pv.dy - vd * t.q.dy) * w * smp.height;
                minify = std::max(ux * ux + vx * vx, uy * uy + vy * vy) > 1.0 + 1e-9;
            }
            texels[st] = Sample(s_.samplers[st], float(ud), float(vd), minify);
        }
        uint32_t c;
        if (t.oneStage) {
            bool rgbMul = t.rgbMode == kMul, aMul = t.aMode == kMul;
            uint32_t m =
                rgbMul || aMul ? ApplyConstantColour(texels[0], diffuse, rgbMul, aMul) : texels[0];
            c = (t.rgbMode == kDiff ? diffuse : m) & 0xFFFFFFu;
            c |= (t.aMode == kDiff ? diffuse : m) & 0xFF000000u;
        } else {
            c = CombineStages(s_, diffuse, texels);
        }
        if (s_.fog) c = ApplyFog(c, s_.fogColor, float(t.fog.At(x, y) * w));
        if (!AlphaTestPasses(s_, c)) continue;
        if (zRow && s_.zWrite) zRow[x] = z;
        *o = c;
        *ok = 1;
    }
}

// ---- lines and points -----------------------------------------------------------------------

static uint32_t ShadeVertex(const DrawState& s, const ScreenVertex& v) {
    uint32_t texels[MAX_TEXTURES] = {};
    for (uint32_t st = 0; st < s.stageCount; ++st) {
        uint32_t set = s.stages[st].texCoordIndex & (MAX_TEXTURES - 1);
        texels[st] = Rasterizer::Sample(s.samplers[st], v.tex[set][0], v.tex[set][1], false);
    }
    uint32_t c = Rasterizer::CombineStages(s, v.diffuse, texels);
    return s.fog ? Rasterizer::ApplyFog(c, s.fogColor, v.fog) : c;
}

bool Rasterizer::DepthPasses(int x, int y, float z, bool write) {
    if (!s_.zTest) return true;
    float* p = s_.depth + size_t(y) * s_.depthPitch + size_t(x);
    z = std::clamp(z, 0.0f, 1.0f);
    if (!Compare(s_.zFunc, z, *p)) return false;
    if (write && s_.zWrite) *p = z;
    return true;
}

void Rasterizer::WritePixelGeneric(int x, int y, float z, uint32_t src) {
    if (x < s_.clipLeft || x >= s_.clipRight || y < s_.clipTop || y >= s_.clipBottom) return;
    uint32_t* p = s_.target + size_t(y) * s_.targetWidth + size_t(x);
    if (!AlphaTestPasses(s_, src) || !DepthPasses(x, y, z, true)) return;
    for (int k = 0; k < times_; ++k) *p = BlendPixel(s_, src, *p);
}

static ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double f) {
    ScreenVertex r = a;
    r.x = float(a.x + (b.x - a.x) * f);
    r.y = float(a.y + (b.y - a.y) * f);
    r.z = float(a.z + (b.z - a.z) * f);
    r.diffuse = 0;
    for (int ch = 0; ch < 4; ++ch) {
        double ca = Channel(a.diffuse, ch), cb = Channel(b.diffuse, ch);
        r.diffuse |= uint32_t(std::lround(ca + (cb - ca) * f)) << (ch * 8);
    }
    for (uint32_t s = 0; s < MAX_TEXTURES; ++s)
        for (int k = 0; k < 2; ++k)
            r.tex[s][k] = float(a.tex[s][k] + (b.tex[s][k] - a.tex[s][k]) * f);
    r.fog = float(a.fog + (b.fog - a.fog) * f);
    return r;
}

// A line covers, along its major axis, the pixels whose centres lie in [start, end): the last
// pixel is left to the next segment of a strip. Only the steps that fall inside the clip
// rectangle are walked, each placed from the line's own end points, so a line reaching far
// beyond the target draws exactly its visible pixels at the cost of those alone.
void Rasterizer::DrawLine(const ScreenVertex& a, const ScreenVertex& b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    double from = xMajor ? a.x : a.y, to = xMajor ? b.x : b.y;
    if (from == to) return;
    // The major-axis pixels the clip rectangle holds, lo to hi inclusive.
    double lo = xMajor ? s_.clipLeft : s_.clipTop;
    double hi = double(xMajor ? s_.clipRight : s_.clipBottom) - 1;
    int step = to > from ? 1 : -1;
    double first = step > 0 ? std::ceil(from) : std::floor(from);
    double last = step > 0 ? std::ceil(to) : std::floor(to);  // the first pixel not drawn
    if (step > 0) {
        first = std::max(first, lo);
        last = std::min(last, hi + 1);
        if (first >= last) return;
    } else {
        first = std::min(first, hi);
        last = std::max(last, lo - 1);
        if (first <= last) return;
    }
    double minorLo = xMajor ? s_.clipTop : s_.clipLeft;
    double minorHi = xMajor ? s_.clipBottom : s_.clipRight;
    for (int m = int(first); m != int(last); m += step) {
        double f = (m - from) / (to - from);
        ScreenVertex p = Lerp(a, b, f);
        double minor = std::floor(double(xMajor ? p.y : p.x) + 0.5);
        if (!(minor >= minorLo && minor < minorHi)) continue;
        int x = xMajor ? m : int(minor);
        int y = xMajor ? int(minor) : m;
        WritePixelGeneric(x, y, p.z, ShadeVertex(s_, p));
    }
}

// A point is a screen-aligned square of one pixel around its position, filled by the triangle
// rule: the pixel whose centre lies in [x - 0.5, x + 0.5), likewise in y.
void Rasterizer::DrawPoint(const ScreenVertex& a) {
    double x = std::ceil(double(a.x) - 0.5), y = std::ceil(double(a.y) - 0.5);
    if (!(x >= s_.clipLeft && x < s_.clipRight && y >= s_.clipTop && y < s_.clipBottom)) return;
    WritePixelGeneric(int(x), int(y), a.z, ShadeVertex(s_, a));
}

}  // namespace d3d
