// QKCommand: the converter's keyword lookups over the shared command table, the current command
// as the shared text reader cut it, and the reader that compiles one command at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shared/command_table.h"
#include "shared/script_tokens.h"

namespace QKCommand {

// The parameters of the command being compiled; the name is the first element of the first
// parameter until the lookup removes it.
using Parameter = std::vector<QVElement>;
std::vector<Parameter>& Params();

void Reset();
void BuildCommandTable();
void DeletePreMainTable();
bool IsPreMainPhase();

// The next command of the current file: 0 read, 1 a command the text reader could not read
// (its error reported), 255 end of the file.
uint8_t ReadCommandLine();
// Setup phase: a setup keyword's id, or 7 with a "calc" parameter put in front of the line.
// Main phase: the keyword's id, else a user command's, else 610.
int32_t GetCommandId(const std::string& name);
int32_t FindKeyword(const std::string& name);
int32_t FindAddedCommand(const std::string& name);
bool RegistCommand(int32_t id, const std::string& name);
// Removes the command name (and its parameter when that is left empty).
void DeleteElement();

// Compiles the next command (main phase: all commands of the current state); 604 go on, 608 a
// new file was started, 442 none is left, 610 stop the conversion.
int32_t ReadCommand();

}  // namespace QKCommand
