// The expression evaluator: ten precedence levels over an explicit operand stack, evaluated as
// the elements come. The left operand decides whether the number rules or the text rules apply.
#include "engine/script/expression.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "shared/text_utils.h"

namespace {

// Brackets and chained assignments nest the descent; a limit keeps a hostile line from
// exhausting the stack.
constexpr uint32_t kMaxNesting = 128;
// A text result longer than this is refused instead of exhausting memory.
constexpr size_t kMaxTextBytes = 64u << 20;

struct CalcState {
    std::vector<QVCalcValue> stack;
    uint32_t pos = 0;
    uint32_t count = 0;
    bool stopAtAt = false;
    bool stopped = false;
    uint32_t nesting = 0;
};

#ifndef QV_RELEASE
std::string g_trace;
uint32_t g_param = 0;
#endif

void SyntaxError() {
    ReportError("文法が間違っています\n");
}

// A failed operator rule: the development engine's message, the release engine's tag.
#ifdef QV_RELEASE
#define QV_RULE_ERROR(tag, ...) ReportError(tag)
#else
#define QV_RULE_ERROR(tag, ...) ReportError(__VA_ARGS__)
#endif

// The ten-digit text form. Whole numbers, by far the most common, are written directly: their
// fraction digits are all zero, exactly as the general writer gives them.
void AppendNumberText(std::string& out, double v) {
    if (v == std::trunc(v) && v > -1e9 && v < 1e9) {
        char buf[32];
        char* end = buf + 20;
        char* p = end;
        int32_t i = static_cast<int32_t>(v);
        uint32_t u = i < 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (i < 0) *--p = '-';
        std::memcpy(end, ".0000000000", 11);
        out.append(p, end + 11 - p);
        return;
    }
    char buf[512];
    NumberToString(buf, sizeof buf, 10, v);
    out += buf;
}

std::string NumberText(double v) {
    std::string s;
    AppendNumberText(s, v);
    return s;
}

// A text's numeric reading: leading decimal digits with an optional fraction, 0 when none.
double TextNumber(const std::string& text) {
    double v = 0;
    if (!ParseNumber(text.c_str(), &v)) return 0;
    return v;
}

bool VarIsNumeric(const QVVariable* v) {
    return v->IsNumber();
}

const std::string& CalcText(QVCalcValue& v) {
    if (!v.hasText) {
        v.text = NumberText(v.number);
        v.hasText = true;
    }
    return v.text;
}

}  // namespace

// [SECTION] operands

QVCalcValue NumberOperand(double n) {
    QVCalcValue v;
    v.kind = 1;
    v.number = n;
    return v;
}

QVCalcValue TextOperand(const std::string& text) {
    QVCalcValue v;
    v.kind = 2;
    v.text = text;
    v.hasText = true;
    v.number = TextNumber(text);
    return v;
}

namespace {

// Reads the variable's value as it is now into the operand.
void LoadVariable(QVCalcValue& v) {
    if (VarIsNumeric(v.variable)) {
        v.number = *v.variable->value->number;
        v.hasText = false;
    } else {
        v.text = *v.variable->value->text;
        v.hasText = true;
        v.number = TextNumber(v.text);
    }
}

}  // namespace

QVCalcValue VariableOperand(QVVariable* variable) {
    QVCalcValue v;
    v.kind = 0;
    v.variable = variable;
    LoadVariable(v);
    return v;
}

