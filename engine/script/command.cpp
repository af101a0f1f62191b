// The command reader: reads one line of the current script into the parameter list, resolves
// its name, applies the skip rules of blocks and searches, dispatches the handler and settles the
// result at the end of the frame.
#include "engine/script/command.h"

#include "engine/script/command_lookup.h"
#include "engine/script/expression.h"
#include "engine/script/function.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/expression.h"

namespace {

QVCommand::ReaderState& R() {
    return QVCommand::State();
}

const char kParamIndexFailed[] = "GetParamItr(2) 取得開始位置がパラメータサイズを超えた\n";

bool ParamIndexOk(uint32_t i) {
    if (i < R().params.Count()) return true;
    ReportInternalError("%s", kParamIndexFailed);
    return false;
}

#ifndef QV_RELEASE
// Ids that always reach their handler, also in skipped regions and during searches; the first
// group keeps the result "done", the second counts as a skipped line.
bool IsAlwaysRunDone(QVCommandId id) {
    return id == CMD_if || id == CMD_loop || id == CMD_loop_end || id == CMD_function ||
           id == CMD_function_end;
}
bool IsAlwaysRunSkipped(QVCommandId id) {
    switch (id) {
        case CMD_elseif:
        case CMD_else:
        case CMD_endif:
        case CMD_void:
        case CMD_void_end:
        case CMD_debug_only:
        case CMD_debug_only_end:
        case CMD_release_only:
        case CMD_release_only_end:
        case kCmdLabel:
            return true;
        default:
            return false;
    }
}

// A search is on, or the top block is skipped: lines are passed over.
bool InSkippedState() {
    const auto& r = R();
    if (r.labelSearch || !r.searchFunction.empty()) return true;
    return !r.blocks.empty() && QVCommand::IsSkipBlock(r.blocks.back());
}

// The end of the script was reached without `end`: the error names what was still sought.
QVCommandId ReportEndOfScript() {
    const auto& r = R();
    if (r.labelSearch) {
        ReportError("ラベル \"%s\" が見つかりませんでした\n", r.searchLabel.c_str());
    } else if (!r.blocks.empty()) {
        ReportError("\"%s\" が見つかりませんでした\n", "endif または loop_end");
    } else if (!r.searchFunction.empty()) {
        ReportError("関数 \"%s\" が見つかりませんでした\n", r.searchFunction.c_str());
    } else {
        ReportError("読み込み中にファイルの終端が見つかりました\n");
    }
    return kCmdError;
}

// Runs a handler and reports its failure under `keyword`; true when the reader may go on.
bool RunHandler(QVCommandHandler handler, const char* keyword) {
    ForgetCause();  // a cause left by an earlier command is not this one's
    if (handler && handler()) return true;
    ReportError("%s コマンドの実行に失敗しました\n", keyword);
    return QVSystem::CheckErrorIgnore();
}

// An unknown name's expression that assigns nothing: the line would do nothing, which no author
// means (a function called by its name before it was declared reads this way).
bool RefuseIdleLine() {
    ReportError(kIdleLineError, R().params[0][0].text.c_str());
    return false;
}

// A name that is no command (main phase): a declared script function, an expression, or text.
bool RunUnknownName(const QVElement& name) {
    std::string file;
    if (QVFunction::Search(name.text, file)) {
        // The name becomes parameter 0 of function_call, its arguments follow; it names the
        // function, whatever a variable of that name holds.
        QVElement word = name;
        word.type = kTypeText;
        QVParameter nameParam{word};
        QVCommand::DeleteElement();
        QVCommand::PushFrontParameter(nameParam);
        return RunHandler(GetCommandHandler(CMD_function_call), "function_call");
    }
    if (R().params.Count() == 1 && R().params[0].size() > 1)
        return RunHandler(ExpressionAssigns(R().params[0]) ? ReadCmdCalc : RefuseIdleLine, "calc");
    return RunHandler(GetCommandHandler(CMD_text), "text");
}
#endif

}  // namespace

// [SECTION] line reading

