// The expression evaluator of the text front end: one parameter of the current command is
// evaluated into one element, by the shared grammar and operator rules.
#pragma once

#include <cstdint>
#include <string>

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

// Evaluates parameter `index` into `out`. With a position, evaluation starts there, stops before
// an "@" that follows a complete operand, and writes back the position reached. A failed
// evaluation has been reported and gives an element of type 0.
void Condition(uint32_t* position, QVElement& out, uint32_t index);

// The trace of the last evaluation: the source form of what was evaluated.
const std::string& GetCalcTrace();
