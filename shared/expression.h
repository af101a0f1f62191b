// The expression language that the development engine evaluates, the converter compiles and the
// release engine runs in postfix form: its grammar (ten precedence levels over the elements of one
// parameter) and its operator rules. Keeping both in one place makes a script mean the same in
// all three programs.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/compiled_command.h"
#include "shared/script_tokens.h"

// [SECTION] operator rules

// Truncation toward zero to a signed 32-bit integer, as the processor converts: values outside
// the range (and NaN) give INT32_MIN instead of undefined behaviour.
inline int32_t TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Where the rules and the grammar send what they refuse: a finished message, never a format,
// and the release engine's tag of the rule that refused (null where the rule has none and the
// message stands in both engines).
struct ExpressionReporter {
    void (*error)(const char* message, const char* tag);
    void (*warning)(const char* message, const char* tag);
};

// An operand as the rules read it: a number (text null), or a text with its numeric reading.
struct ExpressionValue {
    double number = 0;
    const std::string* text = nullptr;
};

// What an operation gives: a number, a text (with its numeric reading), or no value (after a
// warning).
struct ExpressionResult {
    enum Kind : uint8_t { kNumber, kText, kNoValue } kind = kNoValue;
    double number = 0;
    std::string text;
};

// The ten-digit text form of a number, appended.
void AppendNumberText(std::string& out, double v);
// A text's numeric reading: leading decimal digits with an optional fraction, 0 when none.
double TextNumber(const std::string& text);

// Applies every binary operator but "=" and "@" (which need a variable): "&&" and "||" take each
// operand's truth by its own type, otherwise a text left operand takes the text rules and a
// number the number rules. False after the error was reported.
bool ApplyOperator(OperatorCode op, const ExpressionValue& left, const ExpressionValue& right,
                   ExpressionResult& out, const ExpressionReporter& report);
// The same rules for two numbers ("=" and "@" excepted), without making a result text.
bool ApplyNumberOperator(OperatorCode op, double left, double right, double& out,
                         const ExpressionReporter& report);

// [SECTION] grammar

// What an element is to the grammar: an operator code (0 to 16), or one of these.
enum : uint8_t {
    kExprOpen = 100,     // ( [ {
    kExprClose = 101,    // ) ] }
    kExprUnknown = 102,  // an operator element with no meaning in an expression
    kExprOperand = 103,  // anything that is not an operator element
};
uint8_t ClassifyElement(const QVElement& e);
// True when the elements hold an assignment, the one operation by which an expression changes
// anything.
bool ExpressionAssigns(const std::vector<QVElement>& elements);
// After create_window, a line whose first word is neither a command nor a declared function's
// name and that reads as an expression assigning nothing does nothing: the development engine
// and the converter refuse it with this error, the word in it.
inline constexpr char kIdleLineError[] =
    "\"%s\" はコマンドでも function_declaration で宣言された関数でもなく、この行は何も代入しない"
    "式です\n";
// The precedence level of an operator code, from 2 ("@") to 10 ("="); 0 for the other classes.
uint32_t OperatorLevel(uint8_t cls);

// Ten precedence levels, highest first: 1 primary (a bracket or an operand), 2 "@", 3 "*" "/"
// "%" and implicit multiplication (an operand or a bracket right after an operand), 4 "+" "-",
// 5 comparisons, 6 "&", 7 "|", 8 "&&", 9 "||", 10 "=". Every level but assignment is
// left-associative. The levels are climbed in one loop rather than by one call each; the
// operations come in the order of one routine per level, in which every level from the lowest
// still open up to the highest looks at the element after a complete operand (and a bracket it
// looks at goes to the trace each time). Each operation is handed to the host after its right
// operand, which is postfix order.
//
// The host gives the elements and does the work:
//   const QVElement* Element(uint32_t pos, const char* tag)  the element (pos may be past the
//       end), or null after the host reported why
//   bool Operand(const QVElement& e)            a non-operator element, traced by the host
//   bool SignedOperand(bool minus, const QVElement& e)   "+" or "-" before a variable or number
//   bool Sign(bool minus)                       "+" or "-" before a bracket: the factor 1 or -1
//   bool Apply(OperatorCode op)                 an operation on the last two operands
//   void Trace(const std::string& text)         an operator or bracket as it is read
//   void Error(const char* message)             the grammar's own refusals
template <class Host>
class ExpressionGrammar {
  public:
    // Reads from `pos` up to `count`; with `stopAtAt`, stops before an "@" that follows a
    // complete operand.
    ExpressionGrammar(Host& host, uint32_t pos, uint32_t count, bool stopAtAt)
        : host_(host), pos_(pos), count_(count), stopAtAt_(stopAtAt) {}

