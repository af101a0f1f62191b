// Pixel rules of the software rasteriser: fill rule, 1:1 texturing, stages, blending,
// addressing, render to texture.
#include "platform/d3d/d3d_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/d3d/d3d_raster_kernels.h"
#include "tests/platform/d3d_test_util.h"

namespace d3dtest {

using RasterTest = DeviceTest;

// Two quads sharing a vertical and a horizontal edge at fractional positions: additive
// blending shows a gap as 0 and a doubled pixel as 2 units.
TEST_F(RasterTest, SharedEdgesLeaveNoGapAndNoDoubledPixel) {
    UntexturedDiffuse();
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    const float split = 13.5f, splitY = 20.25f;
    Quad(2.3f, 3.7f, split - 2.3f, splitY - 3.7f, 0x00000010);
    Quad(split, 3.7f, 40.1f - split, splitY - 3.7f, 0x00000010);
    Quad(2.3f, splitY, split - 2.3f, 30.6f - splitY, 0x00000010);
    Quad(split, splitY, 40.1f - split, 30.6f - splitY, 0x00000010);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside =
                x >= 3 && x <= 40 && y >= 4 && y <= 30;  // centres in [2.3,40.1)x[3.7,30.6)
            ASSERT_EQ(Pixel(x, y) & 0xFF, inside ? 0x10u : 0u) << x << "," << y;
        }
}

// The documented examples of the rule: of the square (0,0)-(5,5) cut along its diagonal, the
// triangle whose left edge the diagonal is gets 15 pixels, the other 10, together the 25 of the
// square with none drawn twice.
TEST_F(RasterTest, DiagonalOfASquareGoesToTheTriangleWhoseLeftEdgeItIs) {
    UntexturedDiffuse();
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    auto triangle = [&](const float(&xy)[3][2], uint32_t colour) {
        Vertex2D v[3] = {};
        for (int i = 0; i < 3; ++i) {
            v[i].x = xy[i][0];
            v[i].y = xy[i][1];
            v[i].rhw = 1;
            v[i].diffuse = colour;
        }
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(Vertex2D)), D3D_OK);
    };
    auto count = [&](uint32_t mask) {
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) n += (Pixel(x, y) & mask) != 0;
        return n;
    };
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    triangle({{0, 0}, {5, 0}, {5, 5}}, 0x00000001u);
    EXPECT_EQ(count(0xFF), 15);
    triangle({{0, 5}, {0, 0}, {5, 5}}, 0x00000100u);
    EXPECT_EQ(count(0xFF00), 10);
    EXPECT_EQ(count(0xFFFF), 25);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_NE(Pixel(x, y) & 0xFFFF, 0x0101u) << x << "," << y;  // none drawn twice
}

// Pixel centres at integers with the top-left rule: a quad from -0.5 to w-0.5 covers pixels
// 0..w-1 exactly, a quad on integer edges [2,5) covers 2..4 (the edge pixel 5 is left out).
TEST_F(RasterTest, QuadsCoverThePixelsWhoseCentresTheyContain) {
    UntexturedDiffuse();
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(1.5f, 1.5f, 3.0f, 3.0f, 0xFFFFFFFF);  // pixels 2..4
    EXPECT_EQ(Pixel(1, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(5, 4) & 0xFFFFFF, 0u);
    Quad(10.0f, 10.0f, 3.0f, 3.0f, 0xFFFFFFFF);  // centres 10, 11, 12 (10 on the top/left edge)
    EXPECT_EQ(Pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(13, 12) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(12, 13) & 0xFFFFFF, 0u);
}

// The library draws a texture 1:1 with the corners moved by -0.5 and texture coordinates
// x / size; point and bilinear sampling both give the texels back exactly.
TEST_F(RasterTest, OneToOneQuadReproducesItsTexels) {
    std::vector<uint32_t> pix(16 * 8);
    for (size_t i = 0; i < pix.size(); ++i) pix[i] = uint32_t(i * 0x01030507u) | 0xFF000000u;
    Texture* tex = MakeTexture(16, 8, pix);
    dev_->SetTexture(0, tex);
    for (uint32_t filter : {TEXF_POINT, TEXF_LINEAR}) {
        dev_->SetSamplerState(0, SAMP_MAGFILTER, filter);
        dev_->SetSamplerState(0, SAMP_MINFILTER, filter);
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
        Quad(5 - 0.5f, 7 - 0.5f, 16, 8, 0xFFFFFFFF);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(Pixel(5 + x, 7 + y) & 0xFFFFFF, pix[y * 16 + x] & 0xFFFFFF)
                    << filter << " " << x << "," << y;
        EXPECT_EQ(Pixel(4, 7) & 0xFFFFFF, 0u);
        EXPECT_EQ(Pixel(21, 7) & 0xFFFFFF, 0u);
    }
    // The same through a sub-rectangle of the texture (texels 4..11, rows 2..5).
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(-0.5f, -0.5f, 8, 4, 0xFFFFFFFF, 4 / 16.0f, 2 / 8.0f, 12 / 16.0f, 6 / 8.0f);
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, pix[2 * 16 + 4] & 0xFFFFFF);
    EXPECT_EQ(Pixel(7, 3) & 0xFFFFFF, pix[5 * 16 + 11] & 0xFFFFFF);
    tex->Release();
}

// Modulate with the diffuse colour rounds each channel product: round(t * c / 255).
TEST_F(RasterTest, ModulateWithDiffuse) {
    Texture* tex = MakeTexture(1, 1, {0x80FF8040u});
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    // Blend ONE/ZERO into an A8R8G8B8 render target keeps alpha for the check.
    Texture* rt = nullptr;
    ASSERT_EQ(
        dev_->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt, nullptr),
        D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    dev_->SetRenderTarget(0, rts);
    Quad(-0.5f, -0.5f, 4, 4, 0x80804020u);
    Surface* sys = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(4, 4, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr),
              D3D_OK);
    ASSERT_EQ(dev_->GetRenderTargetData(rts, sys), D3D_OK);
    LockedRect lr;
    ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 16);
    uint32_t got = static_cast<uint32_t*>(lr.pBits)[5];
    sys->UnlockRect();
    auto m = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
    EXPECT_EQ(got, m(0x80, 0x80) << 24 | m(0xFF, 0x80) << 16 | m(0x80, 0x40) << 8 | m(0x40, 0x20));
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    dev_->SetRenderTarget(0, bb);
    bb->Release();
    sys->Release();
    rts->Release();
    rt->Release();
    tex->Release();
}

// Hand-computed blends, alpha channel included: src 0x80C04020 over dst 0x40206080.
TEST(RasterBlend, FactorsAndOperationsTable) {
    const uint32_t src = 0x80C04020u, dst = 0x40206080u;
    auto ch = [](uint32_t c, int i) { return c >> (i * 8) & 255; };
    auto build = [&](auto f) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i)
            out |= uint32_t(std::clamp(f(int(ch(src, i)), int(ch(dst, i)), i), 0, 255)) << (i * 8);
        return out;
    };
    auto r = [](int t) { return (t + 127) / 255; };
    const int sa = 0x80, da = 0x40;
    struct Case {
        uint32_t op, sb, db, expect;
    } cases[] = {
        {BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, src},
        {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA,
         build([&](int s, int d, int) { return r(s * sa + d * (255 - sa)); })},
        {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE,
         build([&](int s, int d, int) { return r(s * sa + d * 255); })},
        {BLENDOP_ADD, BLEND_ONE, BLEND_ONE, build([&](int s, int d, int) { return s + d; })},
        {BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE,
         build([&](int s, int d, int) { return std::max(0, r(d * 255 - s * sa)); })},
        {BLENDOP_REVSUBTRACT, BLEND_ONE, BLEND_ONE,
         build([&](int s, int d, int) { return std::max(0, d - s); })},
        {BLENDOP_SUBTRACT, BLEND_ONE, BLEND_ONE,
         build([&](int s, int d, int) { return std::max(0, s - d); })},
        {BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR,
         build([&](int s, int d, int) { return r(d * s); })},
        {BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ZERO,
         build([&](int s, int d, int) { return r(s * (255 - d)); })},
        {BLENDOP_ADD, BLEND_DESTALPHA, BLEND_INVDESTALPHA,
         build([&](int s, int d, int) { return r(s * da + d * (255 - da)); })},
        {BLENDOP_ADD, BLEND_SRCALPHASAT, BLEND_ZERO,
         build([&](int s, int, int i) { return i == 3 ? s : r(s * std::min(sa, 255 - da)); })},
        {BLENDOP_ADD, BLEND_BOTHSRCALPHA, BLEND_ONE,
         build([&](int s, int d, int) { return r(s * sa + d * (255 - sa)); })},
        {BLENDOP_ADD, BLEND_INVSRCCOLOR, BLEND_DESTCOLOR,
         build([&](int s, int d, int) { return r(s * (255 - s) + d * d); })},
        {BLENDOP_MIN, BLEND_ZERO, BLEND_ZERO,
         build([&](int s, int d, int) { return std::min(s, d); })},
        {BLENDOP_MAX, BLEND_ZERO, BLEND_ZERO,
         build([&](int s, int d, int) { return std::max(s, d); })},
        {BLENDOP_ADD, BLEND_BLENDFACTOR, BLEND_INVBLENDFACTOR, build([&](int s, int d, int i) {
             int f = int(0x20FF8000u >> (i * 8) & 255);
             return r(s * f + d * (255 - f));
         })},
    };
    DrawState st;
    st.blendEnable = true;
    st.blendFactor = 0x20FF8000u;
    for (const Case& c : cases) {
        st.blendOp = c.op;
        st.srcBlend = c.sb;
        st.destBlend = c.db;
        EXPECT_EQ(Rasterizer::BlendPixel(st, src, dst), c.expect)
            << c.op << " " << c.sb << " " << c.db;
    }
    st.targetAlphaOr = 0xFF000000u;  // a target without alpha reads and keeps alpha 255
    st.blendOp = BLENDOP_ADD;
    st.srcBlend = BLEND_DESTALPHA;
    st.destBlend = BLEND_ZERO;
    EXPECT_EQ(Rasterizer::BlendPixel(st, src, dst), src | 0xFF000000u);
}

