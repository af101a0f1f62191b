// Command reading speed: a generated straight-line script of 1,000,000 `calc` lines run back to
// back through the command reader (the pre-main loop, which reads without frames), reported in
// commands per second.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"

namespace {

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

}  // namespace

int main() {
    constexpr int kLines = 1'000'000;
    {
        std::ofstream out("main.txt", std::ios::binary);
        out << "value a, b;\n";
        for (int i = 0; i < kLines; ++i)
            out << (i % 2 ? "calc b = a * 2 - b;\n" : "calc a = a + 1;\n");
        out << "end;\n";
    }
    if (!QVSystem::Init()) {
        std::fprintf(stderr, "main.txt did not load\n");
        return 1;
    }
    QVCommand::ReadCommand();  // the definition line
    double start = Now();
    uint32_t r = 0;
    int commands = 0;
    while ((r = QVCommand::ReadCommand()) == kCmdDone) ++commands;
    double seconds = Now() - start;
    if (r != kCmdEnd || commands != kLines || GetReportFlags().error_seen) {
        std::fprintf(stderr, "the script did not run cleanly (%d commands)\n%s", commands,
                     QVDebugLog::GetText().c_str());
        return 1;
    }
    std::printf("figure calc commands per second: %.0f commands/s\n", commands / seconds);
    std::printf("ratio time per calc command to 1/3 us: %.3f (goal <= 1)\n",
                seconds / commands * 3e6);
    SystemShutdown(false);
    QVDebugLog::Close(false);
    std::remove("main.txt");
    return 0;
}