namespace {

// The line of a reading that is not kept: a line's first reading, or one that starts inside a
// group. Its storage is reused from reading to reading.
QVReadLine g_scratch;

// An identifier names a variable (a number or a text reference) or stays a text.
void ResolveIdentifier(QVElement& e, QVVariable** variable) {
    *variable = nullptr;
    if (e.type != kTypeIdentifier) return;
    QVVariable* v = nullptr;
    if (QVVariable::Search(e.text, &v)) {
        e.type = v->IsNumber() ? kTypeNumberVariable : kTypeTextVariable;
        *variable = v;
    } else {
        e.type = kTypeText;
    }
}

// A compiled record is one whole parameter: one without elements is an empty parameter, which
// its getter refuses, not nothing (the parameters after it would move up). A token group
// without tokens is nothing.
#ifdef QV_RELEASE
constexpr bool kEmptyRecordIsParameter = true;
#else
constexpr bool kEmptyRecordIsParameter = false;
#endif

// The group's elements from `from` on become the line's next parameter. The first one has room
// for the line's name, which goes in front of it when the name is no command.
void NextSlot(QVReadLine& line, const QVScriptLine& group, uint32_t from) {
    if (line.slots.size() <= line.end) line.slots.resize(line.end + 1);
    const bool first = line.end == line.begin;
    QVParameter& param = line.slots[line.end++];
    param.reserve(group.size() - from + (first ? 1 : 0));
    param.resize(group.size() - from);
    for (QVElement& e : param) group.Get(from++, &e);
}

// Copies the current script's groups into `line` up to the end group, a group at a time, moving
// the read position as reading them token by token would: after the script's last group the
// position stays on it, so a used-up script reads its end group again and again. With `named`,
// the line's first element goes to its name instead of into the first parameter.
void ReadTokens(QVScript& sc, QVReadLine& line, bool named) {
    line.begin = line.end = 1;
    line.any = false;
    line.handler = nullptr;
    line.hasJump = false;
    while (sc.group_index < sc.lines.size()) {
        const QVScriptLine group = sc.lines[sc.group_index];
        uint32_t from = sc.token_index;
        bool last = sc.group_index + 1 >= sc.lines.size();
        sc.token_index = 0;
        if (!last) ++sc.group_index;
        if (from < group.size() && group.Type(from) == kTypeEnd) break;  // the end group
        if (from < group.size()) {
            if (named && !line.any) group.Get(from++, &line.name);
            line.any = true;
            if (from < group.size()) NextSlot(line, group, from);
        } else if (kEmptyRecordIsParameter && line.any && group.empty()) {
            NextSlot(line, group, 0);
        }
        if (last) break;  // a last group that is no end group: nothing follows it
    }
    line.next_group = sc.group_index;
}

#ifndef QV_RELEASE
// The command the line's name gives. A name that is no command, and before create_window a
// line that is no pre-main command (read whole as calc's expression), has the name put back as
// the first element of its first parameter.
void ResolveCommand(QVReadLine& line) {
    if (line.name.type == kTypeLabel) {
        line.id = kCmdLabel;
        return;
    }
    bool calcFallback = false;
    line.id = GetCommandId(line.name.text, &calcFallback);
    if (line.id != kCmdError && !calcFallback) return;
    if (line.begin == line.end) {
        if (line.slots.empty()) line.slots.resize(1);
        --line.begin;
        line.slots[line.begin].resize(1);
        line.slots[line.begin][0] = line.name;
    } else {
        QVParameter& first = line.slots[line.begin];
        first.insert(first.begin(), line.name);
    }
}
#endif

// Names the identifiers of the line's parameters by what they name now. The line's name is read
// by its text alone (one that names no command is in the first parameter by now), so it is not
// looked up.
void ResolveNames(QVReadLine& line) {
    if (line.read.size() < line.end) line.read.resize(line.end);
    for (uint32_t k = line.begin; k < line.end; ++k) {
        QVParameter& param = line.slots[k];
        QVReadParameter& read = line.read[k];
        read.variables.resize(param.size());
        read.evaluated = false;
        read.numbers = QVReadParameter::kNumbersUnknown;
        for (size_t j = 0; j < param.size(); ++j) ResolveIdentifier(param[j], &read.variables[j]);
    }
    line.epoch = QVNameEpoch::Now();
}

// The kept line that begins at the read position, made at its second reading; null at its first
// reading and when reading starts inside a group. The table of kept lines reaches only as far as
// the last group kept: a long script that runs straight through never fills a pointer a group.
QVReadLine* KeptLine(QVScript& sc) {
    const uint32_t group = sc.group_index;
    if (sc.token_index != 0 || group >= sc.lines.size()) return nullptr;
    if (group < sc.kept.size() && sc.kept[group]) return sc.kept[group];
    if (sc.read_once.empty()) sc.read_once.resize(sc.lines.size());
    if (!sc.read_once[group]) {
        sc.read_once[group] = true;
        return nullptr;
    }
    if (group >= sc.kept.size()) sc.kept.resize(group + 1);
    sc.read_lines.push_back(std::make_unique<QVReadLine>());
    QVReadLine* line = sc.read_lines.back().get();
    line->stays = true;
    sc.kept[group] = line;
    return line;
}

// Reads one command of the current script and lets the parameter list show it: a kept line
// whose names are still current only moves the read position on. Null without a script.
QVReadLine* ReadLine(bool named) {
    auto& r = R();
    auto& list = r.params;
    list.line = nullptr;
    list.begin = list.end = 1;
    QVScriptEntry* script = QVScriptList::GetCurrent();
    if (!script) return nullptr;
    QVScript& sc = script->second;
    r.commandStart = sc.group_index;
    QVReadLine* line = named ? KeptLine(sc) : nullptr;
    if (line && line->epoch == QVNameEpoch::Now()) {
        sc.group_index = line->next_group;
    } else {
        if (!line) line = &g_scratch;
        ReadTokens(sc, *line, named);
#ifndef QV_RELEASE
        if (named && line->any) ResolveCommand(*line);
#endif
        ResolveNames(*line);
    }
    list.line = line;
    list.begin = line->begin;
    list.end = line->end;
    return line;
}

}  // namespace

