// Script-function commands: declaration, the `function` line that a call searches for, the call
// with its evaluated arguments, the argument fetches inside a body, and the return at
// `function_end`.
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/function.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/text_utils.h"

namespace {

const char kNoCall[] =
    "関数コールまたは function コマンドを実行していないのに function_end "
    "コマンドが見つかりました\n";

// Reads the argument pairs (argument number, variable) of function_valparam and
// function_strparam; `store` puts one argument into one variable.
template <typename Store>
bool FetchArguments(Store store) {
    uint32_t count = QVCommand::GetParamCount();
    if (count == 0) return true;
    if (count % 2 != 0) return ParamCountIs(count + 1, "FuncValStrParam(1)");
    auto& calls = QVFunction::State();
    for (uint32_t i = 0; i < count; i += 2) {
        int32_t n;
        if (!QVFuncSet::GetLongElement(nullptr, n, i, "FuncValStrParam(2)")) return false;
        size_t available = calls.arguments.empty() ? 0 : calls.arguments.back().size();
        if (n < 1 || static_cast<size_t>(n) > available) {
            ReportErrorAt("FuncValStrParam(5)",
                          "関数コール時に指定したパラメータ数以上のパラメータ番号を指定しました\n");
            return false;
        }
        QVVariable* variable = nullptr;
        if (!QVFuncSet::GetVariableElement(nullptr, "FuncValStrParam(3)", variable, i + 1))
            return false;
        store(calls.arguments.back()[n - 1], variable);
    }
    return true;
}

}  // namespace

// function_declaration name, file : the body of `name` lies in `file` (loaded at the first call).
bool ReadCmdFunctionDeclaration() {
    if (!ParamCountIs(2, "ReadCmdFunctionDeclaration(3)")) return false;
    std::string name, file, full;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdFunctionDeclaration(1)", 0)) return false;
    if (!QVFuncSet::GetStringElement(file, "ReadCmdFunctionDeclaration(2)", 1)) return false;
    if (!QVFuncSet::GetFullPath(full, file.c_str(), QVSystem::GetScriptPath().c_str()))
        return false;
    QVFunction::Regist(name, full);
    return true;
}

// function name : enters a body. The sought function's body is entered as called; any other
// body met in plain flow runs without arguments, and one met during a search is passed over.
bool ReadCmdFunction() {
    if (!ParamCountIs(1, "ReadCmdFunction(2)")) return false;
    std::string name;
    // The head names its function, whatever a variable of that name holds.
    const QVElement* word = QVCommand::PeekElement(0, 0);
    if (word && !QVCommand::PeekElement(0, 1) &&
        (word->type == kTypeTextVariable || word->type == kTypeNumberVariable)) {
        name = word->text;
    } else if (!QVFuncSet::GetStringElement(name, "ReadCmdFunction(1)", 0)) {
        return false;
    }
    auto& r = QVCommand::State();
    if (!r.searchFunction.empty() && r.searchFunction == name) {
        r.searchFunction.clear();
        r.blocks.push_back(kBlockFunction | kBlockCalled);
    } else {
        auto& calls = QVFunction::State();
        calls.callKinds.push_back(r.labelSearch ? kCallDuringLabelSearch : kCallPlain);
        calls.arguments.emplace_back();
        r.blocks.push_back(kBlockFunction);
    }
    QVVariable::PushLocalTable();
    return true;
}

// function_call name, arguments... : the arguments are evaluated now; the body runs from the
// next command on. An argument whose evaluation failed has been reported already and goes to the
// call as it is (no value: 0 as a number, the empty text); only a parameter that cannot be
// fetched at all stops the call.
bool ReadCmdFunctionCall() {
    if (!ParamCountAtLeast(1, "ReadCmdFunctionCall(1)")) return false;
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdFunctionCall(2)", 0)) return false;
    std::vector<QVElement> arguments;
    for (uint32_t i = 1; i < QVCommand::GetParamCount(); ++i) {
        QVElement e;
        if (!QVCommand::GetParameter(i, e)) {
            ReportInternalError("ReadCmdFunctionCall(4) 引数の取得に失敗\n");
            return false;
        }
        arguments.push_back(std::move(e));
    }
    return QVFuncSet::CallFunction(name.c_str(), &arguments);
}

// function_valparam n, variable, ... : argument n as a number into numeric variables.
bool ReadCmdFunctionValParam() {
    return FetchArguments([](const QVElement& arg, QVVariable* variable) {
        if (!variable->IsNumber()) return;
        double v = arg.number;
        if (!(arg.type & kTypeNumber) && !ParseNumber(arg.text.c_str(), &v)) v = 0.0;
        *variable->Number() = v;
    });
}

// function_strparam n, variable, ... : argument n as a text into text variables.
bool ReadCmdFunctionStrParam() {
    return FetchArguments([](const QVElement& arg, QVVariable* variable) {
        if (variable->IsNumber()) return;
        if (arg.type & kTypeNumber) {
            char buffer[512];
            NumberToString(buffer, sizeof buffer, 10, arg.number);
            QVVariable::SetString(variable, buffer);
        } else {
            QVVariable::SetString(variable, arg.text);
        }
    });
}

// function_end : closes the body; a called body returns to its caller.
bool ReadCmdFunctionEnd() {
    if (!ParamCountIs(0, "ReadCmdFunctionEnd(1)")) return false;
    auto& r = QVCommand::State();
    if (r.blocks.empty()) {
        ReportErrorAt("ReadCmdFunctionEnd(3)", kNoCall);
        return false;
    }
    if (!(QVCommand::PopBlock() & (kBlockFunction | kBlockCalled))) {
        ReportErrorAt("ReadCmdFunctionEnd(4)",
                      "if ～ endif, loop ～ loop_end, function ～ function_end "
                      "を交差するようには使用できません\n");
        return false;
    }
    auto& calls = QVFunction::State();
    if (calls.callKinds.empty()) {
        ReportWarning(kNoCall);
        return true;
    }
    uint32_t kind = calls.callKinds.back();
    calls.callKinds.pop_back();
    calls.arguments.pop_back();
    if (kind == kCallByCall && !QVCommand::PopCallFrame()) {
        ReportInternalError(
            "ReadCmdFunctionEnd(5) 前回関数コールなのにコマンドにスタックなし矛盾発生\n");
        return false;
    }
    QVVariable::PopLocalTable();
    return true;
}
