// The operands and operations both engines evaluate with, and the text front end's evaluator:
// the shared grammar over the current command's parameter, computing each operation as soon as
// its right operand is read, on an explicit operand stack.
#include "engine/script/expression.h"

#include <utility>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"

namespace {

// A refused rule: the development engine's message; the release engine's tag, where the rule has
// one (the release engine stops on the rules the development engine only warns of).
#ifdef QV_RELEASE
void ReportErrorText(const char* message, const char* tag) {
    ReportError("%s", tag ? tag : message);
}
void ReportWarningText(const char* message, const char* tag) {
    if (tag)
        ReportError("%s", tag);
    else
        ReportWarning("%s", message);
}
#else
void ReportErrorText(const char* message, const char*) {
    ReportError("%s", message);
}
void ReportWarningText(const char* message, const char*) {
    ReportWarning("%s", message);
}
#endif
constexpr ExpressionReporter kReporter{ReportErrorText, ReportWarningText};

bool VarIsNumeric(const QVVariable* v) {
    return v->IsNumber();
}

const std::string& CalcText(QVCalcValue& v) {
    if (!v.hasText) {
        v.text.clear();
        AppendNumberText(v.text, v.number);
        v.hasText = true;
    }
    return v.text;
}

// Makes the operand a number operand.
void SetNumber(QVCalcValue& v, double n) {
    v.kind = 1;
    v.variable = nullptr;
    v.number = n;
    v.hasText = false;
}

void SetText(QVCalcValue& v, std::string text, double number) {
    v.kind = 2;
    v.variable = nullptr;
    v.text = std::move(text);
    v.hasText = true;
    v.number = number;
}

void LoadText(QVCalcValue& v) {
    v.text = v.variable->GetText();
    v.hasText = true;
    v.number = TextNumber(v.text);
}

// Reads the variable's value as it is now into the operand.
inline void LoadVariable(QVCalcValue& v) {
    if (VarIsNumeric(v.variable)) {
        v.number = *v.variable->Number();
        v.hasText = false;
    } else {
        LoadText(v);
    }
}

bool IsTextOperand(const QVCalcValue& v) {
    return v.kind == 2 || (v.kind == 0 && !VarIsNumeric(v.variable));
}

ExpressionValue ValueOf(const QVCalcValue& v) {
    return {v.number, IsTextOperand(v) ? &v.text : nullptr};
}

// "=" and "@" with a left operand that is no variable.
void ReportNotVariable(const std::string& left, OperatorCode op) {
    const std::string m = "左辺 \"" + left + "\" が変数ではありません\n";
    ReportErrorText(m.c_str(), op == OperatorCode::kAssign ? "Calculate(2)\n" : "Calculate(9)\n");
}

}  // namespace

// [SECTION] operands and operations

QVCalcValue NumberOperand(double n) {
    QVCalcValue v;
    SetNumber(v, n);
    return v;
}

QVCalcValue TextOperand(const std::string& text) {
    QVCalcValue v;
    SetText(v, text, TextNumber(text));
    return v;
}

QVCalcValue VariableOperand(QVVariable* variable) {
    QVCalcValue v;
    v.kind = 0;
    v.variable = variable;
    LoadVariable(v);
    return v;
}

bool CalcOperation(OperatorCode op, std::vector<QVCalcValue>& stack) {
    size_t n = stack.size();
    if (n < 2) return false;
    QVCalcValue& l = stack[n - 2];
    QVCalcValue& r = stack[n - 1];
    if (l.kind == 3 || r.kind == 3) return false;
    if (l.kind == 0) LoadVariable(l);
    if (r.kind == 0) LoadVariable(r);

    if (op == OperatorCode::kAssign || op == OperatorCode::kElement) {
        if (l.kind != 0) {
            ReportNotVariable(CalcText(l), op);
            return false;
        }
        if (op == OperatorCode::kAssign) {
            // The result is the variable as it was before the store.
            if (VarIsNumeric(l.variable))
                *l.variable->Number() = r.number;
            else
                QVVariable::SetString(l.variable, CalcText(r));
        } else {
            QVVariable* element = nullptr;
            if (!QVVariable::SearchArray(l.variable, TruncToInt32(r.number), &element))
                return false;
            l.variable = element;
            LoadVariable(l);
        }
    } else if (!IsTextOperand(l) && !IsTextOperand(r)) {
        // Two numbers take the number rules, which make no result text.
        double v;
        if (!ApplyNumberOperator(op, l.number, r.number, v, kReporter)) return false;
        SetNumber(l, v);
    } else {
        ExpressionResult result;
        if (!ApplyOperator(op, ValueOf(l), ValueOf(r), result, kReporter)) return false;
        switch (result.kind) {
            case ExpressionResult::kNumber:
                SetNumber(l, result.number);
                break;
            case ExpressionResult::kText:
                SetText(l, std::move(result.text), result.number);
                break;
            case ExpressionResult::kNoValue:
                l = QVCalcValue{};
                break;
        }
    }
    stack.pop_back();
    return true;
}

