// Control flow shared by the command handlers: label searches, the condition of `if` and `loop`,
// and the parameter-count checks that every handler opens with.
#pragma once

#include <cstdint>
#include <string>

// Reads the label name of parameter `index` and starts its search (false when it cannot be read).
bool Goto(uint32_t index);
// Moves the current script to its first line, empties the block and loop stacks and searches
// for the label `name`; the lines up to it are passed over.
bool GotoLabel(const std::string& name);
// A jump made outside the reader (a selection list's choice): GotoLabel, and the label found at
// once, as the release engine's compiled jump finds it, so that no call can start between the
// jump and its search.
bool GotoLabelNow(const std::string& name);
// Evaluates parameter 0 as a condition: a number is true when not 0, a text when not empty. A
// failed evaluation reports the syntax error and gives false.
bool CheckIf(bool& out);

// kBlockSkipped when no search is on and the top block's lines are passed over: a block opened
// there is skipped whole.
uint32_t RegionSkipBit();

// An end command without parameters that pops the top block, which must be of `kind`; else
// "<command> に対応する "<opener>" が見つかりませんでした" and false (the popped block is gone).
bool PopBlockOfKind(uint32_t kind, const char* command, const char* opener);

// The parameter-count checks: false after "コマンドパラメータの指定数が間違っています".
// The release engine writes the tag of the place instead.
bool ParamCountIs(uint32_t count, const char* releaseTag);
bool ParamCountAtLeast(uint32_t count, const char* releaseTag);