namespace {

bool IsTextOperand(const QVCalcValue& v) {
    return v.kind == 2 || (v.kind == 0 && !VarIsNumeric(v.variable));
}

// "&&" and "||" look at each operand by its own type: a text by its length, a number by value.
bool Truth(QVCalcValue& v) {
    if (IsTextOperand(v)) return !v.text.empty();
    return v.number != 0;
}

#ifndef QV_RELEASE
inline const QVElement* GetElementForCalc(uint32_t pos, const char* tag) {
    const QVElement* e = QVCommand::PeekElement(g_param, pos);
    if (__builtin_expect(!e, 0)) {
        QVElement unused;
        QVCommand::GetElement(g_param, pos, unused);  // reports why the element is missing
        ReportInternalError("GetElementForCalc(1) %s 要素取得に失敗\n", tag);
    }
    return e;
}

uint32_t OperatorCode(const std::string& t) {
    if (t.size() == 2) {
        if (t == "==") return kOpEqual;
        if (t == ">=") return kOpGreaterEqual;
        if (t == "<=") return kOpLessEqual;
        if (t == "||") return kOpOr;
        if (t == "&&") return kOpAnd;
        return 0;
    }
    if (t.size() != 1) return 0;
    switch (t[0]) {
        case '#':
            return kOpNotEqual;
        case '>':
            return kOpGreater;
        case '<':
            return kOpLess;
        case '+':
            return kOpAdd;
        case '-':
            return kOpSub;
        case '*':
            return kOpMul;
        case '/':
            return kOpDiv;
        case '%':
            return kOpMod;
        case '|':
            return kOpBitOr;
        case '&':
            return kOpBitAnd;
        case '=':
            return kOpAssign;
        case '@':
            return kOpAt;
        case '(':
        case '[':
        case '{':
            return kOpOpen;
        case ')':
        case ']':
        case '}':
            return kOpClose;
        default:
            return 0;
    }
}

#endif

// [SECTION] text rules

// Removes every occurrence of `r`, again and again, including occurrences that form anew. All
// occurrences have the same length, so erasing the leftmost one first is the same as keeping
// the text read so far free of `r`: each byte is appended and an `r` at the end is dropped at
// once. That takes one pass instead of a search from the beginning after every erase.
std::string RemoveAll(const std::string& l, const std::string& r) {
    if (r.empty()) return l;
    std::string out;
    out.reserve(l.size());
    for (char c : l) {
        out += c;
        if (c == r.back() && out.size() >= r.size() &&
            out.compare(out.size() - r.size(), r.size(), r) == 0)
            out.resize(out.size() - r.size());
    }
    return out;
}

// The number of places where `r` (not empty) starts in `l`, overlapping ones included, byte by
// byte. Knuth-Morris-Pratt: one pass over each text, however repetitive they are.
double CountOverlapping(std::string_view l, std::string_view r) {
    std::vector<uint32_t> border(r.size(), 0);
    for (size_t i = 1, k = 0; i < r.size(); ++i) {
        while (k > 0 && r[i] != r[k]) k = border[k - 1];
        if (r[i] == r[k]) ++k;
        border[i] = static_cast<uint32_t>(k);
    }
    double n = 0;
    for (size_t i = 0, k = 0; i < l.size(); ++i) {
        while (k > 0 && l[i] != r[k]) k = border[k - 1];
        if (l[i] == r[k]) ++k;
        if (k == r.size()) {
            n += 1;
            k = border[k - 1];
        }
    }
    return n;
}

// Counts occurrences the way the engine always has: each one found has its first byte marked
// with 0x01 and the search starts again, so overlapping occurrences count. A text that itself
// begins with the marker byte would be found at the same place for ever; there the search
// moves on by one. While the marker byte appears nowhere in `r`, a marked byte can only spoil
// the occurrence that was just counted, so the result is the number of overlapping occurrences
// in the unmarked text, counted in one pass. Only a text with the marker byte after its first
// byte can be completed by a marked byte, and is searched for with the marking itself.
double CountOccurrences(const std::string& text, const std::string& r) {
    if (r.empty()) return 0;
    if (r[0] == '\x01' || r.find('\x01') == std::string::npos) return CountOverlapping(text, r);
    std::string l = text;
    double n = 0;
    size_t from = 0;
    for (;;) {
        size_t p = l.find(r, from);
        if (p == std::string::npos) return n;
        n += 1;
        l[p] = '\x01';
        from = p >= r.size() - 1 ? p - (r.size() - 1) : 0;
    }
}

double Compare(uint32_t op, int c) {
    switch (op) {
        case kOpEqual:
            return c == 0;
        case kOpNotEqual:
            return c != 0;
        case kOpGreater:
            return c > 0;
        case kOpGreaterEqual:
            return c >= 0;
        case kOpLess:
            return c < 0;
        default:
            return c <= 0;
    }
}

bool TextRule(uint32_t op, QVCalcValue& l, QVCalcValue& r, QVCalcValue& result) {
    const std::string& L = CalcText(l);
    bool rightText = IsTextOperand(r);
    switch (op) {
        case kOpAdd: {
            const std::string& R = CalcText(r);
            if (L.size() + R.size() > kMaxTextBytes) break;
            result = TextOperand(L + R);
            return true;
        }
        case kOpSub:
            result = TextOperand(RemoveAll(L, CalcText(r)));
            return true;
        case kOpMul: {
            int32_t n = TruncToInt32(r.number);
            std::string out;
            if (n > 0 && !L.empty()) {
                if (L.size() > kMaxTextBytes / static_cast<size_t>(n)) break;
                out.reserve(L.size() * n);
                for (int32_t i = 0; i < n; ++i) out += L;
            }
            result = TextOperand(out);
            return true;
        }
        case kOpDiv:
            if (rightText) {
                result = NumberOperand(CountOccurrences(L, r.text));
            } else if (r.number < 1) {
#ifdef QV_RELEASE
                ReportError("Calculate(4)\n");
#else
                ReportWarning("%sに指定する数値は %i 以上でなければなりません\n",
                              "\"文字列 / 数値\"の右辺", 1);
#endif
                result = QVCalcValue{};
            } else {
                size_t n = static_cast<size_t>(TruncToInt32(r.number));
                result = TextOperand(L.substr(0, n));
            }
            return true;
        case kOpMod:
            if (rightText) {
                result = TextOperand(RemoveAll(L, r.text));
            } else if (r.number < 0) {
#ifdef QV_RELEASE
                ReportError("Calculate(6)\n");
#else
                ReportWarning("%sに指定する数値は %i 以上でなければなりません\n",
                              "\"文字列 % 数値\"の右辺", 0);
#endif
                result = QVCalcValue{};
            } else {
                size_t n = static_cast<size_t>(TruncToInt32(r.number));
                result = TextOperand(n >= L.size() ? std::string() : L.substr(n));
            }
            return true;
        case kOpEqual:
        case kOpNotEqual:
        case kOpGreater:
        case kOpGreaterEqual:
        case kOpLess:
        case kOpLessEqual: {
            int c = L.compare(CalcText(r));
            result = NumberOperand(Compare(op, c));
            return true;
        }
        case kOpBitOr:
            QV_RULE_ERROR("Calculate(7)\n",
                          "文字列に対して OR 演算を行おうとしました\nこのような演算はできません\n");
            return false;
        case kOpBitAnd:
            QV_RULE_ERROR(
                "Calculate(8)\n",
                "文字列に対して AND 演算を行おうとしました\nこのような演算はできません\n");
            return false;
        default:
            SyntaxError();
            return false;
    }
    ReportError("文字列が長すぎます\n");
    return false;
}

bool NumberRule(uint32_t op, double l, double r, double& v) {
    switch (op) {
        case kOpAdd:
            v = l + r;
            break;
        case kOpSub:
            v = l - r;
            break;
        case kOpMul:
            v = l * r;
            break;
        case kOpDiv:
            if (r == 0) {
                QV_RULE_ERROR("Calculate(3)\n", "左辺値が 0 での剰余算はできません\n");
                return false;
            }
            v = l / r;
            break;
        case kOpMod:
            if (r == 0) {
                QV_RULE_ERROR("Calculate(5)\n", "左辺値が 0 での剰余算はできません\n");
                return false;
            }
            // Repeated subtraction while l >= r, computed directly; a left value below the divisor
            // (a negative one included) comes back unchanged.
            v = l < r ? l : std::fmod(l, r);
            break;
        case kOpEqual:
            v = l == r;
            break;
        case kOpNotEqual:
            v = l != r;
            break;
        case kOpGreater:
            v = l > r;
            break;
        case kOpGreaterEqual:
            v = l >= r;
            break;
        case kOpLess:
            v = l < r;
            break;
        case kOpLessEqual:
            v = l <= r;
            break;
        case kOpBitOr:
            v = static_cast<double>(TruncToInt32(l) | TruncToInt32(r));
            break;
        case kOpBitAnd:
            v = static_cast<double>(TruncToInt32(l) & TruncToInt32(r));
            break;
        default:
            SyntaxError();
            return false;
    }
    return true;
}

// Makes the operand a number operand.
void SetNumber(QVCalcValue& v, double n) {
    v.kind = 1;
    v.variable = nullptr;
    v.number = n;
    v.hasText = false;
}

}  // namespace

