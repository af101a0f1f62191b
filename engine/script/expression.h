// Expressions: the operands and the operator rules that both engines share, and the text front
// end's evaluator, which evaluates one parameter of the current command into one element by
// recursive descent over ten precedence levels. The release engine evaluates compiled postfix
// expressions over the same rules (engine/release).
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/script.h"

class QVVariable;

// Operator codes of the evaluator.
enum : uint32_t {
    kOpEqual = 0x100,
    kOpNotEqual = 0x200,
    kOpGreater = 0x400,
    kOpGreaterEqual = 0x800,
    kOpLess = 0x1000,
    kOpLessEqual = 0x2000,
    kOpAdd = 0x4000,
    kOpSub = 0x8000,
    kOpMul = 0x10000,
    kOpDiv = 0x20000,
    kOpMod = 0x40000,
    kOpBitOr = 0x80000,
    kOpBitAnd = 0x100000,
    kOpAssign = 0x200000,
    kOpOr = 0x400000,
    kOpAnd = 0x800000,
    kOpAt = 0x1000000,
    kOpOpen = 0x10000000,
    kOpClose = 0x20000000,
    kOpNone = 0x40000000,    // an operand, or the end of the parameter
    kOpFailed = 0x80000000,  // the element could not be fetched
};

// One operand on the evaluator's stack. A number operand's text is made only when something
// reads it (see CalcText). A variable operand's name is its element's text, so it is not kept.
struct QVCalcValue {
    QVVariable* variable = nullptr;
    std::string text;
    double number = 0;
    uint32_t kind = 3;  // 0 variable, 1 number, 2 text, 3 no value
    bool hasText = false;
};

// Truncation toward zero to a signed 32-bit integer, as the processor converts: values outside
// the range (and NaN) give INT32_MIN instead of undefined behaviour.
inline int32_t TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The evaluator's operator code of a compiled operator code (0 "==" ... 16 "@").
inline uint32_t OperatorOfCode(uint32_t code) {
    return kOpEqual << code;
}

// Operands: a number, a text (with its numeric reading), a variable (with its value now).
QVCalcValue NumberOperand(double n);
QVCalcValue TextOperand(const std::string& text);
QVCalcValue VariableOperand(QVVariable* variable);
// Applies the operator (kOpEqual ... kOpAt) to the two operands on top of the stack: the result
// takes the left operand's place. The left operand decides between the number and the text
// rules. False (after its report) when the rules refuse the operation, or without a message
// when an operand is missing or of no value.
bool CalcOperation(uint32_t op, std::vector<QVCalcValue>& stack);
// The element of a result operand: a number or a text, with its text form.
void OperandToElement(QVCalcValue& operand, QVElement& out);

// Evaluates parameter `index` into `out`. With a position, evaluation starts there, stops before
// an "@" that follows a complete operand, and writes back the position reached. A failed
// evaluation has been reported and gives an element of type 0.
void Condition(uint32_t* position, QVElement& out, uint32_t index);

// The operator code of the element at `position` of the parameter being evaluated.
uint32_t CheckOperator(uint32_t position, uint32_t count);

// The trace of the last evaluation: the source form of what was evaluated.
const std::string& GetCalcTrace();
