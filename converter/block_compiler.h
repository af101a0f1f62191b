// The block and jump compiler: if/elseif/else/endif and loop/loop_exit/loop_end become the
// conditional `if` and the internal goto with offsets in records; function heads and ends,
// void, debug_only and release_only blocks, labels, and the label and function records.
#pragma once
#include <cstdint>

namespace QKBlock {

// Block record flags.
enum : uint32_t {
    kIfOpen = 0x10,         // an `if` whose false jump is still open
    kBranchGoto = 0x20,     // the goto at the end of an if or elseif branch
    kElseGoto = 0x40,       // the goto at the end of the last branch before else
    kChain = 0x80,          // the bottom of an if chain with elseif or else
    kLoopExit = 0x100,      // a loop_exit goto
    kFunctionExit = 0x200,  // a function_exit goto
    kFunctionHead = 0x800,
    kDebugOnly = 0x1000,
    kReleaseOnly = 0x2000,
    kVoid = 0x4000,
    kLoopStart = 0x20000000,
    kLoopIf = 0x40000000,  // the `if` of a loop: no elseif, else or endif closes it
};

// The compile-time handler of a block command or a label (id 605); false after its error.
bool Compile(int32_t id);
// Whether the block filter drops the command with this id (inside void and debug_only).
bool Drops(int32_t id);
// At the end of a file: every if, loop or function still open is reported, and the stack is
// emptied, so that no jump is ever patched into another file's body.
void EndOfFile();

}  // namespace QKBlock
