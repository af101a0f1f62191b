// Labels, jumps, script files, `if` chains and loops. The reader has no jump targets: blocks
// push their kind onto the block-kind stack (which decides whether their lines run), and jumps
// search the script from its first line for their label.
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/function.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"

namespace {

const char kCrossing[] =
    "if ～ endif, loop ～ loop_end, function ～ function_end を交差するようには使用できません\n";
const char kFileMissing[] = "ファイル \"%s\" が見つかりませんでした\n";

QVCommand::ReaderState& R() {
    return QVCommand::State();
}

// A label search or a function search is on: conditions are not evaluated.
bool SearchOn() {
    return R().labelSearch || !R().searchFunction.empty();
}

// The top block exists and its lines are passed over.
bool TopSkipped() {
    return !R().blocks.empty() && QVCommand::IsSkipBlock(R().blocks.back());
}

// The script of parameter 0 under the script path, found or loaded; null after the report.
QVScriptEntry* ScriptOfParameter(const char* tag, std::string* full) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, 0)) return nullptr;
    if (!QVFuncSet::GetFullPath(*full, name.c_str(), QVSystem::GetScriptPath().c_str()))
        return nullptr;
    QVScriptEntry* entry = QVScriptList::SearchOrLoad(*full);
    if (!entry) ReportErrorAt("ScriptOfParameter(1)", kFileMissing, full->c_str());
    return entry;
}

// The script being left starts again from its first line; `next` becomes current.
void SwitchScript(QVScriptEntry* next) {
    QVScriptList::SetPosition(0);
    QVScriptList::SetCurrent(next);
}

// Pops block entries down to the innermost one that `match` accepts, which is replaced by
// `replacement`; the entries above it go back skipped, so that every line up to the block's
// end is passed over while each end command on the way still finds its own entry. False when no
// entry matches (the popped entries are gone).
template <typename Match>
bool SkipToBlockEnd(Match match, uint32_t replacement) {
    auto& blocks = R().blocks;
    std::deque<uint32_t> above;
    while (!blocks.empty()) {
        uint32_t top = blocks.back();
        blocks.pop_back();
        if (match(top)) {
            blocks.push_back(replacement);
            for (uint32_t kind : above) blocks.push_back(kind);
            return true;
        }
        above.push_front(top | kBlockSkipped);
    }
    return false;
}

}  // namespace

// [SECTION] shared operations

bool ParamCountIs(uint32_t count, const char* releaseTag) {
    return QVCommand::GetParamCount() == count || ReportCountError(releaseTag);
}

bool ParamCountAtLeast(uint32_t count, const char* releaseTag) {
    return QVCommand::GetParamCount() >= count || ReportCountError(releaseTag);
}

uint32_t RegionSkipBit() {
    return !SearchOn() && TopSkipped() ? uint32_t{kBlockSkipped} : 0u;
}

bool PopBlockOfKind(uint32_t kind, const char* command, const char* opener) {
    if (!ParamCountIs(0, "PopBlockOfKind(1)")) return false;
    if (R().blocks.empty() || !(QVCommand::PopBlock() & kind)) {
        ReportErrorAt("PopBlockOfKind(3)", "%s に対応する \"%s\" が見つかりませんでした\n", command,
                      opener);
        return false;
    }
    return true;
}

bool Goto(uint32_t index) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "Goto(1)", index)) return false;
    return GotoLabel(name);
}

bool GotoLabel(const std::string& name) {
#ifdef QV_RELEASE
    // The script object holds each label's record index: no search through the script.
    QVScriptEntry* script = QVScriptList::GetCurrent();
    uint32_t index = 0;
    if (!script || !QVScriptList::SearchLabel(script->first, name, &index)) {
        ReportError("ExeCmdGoto(1)\n");
        return false;
    }
    QVScriptList::SetPosition(index);
    return true;
#else
    QVScriptList::SetPosition(0);
    R().blocks.clear();
    R().loops.clear();
    QVCommand::SetSearchLabel(name);
    return true;
#endif
}

bool GotoLabelNow(const std::string& name) {
    if (!GotoLabel(name)) return false;
#ifndef QV_RELEASE
    QVCommand::RunLabelSearch();
#endif
    return true;
}

bool CheckIf(bool& out) {
    static QVElement e;  // kept from line to line so that its texts keep their storage
    if (!QVFuncSet::GetValueElement(nullptr, e, "CheckIf(1)", 0)) return false;
    if (e.type & kTypeNumber) {
        out = e.number != 0.0;
    } else if (e.type & kTypeText) {
        out = !e.text.empty();
    } else {
        ReportErrorAt("CheckIf(2)", "文法が間違っています\n");
        return false;
    }
    return true;
}