// The SSE kernel for source-alpha blending gives the per-pixel rule's bytes for every pair, once
// and repeated.
TEST(RasterBlend, FastSourceAlphaKernelMatchesThePixelRule) {
    DrawState st;
    st.blendEnable = true;
    st.srcBlend = BLEND_SRCALPHA;
    st.destBlend = BLEND_INVSRCALPHA;
    std::vector<uint32_t> src, dst;
    for (uint32_t a = 0; a < 256; a += 1)
        for (uint32_t v = 0; v < 256; v += 5) {
            src.push_back(a << 24 | v << 16 | (255 - v) << 8 | (v * 7 & 255));
            dst.push_back((v * 3 & 255) << 24 | (v * 11 & 255) << 16 | v << 8 | (255 - v));
        }
    for (auto kernel : BlendSrcAlphaRowKernels()) {
        for (int times : {1, 3, 7}) {
            std::vector<uint32_t> fast = dst;
            kernel(fast.data(), src.data(), int(src.size()), 0, times);
            for (size_t i = 0; i < src.size(); ++i) {
                uint32_t slow = dst[i];
                for (int k = 0; k < times; ++k) slow = Rasterizer::BlendPixel(st, src[i], slow);
                ASSERT_EQ(fast[i], slow) << std::hex << src[i] << " " << dst[i] << " x" << times;
            }
        }
    }
}

// Rows of every short length, as a triangle's edge cuts them, blend each pixel by the rule and
// leave the pixels past their end alone; a target without alpha (its pixels' alpha 255) too.
TEST(RasterBlend, FastSourceAlphaKernelShortRows) {
    DrawState st;
    st.blendEnable = true;
    st.srcBlend = BLEND_SRCALPHA;
    st.destBlend = BLEND_INVSRCALPHA;
    for (uint32_t alphaOr : {0u, 0xFF000000u}) {
        st.targetAlphaOr = alphaOr;
        for (int n = 0; n <= 35; ++n)
            for (int first : {0, 1, 5}) {
                std::vector<uint32_t> src(48), dst(48);
                for (int i = 0; i < 48; ++i) {
                    src[size_t(i)] = uint32_t(i % 3 == 0 ? 255 : i * 37 % 256) << 24 |
                                     uint32_t(i * 53) << 8 | uint32_t(i * 11);
                    dst[size_t(i)] = alphaOr | uint32_t(i * 29 % 256) << 24 | uint32_t(i * 97);
                }
                for (auto kernel : BlendSrcAlphaRowKernels())
                    for (int times : {1, 2, 5}) {
                        std::vector<uint32_t> got = dst;
                        kernel(got.data() + first, src.data() + first, n, alphaOr, times);
                        for (int i = 0; i < 48; ++i) {
                            uint32_t expect = dst[size_t(i)];
                            if (i >= first && i < first + n)
                                for (int k = 0; k < times; ++k)
                                    expect = Rasterizer::BlendPixel(st, src[size_t(i)], expect);
                            ASSERT_EQ(got[size_t(i)], expect)
                                << n << " " << first << " " << i << " x" << times;
                        }
                    }
            }
    }
}

// The faded-picture kernel keeps the colour bytes and rounds the alpha product as the per-pixel
// modulate does, for every texel alpha and constant alpha (and with a forced opaque alpha).
TEST(RasterBlend, FadedPictureKernelMatchesThePixelRule) {
    std::vector<uint32_t> src;
    for (uint32_t a = 0; a < 256; ++a) src.push_back(a << 24 | (a * 37 & 255) << 16 | a << 8 | 7);
    std::vector<uint32_t> out(src.size());
    for (uint32_t alphaOr : {0u, 0xFF000000u}) {
        for (uint32_t c = 0; c < 256; ++c) {
            ScaleAlphaRow(out.data(), src.data(), int(src.size()), c, alphaOr);
            for (size_t i = 0; i < src.size(); ++i)
                ASSERT_EQ(out[i],
                          ApplyConstantColour(src[i] | alphaOr, c << 24 | 0xFFFFFF, false, true))
                    << std::hex << src[i] << " " << c;
        }
    }
}

// The row scans that find a texture row's see-through ends, at every length and position of
// the visible part, across the scans' 16-texel steps.
TEST(RasterBlend, ClearEndsOfARow) {
    for (int n : {0, 1, 15, 16, 17, 40}) {
        for (int first = 0; first <= n; ++first) {
            for (int last = first; last <= n; last += 3) {
                std::vector<uint32_t> row(size_t(n), 0x00FFFFFFu);
                for (int i = first; i < last; ++i) row[size_t(i)] = (i % 2 ? 0x01u : 0xFFu) << 24;
                const bool none = first == last;
                EXPECT_EQ(ClearPrefix(row.data(), n), none ? n : first) << n << " " << first;
                EXPECT_EQ(ClearSuffix(row.data(), n), none ? n : n - last) << n << " " << last;
            }
        }
    }
}

// A glyph-like picture: see-through around a body.
std::vector<uint32_t> GlyphPicture(int tw, int th) {
    std::vector<uint32_t> pix(size_t(tw * th), 0x00FFFFFFu);
    for (int y = 2; y < 9; ++y)
        for (int x = 5 + y; x < 30 - y; ++x)
            pix[size_t(y * tw + x)] = uint32_t(40 + (x * 13 + y * 7) % 216) << 24 |
                                      uint32_t(x * 6) << 16 | uint32_t(y * 20) << 8 | 0x33u;
    return pix;
}

class SeeThroughTest : public RasterTest {
  protected:
    static constexpr int tw = 40, th = 12;

    void SetUp() override {
        RasterTest::SetUp();
        tex_ = MakeTexture(tw, th, GlyphPicture(tw, th));
        dev_->SetTexture(0, tex_);
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    }
    void TearDown() override {
        dev_->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
        dev_->SetTexture(0, nullptr);
        tex_->Release();
        RasterTest::TearDown();
    }

    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> out(kW * kH);
        Surface* bb = nullptr;
        dev_->GetBackBuffer(0, 0, 0, &bb);
        LockedRect lr;
        EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&out[y * kW], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, kW * 4);
        bb->UnlockRect();
        bb->Release();
        return out;
    }

    // The picture drawn 1:1 on whole pixels from x0 over a patterned target with the
    // source-alpha blend: the rows cut to the visible part give every byte of the per-pixel
    // stage evaluation (forced by a pass-through second stage).
    void ExpectLikeThePerPixelRule(uint32_t diffuse, float x0) {
        Vertex2D v[4] = {};
        const float dx[4] = {0, tw, tw, 0}, dy[4] = {0, 0, th, th};
        for (int i = 0; i < 4; ++i) {
            v[i].x = x0 + dx[i];
            v[i].y = 2.5f + dy[i];
            v[i].rhw = 1;
            v[i].diffuse = diffuse;
            v[i].uv[0][0] = dx[i] / tw;
            v[i].uv[0][1] = dy[i] / th;
        }
        std::vector<uint32_t> out[2];
        for (int pass = 0; pass < 2; ++pass) {
            dev_->SetTextureStageState(1, TSS_COLOROP, pass ? TOP_SELECTARG1 : TOP_DISABLE);
            dev_->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
            dev_->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
            dev_->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
            dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
            ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
            out[pass] = Frame();
        }
        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(out[0][i], out[1][i]) << std::hex << diffuse << std::dec << " at x " << x0
                                            << ": " << i % kW << "," << i / kW;
    }

    Texture* tex_ = nullptr;
};

// White or tinted, opaque or faded, whole or cut at either edge of the target.
TEST_F(SeeThroughTest, MarginsDrawLikeThePerPixelRule) {
    for (uint32_t diffuse : {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF204060u, 0x60000000u})
        for (float x0 : {3.5f, -7.5f, float(kW) - 21.5f}) ExpectLikeThePerPixelRule(diffuse, x0);
}