uint8_t ReadCommandLine() {
    const QVReadLine* line = ReadLine(false);
    return line && line->any ? 0 : 255;
}

QVReadLine* ReadNamedLineSlow() {
    QVReadLine* line = ReadLine(true);
    return line && line->any ? line : nullptr;
}

std::vector<QVParameter>& QVParameterList::Own() {
    if (line) {
        if (slots.size() < line->slots.size()) slots.resize(line->slots.size());
        for (uint32_t k = begin; k < end; ++k) slots[k] = line->slots[k];
        line = nullptr;
    }
    return slots;
}

#ifndef QV_RELEASE

// [SECTION] reading and dispatch

QVCommandId QVCommand::ReadCommand() {
    auto& r = R();
    if (!r.waitReady) return kCmdDone;
    if (r.searchFailed) {
        r.searchFailed = false;
        return kCmdError;
    }
    // The name is read apart from the parameters: it is removed from the line unless it turns
    // out to be part of the line's expression or text.
    const QVReadLine* line = ReadNamedLine();
    if (!line) return ReportEndOfScript();
    const QVElement& name = line->name;
    const QVCommandId id = line->id;

    // Regions that pass over every line but their own end.
    if (!r.blocks.empty()) {
        uint32_t top = r.blocks.back();
        if (((top & kBlockVoid) && id != CMD_void_end) ||
            ((top & kBlockReleaseOnly) && id != CMD_release_only_end)) {
            ClearParameter();
            return kCmdSkipped;
        }
    }

    QVCommandId result = kCmdDone;
    if (IsAlwaysRunSkipped(id)) {
        result = kCmdSkipped;
    } else if (!IsAlwaysRunDone(id)) {
        if (InSkippedState() || (QVSystem::State().resetFlag && IsResetSkipCommand(id))) {
            ClearParameter();
            return kCmdSkipped;
        }
    }

    bool goOn;
    if (id == kCmdError) {
        goOn = RunUnknownName(name);
    } else if (id < 604 || id == kCmdLabel) {
        const char* keyword = id == kCmdLabel ? name.text.c_str() : GetCommandName(id);
        goOn = RunHandler(GetCommandHandler(id), keyword);
    } else {
        ReportInternalError("QVCommand::ReadCommand(4) \"%s\" 未登録コマンド\n", name.text.c_str());
        return kCmdError;
    }
    if (!goOn) return kCmdError;
    if (id == kCmdEnd) return kCmdEnd;
    if (InSkippedState()) return kCmdSkipped;
    return result;
}

// A widget's jump (a selection list's choice) happens in the frame's update, frames before the
// reader's next turn, and a call started in between (a time event, a key, a menu) must find the
// script at its label, not a search half begun. The search's lines are all skipped ones, so
// running them now changes nothing but when the bookkeeping happens. A failure (the label
// missing, a broken block line) has been reported; the reader stops at its next turn, where it
// would have met the failure itself.
void QVCommand::RunLabelSearch() {
    auto& r = R();
    while (r.labelSearch && r.waitReady) {
        if (ReadCommand() == kCmdError) {
            r.searchFailed = true;
            return;
        }
    }
}

#endif  // QV_RELEASE: the release engine's reader reads compiled commands (engine/release)

bool QVCommand::ExeCommand(QVCommandId result) {
    auto& r = R();
    if (!r.waitReady && r.waitCounter > 0 && --r.waitCounter == 0) r.waitReady = true;
    switch (result) {
        case kCmdDone:
            return true;
        case kCmdEnd:
            WriteLog("スクリプトの実行を終了します\n");
            return false;
        case kCmdError:
            return false;
        default:
            ReportInternalError("QVCommand::ExeCommand(2) 不適切な実行コマンドが送られた\n");
            return false;
    }
}

void SetWaitFrames(uint32_t ms) {
    auto& r = R();
    double frames = static_cast<double>(ms) * (QVSystem::State().frameRate / 1000.0);
    r.waitCounter = frames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    if (r.waitCounter != 0) r.waitReady = false;
}

// [SECTION] parameter access

