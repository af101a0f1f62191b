// A watch on the frame loop, for benchmarks that time the loop itself, whether or not a frame
// presents a picture.
#pragma once
#include <cstdint>

namespace Vesk {

// Called with the counter at each frame's start, once SyncFrame has paced it (null: none).
using FrameStartWatch = void (*)(int64_t counter, void* context);
void WatchFrameStarts(FrameStartWatch watch, void* context);

}  // namespace Vesk
