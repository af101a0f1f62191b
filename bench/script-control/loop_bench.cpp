// Loop speed: a title whose main phase runs `loop i < N` / `i = i + 1` / `loop_end` back to back
// after stop_command_execute, booted headless on the virtual clock, against the same loop in
// Lua 5.4 (the lua5.4 interpreter run on a generated script). The engine's time is that of a
// run of N iterations less that of a run of none, so start-up and shut-down cancel out; the two
// are run alternately and the best of each is reported. The heap allocations of the loop's
// commands are counted on the engine's thread by the allocation functions, the same way.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/allocation_count.h"
#include "bench/lua_loop.h"
#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/win/win_test.h"

namespace {

constexpr long kIterations = 1'000'000;
constexpr int kRepeats = 5;
// Each iteration runs three commands: loop, i = i + 1 (calc), loop_end.
constexpr long kCommandsPerIteration = 3;

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Run {
    double seconds = -1;  // negative when the title did not end cleanly
    uint64_t allocations = 0;
};

// Boots the engine on a title of n iterations.
Run RunTitle(long n) {
    {
        std::ofstream out("main.txt", std::ios::binary);
        out << "value i;\ncreate_window;\nstop_command_execute;\n"
            << "loop i < " << n << ";\ni = i + 1;\nloop_end;\n"
            << "calc 1 / (i == " << n << ");\nend;\n";
    }
    win::test::Reset();
    win::test::UseVirtualClock();
    GetReportFlags() = QVReportFlags{};
    Run run;
    const uint64_t before = AllocationCount();
    double start = Now();
    Vesk::Boot(nullptr, 0, nullptr);
    double seconds = Now() - start;
    run.allocations = AllocationCount() - before;
    if (!GetReportFlags().error_seen) run.seconds = seconds;
    return run;
}

}  // namespace

int main() {
    double best_empty = 1e30, best_full = 1e30, lua = 1e30;
    double allocations = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
        const Run empty = RunTitle(0), full = RunTitle(kIterations);
        if (empty.seconds < 0 || full.seconds < 0) {
            std::fprintf(stderr, "the title did not run cleanly\n");
            return 1;
        }
        if (empty.seconds < best_empty) best_empty = empty.seconds;
        if (full.seconds < best_full) best_full = full.seconds;
        const double extra =
            static_cast<double>(full.allocations) - static_cast<double>(empty.allocations);
        if (extra < allocations) allocations = extra;
        const double l = LuaLoopSeconds(kIterations, 1);
        if (l <= 0) {
            std::fprintf(stderr, "lua5.4 did not run\n");
            return 1;
        }
        if (l < lua) lua = l;
    }
    const double ours = best_full - best_empty;
    std::remove("main.txt");
    std::remove("DebugLog.txt");
    std::printf("measured: best of %d runs of each, the engine and Lua 5.4 alternately\n",
                kRepeats);
    std::printf("figure engine loop iterations per second: %.0f iterations/s\n",
                kIterations / ours);
    std::printf("figure engine loop time: %.3f ms\n", ours * 1e3);
    std::printf(
        "figure engine loop allocations per command (loop, calc, loop_end): %.4f "
        "allocations\n",
        allocations / (kIterations * kCommandsPerIteration));
    std::printf("ratio engine loop time to 5 million iterations a second: %.3f (goal <= 1)\n",
                ours / (kIterations / 5e6));
    std::printf("figure Lua 5.4 loop iterations per second: %.0f iterations/s\n",
                kIterations / lua);
    std::printf("figure Lua 5.4 loop time: %.3f ms\n", lua * 1e3);
    std::printf("ratio engine loop time to Lua 5.4: %.2f (goal <= %.2f)\n", ours / lua,
                (kIterations / 5e6) / lua);
    return 0;
}
