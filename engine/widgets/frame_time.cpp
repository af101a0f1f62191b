// Millisecond to frame conversions at the system object's frame rate.
#include "engine/widgets/frame_time.h"

#include "engine/script/system.h"

// Scales times by the frame rate as it stands at each call.
uint32_t GetFrameCount(uint32_t milliseconds) {
    double frames = QVSystem::State().frameRate / 1000.0 * milliseconds;
    // Negated so that NaN also returns 0 and never reaches the cast.
    if (!(frames > 0)) return 0;
    if (frames >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(frames);
}

float GetFrameStep(uint32_t milliseconds, float amount) {
    float seconds = static_cast<float>(milliseconds / 1000.0);
    if (seconds == 0) return amount;
    // The divisor stays fractional: at rate 60, 25 ms divides by 1.5.
    return static_cast<float>(amount / (QVSystem::State().frameRate * seconds));
}
