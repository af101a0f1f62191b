// Button update speed: the per-frame update of 200 rectangle buttons in 10 groups of 20 (each
// group with next and previous keys), momentary and latch alike, every button pressed by the left
// mouse button, while the mouse sweeps across them and the button goes down and up every few
// frames. Reported in microseconds per frame and in heap allocations per frame (counted by the
// replaced operator new; the goal is none).
#include <time.h>

#include <cstdio>
#include <string>

#include "bench/allocation_count.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widgets.h"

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
    QVKeyGroup* left = QVInput::CreateKeyGroup("ml");
    left->AddKey(kKeyMouseLeft);
    QVKeyGroup* down = QVInput::SearchKeyGroup("KEY_DOWN");
    QVKeyGroup* up = QVInput::SearchKeyGroup("KEY_UP");
    const std::string* none[5] = {};
    for (int g = 0; g < 10; ++g) {
        char name[32];
        std::snprintf(name, sizeof name, "group%d", g);
        QVButtonGroup* group = nullptr;
        QVButton::CreateButtonGroup(name, &group);
        group->next.Add(down, kKeyNowPush);
        group->previous.Add(up, kKeyNowPush);
        for (int b = 0; b < 20; ++b) {
            std::snprintf(name, sizeof name, "button%d_%d", g, b);
            // A grid of 20 columns by 10 rows of 30 x 40 pixels.
            VESKRECT r{float(b * 32), float(g * 48), 30, 40};
            QVSwitch* button = CreateButton(name, none, &r, (b % 2) ? kSwitchLatch : kSwitchMoment);
            button->keys.Add(left, kKeyPush);
            QVButton::SetGroupButton(*group, static_cast<uint32_t>(b), button);
        }
    }
    auto& in = QVInput::State();
    const int kFrames = 20000;
    uint64_t allocations = 0;
    double start = 0;
    for (int f = -200; f < kFrames; ++f) {
        if (f == 0) {
            allocations = AllocationCount();
            start = Now();
        }
        in.mouseX = (f * 7) % 640;
        in.mouseY = (f * 3) % 480;
        in.down[kKeyMouseLeft] = (f / 5) % 2;
        in.down[208] = (f % 37) == 0;  // KEY_DOWN
        in.down[200] = (f % 53) == 0;  // KEY_UP
        for (QVKeyGroup* g : {left, down, up}) g->Update(in.down);
        if (!QVButton::Execute()) {
            std::printf("update failed\n");
            return 1;
        }
    }
    double seconds = Now() - start;
    uint64_t made = AllocationCount() - allocations;
    std::printf("figure button update, 200 buttons in 10 groups: %.2f us/frame\n",
                seconds * 1e6 / kFrames);
    std::printf("figure button update allocations: %.3f per frame (goal 0)\n",
                double(made) / kFrames);
    QVButton::ReleaseAll(false);
    QVInput::ReleaseAll(true);
    return 0;
}