// The visible part of each row is kept between draws: a write after a draw (a lock of a few
// rows, a lock of the whole picture) must reach the next draw, in rows that were clear as in
// rows whose ends move.
TEST_F(SeeThroughTest, WritesAfterADrawReachTheNextDraw) {
    struct Case {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"rows 1 to 3 locked: a texel in a clear row, the ends of a visible row moved out",
         [&] {
             LockedRect lr;
             Rect r{0, 1, tw, 4};
             ASSERT_EQ(tex_->LockRect(0, &lr, &r, 0), D3D_OK);
             auto* row = static_cast<uint32_t*>(lr.pBits);
             row[20] = 0xFF00FF00u;  // row 1
             auto* row3 =
                 reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + 2 * lr.Pitch);
             row3[0] = 0x80FF0000u;
             row3[tw - 1] = 0x800000FFu;
             tex_->UnlockRect(0);
         }},
        {"the whole picture locked: a visible row cleared, another's ends moved in",
         [&] {
             LockedRect lr;
             ASSERT_EQ(tex_->LockRect(0, &lr, nullptr, 0), D3D_OK);
             auto row = [&](int y) {
                 return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
             };
             for (int x = 0; x < tw; ++x) row(5)[x] = 0x00FFFFFFu;
             row(3)[0] = row(3)[tw - 1] = 0x00FFFFFFu;
             tex_->UnlockRect(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLikeThePerPixelRule(0xFFFFFFFFu, 3.5f);
        c.write();
        ExpectLikeThePerPixelRule(0xFFFFFFFFu, 3.5f);
        ExpectLikeThePerPixelRule(0x80FFFFFFu, -7.5f);
    }
}

// Rows of a picture whose texels are all see-through are left out of a draw into a target that
// keeps alpha; the pixels must still be those of the per-pixel stage evaluation (forced by a
// pass-through second stage), whichever texel rows point or bilinear sampling reads, with the
// picture repeated, clamped or bordered beyond its lower edge (a border that is not clear must
// be drawn), placed on whole pixels (exact) or between them (within a unit of rounding).
TEST_F(RasterTest, SeeThroughRowsLeftOutDrawLikeThePerPixelRule) {
    constexpr int tw = 40, th = 12;
    std::vector<uint32_t> pix = GlyphPicture(tw, th);
    for (int x = 0; x < tw; ++x) pix[size_t(5 * tw + x)] = 0x00FFFFFFu;  // a clear row inside
    Texture* tex = MakeTexture(tw, th, pix);
    Texture* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt,
                                  nullptr),
              D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    Surface* sys = nullptr;
    ASSERT_EQ(
        dev_->CreateOffscreenPlainSurface(kW, kH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr),
        D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(0, rts), D3D_OK);
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // A patterned target with alpha, so that a row wrongly left out or wrongly drawn shows.
    auto fillTarget = [&] {
        Texture* pattern = nullptr;
        ASSERT_EQ(
            dev_->CreateTexture(kW, kH, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &pattern, nullptr),
            D3D_OK);
        LockedRect lr;
        ASSERT_EQ(pattern->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                    uint32_t((x * 7 + y * 13) % 256) << 24 | uint32_t(x * 4) << 16 |
                    uint32_t(y * 5) << 8 | 0x40u;
        pattern->UnlockRect(0);
        ASSERT_EQ(dev_->UpdateTexture(pattern, rt), D3D_OK);
        pattern->Release();
    };
    auto frame = [&] {
        std::vector<uint32_t> out(kW * kH);
        EXPECT_EQ(dev_->GetRenderTargetData(rts, sys), D3D_OK);
        LockedRect lr;
        EXPECT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&out[y * kW], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, kW * 4);
        sys->UnlockRect();
        return out;
    };
    struct Placement {
        const char* name;
        float x, y, h, v1;  // top-left corner, height on the target, v at the bottom
        bool wholePixels;
    };
    const Placement placements[] = {
        {"whole pixels", 5.5f, 3.5f, th, 1, true},
        {"whole pixels, twice the picture's height", 5.5f, 3.5f, 2 * th, 2, true},
        {"half a pixel down", 5.5f, 4.0f, th, 1, false},
        {"stretched down", 5.5f, 3.5f, 1.75f * th, 1, false},
        {"cut at the top", 5.5f, -4.5f, th, 1, true},
    };
    const uint32_t borders[] = {0x00FFFFFFu, 0xC0204080u};
    for (uint32_t filter : {TEXF_POINT, TEXF_LINEAR})
        for (uint32_t address : {TADDRESS_WRAP, TADDRESS_CLAMP, TADDRESS_BORDER})
            for (uint32_t border : borders)
                for (const Placement& p : placements)
                    for (uint32_t diffuse : {0xFFFFFFFFu, 0x80FF8040u}) {
                        dev_->SetSamplerState(0, SAMP_MAGFILTER, filter);
                        dev_->SetSamplerState(0, SAMP_MINFILTER, filter);
                        dev_->SetSamplerState(0, SAMP_ADDRESSU, address);
                        dev_->SetSamplerState(0, SAMP_ADDRESSV, address);
                        dev_->SetSamplerState(0, SAMP_BORDERCOLOR, border);
                        std::vector<uint32_t> out[2];
                        for (int pass = 0; pass < 2; ++pass) {
                            dev_->SetTextureStageState(1, TSS_COLOROP,
                                                       pass ? TOP_SELECTARG1 : TOP_DISABLE);
                            dev_->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
                            dev_->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
                            dev_->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
                            fillTarget();
                            Quad(p.x, p.y, tw, p.h, diffuse, 0, 0, 1, p.v1);
                            out[pass] = frame();
                        }
                        const int tolerance = p.wholePixels ? 0 : 1;
                        for (int i = 0; i < kW * kH; ++i)
                            for (int ch = 0; ch < 4; ++ch)
                                ASSERT_LE(std::abs(int(out[0][i] >> (ch * 8) & 255) -
                                                   int(out[1][i] >> (ch * 8) & 255)),
                                          tolerance)
                                    << p.name << " filter " << filter << " address " << address
                                    << std::hex << " border " << border << " diffuse " << diffuse
                                    << std::dec << " at " << i % kW << "," << i / kW;
                    }
    dev_->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    dev_->SetTexture(0, nullptr);
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    dev_->SetRenderTarget(0, bb);
    bb->Release();
    sys->Release();
    rts->Release();
    rt->Release();
    tex->Release();
}

// A faded picture drawn with bilinear filtering and alpha blending. Placed 1:1 on whole pixels
// (texel centres on pixel centres, cut at the target's edge or not), every pixel reads one texel
// on its centre, which is what the row kernel draws; half-pixel and quarter-pixel offsets, a
// scale and a turn mix texels and must not take it. Either way the span path gives the pixels
// of the per-pixel stage evaluation (forced by a second stage that passes the first one's result
// on): exactly on whole pixels, within a unit of rounding elsewhere, over a table of alphas.
TEST_F(RasterTest, FadedBilinearDrawMatchesThePerPixelRuleOverPlacements) {
    constexpr int tw = 24, th = 16;
    std::vector<uint32_t> pix(tw * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            pix[y * tw + x] = uint32_t(255 - (x * 29 + y * 7) % 200) << 24 |
                              (((x + y) % 2 ? 0xF0F0F0u : 0x0A140Au) ^ uint32_t(x * 5) << 8);
    Texture* tex = MakeTexture(tw, th, pix);
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    dev_->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    struct Placement {
        const char* name;
        float x, y, scale, angle;  // top-left corner, turned about it by angle radians
        bool wholePixels;
    };
    const Placement placements[] = {
        {"whole pixels", 9.5f, 4.5f, 1, 0, true},
        {"whole pixels cut at the left and top", -3.5f, -2.5f, 1, 0, true},
        {"whole pixels cut at the right and bottom", 49.5f, 39.5f, 1, 0, true},
        {"half a pixel across", 10.0f, 4.5f, 1, 0, false},
        {"half a pixel down", 9.5f, 5.0f, 1, 0, false},
        {"a quarter pixel both ways", 9.75f, 4.25f, 1, 0, false},
        {"scaled by 1.5", 9.5f, 4.5f, 1.5f, 0, false},
        {"turned", 20.0f, 4.0f, 1, 0.3f, false},
    };
    auto frame = [&] {
        std::vector<uint32_t> out(kW * kH);
        Surface* bb = nullptr;
        dev_->GetBackBuffer(0, 0, 0, &bb);
        LockedRect lr;
        EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&out[y * kW], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, kW * 4);
        bb->UnlockRect();
        bb->Release();
        return out;
    };
    for (const Placement& p : placements) {
        for (uint32_t alpha : {0u, 1u, 64u, 127u, 128u, 200u, 254u, 255u}) {
            Vertex2D v[4] = {};
            const float c = std::cos(p.angle), s = std::sin(p.angle);
            const float dx[4] = {0, tw * p.scale, tw * p.scale, 0},
                        dy[4] = {0, 0, th * p.scale, th * p.scale};
            const float tu[4] = {0, 1, 1, 0}, tv[4] = {0, 0, 1, 1};
            for (int i = 0; i < 4; ++i) {
                v[i].x = p.x + dx[i] * c - dy[i] * s;
                v[i].y = p.y + dx[i] * s + dy[i] * c;
                v[i].rhw = 1;
                v[i].diffuse = alpha << 24 | 0xFFFFFFu;
                v[i].uv[0][0] = tu[i];
                v[i].uv[0][1] = tv[i];
            }
            std::vector<uint32_t> out[2];
            for (int pass = 0; pass < 2; ++pass) {
                dev_->SetTextureStageState(1, TSS_COLOROP, pass ? TOP_SELECTARG1 : TOP_DISABLE);
                dev_->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
                dev_->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
                dev_->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
                dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
                ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
                out[pass] = frame();
            }
            const int tolerance = p.wholePixels ? 0 : 1;
            for (int i = 0; i < kW * kH; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_LE(std::abs(int(out[0][i] >> (ch * 8) & 255) -
                                       int(out[1][i] >> (ch * 8) & 255)),
                              tolerance)
                        << p.name << " alpha " << alpha << " at " << i % kW << "," << i / kW
                        << std::hex << " " << out[0][i] << " " << out[1][i];
        }
    }
    dev_->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    dev_->SetTexture(0, nullptr);
    tex->Release();
}

// Alpha test on "greater than 0": alpha-0 texels leave the target untouched under ADD/ONE/ONE.
TEST_F(RasterTest, AlphaTestDropsPixels) {
    Texture* tex = MakeTexture(2, 1, {0x00FF0000u, 0xFF00FF00u});
    dev_->SetTexture(0, tex);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000010u, 1.0f, 0);
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    dev_->SetRenderState(RS_ALPHATESTENABLE, 1);
    dev_->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    dev_->SetRenderState(RS_ALPHAREF, 0);
    Quad(-0.5f, -0.5f, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(0, 0), 0xFF000010u);
    EXPECT_EQ(Pixel(1, 0), 0xFF00FF10u);
    tex->Release();
}

