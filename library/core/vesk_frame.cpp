// Frame pacing on the high-resolution counter and the once-a-second frame statistics.
#include "library/core/vesk_frame.h"

#include "library/core/vesk.h"
#include "library/core/vesk_app.h"
#include "platform/win/win.h"
#include "platform/win/win_clock.h"

namespace Vesk {

// How close to a frame's start the pacer stops sleeping and spins: the least the whole-
// millisecond sleep alone leaves (1 to 2 ms), so a late wake-up hurts no more than it did with
// that sleep, while the spin no longer takes the fraction of a millisecond on top.
constexpr int64_t kSpinMicros = 1000;

// Kept outside the application record, which each boot starts afresh.
static FrameStartWatch g_frameStartWatch = nullptr;
static void* g_frameStartContext = nullptr;

// Sleeps only while more than 2 ms remain, and then 1 ms less than the rest; then sleeps again
// to within kSpinMicros of the frame's time, and spins on the counter for the remainder, so
// frames start within the counter's resolution of their time and the spin takes 1 ms a frame
// rather than 1 to 2. A frame that ran long starts the next one at once.
void SyncFrame() {
    Application& app = App();
    int64_t start = GetCounter();
    uint64_t elapsed = uint64_t(start - app.lastFrame);
    if (app.frameRate > 0) {
        uint64_t ticksPerFrame = uint64_t(app.frequency) / app.frameRate;
        if (elapsed < ticksPerFrame) {
            uint64_t rest = ticksPerFrame - elapsed;
            uint64_t ms = rest * 1000 / uint64_t(app.frequency);
            if (ms > 2) win::SleepEx(uint32_t(ms - 1), true);
            const int64_t spin = app.frequency * kSpinMicros / 1'000'000;
            win::SleepUntilCounter(app.lastFrame + int64_t(ticksPerFrame) - spin);
            while (uint64_t(GetCounter() - app.lastFrame) < ticksPerFrame) {
            }
        }
    } else {
        win::SleepEx(0, true);
    }
    app.lastFrame = GetCounter();
    if (g_frameStartWatch) g_frameStartWatch(app.lastFrame, g_frameStartContext);
    ++app.frameNumber;
    ++app.framesThisSecond;

    if (start - app.statsStamp >= app.frequency) {
        float fps = float(double(app.framesThisSecond) * double(app.frequency) /
                          double(start - app.statsStamp));
        app.fps = uint32_t(fps + 0.5f);
        app.pps = app.polygons;
        app.ppf = app.pps / app.framesThisSecond;
        app.ppf3D = app.polygons3D / app.framesThisSecond;
        app.framesThisSecond = 0;
        app.polygons = app.polygons3D = 0;
        app.statsStamp = GetCounter();
    }
}

void WatchFrameStarts(FrameStartWatch watch, void* context) {
    g_frameStartWatch = watch;
    g_frameStartContext = context;
}

}  // namespace Vesk
