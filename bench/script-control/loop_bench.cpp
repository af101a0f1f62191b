// Loop speed: a title whose main phase runs `loop i < N` / `i = i + 1` / `loop_end` back to back
// after stop_command_execute, booted headless on the virtual clock, against the same loop in
// Lua 5.4 (the lua5.4 interpreter run on a generated script). The engine's time is that of a
// run of N iterations less that of a run of none, so start-up and shut-down cancel out.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/lua_loop.h"
#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/win/win_test.h"

namespace {

constexpr long kIterations = 1'000'000;
constexpr int kRepeats = 5;

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Boots the engine on a title of n iterations; the wall time, or a negative value when the
// title did not end cleanly.
double RunTitle(long n) {
    {
        std::ofstream out("main.txt", std::ios::binary);
        out << "value i;\ncreate_window;\nstop_command_execute;\n"
            << "loop i < " << n << ";\ni = i + 1;\nloop_end;\n"
            << "calc 1 / (i == " << n << ");\nend;\n";
    }
    win::test::Reset();
    win::test::UseVirtualClock();
    GetReportFlags() = QVReportFlags{};
    double start = Now();
    Vesk::Boot(nullptr, 0, nullptr);
    double seconds = Now() - start;
    return GetReportFlags().error_seen ? -1 : seconds;
}

// The best of the repeats of the engine's loop, in seconds.
double EngineLoopSeconds() {
    double best = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
        double empty = RunTitle(0), full = RunTitle(kIterations);
        if (empty < 0 || full < 0) return -1;
        if (full - empty < best) best = full - empty;
    }
    return best;
}

}  // namespace

int main() {
    double ours = EngineLoopSeconds();
    std::remove("main.txt");
    std::remove("DebugLog.txt");
    if (ours <= 0) {
        std::fprintf(stderr, "the title did not run cleanly\n");
        return 1;
    }
    double lua = LuaLoopSeconds(kIterations, kRepeats);
    std::printf("figure engine loop iterations per second: %.0f iterations/s\n",
                kIterations / ours);
    std::printf("figure engine loop time: %.3f ms\n", ours * 1e3);
    std::printf("ratio engine loop time to 2 million iterations a second: %.3f (goal <= 1)\n",
                ours / (kIterations / 2e6));
    if (lua <= 0) {
        std::fprintf(stderr, "lua5.4 did not run\n");
        return 1;
    }
    std::printf("figure Lua 5.4 loop iterations per second: %.0f iterations/s\n",
                kIterations / lua);
    std::printf("figure Lua 5.4 loop time: %.3f ms\n", lua * 1e3);
    std::printf("ratio engine loop time to Lua 5.4: %.2f (goal <= %.2f)\n", ours / lua,
                (kIterations / 2e6) / lua);
    return 0;
}
