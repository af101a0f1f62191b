// Text benchmark, glyph sheets: a 200-character Japanese page rasterised into the glyph sheets
// of a text sprite set (IPAGothic through the GDI layer, grey levels, the engine's 24-pixel
// cells), against FreeType's bare load-and-render of the same distinct glyphs in the same run;
// and how many of the second page's characters come from the sheets without being rasterised.
#include "bench/text/glyph_sheets.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "library/core/vesk_file.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "platform/gdi/gdi_bare.h"
#include "platform/gdi/gdi_test.h"

namespace {

constexpr int32_t kSize = 24;
constexpr int kRounds = 30;
constexpr const char kPage[] =
    "春の夕暮れ、駅前の古い書店で彼女は一冊の詩集を手に取った。表紙は色褪せ、角はすっかり丸くな"
    "っている。「この本、昔どこかで読んだ気がするの」と彼女は小さく笑った。僕は答えられずに、窓の"
    "外を流れる人々を眺めていた。雨が降り始め、店の灯りが路面に滲んでいく。遠くで電車の音が響き、"
    "時計の針は静かに七時を指していた。彼女はページをめくりながら、忘れていた約束のことを、ゆっく"
    "りと思い出そうとしていた。雨の夜。";

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

template <class F>
double Time(F& f) {
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    f();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return Ms(t0, t1);
}

std::vector<uint16_t> Codes(const char* text) {
    std::vector<uint16_t> codes;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        codes.push_back(code);
    }
    return codes;
}

}  // namespace

namespace TextBench {

bool GlyphSheets() {
    VFONT font = VeskFont::Create("ＭＳ ゴシック", kSize, false, false);
    gdi::bench::BareRenderer bare("ＭＳ ゴシック", kSize);
    if (!font || !bare.IsOpen()) return false;
    const std::vector<uint16_t> codes = Codes(kPage);
    const std::set<uint16_t> distinct(codes.begin(), codes.end());
    const std::vector<uint16_t> glyphs(distinct.begin(), distinct.end());
    bare.Prepare(glyphs.data(), glyphs.size());

    bool built = true;
    auto ours = [&] {
        VFONTSPRITE set = VeskFontSprite2D::Create(kPage, 1, 6, font, false, true);
        built = built && set;
        VeskFontSprite2D::Release(set);
    };
    uint64_t pixels = 0;
    auto theirs = [&] { pixels += bare.RenderAll(true); };
    ours();
    theirs();
    double oursMs = 1e30, theirsMs = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        oursMs = std::min(oursMs, Time(ours));
        theirsMs = std::min(theirsMs, Time(theirs));
    }
    if (!built || pixels == 0) return false;

    // First page: every distinct character is rasterised once (measured and drawn from the same
    // rasterisation). Second page: the same text drawn from the set's sheets.
    gdi::test::ResetRasterisedGlyphs();
    VFONTSPRITE set =
        VeskFontSprite2D::Create(kPage, 1, 6 * int32_t(codes.size()), font, false, true);
    const uint64_t firstPage = gdi::test::RasterisedGlyphs();
    gdi::test::ResetRasterisedGlyphs();
    VeskFontSprite2D::Begin(set, 0);
    VeskFontSprite2D::DrawString(set, kPage, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0);
    VeskFontSprite2D::End(set);
    VeskFontSprite2D::Rendering(set);
    const uint64_t secondPage = gdi::test::RasterisedGlyphs();
    VeskFontSprite2D::Release(set);
    VeskFont::Release(font);

    std::printf(
        "figure page of %zu characters (%zu distinct) rasterised into glyph sheets: %.3f ms\n",
        codes.size(), glyphs.size(), oursMs);
    std::printf("figure FreeType bare rendering of the page's %zu distinct glyphs: %.3f ms\n",
                glyphs.size(), theirsMs);
    std::printf("figure glyphs rasterised for the first page: %llu (distinct characters %zu)\n",
                static_cast<unsigned long long>(firstPage), glyphs.size());
    std::printf("figure glyphs rasterised for the second page: %llu\n",
                static_cast<unsigned long long>(secondPage));
    std::printf("figure second page sheet hit rate: %.1f %%\n",
                100.0 * double(codes.size() - std::min<uint64_t>(secondPage, codes.size())) /
                    double(codes.size()));
    std::printf("ratio page into glyph sheets vs FreeType bare rendering: %.2f (goal <= 3)\n",
                oursMs / theirsMs);
    return true;
}

}  // namespace TextBench
