// Number and text utilities: readers, writer, number field, full-width conversion, name rule,
// escapes and the %-formatter.
#include "shared/text_utils.h"

#include <cmath>
#include <cstring>

namespace {

// Takes an unsigned byte, so Shift-JIS bytes above 0x7F compare as large values, not as negative
// chars.
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Reads decimal digits into a wrapping 32-bit value; returns the count.
uint32_t ReadDigits(const char* text, uint32_t* value) {
    // Unsigned arithmetic makes overflow wrap instead of being undefined. With no digit the value
    // is still stored, as 0, and callers tell the cases apart by the count.
    uint32_t v = 0, n = 0;
    while (IsDigit(static_cast<uint8_t>(text[n]))) {
        v = v * 10u + static_cast<uint32_t>(text[n] - '0');
        ++n;
    }
    *value = v;
    return n;
}

// Full-width Shift-JIS code of a half-width byte, 0 when the byte has none.
uint16_t FullWidthCode(uint8_t c) {
    static const uint16_t kPunct[] = {
        0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // 0x20-0x27
        0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // 0x28-0x2F
    };
    static const uint16_t kPunct3A[] = {0x8146, 0x8147, 0x8183, 0x8181,
                                        0x8184, 0x8148, 0x8197};  // 0x3A-0x40
    static const uint16_t kPunct5B[] = {0x816D, 0x818F, 0x816E,
                                        0x814F, 0x8151, 0x814D};                 // 0x5B-0x60
    static const uint16_t kPunct7B[] = {0x816F, 0x8162, 0x8170, 0x8160};         // 0x7B-0x7E
    static const uint16_t kKanaA1[] = {0x8142, 0x8175, 0x8176, 0x8141, 0x8145,   // 0xA1-0xA5
                                       0x8392, 0x8340, 0x8342, 0x8344, 0x8346,   // 0xA6-0xAA
                                       0x8348, 0x8383, 0x8385, 0x8387, 0x8362};  // 0xAB-0xAF
    static const uint16_t kKanaB1[] = {
        0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350,  // 0xB1-0xB9
        0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363,  // 0xBA-0xC2
        0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371,  // 0xC3-0xCB
        0x8374, 0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384,  // 0xCC-0xD4
        0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393,  // 0xD5-0xDD
    };
    // Each table starts at the first byte of its range, so a table and its bounds must change
    // together. Digits and letters are contiguous in Shift-JIS too and need no table: 'C' (0x43)
    // gives 0x8260 + 2 = 0x8262.
    if (c >= 0x20 && c <= 0x2F) return kPunct[c - 0x20];
    if (c >= 0x30 && c <= 0x39) return static_cast<uint16_t>(0x824F + (c - 0x30));
    if (c >= 0x3A && c <= 0x40) return kPunct3A[c - 0x3A];
    if (c >= 0x41 && c <= 0x5A) return static_cast<uint16_t>(0x8260 + (c - 0x41));
    if (c >= 0x5B && c <= 0x60) return kPunct5B[c - 0x5B];
    if (c >= 0x61 && c <= 0x7A) return static_cast<uint16_t>(0x8281 + (c - 0x61));
    if (c >= 0x7B && c <= 0x7E) return kPunct7B[c - 0x7B];
    if (c >= 0xA1 && c <= 0xAF) return kKanaA1[c - 0xA1];
    if (c >= 0xB1 && c <= 0xDD) return kKanaB1[c - 0xB1];
    if (c == 0xDE) return 0x814A;
    if (c == 0xDF) return 0x814B;
    return 0;
}

// "h" is accepted as part of a letter run, but TextParamFormat sets no flag for it.
bool IsFormatLetter(uint8_t c) {
    switch (c) {
        case 's':
        case 'S':
        case 'v':
        case 'V':
        case 'h':
        case 'H':
        case 'z':
        case 'Z':
            return true;
        default:
            return false;
    }
}

}  // namespace