// Addressing beyond the texture's edge: a 2x1 texture drawn over 6 pixels (u from -1 to 2).
TEST_F(RasterTest, WrapClampMirrorAndBorderAtTheEdges) {
    const uint32_t A = 0xFF0000AAu, B = 0xFF0000BBu, border = 0xFF123456u;
    Texture* tex = MakeTexture(2, 1, {A, B});
    dev_->SetTexture(0, tex);
    struct Case {
        uint32_t mode;
        uint32_t expect[6];
    } cases[] = {
        {TADDRESS_WRAP, {A, B, A, B, A, B}},
        {TADDRESS_CLAMP, {A, A, A, B, B, B}},
        {TADDRESS_MIRROR, {B, A, A, B, B, A}},
        {TADDRESS_BORDER, {border, border, A, B, border, border}},
    };
    dev_->SetSamplerState(0, SAMP_BORDERCOLOR, border);
    for (const Case& c : cases) {
        dev_->SetSamplerState(0, SAMP_ADDRESSU, c.mode);
        dev_->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
        Quad(-0.5f, -0.5f, 6, 1, 0xFFFFFFFF, -1.0f, 0.0f, 2.0f, 1.0f);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(x, 0), c.expect[x]) << c.mode << " " << x;
    }
    // Bilinear wrap at the right edge mixes the last texel with the first one.
    dev_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
    dev_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(-0.5f, -0.5f, 1, 1, 0xFFFFFFFF, 1.0f, 0.0f, 1.0f, 1.0f);  // u = 1.0: between B and A
    EXPECT_EQ(Pixel(0, 0), 0xFF0000B3u);                           // (0xBB + 0xAA) / 2 rounded
    tex->Release();
}

// A scaled, turned, bilinear and modulated quad: the one-stage span path gives the pixels of the
// full per-pixel stage evaluation (forced here by a second stage that passes the first one's
// result on), within one unit of rounding a channel.
TEST_F(RasterTest, SpanPathMatchesThePerPixelStagesOnATurnedQuad) {
    std::vector<uint32_t> pix(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pix[y * 32 + x] = uint32_t(1 + (x * 37 + y * 11) % 255) << 24 | uint32_t(x * 8) << 16 |
                              uint32_t(y * 8) << 8 | uint32_t((x ^ y) * 8);
    Texture* tex = MakeTexture(32, 32, pix);
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    dev_->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    dev_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
    dev_->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
    Texture* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt,
                                  nullptr),
              D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    Surface* sys = nullptr;
    ASSERT_EQ(
        dev_->CreateOffscreenPlainSurface(kW, kH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr),
        D3D_OK);
    dev_->SetRenderTarget(0, rts);
    // Corners of a 32 x 32 texture scaled by 1.3 and turned by 25 degrees about (32, 24).
    Vertex2D v[4] = {};
    const float c = std::cos(0.436332f), s = std::sin(0.436332f), h = 16 * 1.3f;
    const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h}, tu[4] = {0, 1, 1, 0},
                tv[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        v[i].x = 32 + dx[i] * c - dy[i] * s;
        v[i].y = 24 + dx[i] * s + dy[i] * c;
        v[i].rhw = 1;
        v[i].diffuse = 0xC080FF40u;
        v[i].uv[0][0] = tu[i];
        v[i].uv[0][1] = tv[i];
    }
    std::vector<uint32_t> out[2];
    for (int pass = 0; pass < 2; ++pass) {
        dev_->SetTextureStageState(1, TSS_COLOROP, pass ? TOP_SELECTARG1 : TOP_DISABLE);
        dev_->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
        dev_->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
        dev_->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
        ASSERT_EQ(dev_->GetRenderTargetData(rts, sys), D3D_OK);
        LockedRect lr;
        ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
        const uint32_t* p = static_cast<const uint32_t*>(lr.pBits);
        out[pass].assign(p, p + kW * kH);
        sys->UnlockRect();
    }
    int covered = 0;
    for (int i = 0; i < kW * kH; ++i) {
        covered += out[0][i] != 0;
        ASSERT_EQ(out[0][i] != 0, out[1][i] != 0) << i % kW << "," << i / kW;
        for (int ch = 0; ch < 4; ++ch)
            ASSERT_LE(std::abs(int(out[0][i] >> (ch * 8) & 255) - int(out[1][i] >> (ch * 8) & 255)),
                      1)
                << i % kW << "," << i / kW << std::hex << " " << out[0][i] << " " << out[1][i];
    }
    EXPECT_GT(covered, 1500);  // about 41.6 x 41.6 pixels
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    dev_->SetRenderTarget(0, bb);
    bb->Release();
    dev_->SetTexture(0, nullptr);
    sys->Release();
    rts->Release();
    rt->Release();
    tex->Release();
}

// With the scissor test on, only the scissor rectangle inside the viewport is drawn.
TEST_F(RasterTest, ScissorRectangleLimitsDrawing) {
    UntexturedDiffuse();
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Rect scissor{10, 5, 20, 12};
    dev_->SetScissorRect(&scissor);
    dev_->SetRenderState(RS_SCISSORTESTENABLE, 1);
    Quad(-0.5f, -0.5f, kW, kH, 0xFFFFFFFFu);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 10 && x < 20 && y >= 5 && y < 12;
            ASSERT_EQ(Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    dev_->SetRenderState(RS_SCISSORTESTENABLE, 0);
    Quad(-0.5f, -0.5f, kW, kH, 0xFF00FF00u);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
}

// Render into a texture, read it back through the system-memory copy, draw it to the screen.
TEST_F(RasterTest, RenderToTextureAndReadBack) {
    Texture* rt = nullptr;
    ASSERT_EQ(
        dev_->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt, nullptr),
        D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    LockedRect lr;
    EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // device memory
    ASSERT_EQ(dev_->SetRenderTarget(0, rts), D3D_OK);
    Viewport vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 8u);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0x00000000, 1.0f, 0);
    UntexturedDiffuse();
    Quad(1.5f, 1.5f, 2, 2, 0x80FF0000u);
    Surface* sys = nullptr;
    dev_->CreateOffscreenPlainSurface(8, 8, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr);
    ASSERT_EQ(dev_->GetRenderTargetData(rts, sys), D3D_OK);
    ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
    const uint32_t* p = static_cast<const uint32_t*>(lr.pBits);
    EXPECT_EQ(p[2 * 8 + 2], 0x80FF0000u);
    EXPECT_EQ(p[1 * 8 + 1], 0u);
    sys->UnlockRect();
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    dev_->SetRenderTarget(0, bb);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    dev_->SetTexture(0, rt);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(-0.5f, -0.5f, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
    // StretchRect doubles the target into the back buffer.
    ASSERT_EQ(dev_->StretchRect(rts, nullptr, bb, nullptr, TEXF_POINT), D3D_OK);
    EXPECT_EQ(Pixel(kW * 2 / 8, kH * 2 / 8), 0xFFFF0000u);
    bb->Release();
    sys->Release();
    rts->Release();
    rt->Release();
}

