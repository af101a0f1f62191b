// Recursive descent over the levels of the development evaluator, highest first: 1 primary (a
// bracket or an operand), 2 "@", 3 "*" "/" "%" and implicit multiplication, 4 "+" "-",
// 5 comparisons, 6 "&", 7 "|", 8 "&&", 9 "||", 10 "=" (right-associative; the others bind left
// to right). The evaluator computes as it parses; here each operand is queued when it is read and
// each operator after its right operand, which is the postfix order the release engine runs.
#include "converter/expression_compiler.h"

#include <string>
#include <vector>

#include "converter/qk_command.h"
#include "converter/qk_func_set.h"
#include "converter/qk_system.h"
#include "shared/compiled_command.h"

namespace {

// Brackets and chained assignments nest the descent; the evaluator refuses the same depth.
constexpr uint32_t kMaxNesting = 128;
// Counts are single bytes in the compiled form.
constexpr size_t kMaxElements = 255;

constexpr uint32_t kNoOperator = 0;  // an operand, or the end of the parameter
constexpr uint32_t kOpen = 100;
constexpr uint32_t kClose = 101;
constexpr uint32_t kUnknown = 102;  // an operator byte with no meaning here (none are made today)

// The operator code plus one (0 for operands), or the bracket classes.
uint32_t Classify(const QVElement& e) {
    if (!(e.type & kTypeOperator) || (e.type & kTypeIdentifier)) return kNoOperator;
    static constexpr struct {
        const char* text;
        uint32_t cls;
    } kOperators[] = {
        {"==", 1 + uint32_t(OperatorCode::kEqual)},
        {"#", 1 + uint32_t(OperatorCode::kNotEqual)},
        {">", 1 + uint32_t(OperatorCode::kGreater)},
        {">=", 1 + uint32_t(OperatorCode::kGreaterEqual)},
        {"<", 1 + uint32_t(OperatorCode::kLess)},
        {"<=", 1 + uint32_t(OperatorCode::kLessEqual)},
        {"+", 1 + uint32_t(OperatorCode::kAdd)},
        {"-", 1 + uint32_t(OperatorCode::kSubtract)},
        {"*", 1 + uint32_t(OperatorCode::kMultiply)},
        {"/", 1 + uint32_t(OperatorCode::kDivide)},
        {"%", 1 + uint32_t(OperatorCode::kModulo)},
        {"|", 1 + uint32_t(OperatorCode::kBitOr)},
        {"&", 1 + uint32_t(OperatorCode::kBitAnd)},
        {"=", 1 + uint32_t(OperatorCode::kAssign)},
        {"||", 1 + uint32_t(OperatorCode::kOr)},
        {"&&", 1 + uint32_t(OperatorCode::kAnd)},
        {"@", 1 + uint32_t(OperatorCode::kElement)},
        {"(", kOpen},
        {"[", kOpen},
        {"{", kOpen},
        {")", kClose},
        {"]", kClose},
        {"}", kClose},
    };
    for (const auto& o : kOperators) {
        if (e.text == o.text) return o.cls;
    }
    return kUnknown;
}

uint32_t LevelOf(uint32_t cls) {
    if (cls == kNoOperator || cls > 1 + uint32_t(OperatorCode::kElement)) return 0;
    switch (static_cast<OperatorCode>(cls - 1)) {
        case OperatorCode::kElement:
            return 2;
        case OperatorCode::kMultiply:
        case OperatorCode::kDivide:
        case OperatorCode::kModulo:
            return 3;
        case OperatorCode::kAdd:
        case OperatorCode::kSubtract:
            return 4;
        case OperatorCode::kBitAnd:
            return 6;
        case OperatorCode::kBitOr:
            return 7;
        case OperatorCode::kAnd:
            return 8;
        case OperatorCode::kOr:
            return 9;
        case OperatorCode::kAssign:
            return 10;
        default:
            return 5;  // the comparisons
    }
}

struct QKCalcElement {
    enum Kind : uint8_t { kVariable, kNumber, kString, kOperator } kind;
    std::string text;
    double number = 0;
    uint8_t code = 0;
};

struct Parse {
    const QKCommand::Parameter* param = nullptr;
    uint32_t pos = 0;
    uint32_t count = 0;
    std::vector<QKCalcElement> queue;
    bool declaration = false;
    bool stopped = false;
    bool at_stop = false;
    uint32_t nesting = 0;

