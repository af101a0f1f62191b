// The command reader: the current command's parameter list, the line reader and dispatch, the
// frame wait and the key-wait list, and the block and search state that decides which lines run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/script/key_group.h"
#include "engine/script/name_epoch.h"
#include "engine/script/script.h"
#include "shared/command_table.h"

// The current command. While `line` is set the parameters are that line's as the reader read
// it, untouched; a handler that changes them works on the list's own copy in `slots`, kept from
// line to line so that copying reuses its storage. `begin` leaves room to put a parameter in
// front without moving the others.
struct QVParameterList {
    std::vector<QVParameter> slots;
    QVReadLine* line = nullptr;
    uint32_t begin = 0;
    uint32_t end = 0;

    uint32_t Count() const { return end - begin; }
    const std::vector<QVParameter>& Slots() const { return line ? line->slots : slots; }
    const QVParameter& operator[](uint32_t i) const { return Slots()[begin + i]; }
    // The list's own parameters, copied from the line first while it shows one.
    std::vector<QVParameter>& Own();
};

// The expression evaluator of the engine (expression.h).
void Condition(uint32_t* position, QVElement& out, uint32_t index, bool valueOnly);

// One entry of the key-wait list: a key group and the state it must reach.
using QVWaitKey = QVKeyBinding;

// Block kinds on the block-kind stack.
enum : uint32_t {
    kBlockIfRuns = 0x01,
    kBlockElseIfRuns = 0x02,
    kBlockElseRuns = 0x04,
    kBlockIf = 0x10,
    kBlockElseIf = 0x20,
    kBlockElse = 0x40,
    kBlockLoopRuns = 0x100,
    kBlockLoop = 0x200,
    kBlockCalled = 0x400,
    kBlockFunction = 0x800,
    kBlockDebugOnly = 0x1000,
    kBlockReleaseOnly = 0x2000,
    kBlockVoid = 0x4000,
    kBlockSkipped = 0x40000000,
};

// Reader state shared with the control commands (labels, blocks, loops, function searches).
struct QVReaderState {
    QVParameterList params;
    uint32_t commandStart = 0;  // group index where the current command began
    bool waitReady = true;
    uint32_t waitCounter = 0;
    bool keyWaitActive = false;
    bool keyWaitHold = false;
    QVKeySet waitKeys;            // a released group leaves it by itself
    std::deque<uint32_t> blocks;  // block-kind stack
    std::deque<uint32_t> loops;   // loop-position stack
    bool labelSearch = false;
    std::string searchLabel;
    std::string searchFunction;  // empty while no script function is sought
    bool searchFailed = false;   // a search run outside the reader failed; it stops at its turn
};

// The command reader's class: the current command's parameters and their access, reading and
// dispatch, the frame wait, the key-wait list, the block and search state, and the
// `new_command` aliases' access for saving. No instance: everything is static.
class QVCommand {
  public:
#ifndef QV_RELEASE
    // The n-th alias in name order (for saving); an internal error and false when n is not below
    // the number of aliases.
    static bool GetNewCommand(uint32_t n, QVCommandId* id, std::string* name);
    static uint32_t GetNewCommandCount();
#endif

    using ReaderState = QVReaderState;
    static ReaderState& State() {
        return state_;
    }

    static QVCommandId ReadCommand();
    static bool ExeCommand(QVCommandId result);