// A render target keeps the box of what was written since it was last cleared, and clearing it
// again to the same colour stores only into that box: after every kind of write, a clear must
// still leave every pixel cleared, and the target sampled as a texture must draw like a copy of
// its pixels (its rows' visible spans are worked out within the box).
TEST_F(RasterTest, ClearAfterWritesClearsEverythingWritten) {
    Texture* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt,
                                  nullptr),
              D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    Surface* sys = nullptr;
    ASSERT_EQ(
        dev_->CreateOffscreenPlainSurface(kW, kH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr),
        D3D_OK);
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    std::vector<uint32_t> pattern(kW * kH);
    for (int i = 0; i < kW * kH; ++i) pattern[i] = uint32_t(i * 0x05030201u) | 0x01000000u;
    Texture* patterned = MakeTexture(kW, kH, pattern);
    auto clear = [&](uint32_t c) { dev_->Clear(0, nullptr, CLEAR_TARGET, c, 1.0f, 0); };
    auto untextured = [&](float x, float y, float w, float h) {
        UntexturedDiffuse();
        Quad(x, y, w, h, 0x80FF0000u);
    };
    struct Case {
        const char* name;
        std::function<void()> write;  // with the target set and cleared to 0
    };
    const Case cases[] = {
        {"one small quad", [&] { untextured(2.5f, 3.5f, 6, 5); }},
        {"two quads far apart",
         [&] {
             untextured(1, 1, 3, 3);
             untextured(kW - 6.0f, kH - 5.0f, 4, 3);
         }},
        {"a quad reaching past the edges", [&] { untextured(-20, -10, kW + 40.0f, 14); }},
        {"a turned textured quad",
         [&] {
             dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
             dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
             dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
             dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
             dev_->SetTexture(0, patterned);
             Vertex2D v[4] = {};
             const float xs[4] = {30, 50, 34, 14}, ys[4] = {2, 18, 38, 22};
             for (int i = 0; i < 4; ++i) {
                 v[i].x = xs[i];
                 v[i].y = ys[i];
                 v[i].rhw = 1.0f;
                 v[i].diffuse = 0xFFFFFFFFu;
                 v[i].uv[0][0] = float(i == 1 || i == 2);
                 v[i].uv[0][1] = float(i >= 2);
             }
             ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
             dev_->SetTexture(0, nullptr);
         }},
        {"points and lines",
         [&] {
             UntexturedDiffuse();
             Vertex2D v[3] = {};
             const float xs[3] = {5, 40, 60}, ys[3] = {40, 7, 45};
             for (int i = 0; i < 3; ++i) {
                 v[i].x = xs[i];
                 v[i].y = ys[i];
                 v[i].rhw = 1.0f;
                 v[i].diffuse = 0xFF00FF00u;
             }
             ASSERT_EQ(dev_->DrawPrimitiveUP(PT_POINTLIST, 3, v, sizeof(Vertex2D)), D3D_OK);
             ASSERT_EQ(dev_->DrawPrimitiveUP(PT_LINESTRIP, 2, v, sizeof(Vertex2D)), D3D_OK);
         }},
        {"a copy into the whole target",
         [&] {
             LockedRect lr;
             ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
             for (int y = 0; y < kH; ++y)
                 std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &pattern[y * kW],
                             kW * 4);
             sys->UnlockRect();
             ASSERT_EQ(dev_->UpdateSurface(sys, nullptr, rts, nullptr), D3D_OK);
         }},
        {"a clear of a rectangle",
         [&] {
             Rect r{40, 30, 50, 44};
             dev_->Clear(1, &r, CLEAR_TARGET, 0x40302010u, 1.0f, 0);
         }},
        {"a whole clear to another colour", [&] { clear(0x40302010u); }},
        {"a colour fill", [&] { ASSERT_EQ(dev_->ColorFill(rts, nullptr, 0x10203040u), D3D_OK); }},
        {"a draw covering the target after a pending clear",
         [&] {
             clear(0xFF0000FFu);
             untextured(-0.5f, -0.5f, kW, kH);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(dev_->SetRenderTarget(0, rts), D3D_OK);
            clear(0);
            c.write();
            dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
            // The target as it stands, sampled with the source-alpha blend, against a copy of
            // its pixels in a texture of their own.
            const std::vector<uint32_t> drawn = TargetPixels(rts, sys);
            Texture* copy = MakeTexture(kW, kH, drawn);
            std::vector<uint32_t> shown[2];
            for (int k = 0; k < 2; ++k) {
                dev_->SetRenderTarget(0, bb);
                clear(0xFF102030u);
                dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
                dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
                dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
                dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
                dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
                dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
                dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
                dev_->SetTexture(0, k == 0 ? static_cast<BaseTexture*>(rt) : copy);
                Quad(-0.5f, -0.5f, kW, kH, 0xFFFFFFFFu);
                dev_->SetTexture(0, nullptr);
                dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
                shown[k] = TargetPixels(bb, sys);
            }
            EXPECT_EQ(shown[0], shown[1]);
            copy->Release();
            // Cleared again, nothing of the writes is left.
            ASSERT_EQ(dev_->SetRenderTarget(0, rts), D3D_OK);
            clear(0);
            const std::vector<uint32_t> cleared = TargetPixels(rts, sys);
            EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0u), kW * kH);
        }
    }
    dev_->SetRenderTarget(0, bb);
    patterned->Release();
    bb->Release();
    sys->Release();
    rts->Release();
    rt->Release();
}

// Strip, list and line primitives reach the right pixels; a point fills the pixel whose centre
// its one-pixel square holds.
TEST_F(RasterTest, StripsLinesAndPoints) {
    UntexturedDiffuse();
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Vertex2D v[4] = {};
    float xy[4][2] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xy[i][0] - 0.5f;
        v[i].y = xy[i][1] - 0.5f;
        v[i].rhw = 1;
        v[i].diffuse = 0xFF00FF00u;
    }
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(Vertex2D)), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u);
    EXPECT_EQ(Pixel(4, 3), 0xFF000000u);
    Vertex2D line[2] = {v[0], v[1]};
    line[0].x = 10;
    line[0].y = 20;
    line[1].x = 15;
    line[1].y = 20;
    line[0].diffuse = line[1].diffuse = 0xFFFFFFFFu;
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_LINELIST, 1, line, sizeof(Vertex2D)), D3D_OK);
    for (int x = 10; x < 15; ++x) EXPECT_EQ(Pixel(x, 20), 0xFFFFFFFFu) << x;
    EXPECT_EQ(Pixel(15, 20), 0xFF000000u);
    line[0].x = 30.4f;
    line[0].y = 30.6f;
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_POINTLIST, 1, line, sizeof(Vertex2D)), D3D_OK);
    EXPECT_EQ(Pixel(30, 31), 0xFFFFFFFFu);
    // A point on pixel edges, as the library's points are (whole pixels moved by -0.5): its
    // square [10, 11) x [19, 20) holds the centre of pixel (10, 19) by the top-left rule.
    line[0].x = 10.5f;
    line[0].y = 19.5f;
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_POINTLIST, 1, line, sizeof(Vertex2D)), D3D_OK);
    EXPECT_EQ(Pixel(10, 19), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(11, 19), 0xFF000000u);
    // A vertex buffer draw, and a draw past the end of the buffer is refused.
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(Vertex2D), USAGE_DYNAMIC | USAGE_WRITEONLY,
                                       kFvf2D, POOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, LOCK_DISCARD), D3D_OK);
    for (auto& q : v) q.diffuse = 0xFF0000FFu;
    std::memcpy(data, v, sizeof v);
    vb->Unlock();
    dev_->SetStreamSource(0, vb, 0, sizeof(Vertex2D));
    ASSERT_EQ(dev_->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    dev_->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Flat shading takes each triangle's colour from its first vertex; the odd triangles of a
// strip are wound (v1, v3, v2), so their first vertex is v1, not v2.
TEST_F(RasterTest, FlatStripTrianglesTakeTheirFirstVertexColour) {
    UntexturedDiffuse();
    dev_->SetRenderState(RS_SHADEMODE, SHADE_FLAT);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    const float xy[5][2] = {{0, 0}, {0, 8}, {8, 0}, {8, 8}, {16, 0}};
    const uint32_t colours[5] = {0xFF000011u, 0xFF002200u, 0xFF330000u, 0xFF444444u, 0xFF555555u};
    Vertex2D v[5] = {};
    for (int i = 0; i < 5; ++i) {
        v[i].x = xy[i][0] - 0.5f;
        v[i].y = xy[i][1] - 0.5f;
        v[i].rhw = 1;
        v[i].diffuse = colours[i];
    }
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLESTRIP, 3, v, sizeof(Vertex2D)), D3D_OK);
    EXPECT_EQ(Pixel(1, 1), colours[0]);  // (v0, v1, v2)
    EXPECT_EQ(Pixel(6, 6), colours[1]);  // (v1, v3, v2)
    EXPECT_EQ(Pixel(9, 1), colours[2]);  // (v2, v3, v4)
}

