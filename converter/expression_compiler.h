// The expression compiler: one parameter of the current command, parsed by the development
// evaluator's ten precedence levels and written in postfix order.
#pragma once
#include <cstdint>

// Compiles parameter `param`. Without `start` the whole parameter, its element count first.
// With `start` (declarations) from *start up to an at-sign at the array level, no count written,
// the at-sign marker after the piece; *start is moved past what was read and *written gets the
// number of elements written. False after the error was reported.
bool Condition(uint32_t* start, uint32_t param, uint32_t* written);

// value, global_value, local_value, string, global_string, local_string (ids 0 to 5).
bool NGLVariable(int32_t id);
