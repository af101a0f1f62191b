// Number and text utilities shared by the engines and the converter: number readers and the
// number writer, the formatter's number field and full-width conversion, the name rule, string
// escapes and the %-formatter of text parameters. All work on Shift-JIS bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The engine's Shift-JIS lead bytes (the game library also takes 0xF0-0xFE).
inline bool IsSjisLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}
// A byte that may follow a lead byte as the second half of a double-byte character.
inline bool IsSjisTrailByte(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Optional sign and decimal digits; the position after the digits, or null (out unchanged) when
// no digit follows the sign. Wraps at 32 bits.
const char* ParseInteger(const char* text, int32_t* out);
// Optional decimal digits, optional "." with at least one fraction digit. A text that starts with
// anything else gives 0 and its own start; null when a "." has no digit after it.
const char* ParseNumber(const char* text, double* out);
// The value with `digits` truncated fraction digits ("3" -> "3.0000000000" for 10); the text is
// cut to fit the buffer, never overrun.
void NumberToString(char* buffer, size_t size, uint32_t digits, double value);

// Readers that return the number of bytes they consumed.
uint32_t ParseSignedDecimal(const char* text, int32_t* out);
uint32_t ParseBinary(const char* text, uint32_t* out);
uint32_t ParseHex(const char* text, uint32_t* out);
uint32_t ParseDecimalFraction(const char* text, double* out);

// Size of the formatter's work areas.
constexpr size_t kFormatAreaSize = 2048;

// The number field of the %-formatter: fill, width and truncated precision over a number's text.
// Writes at most out_size bytes including the terminator.
bool FormatNumberField(const char* value, char* out, size_t out_size, char fill, int width,
                       int precision);
// Half-width characters to full-width Shift-JIS; false without a buffer. Cut at a character
// boundary when the buffer is full.
bool ToFullWidth(const char* text, char* out, size_t out_size);
// Half-width punctuation, as the vertical layout and the text log treat it.
bool IsHalfWidthSymbol(uint8_t b);
// The rule for names that scripts create: a letter, "_" or a double-byte character first, then
// letters, digits, "_" or double-byte characters.
bool IsValidName(const char* name);
// Backslash escapes of string literals; `out` needs strlen(text) + 1 bytes.
void ExpandEscapes(const char* text, char* out);
// Fills the first %-directive of `format` (from byte *resume on when given) with `value`.
// 0 done (used tells whether a directive was filled), -1 failure. With `resume`, *resume is set
// to the end of the inserted value in `out`, so that the next call never reads the value that a
// script supplied as a directive.
int TextParamFormat(const char* format, std::string* out, const char* value, bool* used,
                    size_t* resume = nullptr);