    const QVElement& At(uint32_t i) const { return (*param)[i]; }
    void Number(double v) { queue.push_back({QKCalcElement::kNumber, std::string(), v, 0}); }
    void Operator(OperatorCode c) {
        queue.push_back({QKCalcElement::kOperator, std::string(), 0, static_cast<uint8_t>(c)});
    }
};

bool SyntaxError() {
    QKSystem::ReportError("文法が間違っています\n");
    return false;
}

bool ParseLevel(Parse& s, uint32_t max_level);

// An operand with its sign.
bool Monomial(Parse& s) {
    if (s.pos >= s.count) return SyntaxError();
    const QVElement& e = s.At(s.pos++);
    if (e.type & kTypeIdentifier) {
        s.queue.push_back({QKCalcElement::kVariable, e.text, 0, 0});
    } else if (e.type & kTypeNumber) {
        s.Number(e.number);
    } else if (e.type & kTypeText) {
        s.queue.push_back({QKCalcElement::kString, e.text, 0, 0});
    } else if (e.type & kTypeOperator) {
        if (e.text != "+" && e.text != "-") return SyntaxError();
        const bool minus = e.text == "-";
        if (s.pos >= s.count) return SyntaxError();
        const QVElement& n = s.At(s.pos);
        if (n.type & kTypeIdentifier) {
            // 0 - x: the release engine reads the variable when it runs.
            s.Number(0);
            s.queue.push_back({QKCalcElement::kVariable, n.text, 0, 0});
            s.Operator(minus ? OperatorCode::kSubtract : OperatorCode::kAdd);
            ++s.pos;
        } else if (n.type & kTypeNumber) {
            s.Number(minus ? -n.number : n.number);
            ++s.pos;
        } else if (Classify(n) == kOpen) {
            // Left in place: implicit multiplication applies the sign to the bracket.
            s.Number(minus ? -1 : 1);
        } else {
            return SyntaxError();
        }
    } else {
        QKSystem::ReportInternalError("Monomial(2) 不明な要素\n");
        return false;
    }
    return true;
}

bool Primary(Parse& s) {
    if (s.stopped) return true;
    if (s.pos >= s.count || Classify(s.At(s.pos)) != kOpen) return Monomial(s);
    if (++s.nesting > kMaxNesting) return SyntaxError();
    ++s.pos;
    if (!ParseLevel(s, 10)) return false;
    --s.nesting;
    if (s.pos >= s.count || Classify(s.At(s.pos)) != kClose) {
        QKSystem::ReportError(") がありません\n");
        return false;
    }
    ++s.pos;
    return true;
}

// After a complete operand: levels `level` to `max_level` look at the next element in turn; the
// first whose set holds it takes it, and the loop goes on from that level. An operand or an
// opening bracket right after an operand multiplies, at the level of "*".
bool ContinueLevels(Parse& s, uint32_t level, uint32_t max_level) {
    while (level <= max_level) {
        if (s.stopped || s.pos >= s.count) return true;
        uint32_t cls = Classify(s.At(s.pos));
        if (s.declaration && cls == 1 + uint32_t(OperatorCode::kElement)) {
            s.stopped = true;
            s.at_stop = true;
            ++s.pos;
            return s.pos < s.count || SyntaxError();
        }
        uint32_t at;
        bool implicit = false;
        if ((cls == kNoOperator || cls == kOpen) && level <= 3 && max_level >= 3) {
            at = 3;
            implicit = true;
            cls = 1 + uint32_t(OperatorCode::kMultiply);
        } else {
            at = LevelOf(cls);
            if (at < level || at > max_level) return true;
        }
        if (!implicit) {
            ++s.pos;
            if (s.pos >= s.count) return SyntaxError();
        }
        bool ok;
        if (at == 10) {
            if (++s.nesting > kMaxNesting) return SyntaxError();
            ok = ParseLevel(s, 10);
            --s.nesting;
        } else {
            ok = ParseLevel(s, at - 1);
        }
        if (!ok) return false;
        s.Operator(static_cast<OperatorCode>(cls - 1));
        level = at;
    }
    return true;
}

bool ParseLevel(Parse& s, uint32_t max_level) {
    if (s.stopped) return true;
    if (!Primary(s)) return false;
    return ContinueLevels(s, 2, max_level);
}

bool QueueOut(const Parse& s, bool with_count, uint32_t* written) {
    const size_t n = s.queue.size() + (s.at_stop ? 1 : 0);
    if (n > kMaxElements) {
        QKSystem::ReportError("式が長すぎます (要素数 %d, 最大 %d)\n", static_cast<int>(n),
                              static_cast<int>(kMaxElements));
        return false;
    }
    if (with_count && !QKFuncSet::OutChar(static_cast<uint8_t>(n), "QueueOut(1)")) return false;
    for (const QKCalcElement& e : s.queue) {
        bool ok = false;
        switch (e.kind) {
            case QKCalcElement::kVariable:
                ok = QKFuncSet::OutVariable(e.text, "QueueOut(2)");
                break;
            case QKCalcElement::kNumber:
                ok = QKFuncSet::OutDouble(e.number, "QueueOut(3)");
                break;
            case QKCalcElement::kString:
                ok = QKFuncSet::OutString(e.text, "QueueOut(4)");
                break;
            case QKCalcElement::kOperator:
                ok = QKFuncSet::OutChar(e.code, "QueueOut(5)");
                break;
        }
        if (!ok) return false;
    }
    if (s.at_stop &&
        !QKFuncSet::OutChar(static_cast<uint8_t>(OperatorCode::kElement), "QueueOut(7)"))
        return false;
    if (written) *written = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

bool Condition(uint32_t* start, uint32_t param, uint32_t* written) {
    const std::vector<QKCommand::Parameter>& params = QKCommand::Params();
    Parse s;
    if (param < params.size()) s.param = &params[param];
    s.count = s.param ? static_cast<uint32_t>(s.param->size()) : 0;
    if (s.count == 0) {
        QKSystem::ReportInternalError("Condition(1) 要素数取得に失敗\n");
        return false;
    }
    s.declaration = start != nullptr;
    s.pos = start ? *start : 0;
    if (!ParseLevel(s, 10)) return false;
    if (!s.declaration && s.pos < s.count) {
        QKSystem::ReportError("\"%s\" 文法が間違っています\n", s.At(s.pos).text.c_str());
        return false;
    }
    if (!QueueOut(s, !s.declaration, written)) {
        QKSystem::ReportInternalError("Condition(3) キュー出力に失敗\n");
        return false;
    }
    if (start) *start = s.pos;
    return true;
}

bool NGLVariable(int32_t id) {
    const std::vector<QKCommand::Parameter>& params = QKCommand::Params();
    const uint32_t n = static_cast<uint32_t>(params.size());
    if (n < 1 || n > kMaxElements) {
        QKSystem::ReportError("コマンドパラメータの指定数が間違っています\n");
        return false;
    }
    if (!QKFuncSet::OutCmdName(id, "NGLVariable(1)") ||
        !QKFuncSet::OutChar(static_cast<uint8_t>(n), "NGLVariable(1)"))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t placeholder = 0;
        if (!QKFuncSet::GetObjectPos(&placeholder) ||
            !QKFuncSet::OutChar(kAnyCount, "NGLVariable(2)"))
            return false;
        uint32_t pos = 0, total = 0;
        while (pos < params[i].size()) {
            uint32_t written = 0;
            if (!Condition(&pos, i, &written)) return false;
            total += written;
        }
        if (total > kMaxElements) {
            QKSystem::ReportError("式が長すぎます (要素数 %d, 最大 %d)\n", static_cast<int>(total),
                                  static_cast<int>(kMaxElements));
            return false;
        }
        if (!QKFuncSet::PatchChar(placeholder, static_cast<uint8_t>(total), "NGLVariable(4)"))
            return false;
    }
    QKSystem::State().record_index += n + 2;
    return true;
}
