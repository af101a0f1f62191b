// Loaded scripts: the token record QVElement, token groups, one loaded script with its read
// position, and the table of loaded scripts with the current one. The loader, the comment
// remover and the tokenizer are development build only; the release build fills the same
// records from its script object.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/script_reader.h"
#include "shared/script_tokens.h"

using QVScriptLine = QVTokenGroups::Group;

struct QVScript {
    QVTokenGroups lines;
    uint32_t token_index = 0;  // within the current group
    uint32_t group_index = 0;  // the current group
};

using QVScriptEntry = std::pair<const std::string, QVScript>;

// The table of loaded scripts by full path, and the current script.
class QVScriptList {
  public:
#ifndef QV_RELEASE
    // Loads a file once: path, comments, tokens; null after the error was reported. A file
    // already loaded is warned about and its entry returned.
    static QVScriptEntry* Load(const std::string& name);
    // The entry under exactly this name, else Load.
    static QVScriptEntry* SearchOrLoad(const std::string& name);
#endif
    static bool Search(const std::string& name, QVScriptEntry** entry);
    // The n-th entry in key order.
    static bool SearchNth(uint32_t n, QVScriptEntry** entry);
    // Adds a script under its key (the release build's loader and tests); false when the key is
    // taken.
    static QVScriptEntry* Insert(const std::string& path, QVTokenGroups lines);
    // Removes one entry; the current script becomes none when it was that one.
    static bool Remove(const std::string& path);
    // Removes every entry; with at_exit each one but the current script is reported as a
    // leftover. The current script becomes none.
    static void ReleaseAll(bool at_exit);

    static QVScriptEntry* GetCurrent();
    static void SetCurrent(QVScriptEntry* entry);

    // Copies the token at the current script's read position and advances; true when that token
    // ended its group. After the last group the position stays on it. False without a current
    // script (element unchanged).
    static bool ReadElement(QVElement* element);
    // The source line of the token read last from the current script (0 without one).
    static uint32_t GetLineNumber();
    // Token index 0 of the given group, or of the last group when it is beyond the end.
    static void SetPosition(uint32_t group);
    static uint32_t GetCount();
};
