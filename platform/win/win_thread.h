// Threads of the platform layer. The main thread is pinned to one processor for the frame loop
// (SetThreadAffinityMask), and on Linux a thread starts with its creator's mask, so every thread
// the platform layer starts would share that processor with the frame loop's spin. Threads started
// here, and threads that libraries start inside RunUnpinned, run on every processor the process
// may use instead.
#pragma once
#include <functional>
#include <thread>

namespace win {

// A thread that first gives itself every processor the process may use, then runs `body`.
std::thread StartThread(std::function<void()> body);

// Gives the calling thread every processor the process may use (the mask it had when the program
// started); false when the mask cannot be set.
bool UnpinThread();

// Runs `call` with the calling thread unpinned and pins it back afterwards, for calls into
// libraries that start threads of their own (SDL's video and audio start, an audio device's open,
// the GL driver's workers when a renderer is made): those threads inherit the full mask.
void RunUnpinned(const std::function<void()>& call);

}  // namespace win