const char* ParseInteger(const char* text, int32_t* out) {
    int32_t sign = 1;
    if (*text == '+') {
        ++text;
    } else if (*text == '-') {
        sign = -1;
        ++text;
    }
    // The sign is applied by an unsigned multiplication, which negates modulo 2^32, so
    // "-2147483648" is reached without signed overflow.
    uint32_t value;
    uint32_t n = ReadDigits(text, &value);
    if (n == 0) return nullptr;
    *out = static_cast<int32_t>(value * static_cast<uint32_t>(sign));
    return text + n;
}

const char* ParseNumber(const char* text, double* out) {
    double value = 0.0;
    const char* p = text;
    // ParseInteger is entered only at a digit, so a sign is not read here and the null result
    // cannot occur.
    if (IsDigit(static_cast<uint8_t>(*p))) {
        int32_t whole = 0;
        p = ParseInteger(p, &whole);
        value = whole;
    }
    if (*p == '.') {
        ++p;
        // Returns before the store, so the caller's value is left as it was.
        if (!IsDigit(static_cast<uint8_t>(*p))) return nullptr;
        double scale = 10.0;
        // Each digit is divided by its own power of ten: ".25" adds 2/10 and then 5/100.
        for (; IsDigit(static_cast<uint8_t>(*p)); ++p, scale *= 10.0) value += (*p - '0') / scale;
    }
    *out = value;
    return p;
}

// Integer part first, then the fraction digits one by one, each truncated; the integer part is
// taken at 64 bits (saturating), so out-of-range values still give digits instead of undefined
// conversions.
void NumberToString(char* buffer, size_t size, uint32_t digits, double value) {
    if (buffer == nullptr || size == 0) return;
    // Converting a NaN to an integer is undefined, so it is written as zero.
    if (std::isnan(value)) value = 0.0;
    // Truncation goes toward zero, so -2.75 splits into -2 and 0.75, and the sign is written
    // separately from the digits.
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    // Infinity minus infinity is NaN, for which every comparison is false; the negated test
    // catches it where "frac >= 1.0" would not.
    if (!(frac < 1.0)) frac = 0.0;  // infinities
    uint64_t i;
    double mag = std::fabs(whole);
    // As a double the limit rounds to 2^64, the first value that a 64-bit cast cannot hold, so the
    // test must come before the cast.
    i = mag >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(mag);

    char tmp[128];
    size_t n = 0;
    // The sign comes from the value, not from its whole part, so that -0.5 keeps its minus
    // although the whole part is zero.
    if (value < 0) tmp[n++] = '-';
    char rev[24];
    size_t r = 0;
    // Digits come out lowest first and are reversed afterwards. The loop body runs at least once,
    // so zero gives "0"; 64 bits need at most 20 digits, which fit the 24 bytes.
    do {
        rev[r++] = static_cast<char>('0' + i % 10);
        i /= 10;
    } while (i != 0);
    while (r > 0) tmp[n++] = rev[--r];
    size_t pos = 0;
    auto put = [&](char c) {
        // Keeps the last byte free for the terminator and drops whatever does not fit.
        if (pos + 1 < size) buffer[pos++] = c;
    };
    for (size_t k = 0; k < n; ++k) put(tmp[k]);
    if (digits > 0) {
        put('.');
        for (uint32_t k = 0; k < digits; ++k) {
            // Each round moves one digit in front of the point and removes it: 0.75 with three
            // digits gives 7, 5, 0. The digit is capped at 9 because the multiplication can round
            // up to 10.0.
            frac *= 10.0;
            int d = static_cast<int>(frac);
            if (d > 9) d = 9;
            frac -= d;
            put(static_cast<char>('0' + d));
            // Ends the loop once the buffer is full, however many digits were asked for.
            if (pos + 1 >= size) break;
        }
    }
    buffer[pos] = '\0';
}

