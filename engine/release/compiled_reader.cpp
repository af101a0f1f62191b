// The release engine's command reader: the next compiled command of the current script is
// fetched into the parameter list (names resolved as the text reader resolves them) and
// dispatched by id to the development engine's handlers. Only the commands whose compiled form
// differs have handlers here: the two compiled jumps, the text line, function bodies met in the
// flow and their ends. Blocks, loops and searches do not exist at run time: the converter turned
// them into jumps. Each command takes the frames its lines take in the development engine.
#include "engine/script/command.h"
#include "engine/script/compiled_records.h"
#include "engine/script/func_set.h"
#include "engine/script/function.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/compiled_command.h"

namespace {

bool NoParameter(const char* tag) {
    if (QVCommand::GetParamCount() == 0) return true;
    ReportError("%s", tag);
    return false;
}

// The offset of a compiled jump, parameter `index`. A line run again keeps it when it is one
// number, as the converter writes it.
bool JumpOffset(uint32_t index, const char* tag, int32_t* offset) {
    QVReadLine* line = QVCommand::State().params.line;
    if (line && line->hasJump) {
        *offset = line->jump;
        return true;
    }
    if (!QVFuncSet::GetLongElement(nullptr, *offset, index, tag)) return false;
    const QVElement* e = QVCommand::PeekElement(index, 0);
    if (line && e && e->type == kTypeNumber && !QVCommand::PeekElement(index, 1)) {
        line->jump = *offset;
        line->hasJump = true;
    }
    return true;
}

// [SECTION] the frames of control lines
//
// The development engine spends a frame's command on an `if` or a `loop` whose condition holds,
// on each `loop_end` and on the `function` line of a called function, and none on a false `if`,
// an `elseif`, `else` or `endif`, a `loop_exit`, a `function_exit` or a label jump, which only
// pass lines over. A title timed by frames (time events, moving pictures, keys pressed on a
// timer) runs alike in both engines only when each compiled jump takes the frames of the lines
// it stands for. The jumps carry no mark of those lines, but their places tell: a goto back to
// an `if` ends a loop's pass, and that `if` is the loop's test; a goto forward out of a loop that
// holds it is a loop_exit, which passes the rest of the body over to the loop_end; any other
// goto ends a branch or leaves a function; and an `if` right after a branch's goto that jumps
// past it is an elseif's test. Two nestings compile alike and read the first way: an `if` alone
// in an `else` branch reads as an elseif, and a function_exit from a loop that ends the body as a
// loop_exit.

// True when the command at record `at` of the current script is `id` (a command head is a
// record of its own).
bool CommandAt(const QVScriptLines& lines, int64_t at, int32_t id) {
    if (at < 0 || static_cast<uint64_t>(at) >= lines.size()) return false;
    const QVScriptLine head = lines[static_cast<size_t>(at)];
    return head.size() == 1 && head.Type(0) == kTypeCommandHead && head[0].number == id;
}

// The record a compiled jump at `at` goes to (an if's when its condition fails): its offset is
// the one number of its last parameter, counted from the record after the command.
bool JumpTarget(const QVScriptLines& lines, int64_t at, int64_t* target) {
    const bool isIf = CommandAt(lines, at, CMD_if);
    if (!isIf && !CommandAt(lines, at, kCmdCompiledJump)) return false;
    const int64_t offsetRecord = at + (isIf ? 2 : 1);
    if (static_cast<uint64_t>(offsetRecord) + 1 >= lines.size()) return false;
    const QVScriptLine offset = lines[static_cast<size_t>(offsetRecord)];
    if (offset.size() != 1 || offset.Type(0) != kTypeNumber) return false;
    *target = offsetRecord + 2 + static_cast<int64_t>(offset[0].number);
    return true;
}

// A goto that ends exactly at `end` and jumps back to `to` or before: the end of a loop.
bool LoopEndsAt(const QVScriptLines& lines, int64_t end, int64_t to) {
    int64_t target;
    return CommandAt(lines, end - 3, kCmdCompiledJump) && JumpTarget(lines, end - 3, &target) &&
           target <= to;
}

// Frames of the goto at `at`: a loop's back jump and a loop_exit stand for a loop_end.
bool GotoTakesAFrame(const QVScriptLines& lines, int64_t at) {
    int64_t target;
    if (!JumpTarget(lines, at, &target)) return true;
    return target <= at || LoopEndsAt(lines, target, at);
}

// Frames of the if at `at` whose condition held or not: a loop's test takes one either way (a
// failed one for the loop_end that the development engine then reads), an elseif's none.
bool IfTakesAFrame(const QVScriptLines& lines, int64_t at, bool holds) {
    int64_t target, back, branchEnd;
    if (!JumpTarget(lines, at, &target)) return true;
    if (CommandAt(lines, target - 3, kCmdCompiledJump) && JumpTarget(lines, target - 3, &back) &&
        back == at)
        return true;
    if (CommandAt(lines, at - 3, kCmdCompiledJump) && JumpTarget(lines, at - 3, &branchEnd) &&
        branchEnd > at && !GotoTakesAFrame(lines, at - 3))
        return false;
    return holds;
}

// Set by a handler whose lines take no frame in the development engine.
bool g_passesOver = false;

// The record at which the command being run began, in the current script's records.
const QVScriptLines* CommandRecords(int64_t* at) {
    QVScriptEntry* script = QVScriptList::GetCurrent();
    *at = QVCommand::State().commandStart;
    return script ? &script->second.lines : nullptr;
}

// Moves the read position by `offset` records from the record after the jump; a target outside
// the script lands on its last record.
void Jump(int32_t offset) {
    QVScriptEntry* script = QVScriptList::GetCurrent();
    if (!script) return;
    const int64_t target = int64_t{script->second.group_index} + offset;
    QVScriptList::SetPosition(target < 0 || target > UINT32_MAX ? UINT32_MAX
                                                                : static_cast<uint32_t>(target));
}

// if condition, offset : the false branch goes to the offset.
bool CompiledIf() {
    if (QVCommand::GetParamCount() != 2) {
        ReportError("ReadCmdIf(1)\n");
        return false;
    }
    static QVElement e;  // kept from line to line so that its texts keep their storage
    if (!QVFuncSet::GetValueElement(nullptr, e, "CheckIf(1)", 0)) return false;
    bool yes;
    if (e.type & kTypeNumber) {
        yes = e.number != 0.0;
    } else if (e.type & kTypeText) {
        yes = !e.text.empty();
    } else {
        ReportError("CheckIf(2)\n");
        return false;
    }
    int32_t offset;
    if (!JumpOffset(1, "ReadCmdIf(2)", &offset)) return false;
    int64_t at;
    const QVScriptLines* lines = CommandRecords(&at);
    g_passesOver = lines && !IfTakesAFrame(*lines, at, yes);
    if (!yes) Jump(offset);
    return true;
}

// The internal goto of loops and branches.
bool CompiledGoto() {
    if (QVCommand::GetParamCount() != 1) {
        ReportError("ReadCmdSysGoto(1)\n");
        return false;
    }
    int32_t offset;
    if (!JumpOffset(0, "ReadCmdSysGoto(1)", &offset)) return false;
    int64_t at;
    const QVScriptLines* lines = CommandRecords(&at);
    g_passesOver = lines && !GotoTakesAFrame(*lines, at);
    Jump(offset);
    return true;
}

// The first argument of a line that calls a function by its first word. The converter keeps
// that word as the first element of the first parameter and compiles the two as one expression:
// "name arg" is an implicit product and "name - arg" a difference, while the text reader drops
// the word and reads "arg" and "-arg". So the word and the operator that takes it as its left
// operand come out of the postfix elements, a sign staying a sign (0 - arg). False when another
// operator joined them, an argument the text reader refuses too.
bool FirstArgument(const QVParameter& compiled, QVParameter* out) {
    out->clear();
    size_t depth = 1;  // the word at the bottom of the stack
    for (size_t i = 1; i < compiled.size(); ++i) {
        const QVElement& e = compiled[i];
        if (!(e.type & kTypeOperator)) {
            ++depth;
            continue;
        }
        if (depth-- != 2) continue;
        const auto code = static_cast<OperatorCode>(e.number);
        const bool sign = code == OperatorCode::kAdd || code == OperatorCode::kSubtract;
        if (!sign && code != OperatorCode::kMultiply) return false;
        if (sign) out->push_back(QVElement{kTypeNumber, 0.0, "", "", 0});
        out->insert(out->end(), compiled.begin() + 1, compiled.begin() + i);
        if (sign) out->push_back(e);
        out->insert(out->end(), compiled.begin() + i + 1, compiled.end());
        return true;
    }
    out->assign(compiled.begin() + 1, compiled.end());
    return true;
}

// A line whose first word is no command: a call of the declared function of that name, its
// arguments after it, else text to show.
bool CompiledNoName() {
    const QVElement* word = QVCommand::PeekElement(0, 0);
    if (!word) {
        ReportError(QVCommand::GetParamCount() == 0 ? "ReadCmdSysNoName(1)\n"
                                                    : "ReadCmdSysNoName(2)\n");
        return false;
    }
    std::string file;
    uint32_t id = CMD_text;
    if (QVFunction::Search(word->text, file)) {
        // The word names the function, whatever a variable of that name holds.
        QVElement word_text = *word;
        word_text.type = kTypeText;
        const QVParameter name{word_text};
        QVParameter first;
        if (!FirstArgument(*QVCommand::PeekParameter(0), &first)) {
            ReportError("ReadCmdSysNoName(2)\n");
            return false;
        }
        QVCommand::DeleteParameter();
        if (!first.empty()) QVCommand::PushFrontParameter(first);
        QVCommand::PushFrontParameter(name);
        id = CMD_function_call;
    }
    const QVCommandHandler handler = GetCommandHandler(id);
    return handler && handler();
}

// function : a body met in the flow runs once, as a call without arguments and without a
// return frame (a call starts after this head).
bool CompiledFunction() {
    if (!NoParameter("ReadCmdFunction(1)\n")) return false;
    auto& calls = QVFunction::State();
    calls.callKinds.push_back(kCallPlain);
    calls.arguments.emplace_back();
    QVVariable::PushLocalTable();
    return true;
}

// function_end : a called body returns to its caller; a body met in the flow goes on after it.
bool CompiledFunctionEnd() {
    if (!NoParameter("ReadCmdFunctionEnd(1)\n")) return false;
    auto& calls = QVFunction::State();
    if (calls.callKinds.empty()) return true;
    const uint32_t kind = calls.callKinds.back();
    calls.callKinds.pop_back();
    calls.arguments.pop_back();
    if (kind == kCallByCall && !QVCommand::PopCallFrame()) {
        ReportInternalError("ReadCmdFunctionEnd(4)\n");
        return false;
    }
    QVVariable::PopLocalTable();
    return true;
}

// The handler of a compiled id, or null for the ids the converter never writes.
QVCommandHandler CompiledHandler(uint32_t id) {
    switch (id) {
        case CMD_if:
            return CompiledIf;
        case CMD_function:
            return CompiledFunction;
        case CMD_function_end:
            return CompiledFunctionEnd;
        case kCmdCompiledJump:
            return CompiledGoto;
        case kCmdCompiledText:
            return CompiledNoName;
        case CMD_elseif:
        case CMD_else:
        case CMD_endif:
        case CMD_loop:
        case CMD_loop_exit:
        case CMD_loop_end:
        case CMD_function_declaration:
        case CMD_function_exit:
        case CMD_new_command:
        case CMD_void:
        case CMD_void_end:
        case CMD_clear_new_command:
        case CMD_debug_error_ignore:
        case CMD_debug_error_stop:
        case CMD_debug_message:
        case CMD_debug_only:
        case CMD_debug_only_end:
        case CMD_release_only:
        case CMD_release_only_end:
            return nullptr;
        default:
            return id < 604 ? GetCommandHandler(id) : nullptr;
    }
}

}  // namespace