// [SECTION] operator rules

bool CalcOperation(uint32_t op, std::vector<QVCalcValue>& stack) {
    size_t n = stack.size();
    if (n < 2) return false;
    QVCalcValue& l = stack[n - 2];
    QVCalcValue& r = stack[n - 1];
    if (l.kind == 3 || r.kind == 3) return false;
    if (l.kind == 0) LoadVariable(l);
    if (r.kind == 0) LoadVariable(r);

    if (op == kOpAssign || op == kOpAt) {
        if (l.kind != 0) {
            QV_RULE_ERROR(op == kOpAssign ? "Calculate(2)\n" : "Calculate(9)\n",
                          "左辺 \"%s\" が変数ではありません\n", CalcText(l).c_str());
            return false;
        }
        if (op == kOpAssign) {
            // The result is the variable as it was before the store.
            if (VarIsNumeric(l.variable))
                *l.variable->value->number = r.number;
            else
                QVVariable::SetString(l.variable, CalcText(r));
        } else {
            QVVariable* element = nullptr;
            if (!QVVariable::SearchArray(l.variable, TruncToInt32(r.number), &element))
                return false;
            l.variable = element;
            LoadVariable(l);
        }
    } else if (op == kOpAnd || op == kOpOr) {
        bool a = Truth(l), b = Truth(r);
        SetNumber(l, op == kOpAnd ? (a && b) : (a || b));
    } else if (IsTextOperand(l)) {
        QVCalcValue result;
        if (!TextRule(op, l, r, result)) return false;
        l = std::move(result);
    } else {
        double v;
        if (!NumberRule(op, l.number, r.number, v)) return false;
        SetNumber(l, v);
    }
    stack.pop_back();
    return true;
}