bool QVCommand::GetElement(uint32_t i, uint32_t j, QVElement& out) {
    if (!ParamIndexOk(i)) {
        ReportInternalError("QVCommand::GetElement(2) パラメータイテレータ取得に失敗\n");
        return false;
    }
    const QVParameter& p = R().params[i];
    if (j >= p.size()) {
        ReportInternalError("QVCommand::GetElement(4) 要素取得位置が最大数を超えた\n");
        return false;
    }
    out = p[j];
    return true;
}

bool QVCommand::ReportParameterIndex(const char* report) {
    ReportInternalError("%s", kParamIndexFailed);
    ReportInternalError("%s", report);
    return false;
}

uint32_t QVCommand::GetElemSize(uint32_t i) {
    if (!ParamIndexOk(i)) {
        ReportInternalError("QVCommand::GetElemSize(2) パラメータイテレータ取得に失敗\n");
        return 0;
    }
    return static_cast<uint32_t>(R().params[i].size());
}

bool QVCommand::DeleteElement() {
    auto& list = R().params;
    if (list.Count() == 0) {
        ReportInternalError("%s", kParamIndexFailed);
        ReportInternalError("QVCommand::DeleteElement(4) パラメータイテレータ取得に失敗\n");
        return false;
    }
    QVParameter& p = list.Own()[list.begin];
    if (p.empty()) {
        ReportInternalError("QVCommand::DeleteElement(2) 削除要素位置が最大数を超えた\n");
        return false;
    }
    p.erase(p.begin());
    if (p.empty()) return DeleteParameter();
    return true;
}

bool QVCommand::DeleteParameter() {
    auto& list = R().params;
    if (list.Count() == 0) {
        ReportInternalError("QVCommand::DeleteParameter(2) 削除パラメータ位置が最大数を超えた\n");
        return false;
    }
    ++list.begin;
    return true;
}

void QVCommand::ClearParameter() {
    auto& list = R().params;
    list.begin = list.end = 1;
}

void QVCommand::PushFrontParameter(const QVParameter& parameter) {
    auto& list = R().params;
    auto& slots = list.Own();
    if (slots.size() < list.end) slots.resize(list.end);
    if (list.begin == 0) {
        slots.insert(slots.begin(), QVParameter{});
        ++list.end;
    } else {
        --list.begin;
    }
    slots[list.begin] = parameter;
}

// [SECTION] key wait

bool QVCommand::CheckWaitKey() {
    auto& r = R();
    if (!r.keyWaitActive) return true;
    if (r.waitKeys.Match() < 0) return false;
    r.keyWaitActive = false;
    if (r.keyWaitHold) QVSystem::State().inputUpdate = false;
    return true;
}

bool QVCommand::DeleteWaitKey(const QVKeyGroup* group) {
    return R().waitKeys.Remove(group);
}

void QVCommand::ClearWaitKey() {
    R().waitKeys.clear();
}

void QVCommand::GetWaitKeyState(bool& active, std::vector<QVWaitKey>& list, bool& hold) {
    active = R().keyWaitActive;
    list.assign(R().waitKeys.begin(), R().waitKeys.end());
    hold = R().keyWaitHold;
}

// [SECTION] blocks and searches

uint32_t QVCommand::GetTopBlock() {
    return R().blocks.back();
}

uint32_t QVCommand::PopBlock() {
    uint32_t top = R().blocks.back();
    R().blocks.pop_back();
    return top;
}

// The lines of a block are skipped when it lies in a skipped region, when its branch does not
// run, or while a script function is sought.
bool QVCommand::IsSkipBlock(uint32_t kind) {
    if (kind & kBlockSkipped) return true;
    if ((kind & kBlockIf) && !(kind & kBlockIfRuns)) return true;
    if ((kind & kBlockElseIf) && !(kind & kBlockElseIfRuns)) return true;
    if ((kind & kBlockElse) && !(kind & kBlockElseRuns)) return true;
    return !R().searchFunction.empty();
}

void QVCommand::SetSearchLabel(const std::string& name) {
    R().labelSearch = true;
    R().searchLabel = name;
}

const std::string& QVCommand::GetSearchLabel() {
    return R().searchLabel;
}

void QVCommand::ClearSearchLabel() {
    R().labelSearch = false;
    R().searchLabel.clear();
}

const char* QVCommand::GetSearchFunction() {
    return R().searchFunction.empty() ? nullptr : R().searchFunction.c_str();
}

void QVCommand::ResetReader() {
    auto& r = R();
    ClearParameter();
    r.waitReady = true;
    r.waitCounter = 0;
    r.keyWaitActive = false;
    r.keyWaitHold = false;
    r.waitKeys.clear();
    r.blocks.clear();
    r.loops.clear();
    ClearSearchLabel();
    r.searchFunction.clear();
    r.searchFailed = false;
}
