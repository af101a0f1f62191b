// Menu speed at depth: a pop-up bar of items in chains of 64 levels (the deepest a bar holds),
// built, saved, loaded back and released, at 1,024 and 8,192 items, the best of three rounds.
// Reported in microseconds per item for each size; the ratio of the larger to the smaller shows
// whether the cost grows with the items (goal: linear, a ratio near 1).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/media/save_load.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/menu.h"
#include "fuzz/memory_file.h"

namespace {

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Seconds for one round of `items` items: made, saved, loaded, released. False when a step
// fails.
bool Round(int items, double& seconds) {
    const double start = Now();
    QVMenuBar* bar = nullptr;
    if (!QVMenuMgr::Create("p", false, &bar)) return false;
    QVMenu* parent = nullptr;
    for (int n = 0; n < items; ++n) {
        QVMenu* item = QVMenuItem::Create(bar, "m" + std::to_string(n));
        const bool top = n % QVMenuMgr::kMaxDepth == 0;
        if (!(top ? QVMenuItem::Set(bar, item, "M", uint32_t(bar->top.size()))
                  : QVMenuItem::SetSub(bar, item, parent, "M", 0)))
            return false;
        QVMenuMgr::AdvanceId();
        parent = item;
    }
    MemoryFile file;
    file.Load(std::string(), kFileWrite | kFileBinary);
    if (!QVSaveLoad::SaveMenus(file)) return false;
    const std::string stream = file.GetContent();
    QVMenuMgr::ReleaseAll(false);
    file.Load(stream, kFileRead | kFileBinary);
    if (!QVSaveLoad::LoadMenus(file)) return false;
    QVMenuMgr::ReleaseAll(false);
    seconds = Now() - start;
    return true;
}

}  // namespace

int main() {
    QVDebugLog::Open();
    QVSystem::State().preMain = false;
    QVMenuMgr::Reset();
    const int sizes[2] = {1024, 8192};
    double perItem[2] = {};
    for (int k = 0; k < 2; ++k) {
        // The best of three rounds, as the machine may be busy.
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            double seconds = 0;
            if (!Round(sizes[k], seconds)) {
                std::printf("menu round of %d items failed\n", sizes[k]);
                return 1;
            }
            best = std::min(best, seconds);
        }
        perItem[k] = best * 1e6 / sizes[k];
        std::printf(
            "figure menus in chains of 64 levels, %d items (make, save, load, release): "
            "%.2f us/item\n",
            sizes[k], perItem[k]);
    }
    std::printf("ratio time per item, 8192 items to 1024: %.2f (goal <= 2)\n",
                perItem[1] / perItem[0]);
    return 0;
}