QVCommandId QVCommand::ReadCommand() {
    auto& r = State();
    if (!r.waitReady) return kCmdDone;
    // A called function starts after its head; the frame that the development engine spends on
    // finding and reading the head is spent here.
    if (!r.searchFunction.empty()) {
        r.searchFunction.clear();
        return kCmdDone;
    }
    QVReadLine* line = ReadNamedLine();
    if (!line || line->name.type != kTypeCommandHead) {
        ReportError("GetScript(1)\n");
        ReportError("QVCommand::ReadCommand(2)\n");
        return kCmdError;
    }
    // A damaged object can hold any id: one outside the table is refused below, before it is
    // made unsigned.
    const double number = line->name.number;
    const uint32_t id =
        number >= 0 && number < kCmdCompiledText + 1 ? static_cast<uint32_t>(number) : UINT32_MAX;
    if ((id == CMD_window_size || id == CMD_window_mode) && QVSystem::State().resetFlag) {
        ClearParameter();
        return kCmdSkipped;
    }
    // A line run again has its handler at hand.
    QVCommandHandler handler = line->handler;
    if (!handler) {
        handler = CompiledHandler(id);
        if (!handler) {
            ReportInternalError("QVCommand::ReadCommand(3)\n");
            return kCmdError;
        }
        line->handler = handler;
    }
    ForgetCause();  // a cause left by an earlier command is not this one's
    g_passesOver = false;
    if (!handler()) {
        ReportError("QVCommand::ReadCommand(5)\n");
        return kCmdError;
    }
    if (id == kCmdEnd) return kCmdEnd;
    // A label jump, a call (whose head takes the frame) and the jumps that stand for lines the
    // development engine passes over leave the frame's command to the next line.
    const bool passesOver =
        g_passesOver || id == CMD_goto || id == CMD_jump || !r.searchFunction.empty();
    return passesOver ? kCmdSkipped : kCmdDone;
}
