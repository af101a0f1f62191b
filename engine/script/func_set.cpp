// The parameter getters and identifier parsers, the full-path helper and the start of a script
// function by name.
#include "engine/script/func_set.h"

#include <cstring>

#include "engine/script/command.h"
#include "engine/script/expression.h"
#include "engine/script/function.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "library/core/vesk_texture.h"
#include "shared/path_resolver.h"
#include "shared/text_utils.h"

namespace {

const char kNumberRequired[] = "数値を指定するところには文字列を指定できません\n";
const char kMinimum[] = "%sに指定する数値は %i 以上でなければなりません\n";
const char kUnknownIdentifier[] = "\"%s\" 不明な識別子です\n";

// The parameter as a number; false with the type error when it is no number. A parameter of
// one number, the most common kind, evaluates to that number in both engines, so it is taken
// as it is. The release engine names each getter's own errors by the getter's tag, whoever
// called it.
bool GetNumber(uint32_t* position, double& out, const char* tag, uint32_t index) {
    const QVElement* only = position ? nullptr : QVCommand::PeekElement(index, 0);
    if (only && only->type == kTypeNumber && !QVCommand::PeekElement(index, 1)) {
        out = only->number;
        return true;
    }
    static QVElement e;  // kept from call to call so that its texts keep their storage
    if (!QVFuncSet::GetValueElement(position, e, tag, index)) return false;
    if (!(e.type & kTypeNumber)) {
        ReportErrorAt("QVCheckElemTypeValue(1)", kNumberRequired);
        return false;
    }
    out = e.number;
    return true;
}

template <typename T>
struct IdRow {
    const char* name;
    T value;
};

// Looks the parameter's text up in a table of identifiers, first row first; an unknown one is
// `releaseTag`'s place in the release engine.
template <typename T, size_t N>
bool ParseIdentifier(const IdRow<T> (&rows)[N], T& out, const char* tag, uint32_t index,
                     const char* releaseTag, const char* message = kUnknownIdentifier) {
    std::string text;
    if (!QVFuncSet::GetStringElement(text, tag, index)) return false;
    for (const auto& row : rows) {
        if (text == row.name) {
            out = row.value;
            return true;
        }
    }
    ReportErrorAt(releaseTag, message, text.c_str());
    return false;
}

#ifndef QV_RELEASE
// Reads a name and the "@"-introduced expressions after it (sizes or subscripts).
bool ReadNameAndIndices(std::string& name, std::vector<int32_t>& indices, uint32_t index,
                        const char* tag) {
    uint32_t n = QVCommand::GetElemSize(index);
    uint32_t pos = 0;
    std::string readName;
    if (!QVFuncSet::GetNameElement(&pos, readName, index, tag)) return false;
    std::vector<int32_t> list;
    while (pos < n) {
        const QVElement* e = QVCommand::PeekElement(index, pos);
        if (!e) {
            ReportInternalError("%s 要素取得に失敗\n", tag);
            return false;
        }
        if (!(e->type & kTypeOperator) || e->text != "@") {
            ReportError("文法が間違っています\n");
            return false;
        }
        ++pos;
        int32_t size = 0;
        if (!QVFuncSet::GetLongElement(&pos, size, index, tag)) return false;
        if (size < 1) {
            ReportError("配列のサイズは 1 以上でなければなりません\n");
            return false;
        }
        list.push_back(size);
    }
    if (pos != n) return false;
    name = std::move(readName);
    indices = std::move(list);
    return true;
}
#endif

}  // namespace

// [SECTION] value getters

bool QVFuncSet::ReportElementFailed(const char* tag) {
    ReportInternalErrorAt(tag, "%s パラメータ取得に失敗\n", tag);
    return false;
}

bool QVFuncSet::GetElement(uint32_t* position, QVElement& out, const char* tag, uint32_t index) {
    return QVCommand::GetParameter(index, out, position) || ReportElementFailed(tag);
}

bool QVFuncSet::GetStringElement(std::string& out, const char* tag, uint32_t index) {
    QVElement e;
    if (!GetElement(nullptr, e, tag, index)) return false;
    out = e.text;
    return true;
}

#ifndef QV_RELEASE
bool QVFuncSet::GetNameElement(uint32_t* position, std::string& out, uint32_t index,
                               const char* tag) {
    QVElement e;
    if (!GetElement(position, e, tag, index)) return false;
    out = e.source;
    return true;
}
#endif

bool QVFuncSet::GetLongElement(uint32_t* position, int32_t& out, uint32_t index, const char* tag) {
    double v;
    if (!GetNumber(position, v, tag, index)) return false;
    out = TruncToInt32(v);
    return true;
}

