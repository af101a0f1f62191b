// The release engine's evaluator: every parameter of a compiled command is one expression in
// postfix order, so its elements are pushed on an operand stack and each operator code applies
// the development engine's own operator rules (expression.h) to the two operands on top. The
// declaration mode collects a variable's name and array sizes instead of one value. Also the
// release forms of the getters that read a parameter as a name or a variable.
#include <deque>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/expression.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"

namespace {

constexpr uint32_t kCodeElement = 16;  // the array-element operator
// A compiled parameter has at most 255 elements, so a stack of numbers this deep never fills.
constexpr size_t kMaxNumberOperands = 256;

// What a declaration parameter yields: the name, then each size (the declaration queue).
std::deque<QVElement> g_declaration;

QVElement ToElement(QVCalcValue& v) {
    QVElement e;
    if (v.kind == 3) {
        ReportError("CalcStack2Element(1)\n");
        return e;
    }
    OperandToElement(v, e);
    return e;
}

QVCalcValue Pop(std::vector<QVCalcValue>& stack) {
    QVCalcValue v = std::move(stack.back());
    stack.pop_back();
    return v;
}

// One operator code over the stack.
bool Calculate(std::vector<QVCalcValue>& stack, uint32_t code, bool declaration) {
    if (stack.empty()) return false;
    if (declaration && code == kCodeElement) {
        QVCalcValue b = Pop(stack);
        if (!stack.empty()) {
            QVCalcValue a = Pop(stack);
            g_declaration.push_back(ToElement(a));
        }
        g_declaration.push_back(ToElement(b));
        return true;
    }
    if (stack.size() < 2) return false;
    if (code > kCodeElement) {
        ReportError("Calculate(10)\n");
        return false;
    }
    return CalcOperation(static_cast<OperatorCode>(code), stack);
}

// The postfix loop over the elements of parameter n.
bool Substitution(std::vector<QVCalcValue>& stack, uint32_t n, bool declaration) {
    const uint32_t count = QVCommand::GetElemSize(n);
    const QVReadParameter* read = QVCommand::NamesCurrent() ? QVCommand::ReadParameter(n) : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const QVElement* e = QVCommand::PeekElement(n, i);
        if (!e) {
            ReportError("Substitution(1)\n");
            return false;
        }
        if (e->type & kTypeIdentifier) {
            // A variable resolved when the command was fetched; one released since reads as
            // its name.
            QVVariable* v = nullptr;
            if (!(declaration && i == 0) &&
                (read ? (v = read->variables[i]) != nullptr : QVVariable::Search(e->text, &v)))
                stack.push_back(VariableOperand(v));
            else
                stack.push_back(TextOperand(e->text));
        } else if (e->type & kTypeText) {
            stack.push_back(TextOperand(e->text));
        } else if (e->type & kTypeNumber) {
            stack.push_back(NumberOperand(e->number));
        } else if (e->type & kTypeOperator) {
            if (!Calculate(stack, static_cast<uint32_t>(e->number), declaration)) {
                ReportError("Substitution(2)\n");
                return false;
            }
        } else {
            ReportError("Substitution(3)\n");
            return false;
        }
    }
    return true;
}

// Evaluates parameter n; the top operand in `top` (kind 3 when the stack ended empty). False
// after the failure was reported. The operand stack keeps its storage between evaluations.
bool Evaluate(uint32_t n, bool declaration, QVCalcValue* top) {
    static std::vector<QVCalcValue> stack;
    stack.clear();
    g_declaration.clear();
    if (!Substitution(stack, n, declaration)) return false;
    *top = stack.empty() ? QVCalcValue{} : Pop(stack);
    return true;
}

// True when every element of the parameter is a number, a variable the command's reading found
// holding a number, or an operator other than "@": the commonest parameters (counters,
// conditions, offsets), which evaluate on a stack of numbers alone. The answer is kept with the
// reading, and with it the parameter's program of steps.
bool NumbersOnly(const QVParameter& p, QVReadParameter& read) {
    if (read.numbers == QVReadParameter::kNumbersUnknown) {
        read.numbers = p.size() <= kMaxNumberOperands ? QVReadParameter::kNumbersOnly
                                                      : QVReadParameter::kNotNumbers;
        read.program.clear();
        for (size_t i = 0; i < p.size(); ++i) {
            const uint8_t type = p[i].type;
            QVNumberStep step{0, nullptr, QVNumberStep::kOperand};
            bool number;
            if (type & kTypeIdentifier) {
                number = read.variables[i] && read.variables[i]->IsNumber();
                if (number) step.variable = read.variables[i]->Number();
            } else if (type & kTypeText) {
                number = false;
            } else if (type & kTypeNumber) {
                number = true;
                step.number = p[i].number;
            } else {
                number =
                    (type & kTypeOperator) && static_cast<uint32_t>(p[i].number) < kCodeElement;
                step.code = static_cast<uint8_t>(p[i].number);
            }
            if (!number) read.numbers = QVReadParameter::kNotNumbers;
            read.program.push_back(step);
        }
    }
    return read.numbers == QVReadParameter::kNumbersOnly;
}

