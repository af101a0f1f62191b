// The platform layer's threads run on every processor the process may use, while the main
// thread stays pinned for the frame loop (a Linux thread otherwise inherits its creator's mask);
// an allocation failure on one of them reaches the main thread instead of aborting the process.
#include "platform/win/win_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <new>
#include <thread>

#include "platform/win/win.h"
#include "platform/win/win_test.h"

namespace {

cpu_set_t Mask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

TEST(WinThreadTest, PlatformThreadsRunOnEveryProcessorWhileTheMainThreadStaysPinned) {
    const cpu_set_t all = Mask();
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "the process may use one processor only";
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    ASSERT_NE(win::SetThreadAffinityMask(uintptr_t(1) << first), 0u);
    const cpu_set_t pinned = Mask();
    ASSERT_EQ(CPU_COUNT(&pinned), 1);

    cpu_set_t started, inherited, insideCall;
    std::thread platformThread = win::StartThread([&] { started = Mask(); });
    platformThread.join();
    std::thread plain([&] { inherited = Mask(); });  // what a library's thread would get
    plain.join();
    win::RunUnpinned([&] {
        std::thread library([&] { insideCall = Mask(); });
        library.join();
    });

    EXPECT_TRUE(CPU_EQUAL(&started, &all));
    EXPECT_TRUE(CPU_EQUAL(&inherited, &pinned));
    EXPECT_TRUE(CPU_EQUAL(&insideCall, &all));
    const cpu_set_t after = Mask();
    EXPECT_TRUE(CPU_EQUAL(&after, &pinned));  // the main thread is pinned again
    ASSERT_TRUE(win::UnpinThread());
    const cpu_set_t restored = Mask();
    EXPECT_TRUE(CPU_EQUAL(&restored, &all));
}

// On the virtual clock the pin is answered (the mask the thread had) but not applied: the
// frame loops of tests run side by side would otherwise all share one processor.
TEST(WinThreadTest, OnTheVirtualClockThePinIsNotApplied) {
    const cpu_set_t all = Mask();
    win::test::UseVirtualClock();
    const uintptr_t previous = win::SetThreadAffinityMask(1);
    const cpu_set_t after = Mask();
    win::test::UseRealClock();
    EXPECT_NE(previous, 0u);
    EXPECT_TRUE(CPU_EQUAL(&after, &all));
}

// The failed allocation ends the thread's body and is thrown once by the main thread's next look
// at its messages, where the program's own handler ends the run.
TEST(WinThreadTest, AnAllocationFailureOnAThreadIsThrownOnTheMainThread) {
    win::MSG msg;
    EXPECT_NO_THROW(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
    std::thread failing = win::StartThread([] { throw std::bad_alloc(); });
    failing.join();
    EXPECT_THROW(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE), std::bad_alloc);
    EXPECT_NO_THROW(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
}

}  // namespace