bool NumberOperationRest(OperatorCode op, QVNumberOperand& l, double right) {
    if (op == OperatorCode::kAssign) {
        std::string left;
        AppendNumberText(left, l.number);
        ReportNotVariable(left, op);
        return false;
    }
    double v;
    if (!ApplyNumberOperator(op, l.number, right, v, kReporter)) return false;
    l.number = v;
    l.variable = nullptr;
    return true;
}

bool CalcNumberOperation(OperatorCode op, std::vector<QVNumberOperand>& stack) {
    size_t n = stack.size();
    if (n < 2 || !NumberOperation(op, stack[n - 2], stack[n - 1])) return false;
    stack.pop_back();
    return true;
}

void OperandToElement(QVCalcValue& top, QVElement& out, bool withNumberText) {
    bool number = top.kind == 1 || (top.kind == 0 && VarIsNumeric(top.variable));
    if (number && !top.hasText) {
        NumberToElement(top.number, out, withNumberText);
        return;
    }
    out.type = number ? kTypeNumber : kTypeText;
    out.number = top.number;
    out.text = top.text;
}

void NumberToElement(double number, QVElement& out, bool withNumberText) {
    out.type = kTypeNumber;
    out.number = number;
    out.text.clear();
    if (withNumberText) AppendNumberText(out.text, number);  // in the element's storage
}

// [SECTION] the text front end's evaluator
#ifndef QV_RELEASE

namespace {

// The grammar's host: the elements of one parameter of the current command, the operand stack,
// the trace (the source form of what was evaluated) when one is wanted, and the steps taken
// when they are recorded. Variables are taken as the line's reading resolved them while no
// table has changed since.
class Evaluator {
  public:
    Evaluator(uint32_t param, std::vector<QVCalcValue>& stack, std::string* trace,
              const QVReadParameter* read, std::vector<QVEvalStep>* steps)
        : param_(param),
          stack_(stack),
          trace_(trace),
          read_(read),
          steps_(steps),
          base_(QVCommand::PeekElement(param, 0)) {}

    // Takes recorded steps again, as the grammar would take them over the same elements.
    bool Replay(const std::vector<QVEvalStep>& steps) {
        for (const QVEvalStep& step : steps) {
            bool ok;
            switch (step.kind) {
                case QVEvalStep::kOperand:
                    ok = Operand(base_[step.at]);
                    break;
                case QVEvalStep::kSignedOperand:
                    ok = SignedOperand(step.code != 0, base_[step.at]);
                    break;
                case QVEvalStep::kSign:
                    ok = Sign(step.code != 0);
                    break;
                default:
                    ok = Apply(static_cast<OperatorCode>(step.code));
                    break;
            }
            if (!ok) return false;
        }
        return true;
    }

    const QVElement* Element(uint32_t pos, const char* tag) {
        const QVElement* e = QVCommand::PeekElement(param_, pos);
        if (__builtin_expect(!e, 0)) {
            QVElement unused;
            QVCommand::GetElement(param_, pos, unused);  // reports why the element is missing
            ReportInternalError("GetElementForCalc(1) %s 要素取得に失敗\n", tag);
        }
        return e;
    }

