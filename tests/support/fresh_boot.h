// The test host and the engine's lasting state as a new process finds them, set before a title
// is booted on the virtual clock: for the whole-title tests and the fuzz targets that play titles.
#pragma once
#include <algorithm>
#include <iterator>

#include "engine/script/system.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/win_test.h"

inline void ResetForBoot() {
    win::test::Reset();
    dinput::test::Reset();
    win::test::UseVirtualClock();
    // As in a new process: the engine keeps the counter of generated names and the save flags
    // across its own restarts, so they would carry over from the run before.
    QVSystem::State().nameCounter = 0;
    std::fill(std::begin(QVSystem::State().saveFlags), std::end(QVSystem::State().saveFlags),
              false);
}
