// Key groups: a named group of keys with its state, updated once a frame by the input step.
#pragma once

#include <cstdint>

struct QVKeyGroup {
    // pull 1, push 2, dpush 4, now_pull 9, now_push 10; bits 0x10 and 0x20 are cleared before a
    // comparison.
    uint8_t state = 0;
};