// Leaves the innermost loop: back to its `loop` line (go back) or on after its `loop_end`.
bool QVCommand::PopLoop(bool goBack) {
    auto& loops = R().loops;
    if (loops.empty()) return false;
    if (goBack) QVScriptList::SetPosition(loops.back());
    loops.pop_back();
    return true;
}

// [SECTION] labels and jumps

// goto label
bool ReadCmdGoto() {
    if (!ParamCountIs(1, "ReadCmdGoto(1)")) return false;
    return Goto(0);
}

// jump file, label : searches the label from the first line of another script.
bool ReadCmdJump() {
    if (!ParamCountIs(2, "ReadCmdJump(2)")) return false;
    std::string full;
    QVScriptEntry* target = ScriptOfParameter("ReadCmdJump(1)", &full);
    if (!target) return false;
    SwitchScript(target);
    return Goto(1);
}

// name: : ends a label search of that name. The name is the token that opened the line.
bool ReadCmdLabel() {
    auto& r = R();
    if (!r.labelSearch) return true;
    QVScriptEntry* script = QVScriptList::GetCurrent();
    if (!script || r.commandStart >= script->second.lines.size() ||
        script->second.lines[r.commandStart].empty()) {
        ReportInternalError("ReadCmdLabel(1) パラメータ取得に失敗\n");
        return false;
    }
    if (script->second.lines[r.commandStart][0].text != r.searchLabel) return true;
    // Bodies that the search entered on its way were not called: they leave the call-kind stack.
    auto& calls = QVFunction::State();
    while (!calls.callKinds.empty() && calls.callKinds.back() == kCallDuringLabelSearch) {
        calls.callKinds.pop_back();
        calls.arguments.pop_back();
    }
    QVVariable::PopLocalTable();
    QVCommand::ClearSearchLabel();
    return true;
}

// [SECTION] script files

// script_load file : loads a script without running it. A file that cannot be loaded is named
// as the script gave it, after the loader's own report of the path it tried.
bool ReadCmdScriptLoad() {
    if (!ParamCountIs(1, "ReadCmdScriptLoad(2)")) return false;
    std::string name, full;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdScriptLoad(1)", 0)) return false;
    if (!QVFuncSet::GetFullPath(full, name.c_str(), QVSystem::GetScriptPath().c_str()) ||
        !QVScriptList::SearchOrLoad(full)) {
        ReportErrorAt("ReadCmdScriptLoad(4)", kFileMissing, name.c_str());
        return false;
    }
    return true;
}

// script_change file : goes on in another script from its own read position.
bool ReadCmdScriptChange() {
    if (!ParamCountIs(1, "ReadCmdScriptChange(2)")) return false;
    std::string full;
    QVScriptEntry* target = ScriptOfParameter("ReadCmdScriptChange(1)", &full);
    if (!target) return false;
    SwitchScript(target);
    return true;
}

// script_release file : frees a loaded script that is neither running nor waited on by a call.
bool ReadCmdScriptRelease() {
    if (!ParamCountIs(1, "ReadCmdScriptRelease(1)")) return false;
    std::string name, full;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdScriptRelease(2)", 0)) return false;
    if (!QVFuncSet::GetFullPath(full, name.c_str(), QVSystem::GetScriptPath().c_str()))
        return false;
    QVScriptEntry* entry = nullptr;
    if (!QVScriptList::Search(full, &entry)) {
        ReportErrorAt("ReadCmdScriptRelease(4)", "ファイル \"%s\" は読み込まれていません\n",
                      full.c_str());
        return false;
    }
    // A caller's script is running too: its call returns into it.
    if (entry == QVScriptList::GetCurrent() || QVFunction::IsScriptInCall(entry)) {
        ReportErrorAt("ReadCmdScriptRelease(5)", "実行中のスクリプトは解放できません\n");
        return false;
    }
    return QVScriptList::Remove(full);
}

// [SECTION] if chains

// if condition
bool ReadCmdIf() {
    if (!ParamCountIs(1, "ReadCmdIf(1)")) return false;
    auto& blocks = R().blocks;
    if (SearchOn()) {
        blocks.push_back(kBlockIf | kBlockIfRuns);
    } else if (TopSkipped()) {
        blocks.push_back(kBlockSkipped | kBlockIf);
    } else {
        bool yes;
        if (!CheckIf(yes)) return false;
        blocks.push_back(yes ? uint32_t{kBlockIf | kBlockIfRuns} : uint32_t{kBlockIf});
    }
    return true;
}

