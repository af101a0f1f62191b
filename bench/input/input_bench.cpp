// Key-group update speed: the per-frame input update of the 117 built-in groups and 50 groups
// made by a script, each with functions bound to its states, followed by the function pass, with
// a key pressed and released every few frames. The function pass runs over every group too, but
// is not let start the calls (a start is a script-function call, measured with the reader).
// Reported in microseconds per frame and in heap allocations per frame (counted by the replaced
// operator new; the goal is none).
#include <time.h>

#include <cstdio>
#include <string>

#include "bench/allocation_count.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/input.h"

namespace {
// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}
}  // namespace

int main() {
    QVDebugLog::Open();
    QVSystem::State().preMain = false;
    QVInput::Init();
    // 50 groups of three keys each, one in all-keys mode out of five, with a lock or a
    // double-push interval on some, and functions on their edges.
    for (int i = 0; i < 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "group%d", i);
        QVKeyGroup* g = QVInput::CreateKeyGroup(name);
        const uint8_t keys[] = {uint8_t(2 + i % 100), uint8_t(16 + i % 50), 240};
        for (uint8_t k : keys) g->AddKey(k);
        g->allKeys = i % 5 == 0;
        g->lockInterval = i % 7 == 0 ? 3 : 0;
        g->dpushInterval = i % 3 == 0 ? 10 : 0;
        const uint8_t slots[] = {kKeyNowPush, kKeyNowPull, kKeyDPush};
        for (uint8_t slot : slots) {
            char function[32];
            std::snprintf(function, sizeof function, "f%d_%d", i, slot);
            g->SetFunction(slot, function);
        }
    }
    auto& d = QVInput::State();
    constexpr int kFrames = 200'000;
    uint64_t before = AllocationCount();
    double start = Now();
    uint64_t fired = 0;
    for (int f = 0; f < kFrames; ++f) {
        // Without a window the update leaves the keyboard's part of the key-state table alone,
        // so the bench presses and releases keys there itself.
        d.trayLeft = f % 4 == 0;
        d.down[2 + f % 100] = f % 6 < 3;
        QVInput::Execute();
        for (const auto& [name, group] : QVInput::Groups()) fired += group->state & 1;
        d.updated = false;  // the edges are not started (see above)
        QVInput::ExeFunction();
    }
    double seconds = Now() - start;
    uint64_t allocations = AllocationCount() - before;
    std::printf("figure key group update per frame: %.3f us\n", seconds / kFrames * 1e6);
    std::printf("figure allocations per frame: %.3f\n", double(allocations) / kFrames);
    std::printf("figure key groups: %zu\n", QVInput::Groups().size());
    if (fired == 0) std::printf("(no group was ever up)\n");
    QVInput::ReleaseAll(true);
    QVDebugLog::Close(false);
    return 0;
}
