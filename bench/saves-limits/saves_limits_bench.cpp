// Single lines and small files at the limits, run as a player runs them: QuorvelD and QVConverter
// in title folders of their own, headless, each run's processor time (user and system) and peak
// memory taken from the kernel as /usr/bin/time shows them, against the same program's run of a
// title without the line or the file. Goals: no line and no small file costs more than 256 MB
// beyond a title without it or takes more than 2 s; a picture of the largest size takes at most
// twice what libpng or libjpeg alone take to decode it; the converter's time grows with the
// number of scripts, not with its square.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kStallSeconds = 2.0;
constexpr double kMemoryMb = 256.0;

struct Usage {
    double cpu = 0;     // seconds, user and system
    double peakMb = 0;  // the largest resident size
    bool ok = false;    // exited by itself
};

// Runs the program (copied into the folder, as the engine reads the main.txt of its own folder)
// with its output thrown away.
Usage Run(const fs::path& dir, const char* program, const std::vector<std::string>& args = {}) {
    const fs::path copy = dir / fs::path(program).filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::copy_file(QV_ORSEL_MODULE, dir / "libOrsel.so", fs::copy_options::overwrite_existing);
    std::fflush(nullptr);  // or the child's freopen writes this program's pending lines again
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const std::string runtime = (dir.parent_path() / "runtime").string();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
            !freopen("/dev/null", "w", stderr))
            _exit(127);
        const rlimit cpu{120, 120};  // an unbounded run ends rather than holding the benchmark
        setrlimit(RLIMIT_CPU, &cpu);
        std::vector<char*> argv{const_cast<char*>(copy.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(copy.c_str(), argv.data());
        _exit(127);
    }
    Usage u;
    int status = 0;
    rusage ru{};
    if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
        u.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
        u.peakMb = double(ru.ru_maxrss) / 1024.0;
        u.ok = WIFEXITED(status);
    }
    fs::remove(copy);
    return u;
}

double Cpu() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// ---- pictures of 64 M pixels in small files -------------------------------------------------

void PutBe32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char(v >> (8 * i));
}
void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
}

// One colour, 8-bit RGB, deflated as far as it goes: 8192 x 8192 in about 200 KB.
std::string Png(uint32_t w, uint32_t h) {
    std::string row(1 + size_t(w) * 3, '\0');
    for (uint32_t x = 0; x < w; ++x) row.replace(1 + size_t(x) * 3, 3, "\x28\x5a\xa0");
    z_stream z{};
    deflateInit(&z, 9);
    std::string idat;
    std::vector<unsigned char> buf(1 << 16);
    for (uint32_t y = 0; y <= h; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(y < h ? row.data() : nullptr);
        z.avail_in = y < h ? uInt(row.size()) : 0;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
            idat.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
        PutBe32(out, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        PutBe32(out,
                uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

// RLE8, every row two-byte runs of one index: 16384 x 4096 in about 540 KB.
std::string RleBmp(uint32_t w, uint32_t h) {
    std::string row;
    for (uint32_t left = w; left > 0;) {
        const uint32_t n = left < 255 ? left : 255;
        row += char(n);
        row += char(1);
        left -= n;
    }
    row += std::string("\0\0", 2);
    std::string data;
    for (uint32_t y = 0; y < h; ++y) data += row;
    data += std::string("\0\1", 2);
    std::string palette(256 * 4, '\0');
    palette.replace(4, 3, "\xa0\x5a\x28");
    const uint32_t offset = 14 + 40 + uint32_t(palette.size());
    std::string bmp = "BM";
    PutLe(bmp, offset + uint32_t(data.size()), 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, offset, 4);
    for (uint32_t v : {40u, w, h}) PutLe(bmp, v, 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, 8, 2);
    for (uint32_t v : {1u, uint32_t(data.size()), 2835u, 2835u, 256u, 0u}) PutLe(bmp, v, 4);
    return bmp + palette + data;
}

// One colour at the lowest quality: 16000 x 4000 in a few hundred KB.
std::string Jpeg(uint32_t w, uint32_t h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 1, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (uint32_t x = 0; x < w; ++x) {
        row[x * 3] = 0x28;
        row[x * 3 + 1] = 0x5a;
        row[x * 3 + 2] = 0xa0;
    }
    while (c.next_scanline < h) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), size);
    std::free(mem);
    return out;
}

// The anchors: the library alone decoding the file into ARGB words, into memory of its own.
double LibpngSeconds(const std::string& file) {
    const double t0 = Cpu();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return 0;
    image.format = PNG_FORMAT_BGRA;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[PNG_IMAGE_SIZE(image)]);
    png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr);
    return Cpu() - t0;
}