    // Parameter access for the handlers (internal errors on a bad index). GetParameter
    // evaluates the parameter (Condition); it and the count are in line since every handler
    // reads them.
    static bool GetElement(uint32_t i, uint32_t j, QVElement& out);
    static bool GetParameter(uint32_t i, QVElement& out, uint32_t* position = nullptr,
                             bool valueOnly = false) {
        if (i >= GetParamCount()) return ReportParameterIndex(kGetParameterFailed);
        Condition(position, out, i, valueOnly);
        return true;
    }
    static uint32_t GetElemSize(uint32_t i);
    static uint32_t GetParamCount() {
        return state_.params.Count();
    }
    static bool DeleteElement();
    static bool DeleteParameter();
    static void ClearParameter();
    static void PushFrontParameter(const QVParameter& parameter);
    // While the list shows a line as read, that line's record of parameter i (its variables
    // hold while QVNameEpoch stays at the line's epoch); null once a handler changed the list.
    static QVReadParameter* ReadParameter(uint32_t i) {
        QVParameterList& list = state_.params;
        if (!list.line || i >= list.Count()) return nullptr;
        return &list.line->read[list.begin + i];
    }
    // Whether the list shows a line that its script keeps for later readings.
    static bool LineStays() {
        return state_.params.line && state_.params.line->stays;
    }
    static bool NamesCurrent() {
        return state_.params.line && state_.params.line->epoch == QVNameEpoch::Now();
    }
    // Makes the list independent of the line it shows (before the line's script goes away).
    static void DetachParameters() {
        state_.params.Own();
    }
    // Parameter i without a copy, or null when out of range; reports nothing.
    static const QVParameter* PeekParameter(uint32_t i) {
        const QVParameterList& list = state_.params;
        return i < list.Count() ? &list[i] : nullptr;
    }
    // Element j of parameter i without a copy, or null when out of range; reports nothing.
    static const QVElement* PeekElement(uint32_t i, uint32_t j) {
        const QVParameterList& list = state_.params;
        if (i >= list.Count()) return nullptr;
        const QVParameter& p = list[i];
        return j < p.size() ? &p[j] : nullptr;
    }

    // Key wait.
    static bool CheckWaitKey();
    static bool DeleteWaitKey(const QVKeyGroup* group);
    static void ClearWaitKey();
    static void GetWaitKeyState(bool& active, std::vector<QVWaitKey>& list, bool& hold);

    // Block-kind stack and searches.
    static uint32_t GetTopBlock();
    static uint32_t PopBlock();
    static bool IsSkipBlock(uint32_t kind);
    static void SetSearchLabel(const std::string& name);
    static const std::string& GetSearchLabel();
    static void ClearSearchLabel();
    static const char* GetSearchFunction();
    // Drops the innermost loop position; with goBack the current script returns to that loop's
    // line. False when no loop is open.
    static bool PopLoop(bool goBack);
#ifndef QV_RELEASE
    // Runs the label search that a jump outside the reader started through to its label, as the
    // reader's next turn would; the first line after the label is left to the reader.
    static void RunLabelSearch();
#endif

    // Call frames of script functions: the caller's script, position, stacks and sought name.
    static void PushCallFrame();
    static bool PopCallFrame();

    // Empties the wait, the key wait, the stacks and the searches (start-up and reset).
    static void ResetReader();

  private:
    static constexpr char kGetParameterFailed[] =
        "QVCommand::GetParameter(2) パラメータイテレータ取得に失敗\n";
    // Reports an index beyond the parameters, then the caller's `report`; false.
    static bool ReportParameterIndex(const char* report);

    static inline ReaderState state_;
};

// Reads one command of the current script into the parameter list, its first element in the
// first parameter, naming variables by type as it goes: 0 when a command was read, 255 when the
// script has no command left.
uint8_t ReadCommandLine();
// The engines' reading of one command: the parameter list shows the line, whose first element
// is apart in its `name` (in the development engine, put back in front when it named no
// command, and the command resolved in `id`); null when the script has no command left. The
// line stays valid until the next reading or until its script is freed.
QVReadLine* ReadNamedLineSlow();
// Every command is read here, so the commonest case stays in line: a line kept at the read
// position whose names are still current only moves the read position on.
inline QVReadLine* ReadNamedLine() {
    QVScriptEntry* script = QVScriptList::GetCurrent();
    if (!script) return ReadNamedLineSlow();
    QVScript& sc = script->second;
    const uint32_t group = sc.group_index;
    if (sc.token_index != 0 || group >= sc.kept.size()) return ReadNamedLineSlow();
    QVReadLine* line = sc.kept[group];
    if (!line || !line->any || line->epoch != QVNameEpoch::Now()) return ReadNamedLineSlow();
    QVReaderState& r = QVCommand::State();
    r.commandStart = group;
    sc.group_index = line->next_group;
    r.params.line = line;
    r.params.begin = line->begin;
    r.params.end = line->end;
    return line;
}

// Starts a frame wait of `ms` milliseconds at the current frame rate.
void SetWaitFrames(uint32_t ms);

// The handler of one command id; false when the command failed.
using QVCommandHandler = bool (*)();
// The handler of an id (0-603, or 605 for a label line), or null when it is not built.
QVCommandHandler GetCommandHandler(uint32_t id);
