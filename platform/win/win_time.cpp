// The high-resolution counter, sleeps and the millisecond clock; under the test host the same
// calls run on a virtual clock, so frames are paced without really sleeping.
#include <errno.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/win_clock.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_test.h"

namespace win {
namespace {

struct Clock {
    std::atomic<bool> virtualMode{false};
    std::atomic<int64_t> frequency{1'000'000'000};
    std::atomic<int64_t> now{0};
    std::atomic<int64_t> ticksPerRead{0};
    // Only the thread that turned the virtual clock on moves it by reading it: the decoder
    // threads look at the counter as often as they happen to run, and time that depended on
    // that would make every run of a title differ.
    std::thread::id reader;
    std::atomic<uint64_t> reads{0};
    std::atomic<bool> recording{false};  // only the test host keeps the sleep record
    std::atomic<bool> calendarFixed{false};
    std::atomic<int64_t> calendarBase{0};   // seconds at the fix
    std::atomic<int64_t> calendarTicks{0};  // counter at the fix
    std::mutex lock;
    std::vector<uint32_t> sleeps;
};

Clock& K() {
    static Clock clock;
    return clock;
}

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Record(uint32_t ms) {
    Clock& k = K();
    if (!k.recording) return;
    std::lock_guard<std::mutex> guard(k.lock);
    k.sleeps.push_back(ms);
}

}  // namespace

bool QueryPerformanceCounter(int64_t* count) {
    if (!count) return false;
    Clock& k = K();
    if (k.recording) ++k.reads;
    if (!k.virtualMode)
        *count = MonotonicNs();
    else if (std::this_thread::get_id() == k.reader)
        *count = k.now.fetch_add(k.ticksPerRead) + k.ticksPerRead;
    else
        *count = k.now.load();
    return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
    if (!frequency) return false;
    *frequency = K().virtualMode ? K().frequency.load() : 1'000'000'000;
    return true;
}

uint32_t SleepEx(uint32_t ms, bool) {
    Clock& k = K();
    Record(ms);
    if (k.virtualMode) {
        k.now += int64_t(ms) * k.frequency / 1000;
        return 0;
    }
    if (ms == 0) {
        sched_yield();
        return 0;
    }
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1'000'000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
    return 0;
}

void Sleep(uint32_t ms) {
    SleepEx(ms, false);
}

// The counter is CLOCK_MONOTONIC in nanoseconds, so the deadline is an absolute time on it.
void SleepUntilCounter(int64_t counter) {
    if (K().virtualMode || counter <= MonotonicNs()) return;
    timespec ts{time_t(counter / 1'000'000'000), long(counter % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

uint32_t timeGetTime() {
    Clock& k = K();
    if (k.virtualMode) return uint32_t(k.now * 1000 / k.frequency);
    return uint32_t(MonotonicNs() / 1'000'000);
}

int64_t GetCalendarTime() {
    Clock& k = K();
    if (!k.calendarFixed) return static_cast<int64_t>(::time(nullptr));
    int64_t now = 0, frequency = 1;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return k.calendarBase + (now - k.calendarTicks) / frequency;
}

bool CounterIsVirtual() {
    return K().virtualMode;
}

int64_t CounterNow() {
    Clock& k = K();
    return k.virtualMode ? k.now.load() : MonotonicNs();
}

uint32_t timeBeginPeriod(uint32_t) {
    return 0;
}
uint32_t timeEndPeriod(uint32_t) {
    return 0;
}

namespace core {
bool VirtualClock() {
    return K().virtualMode;
}

void ResetTime() {
    Clock& k = K();
    k.virtualMode = false;
    k.recording = true;
    k.calendarFixed = false;
    std::lock_guard<std::mutex> guard(k.lock);
    k.sleeps.clear();
    k.reads = 0;
}
}  // namespace core

namespace test {

void UseVirtualClock(int64_t frequency, int64_t ticksPerRead) {
    Clock& k = K();
    k.frequency = frequency > 0 ? frequency : 10'000'000;
    k.ticksPerRead = ticksPerRead;
    k.now = 0;
    k.reader = std::this_thread::get_id();
    k.virtualMode = true;
}

void UseRealClock() {
    K().virtualMode = false;
}
void AdvanceClock(int64_t ticks) {
    K().now += ticks;
}

int64_t ClockNow() {
    Clock& k = K();
    return k.virtualMode ? k.now.load() : MonotonicNs();
}

std::vector<uint32_t> Sleeps() {
    std::lock_guard<std::mutex> guard(K().lock);
    return K().sleeps;
}

void ClearSleeps() {
    std::lock_guard<std::mutex> guard(K().lock);
    K().sleeps.clear();
    K().reads = 0;
}

uint64_t CounterReads() {
    return K().reads;
}

void FixCalendarTime(int64_t seconds) {
    Clock& k = K();
    int64_t now = 0;
    QueryPerformanceCounter(&now);
    k.calendarTicks = now;
    k.calendarBase = seconds;
    k.calendarFixed = true;
}

}  // namespace test
}  // namespace win
