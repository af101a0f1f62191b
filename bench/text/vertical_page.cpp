// Text benchmark, vertical page: the engine's layout of a 200-character page with ruby in
// columns (IPAGothic, 24 pixels, every glyph rendered into its texture), against the same page
// laid out in lines in the same run.
#include "bench/text/vertical_page.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "engine/display/text.h"
#include "engine/script/system.h"
#include "engine/widgets/input.h"

namespace {

constexpr int kRounds = 15;
constexpr const char kPage[] =
    "春の[夕暮/ゆうぐ]れ、駅前の古い書店で彼女は一冊の[詩集/ししゅう]を手に取った。表紙は色褪せ"
    "、角はすっかり丸くなっている。「この本、昔どこかで読んだ気がするの」と彼女は小さく笑った。"
    "僕は答えられずに、窓の外を流れる人々を眺めていた。雨が降り始め、店の灯りが路面に滲んでいく"
    "。遠くで電車の音が響き、時計の針は静かに七時を指していた。彼女はページをめくりながら、忘れ"
    "ていた約束のことを、ゆっくりと思い出そうとしていた。雨の夜。";

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// Lays the page out once; its time in ms, or a negative value when it failed.
double LayOut(QVTextLayer& t) {
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    bool ok = t.SetText(kPage, 2, 1, 1);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return ok ? Ms(t0, t1) : -1.0;
}

}  // namespace

namespace TextBench {

bool VerticalPage() {
    QVSystem::State().width = 640;
    QVSystem::State().height = 480;
    QVText::InitDefaultStyle();
    QVInput::Init();
    QVTextLayer* t = nullptr;
    if (!QVText::Create("0text", 1000, true, true, &t)) return false;
    bool ok = t->font.CreateFont("ＭＳ ゴシック", 24, 0, 0) &&
              t->rubyFont.CreateFont("ＭＳ ゴシック", 12, 0, 0);
    double lines = 1e30, columns = 1e30;
    size_t characters = 0;
    for (int i = 0; ok && i < kRounds; ++i) {
        t->form = kFormHorizontal;
        t->SetPosition(20, 20);
        t->lineSize = 620;
        double h = LayOut(*t);
        t->SetForm(kFormVertical);
        t->SetPosition(620, 20);
        t->lineSize = 460;
        double v = LayOut(*t);
        characters = t->chars.size();
        ok = h >= 0 && v >= 0;
        lines = std::min(lines, h);
        columns = std::min(columns, v);
    }
    QVText::ReleaseAll(false);
    QVText::ReleaseDefaultFont();
    if (!ok) return false;
    std::printf("figure vertical page of %zu characters with ruby laid out: %.3f ms\n", characters,
                columns);
    std::printf("figure the same page laid out horizontally: %.3f ms\n", lines);
    std::printf("ratio vertical page vs horizontal page: %.2f (goal <= 1.5)\n", columns / lines);
    return true;
}

}  // namespace TextBench
