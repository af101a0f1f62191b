// The text reader of scripts, shared by the development engine and the converter so that both
// cut a script into the same words.
#pragma once
#include <cstdint>

#include "shared/script_tokens.h"

class QVFile;

// Elements of one command the reader takes: a longer command is refused at its end, its tokens
// not kept (a million elements cost the engines a few hundred bytes each when a command runs).
inline constexpr uint32_t kMaxCommandElements = 1u << 20;

// Results of ScriptReader.
enum : uint8_t { kScriptReadOk = 0, kScriptReadError = 1, kScriptReadNoEnd = 255 };

// Cuts a comment-free text into token groups; every error goes to the file reporter's read
// error with the file's name and line. 0 success, 1 error, 255 a text that does not end with
// ";". With `read_on` (the converter) a syntax error inside the text does not refuse it: the
// broken command is one group holding a kTypeFailed token, whose text is the message and whose
// line is the error's, and the text after the error is read as usual; a text that ends inside a
// command or a string, or that is not Shift-JIS, ends with such a group and reads as 0. So does a
// command of more than kMaxCommandElements elements.
uint8_t ScriptReader(QVFile& file, QVTokenGroups* groups, bool read_on = false);
