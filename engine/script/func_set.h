// The parameter getters and identifier parsers: the one road by which a command handler reads
// its parameters. Each getter evaluates its parameter, checks type and range, reports what is
// wrong and returns false; on false the output is left as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/script.h"

class QVVariable;
struct VESKRECT;

// An integer rectangle in the order left, top, right, bottom.
struct QVIntRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

namespace QVFuncSet {

// `position`, where given, is the element to start at; evaluation then stops before an "@" that
// follows a complete operand and the position reached is written back.
bool GetElement(uint32_t* position, QVElement& out, const char* tag, uint32_t index);
// GetElement for readers of the value alone: a number result gets no text form, and no result a
// source. In line, as the getter of conditions and calculations.
bool ReportElementFailed(const char* tag);
inline bool GetValueElement(uint32_t* position, QVElement& out, const char* tag, uint32_t index) {
    return QVCommand::GetParameter(index, out, position, true) || ReportElementFailed(tag);
}
bool GetStringElement(std::string& out, const char* tag, uint32_t index);
bool GetNameElement(uint32_t* position, std::string& out, uint32_t index, const char* tag);
bool GetLongElement(uint32_t* position, int32_t& out, uint32_t index, const char* tag);
bool GetULongElement(const char* tag, uint32_t index, uint32_t& out, const char* label);
bool GetFloatElement(float& out, const char* tag, uint32_t index);
bool GetDoubleElement(double& out, const char* tag, uint32_t index);
bool GetTimeElement(int32_t& out, const char* tag, uint32_t index);
bool GetColorElement(const char* tag, uint32_t index, uint32_t& out, const char* message);
bool GetVariableSet(std::string& name, std::vector<int32_t>& sizes, uint32_t index,
                    const char* tag);
bool GetVariableElement(std::string* name, const char* tag, QVVariable*& out, uint32_t index);

// Identifier parsers.
bool GetTextPushNext(const std::string& text, uint8_t& wait, uint8_t& next);
bool GetTextPushNextElement(uint8_t& wait, uint8_t& next, const char* tag, uint32_t index);
bool GetTextForm(uint8_t& out, const char* tag, uint32_t index);
bool GetTextArrangement(uint8_t& out, const char* tag, uint32_t index);
bool GetRubyArrangement(uint32_t& out, const char* tag, uint32_t index);
bool GetKeyState(uint8_t& out, const char* tag, uint32_t index);
bool GetBoldItalic(uint8_t& bold, uint8_t& italic, const char* tag, uint32_t index);
bool GetClickWaitType(uint32_t& out, uint32_t index);
bool GetHyphenTypeDKH(uint8_t& out, uint32_t index);
bool GetHyphenTypeBEH(uint32_t& out, uint32_t index);

// Text bodies: embedded values, the click-wait mark and the backslash escapes.
bool SetTextParam(std::string& text, uint32_t& index, const char* tag);
bool GetTextElement(const char* tag, uint32_t& index, uint32_t* clickWait, std::string& text);

// Rectangles of four consecutive parameters.
bool GetRECTElement(const char* tag, QVIntRect& out, uint32_t first);
// x, y, width and height as floats. The index is a running one: it moves on by one before each
// of the four reads, also before a read that fails, so it goes in as the parameter before the
// rectangle (-1 for one that starts the command) and comes out on the last one read.
bool GetVESKRECTElement(const char* tag, int32_t& index, VESKRECT& out);

// base + name as a full path; reports a missing file.
bool GetFullPath(std::string& out, const char* name, const char* base);

// Starts the script function `name`: it runs from the next command on.
bool CallFunction(const char* name, const std::vector<QVElement>* arguments = nullptr);

}  // namespace QVFuncSet
