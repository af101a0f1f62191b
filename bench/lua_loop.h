// The anchor of the loop benchmarks: the same loop in Lua 5.4 (the lua5.4 interpreter run on a
// generated script in the current folder), the best of `repeats`, timed inside the interpreter.
#pragma once
#include <cstdio>
#include <fstream>

// Seconds, or a negative value when lua5.4 did not run.
inline double LuaLoopSeconds(long iterations, int repeats) {
    {
        std::ofstream out("loop_bench.lua", std::ios::binary);
        out << "local best = math.huge\n"
            << "for r = 1, " << repeats << " do\n"
            << "  i = 0\n"
            << "  local t = os.clock()\n"
            << "  while i < " << iterations << " do i = i + 1 end\n"
            << "  t = os.clock() - t\n"
            << "  if t < best then best = t end\n"
            << "end\n"
            << "print(string.format('%.9f', best))\n";
    }
    FILE* p = popen("lua5.4 loop_bench.lua", "r");
    if (!p) return -1;
    double seconds = -1;
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
    pclose(p);
    std::remove("loop_bench.lua");
    return seconds;
}