// A vertex far beyond the guard band no longer loses the triangle: it is clipped, and what is
// visible equals the same triangle with a near vertex on the same edges, pixel for pixel. One
// case covers the screen with a 1:1 textured triangle (the one-stage path), the other cuts the
// screen along a diagonal between two near vertices with a Gouraud gradient (the per-pixel
// path) whose colour is 128 + x - y, so every pixel has an exact value.
TEST_F(RasterTest, TrianglesWithFarVerticesAreClippedNotDropped) {
    std::vector<uint32_t> pix(kW * kH);
    for (size_t i = 0; i < pix.size(); ++i) pix[i] = uint32_t(i * 0x00030507u) | 0xFF000000u;
    Texture* tex = MakeTexture(kW, kH, pix);
    struct Corner {
        float x, y, u, v;
    };
    auto red = [](float x, float y) { return 0xFF000000u | uint32_t(128 + x - y) << 16; };
    struct Case {
        const char* name;
        bool textured;
        Corner far[3], near[3];
    } cases[] = {
        {"screen-covering, textured",
         true,
         {{-0.5f, -0.5f, 0, 0},
          {kW * 1024 - 0.5f, -0.5f, 1024, 0},
          {-0.5f, kH * 1024 - 0.5f, 0, 1024}},
         {{-0.5f, -0.5f, 0, 0}, {kW * 2 - 0.5f, -0.5f, 2, 0}, {-0.5f, kH * 2 - 0.5f, 0, 2}}},
        {"diagonal, Gouraud",
         false,
         {{-10, 60, 0, 0}, {70, -20, 0, 0}, {-100000, -100000, 0, 0}},
         {{-10, 60, 0, 0}, {70, -20, 0, 0}, {-10, -20, 0, 0}}},
    };
    for (const Case& c : cases) {
        if (c.textured) {
            dev_->SetTexture(0, tex);
            dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
            dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        } else {
            dev_->SetTexture(0, nullptr);
            UntexturedDiffuse();
        }
        std::vector<uint32_t> drawn[2];
        int covered = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const Corner* corners = pass == 0 ? c.near : c.far;
            Vertex2D v[3] = {};
            for (int i = 0; i < 3; ++i) {
                v[i].x = corners[i].x;
                v[i].y = corners[i].y;
                v[i].rhw = 1;
                v[i].diffuse = red(corners[i].x, corners[i].y);
                v[i].uv[0][0] = corners[i].u;
                v[i].uv[0][1] = corners[i].v;
            }
            dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
            ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(Vertex2D)), D3D_OK);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) drawn[pass].push_back(Pixel(x, y));
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t got = drawn[1][y * kW + x], want = drawn[0][y * kW + x];
                ASSERT_EQ(got, want) << c.name << " " << x << "," << y;
                covered += got != 0xFF000000u;
            }
        if (c.textured) {
            EXPECT_EQ(drawn[1], pix) << c.name;
        } else {
            EXPECT_EQ(drawn[1][5 * kW + 3], red(3, 5)) << c.name;  // x + y < 50: inside
            EXPECT_EQ(drawn[1][40 * kW + 30], 0xFF000000u) << c.name;
            EXPECT_GT(covered, 1000) << c.name;
        }
    }
    dev_->SetTexture(0, nullptr);
    tex->Release();

    // Two triangles sharing an edge to the same far vertex cut it at the same point: under
    // additive blending the screen they cover together shows neither a gap nor a pixel drawn
    // twice.
    UntexturedDiffuse();
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    const float fan[4][2] = {{-100000, 30}, {70, -20}, {70, 20.3f}, {70, 60}};
    Vertex2D v[4] = {};
    for (int i = 0; i < 4; ++i) {
        v[i].x = fan[i][0];
        v[i].y = fan[i][1];
        v[i].rhw = 1;
        v[i].diffuse = 0x00000001u;
    }
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(x, y) & 0xFF, 1u) << x << "," << y;
}

// A line reaching far beyond the target, from one or both ends and in either direction, draws
// exactly the pixels of the line that lie on the target: along the major axis every pixel
// centre, across it the nearest pixel. The lines' slopes keep every crossing a quarter pixel
// away from a rounding edge. One that passes by the target draws nothing.
TEST_F(RasterTest, LinesReachingFarBeyondTheTargetDrawTheirVisiblePart) {
    struct Case {
        const char* name;
        float ax, ay, bx, by;
        bool xMajor;
        int start;  // the first major-axis pixel the line reaches
        // Its minor coordinate at a major-axis pixel, or none for a line that misses.
        double (*minor)(double major);
    } cases[] = {
        {"horizontal through", -100000, 5, 100000, 5, true, 0, [](double) { return 5.0; }},
        {"slope 1/2 through", -100000, -49987.75f, 100000, 50012.25f, true, 0,
         [](double x) { return 12.25 + x / 2; }},
        {"slope 1/2 backwards", 100000, 50012.25f, -100000, -49987.75f, true, 0,
         [](double x) { return 12.25 + x / 2; }},
        {"from inside out", 10, 40.25f, 200010, -99959.75f, true, 10,
         [](double x) { return 40.25 - (x - 10) / 2; }},
        {"steep through", 20.125f - 25000, -100000, 20.125f + 25000, 100000, false, 0,
         [](double y) { return 20.125 + y / 4; }},
        {"passing by", -100000, 1000, 100000, 1000.5f, true, 0, nullptr},
    };
    UntexturedDiffuse();
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
        Vertex2D line[2] = {};
        line[0].x = c.ax;
        line[0].y = c.ay;
        line[1].x = c.bx;
        line[1].y = c.by;
        line[0].rhw = line[1].rhw = 1;
        line[0].diffuse = line[1].diffuse = 0xFFFFFFFFu;
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_LINELIST, 1, line, sizeof(Vertex2D)), D3D_OK);
        int lit = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool on = false;
                int major = c.xMajor ? x : y;
                if (c.minor && major >= c.start) {
                    double across = std::floor(c.minor(major) + 0.5);
                    on = (c.xMajor ? y : x) == int(across);
                }
                lit += on;
                ASSERT_EQ(Pixel(x, y), on ? 0xFFFFFFFFu : 0xFF000000u)
                    << c.name << " " << x << "," << y;
            }
        if (c.minor) {
            EXPECT_GT(lit, 10) << c.name;
        }
    }
}

// A call drawn n times over gives the bytes of n separate calls: for a quad blended in one walk
// (fan, strip, two-triangle list, a turned quad), and for the calls that cannot be (primitives
// that overlap, a target that is also the texture read) or whose repeats are idempotent or
// additive (a copy, one-one blending, lines and points).
TEST_F(RasterTest, RepeatedDrawMatchesSeparateDraws) {
    constexpr int tw = 16, th = 12;
    std::vector<uint32_t> pix(tw * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            pix[y * tw + x] = (x + y) % 5 == 0
                                  ? 0u
                                  : uint32_t((x * 37 + y * 11) % 256) << 24 |
                                        uint32_t(x * 16) << 16 | 0xFF00u | uint32_t(y * 20);
    Texture* tex = MakeTexture(tw, th, pix);
    Texture* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt,
                                  nullptr),
              D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    Surface* sys = nullptr;
    ASSERT_EQ(
        dev_->CreateOffscreenPlainSurface(kW, kH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr),
        D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(0, rts), D3D_OK);

    auto vertex = [](float x, float y, float u, float v, uint32_t colour) {
        Vertex2D p = {};
        p.x = x;
        p.y = y;
        p.rhw = 1;
        p.diffuse = colour;
        p.uv[0][0] = u;
        p.uv[0][1] = v;
        return p;
    };
    const uint32_t tint = 0xC0FF8040u;
    const Vertex2D a = vertex(3.5f, 2.5f, 0, 0, tint), b = vertex(3.5f + tw, 2.5f, 1, 0, tint),
                   c = vertex(3.5f + tw, 2.5f + th, 1, 1, tint),
                   d = vertex(3.5f, 2.5f + th, 0, 1, tint);
    const Vertex2D e = vertex(9.5f, 6.5f, 0, 0, tint), f = vertex(9.5f + tw, 6.5f, 1, 0, tint),
                   g = vertex(9.5f + tw, 6.5f + th, 1, 1, tint);
    const Vertex2D turned[4] = {vertex(20.2f, 3.1f, 0, 0, tint), vertex(38.7f, 9.4f, 1, 0, tint),
                                vertex(31.9f, 28.8f, 1, 1, tint), vertex(13.6f, 22.3f, 0, 1, tint)};
    enum Blend { kSourceAlpha, kOneOne, kCopy };
    struct Case {
        const char* what;
        PrimitiveType type;
        std::vector<Vertex2D> vertices;
        uint32_t primitives;
        Blend blend;
        bool readsTarget;
    } cases[] = {
        {"fan quad", PT_TRIANGLEFAN, {a, b, c, d}, 2, kSourceAlpha, false},
        {"strip quad", PT_TRIANGLESTRIP, {a, b, d, c}, 2, kSourceAlpha, false},
        {"list quad", PT_TRIANGLELIST, {a, b, c, a, c, d}, 2, kSourceAlpha, false},
        {"turned quad",
         PT_TRIANGLEFAN,
         {turned[0], turned[1], turned[2], turned[3]},
         2,
         kSourceAlpha,
         false},
        {"one triangle", PT_TRIANGLELIST, {a, b, c}, 1, kSourceAlpha, false},
        {"overlapping triangles", PT_TRIANGLELIST, {a, b, c, e, f, g}, 2, kSourceAlpha, false},
        {"the same triangle twice", PT_TRIANGLELIST, {a, b, c, a, b, c}, 2, kSourceAlpha, false},
        {"overlapping quads",
         PT_TRIANGLELIST,
         {a, b, c, a, c, d, e, f, g, e, g, d},
         4,
         kSourceAlpha,
         false},
        {"quad reading its target", PT_TRIANGLEFAN, {a, b, c, d}, 2, kSourceAlpha, true},
        {"additive quad", PT_TRIANGLEFAN, {a, b, c, d}, 2, kOneOne, false},
        {"copied quad", PT_TRIANGLEFAN, {a, b, c, d}, 2, kCopy, false},
        {"line", PT_LINELIST, {a, g}, 1, kSourceAlpha, false},
        {"point", PT_POINTLIST, {e}, 1, kOneOne, false},
    };
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    dev_->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    auto picture = [&](const Case& k, uint32_t times, uint32_t calls) {
        const Rect left{0, 0, kW / 2, kH}, right{kW / 2, 0, kW, kH};
        EXPECT_EQ(dev_->ColorFill(rts, &left, 0x40102030u), D3D_OK);
        EXPECT_EQ(dev_->ColorFill(rts, &right, 0xA0F0E0D0u), D3D_OK);
        dev_->SetTexture(0, k.readsTarget ? static_cast<BaseTexture*>(rt) : tex);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, k.blend != kCopy);
        dev_->SetRenderState(RS_SRCBLEND, k.blend == kOneOne ? BLEND_ONE : BLEND_SRCALPHA);
        dev_->SetRenderState(RS_DESTBLEND, k.blend == kOneOne ? BLEND_ONE : BLEND_INVSRCALPHA);
        dev_->SetDrawRepeat(times);
        for (uint32_t i = 0; i < calls; ++i)
            EXPECT_EQ(
                dev_->DrawPrimitiveUP(k.type, k.primitives, k.vertices.data(), sizeof(Vertex2D)),
                D3D_OK);
        dev_->SetDrawRepeat(1);
        EXPECT_EQ(dev_->GetRenderTargetData(rts, sys), D3D_OK);
        LockedRect lr;
        EXPECT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
        const auto* p = static_cast<const uint32_t*>(lr.pBits);
        std::vector<uint32_t> out(p, p + kW * kH);
        sys->UnlockRect();
        return out;
    };
    for (const Case& k : cases) {
        for (uint32_t n : {2u, 7u}) {
            const std::vector<uint32_t> separate = picture(k, 1, n), repeated = picture(k, n, 1);
            for (int i = 0; i < kW * kH; ++i)
                ASSERT_EQ(repeated[i], separate[i])
                    << k.what << " x" << n << " at " << i % kW << "," << i / kW;
        }
    }
    dev_->SetTexture(0, nullptr);
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    dev_->SetRenderTarget(0, bb);
    bb->Release();
    sys->Release();
    rts->Release();
    rt->Release();
    tex->Release();
}

