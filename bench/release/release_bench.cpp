// The release engine's speed: the loop of the script-control benchmark (`loop i < N` /
// `i = i + 1` / `loop_end` back to back after stop_command_execute) converted and run from its
// script object, against the same loop in Lua 5.4 in the same run; and the start-up of the
// converted sample title up to its first frame. The engine's loop time is that of a run of N
// iterations less that of a run of none, so start-up and shut-down cancel out; the two are run
// alternately and the best of each is taken.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/lua_loop.h"
#include "converter/qk_system.h"
#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/win/win_test.h"

namespace {

namespace fs = std::filesystem;

constexpr long kIterations = 1'000'000;
constexpr int kRepeats = 5;

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

fs::path ProgramDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Converts the title of `dir` with its object files written beside this program; false when
// the converter did not succeed.
bool Convert(const fs::path& dir) {
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::string console;
    QKSystem::SetOutput([&console](std::string_view s) { console += s; });
    const fs::path program = ProgramDir();
    const std::string outputs[] = {
        (program / "script.qvo").string(), (program / "image.qvo").string(),
        (program / "audio.qvo").string(), (program / "movie.qvo").string()};
    std::vector<const char*> argv{"QVConverter",      "-so", outputs[0].c_str(), "-io",
                                  outputs[1].c_str(), "-ao", outputs[2].c_str(), "-mo",
                                  outputs[3].c_str()};
    QKSystem::Run(static_cast<int>(argv.size()), argv.data(), false);
    QKSystem::SetOutput(nullptr);
    fs::current_path(old);
    return console.find("\n結果 : 成功 / エラー 0件") != std::string::npos;
}

void RemoveObjects() {
    for (const char* name : {"script.qvo", "image.qvo", "audio.qvo", "movie.qvo", "Error.dmp"})
        fs::remove(ProgramDir() / name);
}

// Boots the release engine on a converted loop of n iterations; the wall time, or a negative
// value when the title did not convert or end cleanly.
double RunLoop(const fs::path& dir, long n) {
    {
        std::ofstream out(dir / "main.txt", std::ios::binary);
        out << "value i;\ncreate_window;\nstop_command_execute;\n"
            << "loop i < " << n << ";\ni = i + 1;\nloop_end;\n"
            << "calc 1 / (i == " << n << ");\nend;\n";
    }
    if (!Convert(dir)) return -1;
    win::test::Reset();
    win::test::UseVirtualClock();
    GetReportFlags() = QVReportFlags{};
    double start = Now();
    Vesk::Boot(nullptr, 0, nullptr);
    double seconds = Now() - start;
    return GetReportFlags().error_seen ? -1 : seconds;
}

// The engine's loop in seconds: the best run of N iterations less the best run of none, the two
// run alternately. (The best of the differences would let one slow empty run make the loop's
// time small or even negative.)
double EngineLoopSeconds() {
    const fs::path dir =
        fs::temp_directory_path() / ("qv_release_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    double best_empty = 1e30, best_full = 1e30;
    for (int r = 0; r < kRepeats && best_full > 0; ++r) {
        double empty = RunLoop(dir, 0), full = RunLoop(dir, kIterations);
        if (empty < 0 || full < 0) {
            best_full = -1;
        } else {
            if (empty < best_empty) best_empty = empty;
            if (full < best_full) best_full = full;
        }
    }
    fs::remove_all(dir);
    RemoveObjects();
    return best_full > 0 ? best_full - best_empty : -1;
}

// The best wall time from the boot of the converted sample title to the end of its first frame
// (the virtual clock reaching the second frame), in seconds; the run is then ended by a signal.
double SampleFirstFrameSeconds() {
    if (!Convert(QV_SAMPLE_TITLE_DIR)) return -1;
    double best = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
        win::test::Reset();
        win::test::UseVirtualClock();
        GetReportFlags() = QVReportFlags{};
        double start = Now(), first = -1;
        win::test::RunAt(10'000'000 / 60, [&] {
            first = Now() - start;
            win::test::Signal(SIGTERM);
        });
        Vesk::Boot(nullptr, 0, nullptr);
        if (first < 0 || GetReportFlags().error_seen) {
            best = -1;
            break;
        }
        if (first < best) best = first;
    }
    RemoveObjects();
    return best;
}

}  // namespace

int main() {
    const double ours = EngineLoopSeconds();
    const double startup = SampleFirstFrameSeconds();
    if (ours <= 0) {
        std::fprintf(stderr, "the converted loop did not run cleanly\n");
        return 1;
    }
    std::printf(
        "measured: best of %d runs of each, the loop of %ld iterations and of none alternately "
        "(their difference), and the sample title's start-up; Lua 5.4 the best of %d\n",
        kRepeats, kIterations, kRepeats);
    std::printf("figure release loop iterations per second: %.0f iterations/s\n",
                kIterations / ours);
    std::printf("figure release loop time: %.3f ms\n", ours * 1e3);
    if (startup > 0) {
        std::printf("figure release sample title first frame: %.1f ms\n", startup * 1e3);
        std::printf("ratio release sample title first frame to 100 ms: %.3f (goal <= 1)\n",
                    startup / 0.1);
    } else {
        std::fprintf(stderr, "the converted sample title did not start cleanly\n");
    }
    const double lua = LuaLoopSeconds(kIterations, kRepeats);
    if (lua <= 0) {
        std::fprintf(stderr, "lua5.4 did not run\n");
        return 1;
    }
    std::printf("figure Lua 5.4 loop time: %.3f ms\n", lua * 1e3);
    std::printf("ratio release loop time to Lua 5.4: %.2f (goal <= 5)\n", ours / lua);
    return startup > 0 ? 0 : 1;
}
