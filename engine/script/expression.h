// Expressions: the operands on the evaluator's stack and the operations on them, which both
// engines share, and the text front end's evaluator, which evaluates one parameter of the
// current command into one element by the shared grammar and operator rules. The release engine
// evaluates compiled postfix expressions with the same operations (engine/release).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/script.h"
#include "shared/expression.h"

class QVVariable;

// One operand on the evaluator's stack. A number operand's text is made only when something
// reads it (see CalcText). A variable operand's name is its element's text, so it is not kept.
struct QVCalcValue {
    QVVariable* variable = nullptr;
    std::string text;
    double number = 0;
    uint32_t kind = 3;  // 0 variable, 1 number, 2 text, 3 no value
    bool hasText = false;
};

// Operands: a number, a text (with its numeric reading), a variable (with its value now).
QVCalcValue NumberOperand(double n);
QVCalcValue TextOperand(const std::string& text);
QVCalcValue VariableOperand(QVVariable* variable);
// Applies the operator to the two operands on top of the stack: the result takes the left
// operand's place. "=" and "@" need a variable on the left; the others follow the shared rules.
// False (after its report) when the rules refuse the operation, or without a message when an
// operand is missing or of no value.
bool CalcOperation(OperatorCode op, std::vector<QVCalcValue>& stack);
// One operand of an expression of numbers alone: its value, and the value of the number
// variable it was read from (null for a number), read again when an operator takes it.
// (No member initializers: the release evaluator's stack of them is left uninitialized.)
struct QVNumberOperand {
    double number;
    double* variable;
};
// The operations of NumberOperation that are not in line; false after the rules refused one.
bool NumberOperationRest(OperatorCode op, QVNumberOperand& l, double right);
// CalcOperation over number operands, for every operator but "@": the same results and reports,
// with no text made. `l`, the operand under `r`, takes the result. The commonest operations are
// in line, since loops run them over and over.
inline bool NumberOperation(OperatorCode op, QVNumberOperand& l, const QVNumberOperand& r) {
    if (l.variable) l.number = *l.variable;
    const double right = r.variable ? *r.variable : r.number;
    switch (op) {
        case OperatorCode::kAssign:
            if (!l.variable) return NumberOperationRest(op, l, right);
            // The result is the variable as it was before the store.
            *l.variable = right;
            return true;
        case OperatorCode::kAdd:
            l.number += right;
            break;
        case OperatorCode::kSubtract:
            l.number -= right;
            break;
        case OperatorCode::kMultiply:
            l.number *= right;
            break;
        case OperatorCode::kEqual:
            l.number = l.number == right;
            break;
        case OperatorCode::kNotEqual:
            l.number = l.number != right;
            break;
        case OperatorCode::kGreater:
            l.number = l.number > right;
            break;
        case OperatorCode::kGreaterEqual:
            l.number = l.number >= right;
            break;
        case OperatorCode::kLess:
            l.number = l.number < right;
            break;
        case OperatorCode::kLessEqual:
            l.number = l.number <= right;
            break;
        default:
            return NumberOperationRest(op, l, right);
    }
    l.variable = nullptr;
    return true;
}
// NumberOperation on the two operands on top of the stack, the top one then dropped; false
// without a message when fewer than two are there.
bool CalcNumberOperation(OperatorCode op, std::vector<QVNumberOperand>& stack);
// The element of a result operand: a number or a text, with its text form (for a number only
// `withNumberText`).
void OperandToElement(QVCalcValue& operand, QVElement& out, bool withNumberText = true);
// The element of a number result, as OperandToElement makes it.
void NumberToElement(double number, QVElement& out, bool withNumberText);

// Evaluates parameter `index` into `out`. With a position, evaluation starts there, stops before
// an "@" that follows a complete operand, and writes back the position reached. A failed
// evaluation has been reported and gives an element of type 0. With `valueOnly` a number result
// gets no text form and no result a source (for readers of the value alone).
void Condition(uint32_t* position, QVElement& out, uint32_t index, bool valueOnly = false);