void OperandToElement(QVCalcValue& top, QVElement& out) {
    bool number = top.kind == 1 || (top.kind == 0 && VarIsNumeric(top.variable));
    out.type = number ? kTypeNumber : kTypeText;
    out.number = top.number;
    if (top.hasText) {
        out.text = top.text;
    } else {
        out.text.clear();
        AppendNumberText(out.text, top.number);  // in the element's own storage
    }
}

#ifndef QV_RELEASE

namespace {

// [SECTION] descent
//
// Ten precedence levels, highest first: 1 primary (a bracket or an operand), 2 "@", 3 "*" "/"
// "%" and implicit multiplication, 4 "+" "-", 5 comparisons, 6 "&", 7 "|", 8 "&&", 9 "||",
// 10 "=". Every level but assignment is left-associative. The levels are climbed in one loop
// rather than by one call each; the result, the order of the operations and the trace are those
// of one routine per level, in which every level from the lowest still open up to the highest
// looks at the element after a complete operand (and a bracket it looks at goes to the trace
// each time).

bool ParseLevel(CalcState& s, uint32_t maxLevel);

uint32_t LevelOf(uint32_t op) {
    switch (op) {
        case kOpAt:
            return 2;
        case kOpMul:
        case kOpDiv:
        case kOpMod:
            return 3;
        case kOpAdd:
        case kOpSub:
            return 4;
        case kOpEqual:
        case kOpNotEqual:
        case kOpGreater:
        case kOpGreaterEqual:
        case kOpLess:
        case kOpLessEqual:
            return 5;
        case kOpBitAnd:
            return 6;
        case kOpBitOr:
            return 7;
        case kOpAnd:
            return 8;
        case kOpOr:
            return 9;
        case kOpAssign:
            return 10;
        default:
            return 0;
    }
}

// The operator code at the position without touching the trace.
uint32_t OperatorAt(CalcState& s, const QVElement*& e) {
    e = QVCommand::PeekElement(g_param, s.pos);
    if (!e) {
        GetElementForCalc(s.pos, "CheckOperator(1)");  // reports why
        return kOpFailed;
    }
    return (e->type & kTypeOperator) ? OperatorCode(e->text) : kOpNone;
}

void AppendTimes(const std::string& text, uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) g_trace += text;
}

