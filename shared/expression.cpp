// The operator rules. The left operand decides whether the number rules or the text rules apply.
#include "shared/expression.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "shared/text_utils.h"

namespace {

// A text result longer than this is refused instead of exhausting memory.
constexpr size_t kMaxTextBytes = 64u << 20;

constexpr const char* kSyntaxError = "文法が間違っています\n";
constexpr const char* kZeroDivisor = "左辺値が 0 での剰余算はできません\n";

std::string NumberText(double v) {
    std::string s;
    AppendNumberText(s, v);
    return s;
}

// The right operand as a text: a number's text is made only when a rule reads it.
const std::string& TextOf(const ExpressionValue& v, std::string& scratch) {
    if (v.text) return *v.text;
    scratch = NumberText(v.number);
    return scratch;
}

void SetText(ExpressionResult& out, std::string text) {
    out.kind = ExpressionResult::kText;
    out.number = TextNumber(text);
    out.text = std::move(text);
}

void SetNumber(ExpressionResult& out, double v) {
    out.kind = ExpressionResult::kNumber;
    out.number = v;
}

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

double Compare(OperatorCode op, int c) {
    switch (op) {
        case OperatorCode::kEqual:
            return c == 0;
        case OperatorCode::kNotEqual:
            return c != 0;
        case OperatorCode::kGreater:
            return c > 0;
        case OperatorCode::kGreaterEqual:
            return c >= 0;
        case OperatorCode::kLess:
            return c < 0;
        default:
            return c <= 0;
    }
}

// "文字列 / 数値" and "文字列 % 数値" with a right operand below their least value.
void BelowLeast(const char* operand, int least, const char* tag, const ExpressionReporter& report) {
    std::string m = std::string(operand) + "に指定する数値は " + std::to_string(least) +
                    " 以上でなければなりません\n";
    report.warning(m.c_str(), tag);
}

bool TextRule(OperatorCode op, const std::string& L, const ExpressionValue& r,
              ExpressionResult& out, const ExpressionReporter& report) {
    std::string scratch;
    switch (op) {
        case OperatorCode::kAdd: {
            const std::string& R = TextOf(r, scratch);
            if (L.size() + R.size() > kMaxTextBytes) break;
            SetText(out, L + R);
            return true;
        }
        case OperatorCode::kSubtract:
            SetText(out, RemoveAll(L, TextOf(r, scratch)));
            return true;
        case OperatorCode::kMultiply: {
            int32_t n = TruncToInt32(r.number);
            std::string text;
            if (n > 0 && !L.empty()) {
                if (L.size() > kMaxTextBytes / static_cast<size_t>(n)) break;
                text.reserve(L.size() * n);
                for (int32_t i = 0; i < n; ++i) text += L;
            }
            SetText(out, std::move(text));
            return true;
        }
        case OperatorCode::kDivide:
            if (r.text) {
                SetNumber(out, CountOccurrences(L, *r.text));
            } else if (r.number < 1) {
                BelowLeast("\"文字列 / 数値\"の右辺", 1, "Calculate(4)\n", report);
                out.kind = ExpressionResult::kNoValue;
            } else {
                SetText(out, L.substr(0, static_cast<size_t>(TruncToInt32(r.number))));
            }
            return true;
        case OperatorCode::kModulo:
            if (r.text) {
                SetText(out, RemoveAll(L, *r.text));
            } else if (r.number < 0) {
                BelowLeast("\"文字列 % 数値\"の右辺", 0, "Calculate(6)\n", report);
                out.kind = ExpressionResult::kNoValue;
            } else {
                size_t n = static_cast<size_t>(TruncToInt32(r.number));
                SetText(out, n >= L.size() ? std::string() : L.substr(n));
            }
            return true;
        case OperatorCode::kEqual:
        case OperatorCode::kNotEqual:
        case OperatorCode::kGreater:
        case OperatorCode::kGreaterEqual:
        case OperatorCode::kLess:
        case OperatorCode::kLessEqual:
            SetNumber(out, Compare(op, L.compare(TextOf(r, scratch))));
            return true;
        case OperatorCode::kBitOr:
            report.error("文字列に対して OR 演算を行おうとしました\nこのような演算はできません\n",
                         "Calculate(7)\n");
            return false;
        case OperatorCode::kBitAnd:
            report.error("文字列に対して AND 演算を行おうとしました\nこのような演算はできません\n",
                         "Calculate(8)\n");
            return false;
        default:
            report.error(kSyntaxError, "Calculate(11)\n");
            return false;
    }
    report.error("文字列が長すぎます\n", "Calculate(1)\n");
    return false;
}

// "&&" and "||" look at each operand by its own type: a text by its length, a number by value.
bool Truth(const ExpressionValue& v) {
    return v.text ? !v.text->empty() : v.number != 0;
}

}  // namespace