// Substitution and the operators of Calculate over such a parameter, on a stack in the frame;
// the top operand's value in `top`.
bool EvaluateNumbers(const std::vector<QVNumberStep>& program, double* top) {
    QVNumberOperand stack[kMaxNumberOperands];
    size_t n = 0;
    for (const QVNumberStep& step : program) {
        if (step.code == QVNumberStep::kOperand) {
            stack[n++] = {step.variable ? *step.variable : step.number, step.variable};
        } else if (n < 2 || !NumberOperation(static_cast<OperatorCode>(step.code), stack[n - 2],
                                             stack[n - 1])) {
            ReportError("Substitution(2)\n");
            return false;
        } else {
            --n;
        }
    }
    *top = stack[n - 1].number;  // an operator first fails, so the stack holds an operand
    return true;
}

}  // namespace

void Condition(uint32_t*, QVElement& out, uint32_t index, bool valueOnly) {
    // An element of no value, keeping its texts' storage.
    out.type = kTypeFailed;
    out.number = 0;
    out.text.clear();
    out.source.clear();
    out.line = 0;
    const QVParameter* p = QVCommand::PeekParameter(index);
    QVReadParameter* read = QVCommand::NamesCurrent() ? QVCommand::ReadParameter(index) : nullptr;
    if (p && !p->empty() && read && NumbersOnly(*p, *read)) {
        double number;
        if (!EvaluateNumbers(read->program, &number)) return;
        NumberToElement(number, out, !valueOnly);
        if (!valueOnly) out.source = out.text;
        return;
    }
    QVCalcValue top;
    if (!Evaluate(index, false, &top)) return;
    if (top.kind == 3) {
        // An operand of no value (a text cut to fewer than one byte); an empty parameter is
        // simply no value.
        if (QVCommand::GetElemSize(index) != 0) ReportError("CalcStack2Element(1)\n");
        return;
    }
    OperandToElement(top, out, !valueOnly);
    if (!valueOnly) out.source = out.text;
}

bool QVFuncSet::GetVariableSet(std::string& name, std::vector<int32_t>& sizes, uint32_t index,
                               const char*) {
    QVCalcValue top;
    if (!Evaluate(index, true, &top)) return false;
    if (top.kind != 3) g_declaration.push_back(ToElement(top));
    if (g_declaration.empty() || !(g_declaration.front().type & kTypeText)) {
        ReportError("QVFuncSet::GetVariableSet(1)\n");
        return false;
    }
    std::vector<int32_t> list;
    for (size_t i = 1; i < g_declaration.size(); ++i) {
        const QVElement& e = g_declaration[i];
        if (!(e.type & kTypeNumber)) {
            ReportError("QVFuncSet::GetVariableSet(2)\n");
            return false;
        }
        const int32_t size = TruncToInt32(e.number);
        if (size < 1) {
            ReportError("QVFuncSet::GetVariableSet(4)\n");
            return false;
        }
        list.push_back(size);
    }
    name = g_declaration.front().text;
    sizes = std::move(list);
    return true;
}

bool QVFuncSet::GetVariableElement(std::string* name, const char* tag, QVVariable*& out,
                                   uint32_t index) {
    const QVElement* first = QVCommand::PeekElement(index, 0);
    QVCalcValue top;
    if (!first || !Evaluate(index, false, &top)) {
        ReportInternalError("%s\n", tag);
        return false;
    }
    if (top.kind != 0) {
        ReportErrorAt("QVFuncSet::GetVariableElement(1)", "変数 \"%s\" は未定義です\n",
                      first->text.c_str());
        return false;
    }
    if (name) *name = first->text;
    out = top.variable;
    return true;
}

bool QVFuncSet::GetNameElement(uint32_t*, std::string& out, uint32_t index, const char* tag) {
    const QVElement* first = QVCommand::PeekElement(index, 0);
    if (!first) {
        ReportInternalError("%s\n", tag);
        return false;
    }
    out = first->text;
    return true;
}
