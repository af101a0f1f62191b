// Frame pacing on the high-resolution counter and the once-a-second frame statistics.
#include <algorithm>

#include "library/core/vesk.h"
#include "library/core/vesk_app.h"
#include "platform/win/win.h"

namespace Vesk {

namespace {

constexpr int64_t kLeastSpinMicros = 200;

// The millisecond sleep leaves 1 to 2 ms to spin, which is most of an idle frame's processor
// time. The spin is cut to what a wake-up on this machine may come late by: the sleep goes on to
// that much before the frame's time on the counter's own clock. How late wake-ups came is kept
// from frame to frame (the latest, fading by a sixteenth a frame), so a busy machine spins longer
// instead of starting frames late.
void SleepMostOfTheSpin(Application& app, int64_t due) {
    if (win::CounterIsVirtual()) return;  // nothing would sleep there
    // Never more than the millisecond the sleep alone would leave.
    int64_t least = app.frequency * kLeastSpinMicros / 1'000'000, most = app.frequency / 1000;
    int64_t wake = due - std::clamp(2 * app.wakeLateness, least, most);
    if (GetCounter() >= wake) return;
    win::SleepUntilCounter(wake);
    int64_t late = std::max<int64_t>(GetCounter() - wake, 0);
    app.wakeLateness = std::max(late, app.wakeLateness - app.wakeLateness / 16);
}

}  // namespace

// Sleeps only while more than 2 ms remain, and then 1 ms less than the rest, and spins on the
// counter for the remainder, so frames start within the counter's resolution of their time.
// A frame that ran long starts the next one at once.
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
            SleepMostOfTheSpin(app, app.lastFrame + int64_t(ticksPerFrame));
            while (uint64_t(GetCounter() - app.lastFrame) < ticksPerFrame) {
            }
        }
    } else {
        win::SleepEx(0, true);
    }
    app.lastFrame = GetCounter();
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

}  // namespace Vesk
