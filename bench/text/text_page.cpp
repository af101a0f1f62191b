// Text benchmark, the engine's page: a 200-character Japanese page with ruby set on "0text"
// (laid out, every glyph rasterised into its own texture) and composed into the text layer and
// onto the screen, shown at once and typed out frame by frame, against FreeType's bare
// load-and-render of the page's distinct base and ruby glyphs in the same run.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench/text/glyph_sheets.h"
#include "engine/display/text.h"
#include "engine/display/text_layer.h"
#include "engine/script/system.h"
#include "engine/widgets/input.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_file.h"
#include "platform/gdi/gdi_bare.h"

namespace {

constexpr int32_t kSize = 24, kRubySize = 12;
constexpr int kRounds = 20;
// 200 base characters, 40 of them under ruby.
constexpr const char kPage[] =
    "[春/はる]の[夕暮/ゆうぐ]れ、[駅前/えきまえ]の[古/ふる]い[書店/しょてん]で[彼女/かのじょ]は"
    "一冊の[詩集/ししゅう]を手に取った。[表紙/ひょうし]は色褪せ、角はすっかり丸くな"
    "っている。「この本、昔どこかで読んだ気がするの」と彼女は小さく笑った。僕は答えられずに、窓の"
    "外を流れる人々を[眺/なが]めていた。[雨/あめ]が降り始め、店の灯りが[路面/ろめん]に[滲/にじ]ん"
    "でいく。遠くで[電車/でんしゃ]の音が響き、時計の[針/はり]は静かに七時を指していた。彼女はページ"
    "をめくりながら、忘れていた[約束/やくそく]のことを、ゆっくりと思い出そうとしていた。雨の夜。";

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

// The distinct codes of the base text and of the ruby readings of a marked-up page.
void SplitCodes(const char* page, std::set<uint16_t>& base, std::set<uint16_t>& ruby,
                size_t& baseCount) {
    bool inRuby = false;
    baseCount = 0;
    for (const char* p = page; *p;) {
        uint16_t code = 0;
        int n = Vesk::ReadSjisChar(p, &code);
        p += n;
        if (n == 1 && (code == '[' || code == ']')) {
            inRuby = false;
            continue;
        }
        if (n == 1 && code == '/') {
            inRuby = true;
            continue;
        }
        if (inRuby) {
            ruby.insert(code);
        } else {
            base.insert(code);
            ++baseCount;
        }
    }
}

void Frame(QVTextLayer* t) {
    Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr);
    Vesk3D::BeginScene();
    t->Draw();
    Vesk3D::EndScene();
}

}  // namespace

namespace TextBench {

bool TextPage() {
    auto& s = QVSystem::State();
    s.width = 640;
    s.height = 480;
    s.frameRate = 60;
    QVText::InitDefaultStyle();
    QVInput::Init();
    QVTextLayer* t = nullptr;
    if (!QVText::Create("0text", 1000, true, true, &t)) return false;
    t->SetFontSize(kSize);
    t->SetRubySize(kRubySize);
    t->SetPosition(20, 20);
    t->lineSize = 600;
    Vesk3D::SetBlendMode(1);

    std::set<uint16_t> baseSet, rubySet;
    size_t baseCount = 0;
    SplitCodes(kPage, baseSet, rubySet, baseCount);
    const std::vector<uint16_t> base(baseSet.begin(), baseSet.end());
    const std::vector<uint16_t> ruby(rubySet.begin(), rubySet.end());
    gdi::bench::BareRenderer bareBase("ＭＳ ゴシック", kSize), bareRuby("ＭＳ ゴシック", kRubySize);
    if (!bareBase.IsOpen() || !bareRuby.IsOpen()) return false;
    bareBase.Prepare(base.data(), base.size());
    bareRuby.Prepare(ruby.data(), ruby.size());

    bool ok = true;
    // The whole page at once: set-text, one typewriter step, one composed frame.
    auto atOnce = [&] {
        t->speed = t->interval = 0;
        ok = ok && t->SetText(kPage, kClickWaitKeep, 0, 1);
        t->Update();
        Frame(t);
    };
    uint64_t pixels = 0;
    auto theirs = [&] { pixels += bareBase.RenderAll(true) + bareRuby.RenderAll(true); };
    atOnce();
    theirs();
    const size_t chars = t->chars.size();
    double pageMs = 1e30, theirsMs = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        pageMs = std::min(pageMs, Time(atOnce));
        theirsMs = std::min(theirsMs, Time(theirs));
    }

    // Typed out at 40 ms a character: every frame a typewriter step and a composed frame.
    int frames = 0;
    auto typed = [&] {
        t->speed = 40;
        ok = ok && t->SetText(kPage, kClickWaitKeep, 0, 1);
        frames = 0;
        while (t->shownCount < t->chars.size() && frames < 100000) {
            t->Update();
            Frame(t);
            ++frames;
        }
    };
    // Where the page's time goes: set-text (layout, rasterising, a texture a glyph), the first
    // frame (every glyph composed into the layers) and a frame after it (the layers alone).
    double setMs = 1e30, composeMs = 1e30, againMs = 1e30;
    auto set = [&] { ok = ok && t->SetText(kPage, kClickWaitKeep, 0, 1); };
    auto step = [&] { t->Update(); };
    auto frame = [&] { Frame(t); };
    for (int i = 0; i < kRounds; ++i) {
        t->speed = t->interval = 0;
        setMs = std::min(setMs, Time(set));
        step();
        composeMs = std::min(composeMs, Time(frame));
        againMs = std::min(againMs, Time(frame));
    }
    double typedMs = 1e30;
    for (int i = 0; i < 3; ++i) typedMs = std::min(typedMs, Time(typed));
    QVText::ReleaseAll(false);
    QVText::ReleaseDefaultFont();
    if (!ok || pixels == 0 || chars == 0 || frames == 0) return false;

    std::printf(
        "figure engine page of %zu characters with ruby (%zu distinct, %zu ruby) set and "
        "composed at once: %.3f ms\n",
        baseCount, base.size(), ruby.size(), pageMs);
    std::printf(
        "figure engine page set-text %.3f ms, first composed frame %.3f ms, next frame %.3f ms\n",
        setMs, composeMs, againMs);
    std::printf("figure FreeType bare rendering of the page's %zu distinct glyphs: %.3f ms\n",
                base.size() + ruby.size(), theirsMs);
    std::printf("figure engine page typed out: %d frames, %.3f ms, %.3f ms a typed frame\n", frames,
                typedMs, typedMs / frames);
    std::printf("ratio engine page vs FreeType bare rendering: %.2f (goal <= 3)\n",
                pageMs / theirsMs);
    return true;
}

}  // namespace TextBench