uint32_t ParseSignedDecimal(const char* text, int32_t* out) {
    uint32_t n = 0;
    bool negative = false;
    // Unlike ParseInteger, a lone sign counts as read: "-" stores 0 and returns 1. Only a text
    // with neither sign nor digit returns 0, and then the output is not written.
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        n = 1;
    } else if (!IsDigit(static_cast<uint8_t>(text[0]))) {
        return 0;
    }
    uint32_t value;
    n += ReadDigits(text + n, &value);
    if (negative) value = 0u - value;
    *out = static_cast<int32_t>(value);
    return n;
}

uint32_t ParseBinary(const char* text, uint32_t* out) {
    // Starts at the first digit and knows no "0b" prefix: "101" gives 5 and a count of 3. Past 32
    // digits the highest bits drop out.
    uint32_t v = 0, n = 0;
    for (; text[n] == '0' || text[n] == '1'; ++n) v = v * 2u + static_cast<uint32_t>(text[n] - '0');
    *out = v;
    return n;
}

uint32_t ParseHex(const char* text, uint32_t* out) {
    uint32_t v = 0, n = 0;
    // Ends at the first byte that is no hex digit, the terminator included: "1Fg" gives 31 and a
    // count of 2. No "0x" prefix is read, and past eight digits the leading ones are lost.
    for (;; ++n) {
        uint8_t c = static_cast<uint8_t>(text[n]);
        uint32_t d;
        if (IsDigit(c))
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = v * 16u + d;
    }
    *out = v;
    return n;
}

// The fraction digits are accumulated in a double and divided by the power of ten of their count,
// so that long fractions (more than nine digits) keep their value instead of wrapping at 32 bits.
uint32_t ParseDecimalFraction(const char* text, double* out) {
    int32_t whole = 0;
    uint32_t n = ParseSignedDecimal(text, &whole);
    // A text that begins with "." also ends here, because ParseSignedDecimal needs a sign or a
    // digit first.
    if (n == 0) {
        *out = 0.0;
        return 0;
    }
    double value = whole;
    // The point is consumed even when no digit follows: "3." gives 3 and a count of 2.
    if (text[n] == '.') {
        ++n;
        if (text[n] != '+' && text[n] != '-') {
            double frac = 0.0, scale = 1.0;
            for (; IsDigit(static_cast<uint8_t>(text[n])); ++n) {
                frac = frac * 10.0 + (text[n] - '0');
                scale *= 10.0;
            }
            double part = frac / scale;
            // The sign is taken from the text because the whole part of "-0.5" is 0 and has lost
            // it. For "12.345" the part is 345 / 1000.
            value = (text[0] == '-') ? value - part : value + part;
        }
    }
    *out = value;
    return n;
}

bool FormatNumberField(const char* value, char* out, size_t out_size, char fill, int width,
                       int precision) {
    if (out == nullptr || out_size == 0) return false;
    size_t pos = 0;
    auto put = [&](char c) {
        if (pos + 1 < out_size) out[pos++] = c;
    };
    size_t int_len = 0;
    // Measures the integer part up to the point, with any sign counted in. The bound keeps it
    // within one work area.
    while (value[int_len] != '\0' && value[int_len] != '.' && int_len < kFormatAreaSize - 1)
        ++int_len;
    const char* frac = nullptr;
    size_t frac_len = 0;
    // With precision 0, or a value without a point, no fraction is written at all: "5" with
    // precision 2 stays "5".
    if (precision > 0 && value[int_len] == '.') {
        frac = value + int_len + 1;
        while (frac_len < static_cast<size_t>(precision) && frac[frac_len] != '\0') ++frac_len;
    }
    // The width covers the integer part only: "7.256" with fill '0', width 3 and precision 2 gives
    // "007.25".
    for (int k = static_cast<int>(int_len); k < width; ++k) put(fill);
    for (size_t k = 0; k < int_len; ++k) put(value[k]);
    if (frac_len > 0) {
        put('.');
        for (size_t k = 0; k < frac_len; ++k) put(frac[k]);
        // A fraction shorter than the precision is filled up with zeros, so "7.2" with precision 3
        // ends in ".200".
        for (int k = static_cast<int>(frac_len); k < precision; ++k) put('0');
    }
    out[pos] = '\0';
    return true;
}

