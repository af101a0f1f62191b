// Loaded scripts: the token record QVElement, token groups, one loaded script with its read
// position, and the table of loaded scripts with the current one. The development engine loads
// text scripts into token groups; the release engine loads compiled scripts from its script
// object into records of the same elements (engine/release), with their labels.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/compiled_records.h"
#include "shared/script_reader.h"
#include "shared/script_tokens.h"

#ifndef QV_RELEASE
using QVScriptLines = QVTokenGroups;
using QVScriptLine = QVTokenGroups::Group;
#else
using QVScriptLines = QVCompiledRecords;
using QVScriptLine = QVCompiledRecords::Record;
#endif

class QVVariable;

// One parameter: the elements of one expression between commas.
using QVParameter = std::vector<QVElement>;

// One step of evaluating a parameter, in the order the grammar takes them: an operand (element
// `at`), "+" or "-" before one, a sign before a bracket, or an operation (`code`).
struct QVEvalStep {
    enum Kind : uint8_t { kOperand, kSignedOperand, kSign, kApply } kind;
    uint8_t code;  // the operation, or 1 for "-"
    uint32_t at;
};

// One element of a compiled parameter of numbers alone, as the release evaluator takes it: an
// operand (a number, or the value of the number variable its name resolved to) or an operator.
struct QVNumberStep {
    static constexpr uint8_t kOperand = 0xFF;
    double number;
    double* variable;  // null for a number and an operator
    uint8_t code;      // the operator code, or kOperand
};

// What the command reader makes of one parameter of a line besides its elements: the variable
// each identifier named when the line was read (null for the other elements); and, once the
// whole parameter has been evaluated without an error, its steps and its source form. Both
// follow from the elements alone, so evaluating the parameter again only replays the steps.
struct QVReadParameter {
    std::vector<QVVariable*> variables;
    std::vector<QVEvalStep> steps;
    std::string trace;
    bool evaluated = false;
    // Whether evaluating it takes numbers and variables holding numbers alone (the evaluators'
    // short way), once an evaluator has looked; it follows from the elements and the variables.
    enum : uint8_t { kNumbersUnknown, kNumbersOnly, kNotNumbers } numbers = kNumbersUnknown;
    // The release engine: such a parameter as its evaluator runs it, made when it is found to
    // take numbers alone.
    std::vector<QVNumberStep> program;
};

// One command of a script as the command reader read it: its first element apart, its
// parameters with their identifiers resolved, and where reading it leaves the read position.
// Lines that run again (loops, jumps back, function bodies) keep theirs, so that running one
// copies no token and looks no name up; the parameter list shows a kept line's parameters
// until a handler changes them. The names stay valid while QVNameEpoch stays at `epoch`.
struct QVReadLine {
    uint64_t epoch = 0;
    uint32_t next_group = 0;
    bool any = false;    // false when the script had no command left
    bool stays = false;  // kept by its script (not the reader's line of a single reading)
    QVElement name;
    // The parameters from slots[begin] to slots[end - 1]; slot 0 leaves room to put one in front.
    std::vector<QVParameter> slots;
    std::vector<QVReadParameter> read;  // by slot
    uint32_t begin = 1;
    uint32_t end = 1;
    int32_t id = 0;  // the development engine: the command the name resolved to
    // The release engine: the handler of the line's command once it has run (set by the
    // dispatch, cleared when the line is read anew).
    bool (*handler)() = nullptr;
    // The release engine's compiled jumps: their offset once read, when it is one number (which
    // stays with the line).
    bool hasJump = false;
    int32_t jump = 0;
};

struct QVScript {
    QVScriptLines lines;
    uint32_t token_index = 0;  // within the current group
    uint32_t group_index = 0;  // the current group
    // The lines kept by the command reader, by the group they begin at (null while none is, and
    // missing beyond the last group kept); a line is kept from its second reading on, so
    // `read_once` marks the groups read once. `read_lines` owns the kept lines.
    std::vector<QVReadLine*> kept;
    std::vector<bool> read_once;
    std::vector<std::unique_ptr<QVReadLine>> read_lines;
};

using QVScriptEntry = std::pair<const std::string, QVScript>;

// The table of loaded scripts by full path, and the current script.
class QVScriptList {
  public:
    // Loads a file once: path, comments, tokens; null after the error was reported. A file
    // already loaded is warned about and its entry returned. The release engine takes the
    // compiled script of that path from the script object.
    static QVScriptEntry* Load(const std::string& name);
    // The entry under exactly this name, else Load.
    static QVScriptEntry* SearchOrLoad(const std::string& name);
#ifdef QV_RELEASE
    // The labels of the compiled scripts: the record index after each label line, by the
    // script's key and the label's name (the first of a name in a script stays).
    static void RegistLabel(const std::string& path, const std::string& name, uint32_t index);
    static bool SearchLabel(const std::string& path, const std::string& name, uint32_t* index);
    static void ClearLabels();
    // The converter's engine directory, lower-cased: the base of every directory.
    static void SetBaseDirectory(const std::string& dir);
    static const std::string& GetBaseDirectory();
#endif
    static bool Search(const std::string& name, QVScriptEntry** entry);
    // The n-th entry in key order.
    static bool SearchNth(uint32_t n, QVScriptEntry** entry);
    // Adds a script under its key (the release build's loader and tests); false when the key is
    // taken.
    static QVScriptEntry* Insert(const std::string& path, QVScriptLines lines);
    // Removes one entry; the current script becomes none when it was that one.
    static bool Remove(const std::string& path);
    // Removes every entry; with at_exit each one but the current script is reported as a
    // leftover. The current script becomes none.
    static void ReleaseAll(bool at_exit);

    static QVScriptEntry* GetCurrent() {
        return current_;
    }
    static void SetCurrent(QVScriptEntry* entry) {
        current_ = entry;
    }

    // Copies the token at the current script's read position and advances; true when that token
    // ended its group. After the last group the position stays on it. False without a current
    // script (element unchanged).
    static bool ReadElement(QVElement* element);
    // The source line of the token read last from the current script (0 without one).
    static uint32_t GetLineNumber();
    // Token index 0 of the given group, or of the last group when it is beyond the end.
    static void SetPosition(uint32_t group) {
        if (current_ == nullptr) return;
        QVScript& s = current_->second;
        const size_t count = s.lines.size();
        s.token_index = 0;
        s.group_index = count == 0 ? 0 : (group < count ? group : static_cast<uint32_t>(count - 1));
    }
    static uint32_t GetCount();

  private:
    // Read on every command, so kept apart from the table.
    static inline QVScriptEntry* current_ = nullptr;
};

#ifdef QV_RELEASE
// Closes the script object and forgets its index and labels (the end of the run: no script is
// loaded any more); the release runtime (engine/release) owns the packs. The functions stay.
void CloseScriptPack();
#endif
