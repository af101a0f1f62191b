// The counter as it stands, for what is timed by it without waiting on it, and a sleep to a
// reading of it, for the frame pacer.
#pragma once
#include <cstdint>

namespace win {

// On the test host's virtual clock this read does not move the counter, so what is timed by it
// (the mixer's place in its sounds) does not depend on how often it is looked at.
int64_t CounterNow();

// Sleeps until the counter reads at least `counter` (at once if it already does). On the test
// host's virtual clock it returns at once: time there moves only by reads and SleepEx.
void SleepUntilCounter(int64_t counter);

}  // namespace win