// After a complete operand: levels `level` to `maxLevel` look at the next element in turn; the
// first whose set holds it applies it, and the loop goes on from that level.
bool ContinueLevels(CalcState& s, uint32_t level, uint32_t maxLevel) {
    while (level <= maxLevel) {
        if (s.stopped || s.pos >= s.count) return true;
        const QVElement* e;
        uint32_t op = OperatorAt(s, e);
        if (op == kOpFailed) return false;
        if (s.stopAtAt && op == kOpAt) {
            s.stopped = true;
            return true;
        }
        uint32_t at;
        bool implicit = false;
        if ((op == kOpNone || op == kOpOpen) && level <= 3 && maxLevel >= 3) {
            at = 3;  // an operand or a bracket right after an operand multiplies
            implicit = true;
        } else {
            at = LevelOf(op);
            if (at < level || at > maxLevel) {
                // Nobody here takes it: every level still open looks at it once and returns.
                if (op == kOpOpen || op == kOpClose) AppendTimes(e->text, maxLevel - level + 1);
                return true;
            }
        }
        if (implicit) {
            if (op == kOpOpen) AppendTimes(e->text, at - level + 1);
            op = kOpMul;
        } else {
            g_trace += e->text;
            ++s.pos;
            if (s.pos >= s.count) {
                SyntaxError();
                return false;
            }
        }
        bool ok;
        if (at == 10) {
            // Assignment is right-associative: its right operand is a whole assignment level.
            if (++s.nesting > kMaxNesting) {
                SyntaxError();
                return false;
            }
            ok = ParseLevel(s, 10);
            --s.nesting;
        } else {
            ok = ParseLevel(s, at - 1);
        }
        if (!ok || !CalcOperation(op, s.stack)) return false;
        level = at;
    }
    return true;
}

// Reads one operand, with its sign, at the position.
bool Monomial(CalcState& s) {
    const QVElement* e = GetElementForCalc(s.pos, "Monomial(1)");
    if (!e) return false;
    ++s.pos;
    if (e->type & kTypeIdentifier) {
        QVVariable* v = nullptr;
        if (QVVariable::Search(e->text, &v)) {
            QVCalcValue& operand = s.stack.emplace_back();
            operand.kind = 0;
            operand.variable = v;
            LoadVariable(operand);
        } else {
            s.stack.push_back(TextOperand(e->text));
        }
        g_trace += e->text;
    } else if (e->type & kTypeNumber) {
        SetNumber(s.stack.emplace_back(), e->number);
        AppendNumberText(g_trace, e->number);
    } else if (e->type & kTypeText) {
        s.stack.push_back(TextOperand(e->text));
        g_trace += e->text;
    } else if (e->type & kTypeOperator) {
        if (e->text != "+" && e->text != "-") {
            SyntaxError();
            return false;
        }
        double sign = e->text == "-" ? -1 : 1;
        g_trace += e->text;
        const QVElement* n = GetElementForCalc(s.pos, "Monomial(2)");
        if (!n) return false;
        if (n->type & kTypeIdentifier) {
            QVVariable* v = nullptr;
            if (!QVVariable::Search(n->text, &v)) {
                ReportError("変数 \"%s\" は未定義です\n", n->text.c_str());
                return false;
            }
            if (!VarIsNumeric(v)) {
                SyntaxError();
                return false;
            }
            s.stack.push_back(NumberOperand(sign * *v->value->number));
            ++s.pos;
            g_trace += n->text;
        } else if (n->type & kTypeNumber) {
            s.stack.push_back(NumberOperand(sign * n->number));
            ++s.pos;
            AppendNumberText(g_trace, n->number);
        } else if (CheckOperator(s.pos, s.count) == kOpOpen) {
            // Left in place: implicit multiplication applies the sign to the bracket.
            s.stack.push_back(NumberOperand(sign));
        } else {
            SyntaxError();
            return false;
        }
    }
    return true;
}