// A clear of the whole target is left out when the draw that follows covers every pixel with a
// colour that does not depend on the target. Each case draws once after a clear whose pixels
// were made to land first (a one-pixel clear in the same colour after it) and once after the
// clear alone: the pictures must agree, whether or not the case may leave the clear out. The
// targets start from a pattern, so a clear wrongly left out shows.
TEST_F(RasterTest, DrawAfterAWholeClearMatchesTheClearDoneFirst) {
    constexpr int kTw = kW, kTh = kH;
    std::vector<uint32_t> opaque(kTw * kTh), holed, pattern(kTw * kTh);
    for (int i = 0; i < kTw * kTh; ++i) {
        opaque[i] = 0xFF000000u | uint32_t(i * 0x00030507u & 0xFFFFFF);
        pattern[i] = uint32_t(i * 0x05030201u);
    }
    holed = opaque;
    holed[7 * kTw + 9] = 0x00123456u;    // one clear texel
    holed[20 * kTw + 30] = 0x80123456u;  // one half-transparent texel
    Texture* texOpaque = MakeTexture(kTw, kTh, opaque);
    Texture* texHoled = MakeTexture(kTw, kTh, holed);
    Texture* texNoAlpha = MakeTexture(kTw, kTh, holed, FMT_X8R8G8B8);

    struct Case {
        const char* name;
        Texture* texture;  // null: the target itself
        std::function<void()> states;
        float x[4], y[4];  // the fan's corners
        uint32_t diffuse = 0xFFFFFFFFu;
    };
    const float l = -0.5f, t = -0.5f, r = kW - 0.5f, b = kH - 0.5f;
    auto none = [] {};
    auto blend = [this] {
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    };
    const Case cases[] = {
        {"opaque texture blended", texOpaque, blend, {l, r, r, l}, {t, t, b, b}},
        {"copy of a see-through texture", texHoled, none, {l, r, r, l}, {t, t, b, b}},
        {"see-through texture blended", texHoled, blend, {l, r, r, l}, {t, t, b, b}},
        {"texture without alpha blended", texNoAlpha, blend, {l, r, r, l}, {t, t, b, b}},
        {"faded opaque texture", texOpaque, blend, {l, r, r, l}, {t, t, b, b}, 0xC0FFFFFFu},
        {"corners listed the other way", texOpaque, blend, {l, l, r, r}, {t, b, b, t}},
        {"corners starting bottom right", texOpaque, blend, {r, l, l, r}, {b, b, t, t}},
        {"bow tie", texOpaque, blend, {l, r, l, r}, {t, t, b, b}},
        {"larger than the target", texOpaque, blend, {-9, 90, 90, -9}, {-7, -7, 60, 60}},
        {"left edge past the first centre", texOpaque, blend, {0.01f, r, r, 0.01f}, {t, t, b, b}},
        {"left edge snapped onto the first centre",
         texOpaque,
         blend,
         {0.001f, r, r, 0.001f},
         {t, t, b, b}},
        {"top edge on the first centre", texOpaque, blend, {l, r, r, l}, {0, 0, b, b}},
        {"right edge on the last centre",
         texOpaque,
         blend,
         {l, kW - 1.0f, kW - 1.0f, l},
         {t, t, b, b}},
        {"bottom edge a subpixel short",
         texOpaque,
         blend,
         {l, r, r, l},
         {t, t, kH - 1.0f + 1 / 256.0f, kH - 1.0f + 1 / 256.0f}},
        {"turned a little", texOpaque, blend, {-2, r + 1, r + 2, -1}, {-1, -2, b + 1, b + 2}},
        {"culled",
         texOpaque,
         [&] {
             blend();
             dev_->SetRenderState(RS_CULLMODE, CULL_CW);
         },
         {l, r, r, l},
         {t, t, b, b}},
        {"scissored",
         texOpaque,
         [&] {
             blend();
             Rect scissor{1, 0, kW, kH};
             dev_->SetScissorRect(&scissor);
             dev_->SetRenderState(RS_SCISSORTESTENABLE, 1);
         },
         {l, r, r, l},
         {t, t, b, b}},
        {"smaller viewport",
         texOpaque,
         [&] {
             blend();
             Viewport vp{0, 0, kW, kH - 1, 0, 1};
             dev_->SetViewport(&vp);
         },
         {l, r, r, l},
         {t, t, b, b}},
        {"alpha test",
         texOpaque,
         [&] {
             dev_->SetRenderState(RS_ALPHATESTENABLE, 1);
             dev_->SetRenderState(RS_ALPHAFUNC, CMP_LESS);
             dev_->SetRenderState(RS_ALPHAREF, 0x80);
         },
         {l, r, r, l},
         {t, t, b, b}},
        {"border beyond the texture",
         texOpaque,
         [&] {
             blend();
             dev_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_BORDER);
             dev_->SetSamplerState(0, SAMP_BORDERCOLOR, 0x00FF0000u);
         },
         {l, 2 * r, 2 * r, l},
         {t, t, b, b}},
        {"additive",
         texOpaque,
         [&] {
             dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
             dev_->SetRenderState(RS_SRCBLEND, BLEND_ONE);
             dev_->SetRenderState(RS_DESTBLEND, BLEND_ONE);
         },
         {l, r, r, l},
         {t, t, b, b}},
        {"the target sampled", nullptr, blend, {l, r, r, l}, {t, t, b, b}},
    };

    Texture* targetTex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                  &targetTex, nullptr),
              D3D_OK);
    Surface* textureTarget = nullptr;
    targetTex->GetSurfaceLevel(0, &textureTarget);
    Surface* backBuffer = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &backBuffer);
    Texture* texPattern = MakeTexture(kW, kH, pattern);
    Surface* sys = nullptr;
    dev_->CreateOffscreenPlainSurface(kW, kH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr);

    auto draw = [&](const Case& c, Surface* target, bool landFirst) {
        dev_->SetRenderTarget(0, target);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        dev_->SetRenderState(RS_ALPHATESTENABLE, 0);
        dev_->SetRenderState(RS_SCISSORTESTENABLE, 0);
        dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
        dev_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
        dev_->SetTexture(0, nullptr);
        dev_->SetTexture(0, texPattern);
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        Quad(l, t, kW, kH, 0xFFFFFFFFu);
        const uint32_t colour = 0x40806020u;
        dev_->Clear(0, nullptr, CLEAR_TARGET, colour, 1.0f, 0);
        if (landFirst) {
            Rect one{0, 0, 1, 1};
            dev_->Clear(1, &one, CLEAR_TARGET, colour, 1.0f, 0);
        }
        dev_->SetTexture(0, c.texture ? c.texture : targetTex);
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        c.states();
        Vertex2D v[4] = {};
        for (int i = 0; i < 4; ++i)  // the texture follows the position: 1:1 where it can be
            v[i] = {c.x[i], c.y[i], 0, 1, c.diffuse, {{(c.x[i] - l) / kW, (c.y[i] - t) / kH}}};
        EXPECT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
        Viewport full{0, 0, kW, kH, 0, 1};
        dev_->SetViewport(&full);
        return TargetPixels(target, sys);
    };
    for (const Case& c : cases)
        for (Surface* target : {backBuffer, textureTarget}) {
            if (!c.texture && target == backBuffer) continue;
            const std::vector<uint32_t> first = draw(c, target, true),
                                        later = draw(c, target, false);
            for (int i = 0; i < kW * kH; ++i)
                ASSERT_EQ(later[i], first[i])
                    << c.name << (target == backBuffer ? " back buffer" : " texture") << " at "
                    << i % kW << "," << i / kW;
        }
    dev_->SetRenderTarget(0, backBuffer);
    dev_->SetTexture(0, nullptr);
    for (Unknown* u : std::initializer_list<Unknown*>{sys, backBuffer, textureTarget, targetTex,
                                                      texPattern, texNoAlpha, texHoled, texOpaque})
        u->Release();
}

