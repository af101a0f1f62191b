// Threads of the platform layer. The main thread is pinned to one processor for the frame loop
// (SetThreadAffinityMask), and on Linux a thread starts with its creator's mask, so every thread
// the platform layer starts would share that processor with the frame loop's spin. Threads started
// here, and threads that libraries start inside RunUnpinned, run on every processor the process
// may use instead.
#pragma once
#include <functional>
#include <thread>

namespace win {

// A thread that first gives itself every processor the process may use, then runs `body`. An
// allocation that fails in `body` (std::bad_alloc) ends the body and is handed to the main
// thread: its next PeekMessage throws it, so the run ends as it does for a failure of its own
// (logged, exit code 1) instead of aborting on the thread.
std::thread StartThread(std::function<void()> body);
// True once, after a thread started here met an allocation failure.
bool TakeThreadAllocationFailure();

// Gives the calling thread every processor the process may use (the mask it had when the program
// started); false when the mask cannot be set.
bool UnpinThread();

// Runs `call` with the calling thread unpinned and pins it back afterwards, for calls into
// libraries that start threads of their own (SDL's video and audio start, an audio device's open,
// the GL driver's workers when a renderer is made): those threads inherit the full mask.
void RunUnpinned(const std::function<void()>& call);

}  // namespace win
