// Handlers of the variable and numeric commands: definitions, calc, text_string, rand, the
// trigonometric commands, to_integer and variable_release.
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/expression.h"
#include "engine/script/func_set.h"
#include "engine/script/function.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "library/core/vesk_math.h"
#include "library/core/vesk_rand.h"
#include "shared/text_utils.h"

namespace {

bool CountIs(uint32_t n, const char* releaseTag) {
    return QVCommand::GetParamCount() == n || ReportCountError(releaseTag);
}

bool CountAtLeast(uint32_t n, const char* releaseTag) {
    return QVCommand::GetParamCount() >= n || ReportCountError(releaseTag);
}

bool InFunctionCall() {
    return !QVFunction::State().callKinds.empty();
}

using SearchOp = bool (*)(const std::string&, QVVariable**);
using CreateOp = bool (*)(QVVariable**, const std::string&, const QVArraySizes*);

bool SearchAny(const std::string& name, QVVariable** out) {
    return QVVariable::Search(name, out);
}

// value / global_value / local_value / string / global_string / local_string: one shared
// handler. Each parameter is a name with optional "@" sizes; variables defined by earlier
// parameters stay defined when a later one fails.
bool LGValueString(SearchOp search, CreateOp create) {
    if (!CountAtLeast(1, "LGValueString(1)")) return false;
    uint32_t count = QVCommand::GetParamCount();
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        std::vector<int32_t> sizes;
        if (!QVFuncSet::GetVariableSet(name, sizes, i, "LGValueString(2)")) return false;
        if (!IsValidName(name.c_str())) {
            ReportErrorAt("LGValueString(4)", "\"%s\" は名前に使用できません\n", name.c_str());
            return false;
        }
        QVVariable* existing = nullptr;
        if (search(name, &existing)) {
            ReportErrorAt("LGValueString(5)", "変数 \"%s\" は既に定義されています\n", name.c_str());
            return false;
        }
        QVArraySizes dims(sizes.begin(), sizes.end());
        QVVariable* created = nullptr;
        if (!create(&created, name, dims.empty() ? nullptr : &dims)) {
            ReportInternalError("LGValueString(6) 変数の作成に失敗\n");
            return false;
        }
    }
    return true;
}

// The variable parameter of a numeric command; a text variable is left alone by the callers.
bool GetTarget(QVVariable*& out, const char* tag, uint32_t index) {
    return QVFuncSet::GetVariableElement(nullptr, tag, out, index);
}

// sin and cos: the angle in degrees becomes a 16-bit angle (wrapping) for the table functions.
bool SinCos(bool cosine) {
    if (!CountIs(2, "SinCos(3)")) return false;
    float degrees;
    QVVariable* target;
    if (!QVFuncSet::GetFloatElement(degrees, "SinCos(1)", 0)) return false;
    if (!GetTarget(target, "SinCos(2)", 1)) return false;
    double a = std::trunc(degrees * 65536.0 / 360.0);
    double wrapped = std::fmod(a, 65536.0);
    if (!(wrapped == wrapped)) wrapped = 0;
    if (wrapped < 0) wrapped += 65536.0;
    uint16_t angle = static_cast<uint16_t>(static_cast<uint32_t>(wrapped));
    if (target->IsNumber())
        QVVariable::SetValue(target, std::string(),
                             cosine ? VeskMath::Cos(angle) : VeskMath::Sin(angle));
    return true;
}

}  // namespace

// value name[@size...], ...
bool ReadCmdValue() {
    return LGValueString(SearchAny, QVVariable::CreateNormalValue);
}
// global_value name[@size...], ...
bool ReadCmdGlobalValue() {
    return LGValueString(SearchAny, QVVariable::CreateGlobalValue);
}
// string name[@size...], ...
bool ReadCmdString() {
    return LGValueString(SearchAny, QVVariable::CreateNormalString);
}
// global_string name[@size...], ...
bool ReadCmdGlobalString() {
    return LGValueString(SearchAny, QVVariable::CreateGlobalString);
}

// local_value name[@size...], ... : local to the running script-function call, or as value
// outside a call.
bool ReadCmdLocalValue() {
    if (!InFunctionCall()) return ReadCmdValue();
    return LGValueString(QVVariable::SearchLocal, QVVariable::CreateLocalValue);
}

// local_string name[@size...], ...
bool ReadCmdLocalString() {
    if (!InFunctionCall()) return ReadCmdString();
    return LGValueString(QVVariable::SearchLocal, QVVariable::CreateLocalString);
}