// elseif condition : the condition is evaluated only while no branch of the chain has run.
bool ReadCmdElseIf() {
    if (!ParamCountIs(1, "ReadCmdElseIf(1)")) return false;
    auto& blocks = R().blocks;
    if (blocks.empty()) {
        ReportErrorAt("ReadCmdElseIf(3)", "elseif に対応する \"%s\" が見つかりませんでした\n",
                      "if");
        return false;
    }
    uint32_t t = QVCommand::PopBlock();
    if (SearchOn()) {
        blocks.push_back(kBlockElseIf | kBlockElseIfRuns);
    } else if (t & kBlockSkipped) {
        blocks.push_back(t);
    } else if (!(t & (kBlockIfRuns | kBlockElseIfRuns))) {
        bool yes;
        if (!CheckIf(yes)) return false;
        uint32_t rest = t & ~(kBlockIf | kBlockElse);
        blocks.push_back(rest | kBlockElseIf | (yes ? uint32_t{kBlockElseIfRuns} : 0u));
    } else {
        blocks.push_back(t | kBlockSkipped);
    }
    return true;
}

// else
bool ReadCmdElse() {
    if (!ParamCountIs(0, "ReadCmdElse(1)")) return false;
    auto& blocks = R().blocks;
    if (blocks.empty()) {
        ReportErrorAt("ReadCmdElse(3)", "else に対応する \"%s\" が見つかりませんでした\n", "if");
        return false;
    }
    uint32_t t = QVCommand::PopBlock();
    if (t & kBlockElseRuns) {
        ReportErrorAt("ReadCmdElse(4)", "else は 2 回以上使用できません\n");
        return false;
    }
    uint32_t rest = t & ~(kBlockIf | kBlockElseIf);
    if (SearchOn()) {
        blocks.push_back(kBlockElse | kBlockElseRuns);
    } else if (!(t & kBlockSkipped) && !(t & (kBlockIfRuns | kBlockElseIfRuns))) {
        blocks.push_back(rest | kBlockElse | kBlockElseRuns);
    } else {
        blocks.push_back(rest | kBlockSkipped | kBlockElse);
    }
    return true;
}

// endif
bool ReadCmdEndIf() {
    if (!ParamCountIs(0, "ReadCmdEndIf(1)")) return false;
    if (R().blocks.empty()) {
        ReportErrorAt("ReadCmdEndIf(3)", "endif に対応する \"%s\" が見つかりませんでした\n", "if");
        return false;
    }
    if ((QVCommand::PopBlock() & 0xFF) == 0) {
        ReportErrorAt("ReadCmdEndIf(4)", kCrossing);
        return false;
    }
    return true;
}

// [SECTION] loops

// loop condition : tested at the top; loop_end reads this line again.
bool ReadCmdLoop() {
    if (!ParamCountIs(1, "ReadCmdLoop(1)")) return false;
    auto& r = R();
    r.loops.push_back(r.commandStart);
    if (SearchOn()) {
        r.blocks.push_back(kBlockLoop | kBlockLoopRuns);
    } else if (TopSkipped()) {
        r.blocks.push_back(kBlockSkipped | kBlockLoop);
    } else {
        bool yes;
        if (!CheckIf(yes)) return false;
        r.blocks.push_back(yes ? kBlockLoop | kBlockLoopRuns : kBlockSkipped | kBlockLoop);
    }
    return true;
}

// loop_exit : every line up to the innermost loop's loop_end is passed over.
bool ReadCmdLoopExit() {
    if (!ParamCountIs(0, "ReadCmdLoopExit(1)")) return false;
    if (!SkipToBlockEnd([](uint32_t kind) { return (kind & kBlockLoop) != 0; },
                        kBlockSkipped | kBlockLoop)) {
        ReportErrorAt("ReadCmdLoopExit(3)", "loop_exit に対応する \"%s\" が見つかりませんでした\n",
                      "loop");
        return false;
    }
    return true;
}

// loop_end : back to the loop line while the body ran, else on.
bool ReadCmdLoopEnd() {
    if (!ParamCountIs(0, "ReadCmdLoopEnd(1)")) return false;
    if (R().blocks.empty()) {
        ReportErrorAt("ReadCmdLoopEnd(3)", "loop_end に対応する \"%s\" が見つかりませんでした\n",
                      "loop");
        return false;
    }
    uint32_t t = QVCommand::PopBlock() & 0xFFFF;
    if ((t & (kBlockLoop | kBlockLoopRuns)) == 0) {
        ReportErrorAt("ReadCmdLoopEnd(4)", kCrossing);
        return false;
    }
    QVCommand::PopLoop(!SearchOn() && (t & kBlockLoopRuns));
    return true;
}

// function_exit : every line up to the body's function_end is passed over.
bool ReadCmdFunctionExit() {
    if (!ParamCountIs(0, "ReadCmdFunctionExit(1)")) return false;
    if (!SkipToBlockEnd([](uint32_t kind) { return (kind & (kBlockFunction | kBlockCalled)) != 0; },
                        kBlockSkipped | kBlockFunction | kBlockCalled)) {
        ReportErrorAt("ReadCmdFunctionExit(3)",
                      "関数コールまたは function コマンドを実行していないのに function_exit "
                      "コマンドが見つかりました\n");
        return false;
    }
    return true;
}