double LibjpegSeconds(const std::string& file) {
    const double t0 = Cpu();
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    std::unique_ptr<unsigned char[]> pixels(
        new unsigned char[size_t(c.output_width) * c.output_height * 4]);
    while (c.output_scanline < c.output_height) {
        JSAMPROW r = pixels.get() + size_t(c.output_scanline) * c.output_width * 4;
        jpeg_read_scanlines(&c, &r, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return Cpu() - t0;
}

// ---- reports -----------------------------------------------------------------------------------

// A run against its base: the processor time and the peak memory it adds, the memory beyond what
// the line asks for (an array's elements).
void Report(const char* what, const Usage& run, const Usage& base, double askedMb = 0) {
    const double cpu = run.cpu - base.cpu, mb = run.peakMb - base.peakMb - askedMb;
    std::printf("figure %s, processor time beyond the base: %.2f s%s\n", what, cpu,
                run.ok ? "" : " (the run did not end by itself)");
    std::printf("figure %s, peak memory beyond the base%s: %.0f MB\n", what,
                askedMb > 0 ? " and what it asks for" : "", mb);
    std::printf("ratio %s, time/%.0f s: %.2f (goal <= 1)\n", what, kStallSeconds,
                cpu / kStallSeconds);
    std::printf("ratio %s, memory/%.0f MB: %.2f (goal <= 1)\n", what, kMemoryMb, mb / kMemoryMb);
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

int main() {
    const fs::path root =
        fs::temp_directory_path() / ("qv_bench_saves_limits_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    auto title = [&](const std::string& name, const std::string& main) {
        WriteFile(root / name / "main.txt", main);
        return root / name;
    };

    // Lines: the empty title is their base.
    const Usage empty = Run(title("empty", "end;\n"), QV_QUORVELD);
    std::printf("figure empty title: %.2f s, peak %.0f MB\n", empty.cpu, empty.peakMb);
    const std::string longLine = "value a;\na = 1" + Repeat("+1", 5u << 20) + ";\nend;\n";
    const fs::path expression = title("expression", longLine);
    Report("a 10 MB line a = 1+1+...+1 in QuorvelD", Run(expression, QV_QUORVELD), empty);
    // The longest command the reader takes: a, =, 1 and 524286 times +1, a 1 MB line.
    const fs::path atLimit =
        title("expression_at_limit", "value a;\na = 1" + Repeat("+1", 524286) + ";\nend;\n");
    Report("a 1 MB line a = 1+1+...+1 at the element limit in QuorvelD", Run(atLimit, QV_QUORVELD),
           empty);
    Report("a line value k@2@...@2 (24 dimensions) in QuorvelD",
           Run(title("halves", "value k" + Repeat("@2", 24) + ";\nend;\n"), QV_QUORVELD), empty);
    // 16 M elements of 16 bytes: the largest array, 256 MB asked for.
    Report("a line value k@2@8388608 in QuorvelD",
           Run(title("pairs", "value k@2@8388608;\nend;\n"), QV_QUORVELD), empty, 256.0);
    const Usage converterBase =
        Run(title("converter_base", "create_window;\nend;\n"), QV_QVCONVERTER);
    Report("a 10 MB line a = 1+1+...+1 in QVConverter", Run(expression, QV_QVCONVERTER),
           converterBase);
    Report("a 1 MB line a = 1+1+...+1 at the element limit in QVConverter",
           Run(atLimit, QV_QVCONVERTER), converterBase);

    // Pictures: a window that waits is their base; each is drawn in its first frames.
    const char* shown =
        "create_window;\nlayer \"a\", 0, \"%s\";\nlayer_show \"a\", 0, 0, 0, 0;\n"
        "wait 100;\nend;\n";
    const Usage window = Run(title("window", "create_window;\nwait 100;\nend;\n"), QV_QUORVELD);
    const struct {
        const char* name;
        std::string file;
        double (*anchor)(const std::string&);
        const char* library;
    } pictures[] = {
        {"big.png", Png(8192, 8192), LibpngSeconds, "libpng"},
        {"big.bmp", RleBmp(16384, 4096), nullptr, nullptr},
        {"big.jpg", Jpeg(16000, 4000), LibjpegSeconds, "libjpeg"},
    };
    for (const auto& p : pictures) {
        char main[200];
        std::snprintf(main, sizeof main, shown, p.name);
        const fs::path dir = title(std::string("picture_") + p.name, main);
        WriteFile(dir / p.name, p.file);
        const Usage run = Run(dir, QV_QUORVELD);
        const std::string what = std::string("a picture of 64 M pixels in ") +
                                 std::to_string(p.file.size() / 1024) + " KB (" + p.name + ")";
        Report(what.c_str(), run, window);
        if (p.anchor) {
            const double alone = p.anchor(p.file);
            std::printf("figure %s alone decoding %s: %.2f s\n", p.library, p.name, alone);
            std::printf("ratio %s shown against %s alone: %.2f (goal <= 2)\n", p.name, p.library,
                        (run.cpu - window.cpu) / alone);
        }
    }

    // The converter over many small scripts, each with a label and a function of its own: twice
    // the scripts, twice the time.
    double seconds[2] = {0, 0};
    const int counts[2] = {20000, 40000};
    for (int k = 0; k < 2; ++k) {
        const fs::path dir =
            title("scripts_" + std::to_string(counts[k]), "create_window;\nend;\n");
        for (int i = 0; i < counts[k]; ++i) {
            char name[32], text[80];
            std::snprintf(name, sizeof name, "s/x%05d.txt", i);
            std::snprintf(text, sizeof text, "l%d:\nfunction f%d;\nfunction_end;\ntext \"a\";\n", i,
                          i);
            WriteFile(dir / name, text);
        }
        const Usage run = Run(dir, QV_QVCONVERTER, {"-i", "-a", "-m"});
        seconds[k] = run.cpu;
        std::printf("figure converter, %d scripts: %.2f s, peak %.0f MB\n", counts[k], run.cpu,
                    run.peakMb);
    }
    std::printf("ratio converter time, 40000 scripts/20000 scripts: %.2f (goal <= 2.5)\n",
                seconds[1] / seconds[0]);
    fs::remove_all(root);
    return 0;
}