bool ToFullWidth(const char* text, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return false;
    size_t pos = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        uint16_t code = FullWidthCode(*p);
        if (code != 0) {
            // Needs room for both bytes and the terminator, so a double-byte character is written
            // whole or not at all.
            if (pos + 2 >= out_size) break;
            out[pos++] = static_cast<char>(code >> 8);
            out[pos++] = static_cast<char>(code & 0xFF);
            ++p;
        } else if (IsSjisLeadByte(*p) && p[1] != 0) {
            if (pos + 2 >= out_size) break;
            out[pos++] = static_cast<char>(p[0]);
            out[pos++] = static_cast<char>(p[1]);
            p += 2;
        } else {
            if (pos + 1 >= out_size) break;
            out[pos++] = static_cast<char>(*p++);
        }
    }
    out[pos] = '\0';
    return true;
}

bool IsHalfWidthSymbol(uint8_t b) {
    // Space, digits, Latin letters and the kana from 0xA6 to 0xDD, except 0xB0, fall outside these
    // ranges.
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
           (b >= 0x7B && b <= 0x7E) || (b >= 0xA1 && b <= 0xA5) || b == 0xB0 || b == 0xDE ||
           b == 0xDF;
}

bool IsValidName(const char* name) {
    if (name == nullptr) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
    auto letter = [](uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    // Rejects the empty name and a leading digit; the loop below starts again at the first byte
    // and accepts digits, so this check has to come first.
    if (*p == 0 || !(letter(*p) || IsSjisLeadByte(*p))) return false;
    while (*p != 0) {
        if (IsSjisLeadByte(*p)) {
            // The second byte is skipped unexamined, since it may equal an ASCII symbol. The step
            // is 1 before the terminator, so that the loop still sees it.
            p += (p[1] != 0) ? 2 : 1;
        } else if (letter(*p) || IsDigit(*p)) {
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

void ExpandEscapes(const char* text, char* out) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    // Every branch writes no more bytes than it reads, so the result is at most as long as the
    // text.
    char* o = out;
    while (*p != 0) {
        // Must come before the backslash test: the second byte of a double-byte character can be
        // 0x5C, the code of the backslash.
        if (IsSjisLeadByte(*p) && p[1] != 0) {
            *o++ = static_cast<char>(*p++);
            *o++ = static_cast<char>(*p++);
            continue;
        }
        if (*p != '\\') {
            *o++ = static_cast<char>(*p++);
            continue;
        }
        uint8_t next = p[1];
        switch (next) {
            case '\\':
                *o++ = '\\';
                p += 2;
                break;
            case 'a':
                *o++ = 7;
                p += 2;
                break;
            case 'b':
                *o++ = 8;
                p += 2;
                break;
            case 'f':
                *o++ = 12;
                p += 2;
                break;
            case 'n':
                *o++ = 10;
                p += 2;
                break;
            case 'r':
                *o++ = 13;
                p += 2;
                break;
            case 't':
                *o++ = 9;
                p += 2;
                break;
            case 'v':
                *o++ = 11;
                p += 2;
                break;
            default:
                // A backslash in front of a raw control byte from 7 to 13, such as a real line
                // feed, is dropped and the control byte kept.
                if (next >= 7 && next <= 13) {
                    *o++ = static_cast<char>(next);
                    p += 2;
                } else {
                    // End of text, quotes, "?" and anything else: the backslash stays and the
                    // next byte is read normally.
                    *o++ = '\\';
                    ++p;
                }
        }
    }
    *o = '\0';
}

// Scans for the first directive from the resume point: lead bytes travel with their pair, "%%"
// becomes "%", a directive that is not exactly one of "s" and "v" is copied as text.
int TextParamFormat(const char* format, std::string* out, const char* value, bool* used,
                    size_t* resume) {
    if (used) *used = false;
    if (value == nullptr || format == nullptr || out == nullptr) return -1;
    // The output is cleared before the format is read, so neither the format nor the value may
    // point into this string.
    out->clear();
    const size_t len = std::strlen(format);
    size_t i = 0;
    if (resume != nullptr) {
        // The part before the resume point is copied without a scan. The offset counts bytes of
        // the previous output, so it fits only when that output is passed as the next format.
        i = *resume < len ? *resume : len;
        out->append(format, i);
    }
    const uint8_t* f = reinterpret_cast<const uint8_t*>(format);
    while (i < len) {
        uint8_t c = f[i];
        if (IsSjisLeadByte(c) && i + 1 < len) {
            out->append(format + i, 2);
            i += 2;
            continue;
        }
        if (c != '%') {
            out->push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (i + 1 < len && f[i + 1] == '%') {
            out->push_back('%');
            i += 2;
            continue;
        }
        // Directive: fill, width, precision, letters. Only the small letters end the fill run
        // (so "%Zs" has the fill Z); the letters themselves are taken in either case.
        size_t j = i + 1;
        // Fill bytes run on until a digit, a point or a small directive letter, and the last one
        // is used. So in "5% solid" the "% s" is a directive; a literal percent sign needs "%%".
        char fill = ' ';
        auto ends_fill = [](uint8_t c) {
            return IsDigit(c) || c == '.' || c == 'h' || c == 'z' || c == 'v' || c == 's';
        };
        // Only one leading zero is the fill, and the digits after it are the width: "%05.2v" with
        // "7.256" gives "00007.25".
        if (j < len && f[j] == '0') {
            fill = '0';
            ++j;
        } else {
            while (j < len && !ends_fill(f[j])) fill = static_cast<char>(f[j++]);
        }
        int width = 0;
        bool has_width = false;
        while (j < len && IsDigit(f[j])) {
            // Further digits are passed over once the width reaches 100000, so a long digit run
            // cannot overflow the int.
            if (width < 100000) width = width * 10 + (f[j] - '0');
            has_width = true;
            ++j;
        }
        if (!has_width || width < 1) width = 1;
        int precision = 0;
        if (j < len && f[j] == '.') {
            ++j;
            while (j < len && IsDigit(f[j])) {
                if (precision < 100000) precision = precision * 10 + (f[j] - '0');
                ++j;
            }
        }
        bool s = false, v = false, z = false;
        size_t letters = j;
        while (j < len && IsFormatLetter(f[j])) {
            uint8_t l = f[j] | 0x20;
            s |= l == 's';
            v |= l == 'v';
            z |= l == 'z';
            ++j;
        }
        // Equal flags mean neither or both of "s" and "v". Only the "%" is then written and the
        // scan goes on at the next byte, so "%sv" comes out unchanged.
        if (j == letters || s == v) {
            out->push_back('%');
            ++i;
            continue;
        }
        char area[kFormatAreaSize];
        char wide[kFormatAreaSize];
        const char* text = value;
        // Fill, width and precision act on "v" alone; for "s" they are parsed but the value goes
        // in as it is.
        if (v) {
            FormatNumberField(value, area, sizeof area, fill, width, precision);
            text = area;
        }
        // Runs after the number field, so fill, sign and point are widened too: "5" becomes
        // 0x8254. The area holds at most 1023 double-byte characters.
        if (z) {
            if (!ToFullWidth(text, wide, sizeof wide)) return -1;
            text = wide;
        }
        out->append(text);
        // Must be taken between the two appends, when the size is exactly the end of the inserted
        // value.
        if (resume != nullptr) *resume = out->size();
        // The rest is copied raw, with its "%%" and further directives left for later calls.
        out->append(format + j, len - j);
        if (used) *used = true;
        return 0;
    }
    // No directive was found: the whole text counts as scanned, and `used` stays false although
    // the result is 0.
    if (resume != nullptr) *resume = out->size();
    return 0;
}