// variable_search "name", variable : 1 / "true" when a variable of that name exists.
bool ReadCmdVariableSearch() {
    if (!CountIs(2, "ReadCmdVariableSearch(3)")) return false;
    std::string name;
    QVVariable* target;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdVariableSearch(1)", 0)) return false;
    if (!GetTarget(target, "ReadCmdVariableSearch(2)", 1)) return false;
    QVVariable* found = nullptr;
    bool exists = QVVariable::Search(name, &found);
    QVVariable::SetValue(target, exists ? "true" : "false", exists ? 1 : 0);
    return true;
}

// calc expression : evaluated for its effect.
bool ReadCmdCalc() {
    if (!CountIs(1, "ReadCmdCalc(2)")) return false;
    static QVElement result;  // kept from line to line so that its texts keep their storage
    if (!QVFuncSet::GetValueElement(nullptr, result, "ReadCmdCalc(1)", 0)) return false;
    return result.type != 0;
}

// text_string format, values..., variable : the expanded format into a text variable.
bool ReadCmdTextString() {
    if (!CountAtLeast(2, "ReadCmdTextString(1)")) return false;
    std::string text;
    if (!QVFuncSet::GetStringElement(text, "ReadCmdTextString(2)", 0)) return false;
    uint32_t index = 1;
    if (!QVFuncSet::GetTextElement("ReadCmdTextString(3)", index, nullptr, text)) return false;
    std::string name;
    QVVariable* target;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdTextString(4)", target, index)) return false;
    if (target->IsNumber()) {
        ReportErrorAt("ReadCmdTextString(6)", "数値型変数 \"%s\" に文字列を代入しようとしました\n",
                      name.c_str());
        return false;
    }
    QVVariable::SetString(target, text);
    return true;
}

// rand minimum, maximum, variable : a uniform number in [minimum, maximum].
bool ReadCmdRand() {
    if (!CountIs(3, "ReadCmdRand(4)")) return false;
    float lo, hi;
    QVVariable* target;
    if (!QVFuncSet::GetFloatElement(lo, "ReadCmdRand(1)", 0)) return false;
    if (!QVFuncSet::GetFloatElement(hi, "ReadCmdRand(2)", 1)) return false;
    if (!GetTarget(target, "ReadCmdRand(3)", 2)) return false;
    if (hi < lo) {
        ReportWarning("最小値が最大値よりも大きいです。値を入れ替えて実行します\n");
        std::swap(lo, hi);
    }
    float v = VeskRand::GetFloat(lo, hi);
    if (target->IsNumber()) QVVariable::SetValue(target, std::string(), v);
    return true;
}

// sin degrees, variable
bool ReadCmdSin() {
    return SinCos(false);
}
// cos degrees, variable
bool ReadCmdCos() {
    return SinCos(true);
}

// atan x, y, variable : the angle of the vector (x, y) in whole degrees 0..359.
bool ReadCmdAtan() {
    if (!CountIs(3, "ReadCmdAtan(4)")) return false;
    float x, y;
    QVVariable* target;
    if (!QVFuncSet::GetFloatElement(x, "ReadCmdAtan(1)", 0)) return false;
    if (!QVFuncSet::GetFloatElement(y, "ReadCmdAtan(2)", 1)) return false;
    if (!GetTarget(target, "ReadCmdAtan(3)", 2)) return false;
    uint16_t a16 = VeskMath::Atan2(x, y);
    int32_t degrees = static_cast<int32_t>(a16 * 0.005493247882810712) % 360;
    if (target->IsNumber()) QVVariable::SetValue(target, std::string(), degrees);
    return true;
}

// to_integer variable : a number variable truncated toward zero.
bool ReadCmdToInteger() {
    if (!CountIs(1, "ReadCmdToInteger(2)")) return false;
    QVVariable* target;
    if (!GetTarget(target, "ReadCmdToInteger(1)", 0)) return false;
    if (!target->IsNumber()) {
        ReportWarning("\"%s\" 数値型変数にのみ使用可能なコマンドです\n", "to_integer");
        return true;
    }
    double v = *target->Number();
    QVVariable::SetValue(target, std::string(), TruncToInt32(v));
    return true;
}

// variable_release name, ... : names before a missing one stay released.
bool ReadCmdVariableRelease() {
    if (!CountAtLeast(1, "ReadCmdVariableRelease(2)")) return false;
    uint32_t count = QVCommand::GetParamCount();
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!QVFuncSet::GetNameElement(nullptr, name, i, "ReadCmdVariableRelease(1)")) return false;
        QVVariable* v = nullptr;
        if (!QVVariable::Search(name, &v)) {
            ReportErrorAt("ReadCmdVariableRelease(4)", "変数 \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        if (!QVVariable::Delete(name)) return false;
    }
    return true;
}