// Whole numbers, by far the most common, are written directly: their fraction digits are all
// zero, exactly as the general writer gives them.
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

double TextNumber(const std::string& text) {
    double v = 0;
    if (!ParseNumber(text.c_str(), &v)) return 0;
    return v;
}

bool ApplyNumberOperator(OperatorCode op, double l, double r, double& v,
                         const ExpressionReporter& report) {
    switch (op) {
        case OperatorCode::kAnd:
            v = l != 0 && r != 0;
            break;
        case OperatorCode::kOr:
            v = l != 0 || r != 0;
            break;
        case OperatorCode::kAdd:
            v = l + r;
            break;
        case OperatorCode::kSubtract:
            v = l - r;
            break;
        case OperatorCode::kMultiply:
            v = l * r;
            break;
        case OperatorCode::kDivide:
            if (r == 0) {
                report.error(kZeroDivisor, "Calculate(3)\n");
                return false;
            }
            v = l / r;
            break;
        case OperatorCode::kModulo:
            if (r == 0) {
                report.error(kZeroDivisor, "Calculate(5)\n");
                return false;
            }
            // Repeated subtraction while l >= r, computed directly; a left value below the divisor
            // (a negative one included) comes back unchanged.
            v = l < r ? l : std::fmod(l, r);
            break;
        case OperatorCode::kEqual:
            v = l == r;
            break;
        case OperatorCode::kNotEqual:
            v = l != r;
            break;
        case OperatorCode::kGreater:
            v = l > r;
            break;
        case OperatorCode::kGreaterEqual:
            v = l >= r;
            break;
        case OperatorCode::kLess:
            v = l < r;
            break;
        case OperatorCode::kLessEqual:
            v = l <= r;
            break;
        case OperatorCode::kBitOr:
            v = static_cast<double>(TruncToInt32(l) | TruncToInt32(r));
            break;
        case OperatorCode::kBitAnd:
            v = static_cast<double>(TruncToInt32(l) & TruncToInt32(r));
            break;
        default:
            report.error(kSyntaxError, "Calculate(11)\n");
            return false;
    }
    return true;
}

bool ApplyOperator(OperatorCode op, const ExpressionValue& left, const ExpressionValue& right,
                   ExpressionResult& out, const ExpressionReporter& report) {
    if (op == OperatorCode::kAnd || op == OperatorCode::kOr) {
        bool a = Truth(left), b = Truth(right);
        SetNumber(out, op == OperatorCode::kAnd ? (a && b) : (a || b));
        return true;
    }
    if (left.text) return TextRule(op, *left.text, right, out, report);
    double v;
    if (!ApplyNumberOperator(op, left.number, right.number, v, report)) return false;
    SetNumber(out, v);
    return true;
}

uint8_t ClassifyElement(const QVElement& e) {
    if (!(e.type & kTypeOperator)) return kExprOperand;
    const std::string& t = e.text;
    if (t.size() == 2) {
        if (t == "==") return uint8_t(OperatorCode::kEqual);
        if (t == ">=") return uint8_t(OperatorCode::kGreaterEqual);
        if (t == "<=") return uint8_t(OperatorCode::kLessEqual);
        if (t == "||") return uint8_t(OperatorCode::kOr);
        if (t == "&&") return uint8_t(OperatorCode::kAnd);
        return kExprUnknown;
    }
    if (t.size() != 1) return kExprUnknown;
    switch (t[0]) {
        case '#':
            return uint8_t(OperatorCode::kNotEqual);
        case '>':
            return uint8_t(OperatorCode::kGreater);
        case '<':
            return uint8_t(OperatorCode::kLess);
        case '+':
            return uint8_t(OperatorCode::kAdd);
        case '-':
            return uint8_t(OperatorCode::kSubtract);
        case '*':
            return uint8_t(OperatorCode::kMultiply);
        case '/':
            return uint8_t(OperatorCode::kDivide);
        case '%':
            return uint8_t(OperatorCode::kModulo);
        case '|':
            return uint8_t(OperatorCode::kBitOr);
        case '&':
            return uint8_t(OperatorCode::kBitAnd);
        case '=':
            return uint8_t(OperatorCode::kAssign);
        case '@':
            return uint8_t(OperatorCode::kElement);
        case '(':
        case '[':
        case '{':
            return kExprOpen;
        case ')':
        case ']':
        case '}':
            return kExprClose;
        default:
            return kExprUnknown;
    }
}

bool ExpressionAssigns(const std::vector<QVElement>& elements) {
    for (const QVElement& e : elements)
        if (ClassifyElement(e) == uint8_t(OperatorCode::kAssign)) return true;
    return false;
}

uint32_t OperatorLevel(uint8_t cls) {
    if (cls > uint8_t(OperatorCode::kElement)) return 0;
    switch (static_cast<OperatorCode>(cls)) {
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