    // Reads one expression; without `stopAtAt`, an element left over is an error.
    bool Parse() {
        if (!ParseLevel(10)) return false;
        if (!stopAtAt_ && pos_ < count_) {
            const QVElement* e = host_.Element(pos_, "Condition(2)");
            if (!e) return false;
            host_.Error(("\"" + e->text + "\" 文法が間違っています\n").c_str());
            return false;
        }
        return true;
    }
    uint32_t Position() const { return pos_; }
    // True when reading stopped before an "@".
    bool Stopped() const { return stopped_; }

  private:
    // Brackets and chained assignments nest the descent; a limit keeps a hostile line from
    // exhausting the stack.
    static constexpr uint32_t kMaxNesting = 128;
    static constexpr uint8_t kFailed = 0xFF;

    bool SyntaxError() {
        host_.Error("文法が間違っています\n");
        return false;
    }
    void TraceTimes(const std::string& text, uint32_t times) {
        for (uint32_t i = 0; i < times; ++i) host_.Trace(text);
    }

    // The class of the element at the position (an operand past the end); a bracket goes to the
    // trace.
    uint8_t CheckOperator() {
        if (pos_ >= count_) return kExprOperand;
        const QVElement* e = host_.Element(pos_, "CheckOperator(1)");
        if (!e) return kFailed;
        uint8_t cls = ClassifyElement(*e);
        if (cls == kExprOpen || cls == kExprClose) host_.Trace(e->text);
        return cls;
    }

    // After a complete operand: levels `level` to `maxLevel` look at the next element in turn;
    // the first whose set holds it applies it, and the loop goes on from that level.
    bool ContinueLevels(uint32_t level, uint32_t maxLevel) {
        while (level <= maxLevel) {
            if (stopped_ || pos_ >= count_) return true;
            const QVElement* e = host_.Element(pos_, "CheckOperator(1)");
            if (!e) return false;
            uint8_t cls = ClassifyElement(*e);
            if (stopAtAt_ && cls == uint8_t(OperatorCode::kElement)) {
                stopped_ = true;
                return true;
            }
            uint32_t at;
            OperatorCode op;
            if ((cls == kExprOperand || cls == kExprOpen) && level <= 3 && maxLevel >= 3) {
                at = 3;
                op = OperatorCode::kMultiply;
                if (cls == kExprOpen) TraceTimes(e->text, at - level + 1);
            } else {
                at = OperatorLevel(cls);
                if (at < level || at > maxLevel) {
                    // Nobody here takes it: every level still open looks at it once and returns.
                    if (cls == kExprOpen || cls == kExprClose)
                        TraceTimes(e->text, maxLevel - level + 1);
                    return true;
                }
                op = static_cast<OperatorCode>(cls);
                host_.Trace(e->text);
                if (++pos_ >= count_) return SyntaxError();
            }
            bool ok;
            if (at == 10) {
                // Assignment is right-associative: its right operand is a whole assignment level.
                if (++nesting_ > kMaxNesting) return SyntaxError();
                ok = ParseLevel(10);
                --nesting_;
            } else {
                ok = ParseLevel(at - 1);
            }
            if (!ok || !host_.Apply(op)) return false;
            level = at;
        }
        return true;
    }

    // One operand, with its sign.
    bool Monomial() {
        const QVElement* e = host_.Element(pos_, "Monomial(1)");
        if (!e) return false;
        ++pos_;
        if (!(e->type & kTypeOperator)) return host_.Operand(*e);
        if (e->text != "+" && e->text != "-") return SyntaxError();
        const bool minus = e->text == "-";
        host_.Trace(e->text);
        const QVElement* n = host_.Element(pos_, "Monomial(2)");
        if (!n) return false;
        if (n->type & (kTypeIdentifier | kTypeNumber)) {
            if (!host_.SignedOperand(minus, *n)) return false;
            ++pos_;
            return true;
        }
        // A bracket is left in place: implicit multiplication applies the sign to it.
        if (CheckOperator() == kExprOpen) return host_.Sign(minus);
        return SyntaxError();
    }

    // A bracketed expression or an operand.
    bool Primary() {
        if (stopped_) return true;
        uint8_t cls = CheckOperator();
        if (cls == kFailed) return false;
        if (cls != kExprOpen) return Monomial();
        if (++nesting_ > kMaxNesting) return SyntaxError();
        ++pos_;
        if (!ParseLevel(10)) return false;
        --nesting_;
        if (CheckOperator() != kExprClose) {
            host_.Error(") がありません\n");
            return false;
        }
        ++pos_;
        return true;
    }

    // An expression whose operators are of `maxLevel` or higher precedence.
    bool ParseLevel(uint32_t maxLevel) {
        if (stopped_) return true;
        if (!Primary()) return false;
        return ContinueLevels(2, maxLevel);
    }

    Host& host_;
    uint32_t pos_;
    uint32_t count_;
    bool stopAtAt_;
    bool stopped_ = false;
    uint32_t nesting_ = 0;
};