// A bracketed expression or an operand.
bool Primary(CalcState& s) {
    if (s.stopped) return true;
    const QVElement* e = s.pos < s.count ? QVCommand::PeekElement(g_param, s.pos) : nullptr;
    if (e && !(e->type & kTypeOperator)) return Monomial(s);  // the common case: an operand
    uint32_t op = CheckOperator(s.pos, s.count);
    if (op == kOpFailed) return false;
    if (op != kOpOpen) return Monomial(s);
    if (++s.nesting > kMaxNesting) {
        SyntaxError();
        return false;
    }
    ++s.pos;
    if (!ParseLevel(s, 10)) return false;
    --s.nesting;
    if (CheckOperator(s.pos, s.count) != kOpClose) {
        ReportError(") がありません\n");
        return false;
    }
    ++s.pos;
    return true;
}

// An expression whose operators are of `maxLevel` or higher precedence.
bool ParseLevel(CalcState& s, uint32_t maxLevel) {
    if (s.stopped) return true;
    if (!Primary(s)) return false;
    return ContinueLevels(s, 2, maxLevel);
}

void SetFailed(QVElement& out) {
    out.type = 0;
    out.number = 0;
    out.text.clear();
    out.source.clear();
}

}  // namespace

uint32_t CheckOperator(uint32_t position, uint32_t count) {
    if (position >= count) return kOpNone;
    const QVElement* e = GetElementForCalc(position, "CheckOperator(1)");
    if (!e) return kOpFailed;
    if (!(e->type & kTypeOperator)) return kOpNone;
    uint32_t op = OperatorCode(e->text);
    if (op == kOpOpen || op == kOpClose) g_trace += e->text;
    return op;
}

const std::string& GetCalcTrace() {
    return g_trace;
}

void Condition(uint32_t* position, QVElement& out, uint32_t index) {
    g_trace.clear();
    g_param = index;
    // The operand stack keeps its storage from one evaluation to the next.
    static std::vector<QVCalcValue> pool;
    CalcState s;
    s.stack.swap(pool);
    s.stack.clear();
    struct ReturnPool {
        CalcState& s;
        ~ReturnPool() {
            s.stack.clear();
            pool.swap(s.stack);
        }
    } returnPool{s};

    s.pos = position ? *position : 0;
    const QVElement* any = QVCommand::PeekElement(index, 0);
    s.count = any ? QVCommand::GetElemSize(index) : 0;
    s.stopAtAt = position != nullptr;
    if (s.count == 0) {
        ReportInternalError("Condition(1) 要素数取得に失敗\n");
        SetFailed(out);
        return;
    }
    if (!ParseLevel(s, 10)) {
        SetFailed(out);
        return;
    }
    if (!position && s.pos < s.count) {
        ReportError("\"%s\" 文法が間違っています\n",
                    QVCommand::PeekElement(index, s.pos)->text.c_str());
        SetFailed(out);
        return;
    }
    if (position) *position = s.pos;
    if (s.stack.empty() || s.stack.back().kind == 3) {
        ReportInternalError("Condition(5) 最終演算結果が意味不明\n");
        SetFailed(out);
        return;
    }
    OperandToElement(s.stack.back(), out);
    out.source = g_trace;
}

#endif  // QV_RELEASE: the release engine evaluates compiled expressions (engine/release)
