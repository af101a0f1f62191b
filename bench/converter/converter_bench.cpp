// Converter speed: a generated project of 200 scripts and 100,000 lines with 200 MB of media is
// converted as a build would; reported in lines per second and media megabytes per second, and
// the packing time against copying the same bytes from file to file.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/qk_system.h"

namespace {

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

constexpr int kScripts = 200;
constexpr int kLinesPerScript = 500;
constexpr int kMediaFiles = 50;
constexpr size_t kMediaBytes = 4u << 20;  // 50 x 4 MB = 200 MB
constexpr int kRuns = 5;

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "qv_bench_converter";
    fs::remove_all(dir);
    fs::create_directories(dir / "scripts");
    fs::create_directories(dir / "media");
    {
        std::ofstream main(dir / "main.txt", std::ios::binary);
        main << "value a, b;\ncreate_window;\n";
        for (int i = 0; i < kLinesPerScript - 3; ++i) main << "calc a = a + " << i << " * b;\n";
        main << "end;\n";
    }
    for (int s = 1; s < kScripts; ++s) {
        std::ofstream out(dir / "scripts" / ("s" + std::to_string(s) + ".txt"), std::ios::binary);
        out << "function f" << s << ";\n";
        for (int i = 0; i + 5 <= kLinesPerScript - 2; i += 5) {
            out << "if a > " << i << ";\n  text \"line " << i << "\", a;\nelse;\n";
            out << "  layer_show " << i << ", 1;\nendif;\n";
        }
        out << "function_end;\n";
    }
    std::string bytes(kMediaBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    for (int m = 0; m < kMediaFiles; ++m)
        std::ofstream(dir / "media" / ("p" + std::to_string(m) + ".png"), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    if (::chdir(dir.c_str()) != 0) return 1;

    // Scripts alone, then media alone, so each rate has its own time; packing and its anchor
    // take turns, and each figure is the best of its runs, so that a busy moment of the machine
    // spoils one run and not the comparison.
    std::string console;
    QKSystem::SetOutput([&console](std::string_view s) { console.assign(s); });
    const char* scripts_only[] = {"QVConverter", "-i", "-a", "-m"};
    const char* media_only[] = {"QVConverter", "-s", "-a", "-m"};
    double script_time = 1e9, pack_time = 1e9, copy_time = 1e9;
    std::string buffer(size_t(1) << 20, '\0');
    for (int run = 0; run < kRuns; ++run) {
        double start = Now();
        QKSystem::Run(4, scripts_only, false);
        script_time = std::min(script_time, Now() - start);
        start = Now();
        QKSystem::Run(4, media_only, false);
        pack_time = std::min(pack_time, Now() - start);
        if (!fs::exists("script.qvo") || !fs::exists("image.qvo")) {
            std::fprintf(stderr, "the conversion failed: %s\n", console.c_str());
            return 1;
        }

        // The anchor: the same media bytes read file by file in pieces as large as the packer's
        // and written to one file, flushed to the disk as the converter's writer flushes its
        // files.
        start = Now();
        std::FILE* out = std::fopen("copy.bin", "wb");
        if (out == nullptr) return 1;
        for (int m = 0; m < kMediaFiles; ++m) {
            const std::string path = (dir / "media" / ("p" + std::to_string(m) + ".png")).string();
            std::FILE* in = std::fopen(path.c_str(), "rb");
            if (in == nullptr) return 1;
            for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
                std::fwrite(buffer.data(), 1, n, out);
            std::fclose(in);
        }
        std::fflush(out);
        ::fsync(::fileno(out));
        std::fclose(out);
        copy_time = std::min(copy_time, Now() - start);
    }

    const double lines = double(kScripts) * kLinesPerScript;
    const double mb = double(kMediaFiles) * double(kMediaBytes) / (1 << 20);
    std::printf("figure script lines per second: %.0f lines/s\n", lines / script_time);
    std::printf("figure media packing: %.1f MB/s\n", mb / pack_time);
    std::printf("ratio packing against copying: %.2f (goal <= 2)\n", pack_time / copy_time);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
