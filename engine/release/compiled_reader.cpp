// The release engine's command reader: the next compiled command of the current script is
// fetched into the parameter list (names resolved as the text reader resolves them) and
// dispatched by id to the development engine's handlers. Only the commands whose compiled form
// differs have handlers here: the two compiled jumps, the text line, function bodies met in the
// flow and their ends. Blocks, loops and searches do not exist at run time: the converter turned
// them into jumps.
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
    if (!handler()) {
        ReportError("QVCommand::ReadCommand(5)\n");
        return kCmdError;
    }
    return id == kCmdEnd ? kCmdEnd : kCmdDone;
}