bool QVFuncSet::GetULongElement(const char* tag, uint32_t index, uint32_t& out, const char* label) {
    int32_t v;
    if (!GetLongElement(nullptr, v, index, tag)) return false;
    if (v < 0) {
        ReportErrorAt("QVFuncSet::GetULongElement(1)", kMinimum, label, 0);
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool QVFuncSet::GetFloatElement(float& out, const char* tag, uint32_t index) {
    double v;
    if (!GetNumber(nullptr, v, tag, index)) return false;
    out = static_cast<float>(v);
    return true;
}

bool QVFuncSet::GetDoubleElement(double& out, const char* tag, uint32_t index) {
    return GetNumber(nullptr, out, tag, index);
}

bool QVFuncSet::GetTimeElement(int32_t& out, const char* tag, uint32_t index) {
    int32_t v;
    if (!GetLongElement(nullptr, v, index, tag)) return false;
    if (v < 0) {
        ReportErrorAt("QVFuncSet::GetTimeElement(1)", kMinimum, "時間", 0);
        return false;
    }
    out = v;
    return true;
}

bool QVFuncSet::GetColorElement(const char* tag, uint32_t index, uint32_t& out,
                                const char* message) {
    int32_t v;
    if (!GetLongElement(nullptr, v, index, tag)) return false;
    if (v < 0 || v > 255) {
        ReportErrorAt("QVFuncSet::GetColorElement(1)", "%s", message);
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// [SECTION] variables
// The release engine reads declarations and variable references from compiled expressions
// (engine/release/compiled_eval.cpp).

#ifndef QV_RELEASE
bool QVFuncSet::GetVariableSet(std::string& name, std::vector<int32_t>& sizes, uint32_t index,
                               const char* tag) {
    return ReadNameAndIndices(name, sizes, index, tag);
}

bool QVFuncSet::GetVariableElement(std::string* name, const char* tag, QVVariable*& out,
                                   uint32_t index) {
    std::string varName;
    std::vector<int32_t> subscripts;
    if (!ReadNameAndIndices(varName, subscripts, index, tag)) return false;
    QVVariable* v = nullptr;
    if (!QVVariable::Search(varName, &v)) {
        ReportErrorAt("QVFuncSet::GetVariableElement(1)", "変数 \"%s\" は未定義です\n",
                      varName.c_str());
        return false;
    }
    for (int32_t s : subscripts) {
        QVVariable* element = nullptr;
        if (!QVVariable::SearchArray(v, s, &element)) return false;
        v = element;
    }
    if (name) *name = varName;
    out = v;
    return true;
}
#endif

// [SECTION] identifier parsers

bool QVFuncSet::GetTextPushNext(const std::string& text, uint8_t& wait, uint8_t& next) {
    static const struct {
        const char* name;
        uint8_t wait, next;
    } kRows[] = {{"wait", 1, 0}, {"wait_next", 1, 1}, {"next", 0, 1}, {"no", 0, 0}};
    for (const auto& row : kRows) {
        if (text == row.name) {
            wait = row.wait;
            next = row.next;
            return true;
        }
    }
    ReportErrorAt("QVFuncSet::GetTextPushNext(1)", kUnknownIdentifier, text.c_str());
    return false;
}

bool QVFuncSet::GetTextPushNextElement(uint8_t& wait, uint8_t& next, const char* tag,
                                       uint32_t index) {
    std::string text;
    if (!GetStringElement(text, tag, index)) return false;
    return GetTextPushNext(text, wait, next);
}

bool QVFuncSet::GetTextForm(uint8_t& out, const char* tag, uint32_t index) {
    static const IdRow<uint8_t> kRows[] = {
        {"HORIZONTAL", 0x80},          {"VERTICAL", 0x40},
        {"VERTICAL_HALFMARK2", 0x41},  {"VERTICAL_HALF90", 0x46},
        {"VERTICAL_HALFMARK90", 0x44}, {"VERTICAL_FULL0", 0x48},
        {"VERTICAL_FULL90", 0x70},     {"VERTICAL_FULLMARK90", 0x60}};
    return ParseIdentifier(kRows, out, tag, index, "QVFuncSet::GetTextForm(1)");
}

bool QVFuncSet::GetTextArrangement(uint8_t& out, const char* tag, uint32_t index) {
    static const IdRow<uint8_t> kRows[] = {{"LEFT_TOP", 1}, {"CENTER", 2}, {"RIGHT_BOTTOM", 4}};
    return ParseIdentifier(kRows, out, tag, index, "QVFuncSet::GetTextArrangement(1)");
}

bool QVFuncSet::GetRubyArrangement(uint32_t& out, const char* tag, uint32_t index) {
    static const IdRow<uint32_t> kRows[] = {
        {"LEFT_TOP", 0}, {"CENTER", 1}, {"RIGHT_BOTTOM", 2}, {"JUSTIFY", 3}};
    return ParseIdentifier(kRows, out, tag, index, "QVFuncSet::GetRubyArrangement(1)");
}

bool QVFuncSet::GetKeyState(uint8_t& out, const char* tag, uint32_t index) {
    static const IdRow<uint8_t> kRows[] = {
        {"pull", 1}, {"now_pull", 9}, {"push", 2}, {"now_push", 10}, {"dpush", 4}};
    return ParseIdentifier(kRows, out, tag, index, "QVFuncSet::GetKeyState(1)",
                           "キー状態 \"%s\" は存在しないか、指定できません\n");
}

bool QVFuncSet::GetBoldItalic(uint8_t& bold, uint8_t& italic, const char* tag, uint32_t index) {
    static const IdRow<uint8_t> kRows[] = {
        {"normal", 0}, {"bold", 1}, {"italic", 2}, {"bold_italic", 3}};
    uint8_t v;
    if (!ParseIdentifier(kRows, v, tag, index, "QVFuncSet::GetBoldItalic(1)")) return false;
    bold = v & 1;
    italic = (v >> 1) & 1;
    return true;
}

bool QVFuncSet::GetClickWaitType(uint32_t& out, uint32_t index) {
    static const IdRow<uint32_t> kRows[] = {{"NEW", 0}, {"CONTINUE", 1}};
    return ParseIdentifier(kRows, out, "QVFuncSet::GetClickWaitType(1)", index,
                           "QVFuncSet::GetClickWaitType(2)");
}

bool QVFuncSet::GetHyphenTypeDKH(uint8_t& out, uint32_t index) {
    static const IdRow<uint8_t> kRows[] = {{"OIDASHI", 1}, {"OIKOMI", 4}, {"HANGING", 2}};
    return ParseIdentifier(kRows, out, "QVFuncSet::GetHyphenTypeDKH(1)", index,
                           "QVFuncSet::GetHyphenTypeDKH(2)");
}

bool QVFuncSet::GetHyphenTypeBEH(uint32_t& out, uint32_t index) {
    static const IdRow<uint32_t> kRows[] = {{"BEGIN_LINE", 0}, {"END_LINE", 1}, {"HANGING", 2}};
    return ParseIdentifier(kRows, out, "QVFuncSet::GetHyphenTypeBEH(1)", index,
                           "QVFuncSet::GetHyphenTypeBEH(2)");
}

// [SECTION] text bodies

// Each parameter after the format fills one %-directive; the first parameter that finds no
// directive left is handed back through `index`. Filling resumes after the value just put in, so
// a value that itself holds "%" is never read as a directive.
bool QVFuncSet::SetTextParam(std::string& text, uint32_t& index, const char* tag) {
    size_t resume = 0;
    while (index < QVCommand::GetParamCount()) {
        uint32_t p = index++;
        std::string value;
        if (!GetStringElement(value, tag, p)) return false;
        std::string formatted;
        bool used = false;
        if (TextParamFormat(text.c_str(), &formatted, value.c_str(), &used, &resume) != 0) {
            ReportInternalErrorAt(tag, "%s 文字列の埋め込みに失敗\n", tag);
            return false;
        }
        // A text without a directive left still comes out formatted ("%%" as one "%"); the
        // parameter it did not take is handed back to the caller.
        text = std::move(formatted);
        if (!used) {
            --index;
            return true;
        }
    }
    return true;
}

bool QVFuncSet::GetTextElement(const char* tag, uint32_t& index, uint32_t* clickWait,
                               std::string& text) {
    if (!SetTextParam(text, index, tag)) return false;
    if (clickWait) *clickWait = 2;
    // The click-wait marks \p and \c are taken out; the last one decides.
    size_t i = 0;
    while (i + 1 < text.size()) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (IsSjisLeadByte(b)) {
            i += 2;
            continue;
        }
        if (b == '\\') {
            uint8_t next = static_cast<uint8_t>(text[i + 1]);
            if (IsSjisLeadByte(next)) {
                ++i;
                continue;
            }
            if (next == 'p' || next == 'c') {
                if (clickWait) *clickWait = next == 'p' ? 0 : 1;
                text.erase(i, 2);
                continue;
            }
        }
        ++i;
    }
    std::vector<char> buffer(text.size() + 1);
    ExpandEscapes(text.c_str(), buffer.data());
    text = buffer.data();
    return true;
}

bool QVFuncSet::GetRECTElement(const char* tag, QVIntRect& out, uint32_t first) {
    int32_t v[4];
    for (uint32_t k = 0; k < 4; ++k)
        if (!GetLongElement(nullptr, v[k], first + k, tag)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool QVFuncSet::GetVESKRECTElement(const char* tag, int32_t& index, VESKRECT& out) {
    float v[4];
    for (float& f : v) {
        const uint32_t next = static_cast<uint32_t>(index) + 1u;
        index = static_cast<int32_t>(next);
        if (!GetFloatElement(f, tag, next)) return false;
    }
    out = VESKRECT{v[0], v[1], v[2], v[3]};
    return true;
}

// [SECTION] paths and functions

#ifndef QV_RELEASE
// The release engine's form makes the pack key of a name (engine/release/object_pack.cpp).
bool QVFuncSet::GetFullPath(std::string& out, const char* name, const char* base) {
    std::string path = std::string(base ? base : "") + (name ? name : "");
    if (!QVPath::Exists(path)) {
        ReportError("ファイル \"%s\" が見つかりませんでした\n", path.c_str());
        return false;
    }
    std::string full;
    if (!QVPath::FullPath(path, &full)) {
        ReportInternalError("QVFuncSet::GetFullPath(1) フルパス名サイズ取得に失敗\n");
        return false;
    }
    out = std::move(full);
    return true;
}
#endif

// Sets a call up: arguments and call kind pushed, caller remembered, target script current at
// its first line and the function's name sought. The body then runs from the next command on.
bool QVFuncSet::CallFunction(const char* name, const std::vector<QVElement>* arguments) {
    auto& calls = QVFunction::State();
    // Calls that never return (unbounded recursion, an event firing faster than its function
    // ends) would otherwise grow the frames until memory runs out.
    if (calls.frames.size() >= QVFunction::kMaxCallDepth) {
        ReportErrorAt("QVFuncSet::CallFunction(3)",
                      "関数コールの入れ子が上限 ( %i 段 ) を超えました\n",
                      static_cast<int32_t>(QVFunction::kMaxCallDepth));
        return false;
    }
    calls.arguments.push_back(arguments ? *arguments : std::vector<QVElement>{});
    calls.callKinds.push_back(kCallByCall);

#ifdef QV_RELEASE
    // The script object names each function's script and the record after its head: the call
    // goes there directly, with a new local table.
    auto it = calls.declared.find(name);
    if (it == calls.declared.end()) {
        ReportError("QVFuncSet::CallFunction(1)\n");
        calls.arguments.pop_back();
        calls.callKinds.pop_back();
        return false;
    }
    QVCommand::PushCallFrame();
    QVVariable::PushLocalTable();
    QVScriptEntry* script = QVScriptList::SearchOrLoad(it->second.file);
    if (!script) {
        ReportError("QVFuncSet::CallFunction(2)\n");
        QVVariable::PopLocalTable();
        QVCommand::PopCallFrame();
        calls.arguments.pop_back();
        calls.callKinds.pop_back();
        return false;
    }
    QVScriptList::SetCurrent(script);
    QVScriptList::SetPosition(it->second.index);
    // The body starts after the head, which the development engine reads first, a frame's
    // command: the reader spends it while the name is sought, as there (the frames keep it).
    QVCommand::State().searchFunction = name;
    return true;
#else
    std::string file;
    bool declared = QVFunction::Search(name, file);
    QVCommand::PushCallFrame();
    QVScriptEntry* target =
        declared ? QVScriptList::SearchOrLoad(file) : QVScriptList::GetCurrent();
    if (!target) {
        ReportError(
            "\"%s\" が見つかりませんでした\n\"%s\" 指定した名前が間違っている可能性があります\n"
            "間違っていない場合は内部エラーです\n",
            file.c_str(), file.c_str());
        // Nothing of the failed call stays behind: the caller keeps its stacks and goes on (with
        // debug_error_ignore) or fires again (a time event) as if the call had not been tried.
        QVCommand::PopCallFrame();
        calls.arguments.pop_back();
        calls.callKinds.pop_back();
        return false;
    }
    QVScriptList::SetCurrent(target);
    QVScriptList::SetPosition(0);
    QVCommand::State().searchFunction = name;
    return true;
#endif
}