    bool Operand(const QVElement& e) {
        Record(QVEvalStep::kOperand, 0, &e);
        if (e.type & kTypeIdentifier) {
            QVVariable* v = nullptr;
            if (Find(e, &v)) {
                QVCalcValue& operand = stack_.emplace_back();
                operand.kind = 0;
                operand.variable = v;
                LoadVariable(operand);
            } else {
                PushText(e.text);
            }
            Trace(e.text);
        } else if (e.type & kTypeNumber) {
            SetNumber(stack_.emplace_back(), e.number);
            if (trace_) AppendNumberText(*trace_, e.number);
        } else if (e.type & kTypeText) {
            PushText(e.text);
            Trace(e.text);
        }
        return true;
    }

    bool SignedOperand(bool minus, const QVElement& e) {
        Record(QVEvalStep::kSignedOperand, minus, &e);
        double sign = minus ? -1 : 1;
        if (e.type & kTypeIdentifier) {
            QVVariable* v = nullptr;
            if (!Find(e, &v)) {
                ReportError("変数 \"%s\" は未定義です\n", e.text.c_str());
                return false;
            }
            if (!VarIsNumeric(v)) {
                ReportError("文法が間違っています\n");
                return false;
            }
            SetNumber(stack_.emplace_back(), sign * *v->Number());
            Trace(e.text);
        } else {
            SetNumber(stack_.emplace_back(), sign * e.number);
            if (trace_) AppendNumberText(*trace_, e.number);
        }
        return true;
    }

    bool Sign(bool minus) {
        Record(QVEvalStep::kSign, minus, nullptr);
        SetNumber(stack_.emplace_back(), minus ? -1 : 1);
        return true;
    }

    bool Apply(OperatorCode op) {
        Record(QVEvalStep::kApply, static_cast<uint8_t>(op), nullptr);
        return CalcOperation(op, stack_);
    }

    void Trace(const std::string& text) {
        if (trace_) *trace_ += text;
    }
    void Error(const char* message) { ReportErrorText(message, nullptr); }

  private:
    void Record(QVEvalStep::Kind kind, uint8_t code, const QVElement* e) {
        if (steps_) steps_->push_back({kind, code, e ? static_cast<uint32_t>(e - base_) : 0u});
    }

    bool Find(const QVElement& e, QVVariable** v) {
        if (read_) {
            *v = read_->variables[static_cast<size_t>(&e - base_)];
            return *v != nullptr;
        }
        return QVVariable::Search(e.text, v);
    }

    void PushText(const std::string& text) {
        QVCalcValue& v = stack_.emplace_back();
        SetText(v, text, TextNumber(text));
    }

    uint32_t param_;
    std::vector<QVCalcValue>& stack_;
    std::string* trace_;
    const QVReadParameter* read_;
    std::vector<QVEvalStep>* steps_;
    const QVElement* base_;
};

void SetFailed(QVElement& out) {
    out.type = 0;
    out.number = 0;
    out.text.clear();
    out.source.clear();
}

// True when the recorded steps take numbers and variables holding numbers alone, and no "@":
// then they replay on a stack of numbers (ReplayNumbers) with the same results and reports. The
// answer is kept with the reading.
bool NumberSteps(const QVElement* base, QVReadParameter& read) {
    if (read.numbers != QVReadParameter::kNumbersUnknown)
        return read.numbers == QVReadParameter::kNumbersOnly;
    read.numbers = QVReadParameter::kNotNumbers;
    for (const QVEvalStep& step : read.steps) {
        if (step.kind == QVEvalStep::kOperand || step.kind == QVEvalStep::kSignedOperand) {
            if (base[step.at].type & kTypeIdentifier) {
                const QVVariable* v = read.variables[step.at];
                if (!v || !VarIsNumeric(v)) return false;
            } else if (!(base[step.at].type & kTypeNumber)) {
                return false;
            }
        } else if (step.kind == QVEvalStep::kApply &&
                   step.code == static_cast<uint8_t>(OperatorCode::kElement)) {
            return false;
        }
    }
    read.numbers = QVReadParameter::kNumbersOnly;
    return true;
}

// The Evaluator's steps over number operands; false after a refused operation.
bool ReplayNumbers(const std::vector<QVEvalStep>& steps, const QVElement* base,
                   const QVReadParameter& read, std::vector<QVNumberOperand>& stack) {
    for (const QVEvalStep& step : steps) {
        const double sign = step.code != 0 ? -1 : 1;
        switch (step.kind) {
            case QVEvalStep::kOperand:
                if (QVVariable* v = read.variables[step.at])
                    stack.push_back({*v->Number(), v->Number()});
                else
                    stack.push_back({base[step.at].number, nullptr});
                break;
            case QVEvalStep::kSignedOperand:
                if (QVVariable* v = read.variables[step.at])
                    stack.push_back({sign * *v->Number(), nullptr});
                else
                    stack.push_back({sign * base[step.at].number, nullptr});
                break;
            case QVEvalStep::kSign:
                stack.push_back({sign, nullptr});
                break;
            default:
                if (!CalcNumberOperation(static_cast<OperatorCode>(step.code), stack)) return false;
                break;
        }
    }
    return true;
}

}  // namespace