// A quad drawn as a fan or as a two-triangle list may be walked as one span a row where its two
// triangles meet (and an axis-aligned one with exact texel steps without the per-row work);
// each case draws the quad as a fan, as a list in the fan's order and as a list in the order a
// sprite gives it (top-left, top-right, bottom-right, then bottom-right, bottom-left,
// top-left), and compares each picture with the two triangles drawn by two calls over the same
// start. The texture has clear and part-clear texels next to opaque ones, and targets start
// with alpha bytes other than 255, where the blend's grouping shows.
TEST_F(RasterTest, QuadDrawsAsItsTwoTriangles) {
    constexpr int kTw = 37, kTh = 23;
    std::vector<uint32_t> texels(kTw * kTh), start(kW * kH);
    for (int y = 0; y < kTh; ++y)
        for (int x = 0; x < kTw; ++x) {
            uint32_t a = (x * 7 + y * 3) % 11 < 4 ? 0 : (x + y) % 5 == 0 ? 0x60 : 0xFF;
            texels[y * kTw + x] = a << 24 | uint32_t((x * 0x0B0503 + y * 0x010307) & 0xFFFFFF);
        }
    for (int i = 0; i < kW * kH; ++i) start[i] = uint32_t(i * 0x01050309u + 0x11);
    Texture* tex = MakeTexture(kTw, kTh, texels);
    Texture* targetTex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                  &targetTex, nullptr),
              D3D_OK);
    Texture* startTex = MakeTexture(kW, kH, start);
    Surface* textureTarget = nullptr;
    targetTex->GetSurfaceLevel(0, &textureTarget);
    Surface* backBuffer = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &backBuffer);
    Surface* sys = nullptr;
    dev_->CreateOffscreenPlainSurface(kW, kH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr);

    struct Case {
        const char* name;
        float x, y, w, h;  // the quad, turned by `turn` radians about its centre
        float turn = 0;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        uint32_t diffuse = 0xFFFFFFFFu;
        uint32_t filter = TEXF_POINT;
        bool scissor = false;
        bool sampleTarget = false;
        bool bentCorner = false;  // the bottom-right corner's texel moved off the parallelogram
    };
    const float tw = kTw, th = kTh;
    const Case cases[] = {
        {"1:1", 3 - 0.5f, 2 - 0.5f, tw, th},
        {"1:1 bilinear", 3 - 0.5f, 2 - 0.5f, tw, th, 0, 0, 0, 1, 1, 0xFFFFFFFFu, TEXF_LINEAR},
        {"1:1 faded", 20 - 0.5f, 9 - 0.5f, tw, th, 0, 0, 0, 1, 1, 0xC8FFFFFFu},
        {"1:1 tinted and faded", 20 - 0.5f, 9 - 0.5f, tw, th, 0, 0, 0, 1, 1, 0x80FF8040u},
        {"subpixel offset", 3.3f, 2.7f, tw, th},
        {"subpixel offset bilinear", 3.3f, 2.7f, tw, th, 0, 0, 0, 1, 1, 0xFFFFFFFFu, TEXF_LINEAR},
        {"quarter subpixels", 5.25f, 1.75f, tw, th, 0, 0, 0, 1, 1, 0xC8FFFFFFu},
        {"scaled up", 1.5f, 0.5f, tw * 1.5f, th * 1.7f},
        {"scaled up bilinear", 1.5f, 0.5f, tw * 1.5f, th * 1.7f, 0, 0, 0, 1, 1, 0xFFFFFFFFu,
         TEXF_LINEAR},
        {"scaled down", 4.5f, 3.5f, tw * 0.6f, th * 0.7f},
        {"mirrored", 3 - 0.5f, 2 - 0.5f, tw, th, 0, 1, 0, 0, 1},
        {"part of the texture, wrapping", 0.5f, 0.5f, 50, 40, 0, 0.3f, 0.2f, 1.9f, 2.1f},
        {"turned", 10, 6, tw, th, 0.3f},
        {"turned a quarter", 10, 6, tw, th, 1.5707964f},
        {"half off the target", -17.5f, 30.5f, tw, th},
        {"off the right and bottom", 40.25f, 33.5f, tw, th, 0, 0, 0, 1, 1, 0xC8FFFFFFu},
        {"scissored", 3 - 0.5f, 2 - 0.5f, tw, th, 0, 0, 0, 1, 1, 0xFFFFFFFFu, TEXF_POINT, true},
        {"the target sampled", 3 - 0.5f, 2 - 0.5f, tw, th, 0, 0, 0, 1, 1, 0xC8FFFFFFu, TEXF_POINT,
         false, true},
        {"thin", 3 - 0.5f, 2 - 0.5f, tw, 1},
        {"tall and narrow", 3 - 0.5f, 2 - 0.5f, 2, 40},
        {"scaled by two", 2 - 0.5f, 1 - 0.5f, tw * 2, th * 2},
        {"half a texel a pixel", 2 - 0.5f, 1 - 0.5f, tw / 2, th / 2},
        {"on pixel centres", 3, 2, tw, th},
        {"a texel off, bilinear", 2.5f, 3.5f, tw, th, 0, 1 / tw, 1 / th, 1 + 1 / tw, 1 + 1 / th,
         0xFFFFFFFFu, TEXF_LINEAR},
        {"wider than the target", -9.5f, 4.5f, 90, th, 0, 0, 0, 90 / tw, 1},
        {"scissored on pixel centres", 3, 2, tw, th, 0, 0, 0, 1, 1, 0xC8FFFFFFu, TEXF_POINT, true},
        {"no texel mapping of one quad", 3 - 0.5f, 2 - 0.5f, tw, th, 0, 0, 0, 1, 1, 0xFFFFFFFFu,
         TEXF_POINT, false, false, true},
    };
    // Starts: the back buffer cleared (every alpha 255), the back buffer written through a lock
    // (alpha bytes of all sorts) and the texture target drawn into.
    enum Start { kCleared, kLocked, kTexture };
    // The quad as a fan, or one of two lists of its triangles, drawn by one call or, for the
    // lists, by one call a triangle.
    enum Form { kFan, kFanList, kSpriteList };
    auto draw = [&](const Case& c, Start from, Form form, bool oneCall) {
        Surface* target = from == kTexture ? textureTarget : backBuffer;
        dev_->SetRenderTarget(0, target);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        dev_->SetRenderState(RS_SCISSORTESTENABLE, 0);
        dev_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
        dev_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        LockedRect lr;
        if (from == kCleared) {
            dev_->Clear(0, nullptr, CLEAR_TARGET, 0x00203040u, 1.0f, 0);
        } else if (from == kLocked) {
            EXPECT_EQ(backBuffer->LockRect(&lr, nullptr, 0), D3D_OK);
            for (int y = 0; y < kH; ++y)
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &start[y * kW], kW * 4);
            backBuffer->UnlockRect();
        } else {
            dev_->SetTexture(0, startTex);
            Quad(-0.5f, -0.5f, kW, kH, 0xFFFFFFFFu);
        }
        dev_->SetTexture(0, c.sampleTarget ? targetTex : tex);
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        dev_->SetSamplerState(0, SAMP_MAGFILTER, c.filter);
        dev_->SetSamplerState(0, SAMP_MINFILTER, c.filter);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        if (c.scissor) {
            Rect scissor{5, 4, 29, 20};
            dev_->SetScissorRect(&scissor);
            dev_->SetRenderState(RS_SCISSORTESTENABLE, 1);
        }
        const float px[4] = {0, c.w, c.w, 0}, py[4] = {0, 0, c.h, c.h};
        const float pu[4] = {c.u0, c.u1, c.u1, c.u0}, pv[4] = {c.v0, c.v0, c.v1, c.v1};
        const float cs = std::cos(c.turn), sn = std::sin(c.turn);
        Vertex2D v[4] = {};
        for (int i = 0; i < 4; ++i) {
            const float dx = px[i] - c.w / 2, dy = py[i] - c.h / 2;
            v[i] = {c.x + c.w / 2 + dx * cs - dy * sn,
                    c.y + c.h / 2 + dx * sn + dy * cs,
                    0,
                    1,
                    c.diffuse,
                    {{pu[i], pv[i]}}};
        }
        if (c.bentCorner) v[2].uv[0][0] += 0.25f;
        const Vertex2D fanList[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        const Vertex2D spriteList[6] = {v[0], v[1], v[2], v[2], v[3], v[0]};
        const Vertex2D* list = form == kSpriteList ? spriteList : fanList;
        if (form == kFan) {
            EXPECT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
        } else if (oneCall) {
            EXPECT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLELIST, 2, list, sizeof(Vertex2D)), D3D_OK);
        } else {
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLELIST, 1, list + 3 * k, sizeof(Vertex2D)),
                          D3D_OK);
        }
        return TargetPixels(target, sys);
    };
    for (const Case& c : cases)
        for (Start from : {kCleared, kLocked, kTexture}) {
            if (c.sampleTarget && from != kTexture) continue;
            for (Form form : {kFan, kFanList, kSpriteList}) {
                // A fan's triangles are those of the list in its order.
                const Form listed = form == kFan ? kFanList : form;
                const std::vector<uint32_t> two = draw(c, from, listed, false),
                                            joined = draw(c, from, form, true);
                for (int i = 0; i < kW * kH; ++i)
                    ASSERT_EQ(joined[i], two[i]) << c.name << " from " << from << " as form "
                                                 << form << " at " << i % kW << "," << i / kW;
            }
        }
    dev_->SetRenderTarget(0, backBuffer);
    dev_->SetTexture(0, nullptr);
    for (Unknown* u :
         std::initializer_list<Unknown*>{sys, backBuffer, textureTarget, startTex, targetTex, tex})
        u->Release();
}

}  // namespace d3dtest
