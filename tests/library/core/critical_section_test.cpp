// The module locks, the scoped guard and the heap functions.
#include "library/core/critical_section.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <stdexcept>

#include "library/core/vesk_locks.h"
#include "library/core/vesk_memory.h"

namespace {

void* EnterAndLeave(void* section) {
    static_cast<CCriticalSection*>(section)->Enter();
    static_cast<CCriticalSection*>(section)->Leave();
    return nullptr;
}

// True when another thread can take the section, i.e. this thread no longer holds it. The wait
// is bounded so that a lock left held fails the test instead of hanging it.
bool FreeForOtherThread(CCriticalSection& section) {
    pthread_t other;
    if (pthread_create(&other, nullptr, EnterAndLeave, &section) != 0) return false;
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 10;
    if (pthread_timedjoin_np(other, nullptr, &deadline) == 0) return true;
    pthread_detach(other);
    return false;
}

TEST(CriticalSection, OwnerMayEnterAgain) {
    CCriticalSection section;
    section.Enter();
    section.Enter();
    section.Leave();
    section.Leave();
    EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(CriticalSection, GuardLeavesWhenAnExceptionPasses) {
    CCriticalSection section;
    try {
        CCriticalSectionLock lock(section);
        throw std::runtime_error("leave the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(FreeForOtherThread(section));
}

// A heap call on another thread must wait while this thread holds the log lock; the call is
// seen to have waited when it has not finished a while after it started and does finish once
// the lock is left (a heap function that skipped the lock would have finished at once).
struct HeapCall {
    bool allocate;
    void* block;
};

void* RunHeapCall(void* arg) {
    auto* call = static_cast<HeapCall*>(arg);
    if (call->allocate)
        call->block = Vesk::MemAlloc(4096);
    else
        Vesk::MemFree(call->block);
    return nullptr;
}

bool WaitsForTheLogLock(HeapCall* call) {
    pthread_t other;
    bool waited;
    {
        CCriticalSectionLock lock(VeskLock::Log);
        if (pthread_create(&other, nullptr, RunHeapCall, call) != 0) return false;
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += 100'000'000;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1'000'000'000;
        }
        waited = pthread_timedjoin_np(other, nullptr, &deadline) != 0;
    }
    if (waited) pthread_join(other, nullptr);
    return waited;
}

TEST(VeskMemory, BlocksAreZeroFilledAndFreedUnderTheLogLock) {
    HeapCall alloc{true, nullptr};
    EXPECT_TRUE(WaitsForTheLogLock(&alloc));
    auto* block = static_cast<unsigned char*>(alloc.block);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
    HeapCall release{false, block};
    EXPECT_TRUE(WaitsForTheLogLock(&release));
    // The lock is re-entrant: holding it on the calling thread does not block the heap.
    CCriticalSectionLock lock(VeskLock::Log);
    Vesk::MemFree(Vesk::MemAlloc(16));
    Vesk::MemFree(nullptr);
}

}  // namespace