// A line kept by its script keeps the steps and the trace of each parameter once it has been
// evaluated whole without an error: both depend only on the elements, which stay the same while
// the parameter list shows the line, and the grammar's course depends on nothing else. A later
// evaluation replays the steps, which makes the same operations on the same operands in the
// same order, with the same reports where one of them fails.
void Condition(uint32_t* position, QVElement& out, uint32_t index, bool valueOnly) {
    // The operand stack and the trace keep their storage from one evaluation to the next.
    static std::vector<QVCalcValue> pool;
    static std::string traceStorage;
    std::vector<QVCalcValue> stack;
    stack.swap(pool);
    stack.clear();
    struct ReturnPool {
        std::vector<QVCalcValue>& stack;
        ~ReturnPool() {
            stack.clear();
            pool.swap(stack);
        }
    } returnPool{stack};

    const QVElement* any = QVCommand::PeekElement(index, 0);
    uint32_t count = any ? QVCommand::GetElemSize(index) : 0;
    if (count == 0) {
        ReportInternalError("Condition(1) 要素数取得に失敗\n");
        SetFailed(out);
        return;
    }
    // Only a line that its script keeps is read again, so only its steps are worth recording.
    QVReadParameter* read = QVCommand::ReadParameter(index);
    QVReadParameter* kept = position == nullptr && QVCommand::LineStays() ? read : nullptr;
    const bool replay = kept && kept->evaluated;
    std::vector<QVEvalStep>* steps = kept && !replay ? &kept->steps : nullptr;
    std::string* trace = nullptr;
    if (steps || (!replay && !valueOnly)) {
        trace = &traceStorage;
        trace->clear();
    }
    if (steps) steps->clear();
    if (replay && QVCommand::NamesCurrent() && NumberSteps(any, *kept)) {
        static std::vector<QVNumberOperand> numbers;  // keeps its storage
        numbers.clear();
        if (!ReplayNumbers(kept->steps, any, *kept, numbers)) {
            SetFailed(out);
            return;
        }
        if (numbers.empty()) {
            ReportInternalError("Condition(5) 最終演算結果が意味不明\n");
            SetFailed(out);
            return;
        }
        NumberToElement(numbers.back().number, out, !valueOnly);
        if (valueOnly)
            out.source.clear();
        else
            out.source = kept->trace;
        return;
    }
    Evaluator host(index, stack, trace, QVCommand::NamesCurrent() ? read : nullptr, steps);
    if (replay) {
        if (!host.Replay(kept->steps)) {
            SetFailed(out);
            return;
        }
    } else {
        ExpressionGrammar<Evaluator> grammar(host, position ? *position : 0, count,
                                             position != nullptr);
        if (!grammar.Parse()) {
            SetFailed(out);
            return;
        }
        if (position) *position = grammar.Position();
        if (steps) {
            kept->trace = *trace;
            kept->evaluated = true;
        }
    }
    if (stack.empty() || stack.back().kind == 3) {
        ReportInternalError("Condition(5) 最終演算結果が意味不明\n");
        SetFailed(out);
        return;
    }
    OperandToElement(stack.back(), out, !valueOnly);
    if (valueOnly)
        out.source.clear();
    else
        out.source = kept ? kept->trace : *trace;
}

#endif  // QV_RELEASE: the release engine evaluates compiled expressions (engine/release)
