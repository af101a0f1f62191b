// Processor affinity: the Windows call that pins a thread, and the way the platform layer starts
// threads that are not pinned and hand an allocation failure to the main thread (see
// win_thread.h).
#include "platform/win/win_thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "platform/win/win.h"
#include "platform/win/win_internal.h"

namespace win {
namespace {

// The processors the process may use: the mask of the first thread that asks, before anything
// here narrowed it. The first ask is a static initialiser, which runs on the main thread before
// main, so this is the mask the program was started with (taskset and cgroups included).
struct ProcessMask {
    std::once_flag once;
    cpu_set_t set;
    bool known = false;
};

const cpu_set_t* ProcessProcessors() {
    static ProcessMask mask;
    std::call_once(mask.once, [] {
        CPU_ZERO(&mask.set);
        mask.known = pthread_getaffinity_np(pthread_self(), sizeof mask.set, &mask.set) == 0;
    });
    return mask.known ? &mask.set : nullptr;
}

[[maybe_unused]] const bool g_maskAtLoad = ProcessProcessors() != nullptr;

std::atomic<bool> g_threadAllocationFailed{false};

uintptr_t MaskOf(const cpu_set_t& set) {
    uintptr_t mask = 0;
    for (unsigned i = 0; i < sizeof(mask) * 8; ++i)
        if (CPU_ISSET(i, &set)) mask |= uintptr_t(1) << i;
    return mask;
}

}  // namespace

// On the test host's virtual clock the mask is answered but not applied: the pin is there for
// the frame loop's spin on the real counter, which never happens on that clock, and test runs
// side by side would otherwise all share processor 0 whatever the machine has free.
uintptr_t SetThreadAffinityMask(uintptr_t mask) {
    ProcessProcessors();  // known before the first pin
    cpu_set_t old, set;
    if (pthread_getaffinity_np(pthread_self(), sizeof old, &old) != 0) return 0;
    if (core::VirtualClock()) return mask ? MaskOf(old) : 0;
    CPU_ZERO(&set);
    for (unsigned i = 0; i < sizeof(mask) * 8; ++i)
        if (mask & (uintptr_t(1) << i)) CPU_SET(i, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return 0;
    return MaskOf(old);
}

uint32_t SetThreadIdealProcessor(uint32_t) {
    return 0;
}  // the affinity mask decides here

bool UnpinThread() {
    const cpu_set_t* all = ProcessProcessors();
    return all && pthread_setaffinity_np(pthread_self(), sizeof *all, all) == 0;
}

std::thread StartThread(std::function<void()> body) {
    return std::thread([body = std::move(body)] {
        UnpinThread();
        try {
            body();
        } catch (const std::bad_alloc&) {
            g_threadAllocationFailed.store(true);
        }
    });
}

bool TakeThreadAllocationFailure() {
    return g_threadAllocationFailed.exchange(false);
}

void RunUnpinned(const std::function<void()>& call) {
    cpu_set_t old;
    bool restore = pthread_getaffinity_np(pthread_self(), sizeof old, &old) == 0 && UnpinThread();
    call();
    if (restore) pthread_setaffinity_np(pthread_self(), sizeof old, &old);
}

}  // namespace win
