// QKFuncSet: the element writers of compiled commands, each appending to the body of the script
// file being compiled, and the generic command writer.
#pragma once
#include <cstdint>
#include <string_view>

namespace QKFuncSet {

// Each writes one typed element; false after an internal error with the caller's tag when no
// body is current.
bool OutString(std::string_view text, const char* tag);
bool OutChar(uint8_t byte, const char* tag);
bool OutLong(int32_t value, const char* tag);
bool OutDouble(double value, const char* tag);
bool OutVariable(std::string_view name, const char* tag);
bool OutCmdName(int32_t id, const char* tag);
// The command element and the parameter count, after checking the current command's count
// against [min, max] (the count error otherwise, with the command element already written).
bool OutCmdHead(int32_t id, uint32_t min, uint32_t max, const char* tag);
// A whole command: the head, then every parameter compiled as an expression; the record index
// grows by the count + 2.
bool OutCommand(int32_t id, const char* tag, uint32_t min, uint32_t max);

// The byte offset at which the next element goes (GetObjectPos); false without a body.
bool GetObjectPos(uint32_t* position);
// Writes a long element over the one at `position` (a jump's placeholder).
bool PatchLong(uint32_t position, int32_t value, const char* tag);
// Writes a count byte over the char element at `position`.
bool PatchChar(uint32_t position, uint8_t value, const char* tag);

}  // namespace QKFuncSet
