// Touching new heap ahead of the program, on a thread of its own.
#pragma once
#include <cstddef>

namespace win {

// Makes `bytes` of new heap and frees it at once, then has a thread of its own fault its pages
// in, so that later blocks the program makes there find pages the process has had before: the
// first write to a page fresh from the system costs a fault (on a virtual machine often many
// times more), which an engine's main thread would otherwise pay in the middle of a frame for
// each picture larger than any before. Returns at once; the heap keeps the pages
// (KeepFreedMemory, called first), and the process's exit waits for the thread, so what the
// process holds at its peak does not depend on when the thread ran.
void TouchHeapAhead(size_t bytes);

// What the engines touch ahead: about what a title's pictures of the window's size come to.
inline constexpr size_t kEngineHeapAhead = size_t{48} << 20;

}  // namespace win
