// The counter as it stands, for what is timed by it without waiting on it.
#pragma once
#include <cstdint>

namespace win {

// On the test host's virtual clock this read does not move the counter, so what is timed by it
// (the mixer's place in its sounds) does not depend on how often it is looked at.
int64_t CounterNow();

}  // namespace win
