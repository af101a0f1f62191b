// Loads and tokenizes a generated 100,000-line script (read, comment removal, tokens) and
// prints the lines per second of the best of several runs, and the heap a loaded script keeps
// and needs while it loads, per byte of the script file (counted by the allocation functions),
// also for a script of nothing but one-letter tokens. The heap is set up as the programs set it
// (win::KeepFreedMemory).
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "engine/script/script.h"
#include "platform/win/win.h"

namespace {

constexpr int kLines = 100000;

size_t g_live = 0;
size_t g_peak = 0;

void* Allocate(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    g_live += malloc_usable_size(p);
    g_peak = std::max(g_peak, g_live);
    return p;
}

void Release(void* p) {
    if (p == nullptr) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

// <chrono> cannot be compiled with the Shift-JIS execution character set.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A mix of the lines a title is made of: texts, layers, expressions, labels, comments.
std::string GenerateScript() {
    const char* const kLines8[] = {
        "text \"今日はいい天気ですね。\\n散歩に行きましょう\", 12;",
        "layer bg, \"image\\\\bg_room.png\", 0, 0, 640, 480; // background",
        "count = count + 1;",
        "if count >= 10 && flag == 0;",
        "value score@3@4, total;",
        "label_a:",
        "/* a block\n   comment */ sound_play voice, 100;",
        "text_layer_font_color msg, 255, 128, 0x40;",
    };
    std::string s;
    s.reserve(kLines * 40);
    int lines = 0;
    for (int i = 0; lines < kLines; ++i) {
        const char* line = kLines8[i % 8];
        s += line;
        s += '\n';
        for (const char* p = line; *p; ++p) lines += (*p == '\n');
        ++lines;
    }
    s += "end;\n";
    return s;
}

}  // namespace

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

int main() {
    win::KeepFreedMemory();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qv_bench_tokenize_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string script = GenerateScript();
    std::ofstream("bench.txt", std::ios::binary) << script;

    double best = 1e9;
    size_t groups = 0, kept = 0, peak = 0;
    for (int run = 0; run < 10; ++run) {
        const size_t before = g_live;
        g_peak = g_live;
        double t0 = Now();
        QVScriptEntry* e = QVScriptList::Load("bench.txt");
        double t1 = Now();
        if (e == nullptr) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        kept = g_live - before;
        peak = g_peak - before;
        groups = e->second.lines.size();
        QVScriptList::ReleaseAll(false);
        best = std::min(best, t1 - t0);
    }
    // The densest kind of script: one-letter words and operators only.
    std::string dense;
    for (int i = 0; i < kLines; ++i) dense += "a=b+1;\n";
    std::ofstream("dense.txt", std::ios::binary) << dense;
    const size_t before = g_live;
    if (QVScriptList::Load("dense.txt") == nullptr) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    const size_t dense_kept = g_live - before;
    QVScriptList::ReleaseAll(false);
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    std::printf("measured: best of 10 loads, the heap set up as the programs set it\n");
    std::printf("figure tokenize groups: %zu groups\n", groups);
    std::printf("figure tokenize: %.0f lines/s\n", (kLines + 1) / best);
    std::printf("figure tokenized script memory: %.2f bytes per script byte\n",
                static_cast<double>(kept) / script.size());
    std::printf("figure tokenize peak memory: %.2f bytes per script byte\n",
                static_cast<double>(peak) / script.size());
    std::printf("figure tokenized dense script memory: %.2f bytes per script byte\n",
                static_cast<double>(dense_kept) / dense.size());
    return 0;
}
