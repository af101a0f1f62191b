// Number readers and writer, number field, full-width conversion, name rule, escapes and the
// %-formatter, as tables of cases.
#include "shared/text_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The size passed on may be smaller than the real buffer, which lets a case force a cut; it must
// not exceed 512. The returned string ends at the terminator that NumberToString writes.
std::string Num(double v, uint32_t digits = 10, size_t size = 512) {
    char buf[512];
    NumberToString(buf, size, digits, v);
    return buf;
}

TEST(NumberReaders, SignedDecimal) {
    struct Case {
        const char* text;
        uint32_t bytes;
        int32_t value;
    } cases[] = {
        {"-12", 3, -12}, {"+7x", 2, 7}, {"42", 2, 42},
        {"x", 0, 0},     {"-", 1, 0},   {"4294967297", 10, 1},  // wraps at 32 bits
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(ParseSignedDecimal(c.text, &v), c.bytes) << c.text;
        // A count of 0 means nothing was read, so the value is left unchecked. A lone sign still
        // counts as one byte, with the value 0.
        if (c.bytes) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(NumberReaders, IntegerAndNumber) {
    // The 99 shows that a refused text leaves the target alone: "-" has no digit, so the result is
    // null and i stays 99.
    int32_t i = 99;
    EXPECT_EQ(ParseInteger("-", &i), nullptr);
    EXPECT_EQ(i, 99);
    const char* t = "-35a";
    EXPECT_EQ(ParseInteger(t, &i), t + 3);
    EXPECT_EQ(i, -35);
    ASSERT_NE(ParseInteger("+4294967297", &i), nullptr);  // 32-bit arithmetic wraps
    EXPECT_EQ(i, 1);
    // The digits alone, 2147483648, are one above INT32_MAX, so this checks that the lowest value
    // still comes out exact.
    ASSERT_NE(ParseInteger("-2147483648", &i), nullptr);
    EXPECT_EQ(i, INT32_MIN);

    // Success does not mean progress: "-5" and "abc" give 0 with no characters used, and a caller
    // that loops must check for that. A point with no digit after it, as in "1.", is refused.
    struct Case {
        const char* text;
        bool ok;
        double value;
        size_t used;
    } cases[] = {
        {".5", true, 0.5, 2}, {"1.05", true, 1.05, 4}, {"1.", false, 0, 0},      {"-5", true, 0, 0},
        {"abc", true, 0, 0},  {"12", true, 12, 2},     {"3.25x", true, 3.25, 4},
    };
    for (const auto& c : cases) {
        double v = -1;
        const char* end = ParseNumber(c.text, &v);
        ASSERT_EQ(end != nullptr, c.ok) << c.text;
        // The end is null here, so the subtraction below would have no meaning.
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
    }
}

TEST(NumberReaders, BinaryHexAndFraction) {
    uint32_t u = 0;
    EXPECT_EQ(ParseBinary("1012", &u), 3u);
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(ParseHex("fF1g", &u), 3u);
    EXPECT_EQ(u, 0xFF1u);
    // All nine digits count as read, but the leading 1 is shifted out of the 32 bits.
    EXPECT_EQ(ParseHex("123456789", &u), 9u);  // wraps
    EXPECT_EQ(u, 0x23456789u);

    // Unlike ParseNumber, this reader takes a sign, and "-0.25" keeps it although the whole part
    // is zero. In "1.-2" the point is consumed and reading stops at the second sign, giving two
    // bytes and the value 1.
    struct Case {
        const char* text;
        uint32_t bytes;
        double value;
    } cases[] = {
        {"2.5", 3, 2.5},
        {"-1.5", 4, -1.5},
        {"-0.25", 5, -0.25},
        {"7", 1, 7},
        {"1.-2", 2, 1},
        {"x", 0, 0},
        {"3.0000000001", 12, 3.0000000001},
        {"0.3333333333", 12, 0.3333333333},
        {"2.675", 5, 2.675},
    };
    for (const auto& c : cases) {
        // No case expects -99, so "x" passes only if the reader stores 0 even when it consumes
        // nothing.
        double v = -99;
        EXPECT_EQ(ParseDecimalFraction(c.text, &v), c.bytes) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(NumberWriter, TruncatesAndCuts) {
    // Digits are cut, not rounded: the double nearest 2.675 lies slightly below it, so ten places
    // give 2.6749999999. With 0 digits the point goes too, and -2.7 becomes -2.
    struct Case {
        double v;
        uint32_t digits;
        const char* text;
    } cases[] = {
        {3, 10, "3.0000000000"},
        {-0.5, 10, "-0.5000000000"},
        {0.1, 10, "0.1000000000"},
        {2.675, 10, "2.6749999999"},
        {-2.7, 0, "-2"},
        {12345, 0, "12345"},
        {0, 0, "0"},
        {5e9, 0, "5000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.v, c.digits), c.text) << c.v;
    EXPECT_EQ(Num(123.5, 10, 4), "123");  // three bytes and the terminator
    EXPECT_EQ(Num(1, 10, 1), "");
}

TEST(NumberField, WidthFillPrecision) {
    // Precision cuts or pads the digits after a point, but "7" has no point and gains none. The
    // fill goes before the sign, so -3 in width 5 is "000-3".
    struct Case {
        const char* value;
        char fill;
        int width, precision;
        const char* out;
    } cases[] = {
        {"2.5000000000", ' ', 1, 0, "2"},      {"2.5000000000", ' ', 1, 1, "2.5"},
        {"2.5", ' ', 1, 3, "2.500"},           {"2.0000000000", '0', 5, 0, "00002"},
        {"-3.0000000000", '0', 5, 0, "000-3"}, {"7", ' ', 3, 2, "  7"},
    };
    for (const auto& c : cases) {
        char out[kFormatAreaSize];
        ASSERT_TRUE(FormatNumberField(c.value, out, sizeof out, c.fill, c.width, c.precision));
        EXPECT_STREQ(out, c.out) << c.value;
    }
    char small[4];
    FormatNumberField("12345", small, sizeof small, ' ', 1, 0);
    EXPECT_STREQ(small, "123");
}

TEST(FullWidth, Table) {
    // A two-byte character passes through whole: the second byte of 表 is 0x5C, a backslash in
    // Shift-JIS, and must not turn into ￥.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A1-", "Ａ１－"}, {"a\nb", "ａ\nｂ"},         {"表x", "表ｘ"},  {" ", "　"},
        {"\\", "￥"},      {"\xB1\xDD\xDE", "アン゛"}, {"\xB0", "\xB0"},
    };
    for (const auto& c : cases) {
        char out[kFormatAreaSize];
        ASSERT_TRUE(ToFullWidth(c.in, out, sizeof out));
        EXPECT_STREQ(out, c.out) << c.in;
    }
    EXPECT_FALSE(ToFullWidth("a", nullptr, 0));
    char small[5];
    ToFullWidth("abc", small, sizeof small);  // only whole characters fit
    EXPECT_STREQ(small, "ａｂ");
}

TEST(HalfWidthSymbol, Ranges) {
    // These are the edges of each accepted range plus single bytes; the refused list below holds
    // mostly their direct neighbours, such as 0x30 after 0x2F.
    for (int b : {0x21, 0x2F, 0x3A, 0x40, 0x5B, 0x60, 0x7B, 0x7E, 0xA1, 0xA5, 0xB0, 0xDE, 0xDF})
        EXPECT_TRUE(IsHalfWidthSymbol(static_cast<uint8_t>(b))) << b;
    for (int b : {0x20, 0x30, 0x41, 0x61, 0x7F, 0xA6, 0xB1, 0x81})
        EXPECT_FALSE(IsHalfWidthSymbol(static_cast<uint8_t>(b))) << b;
}

TEST(NameRule, Table) {
    for (const char* ok : {"_a1", "データ", "a", "変数1", "Abc_9"})
        EXPECT_TRUE(IsValidName(ok)) << ok;
    for (const char* bad : {"1a", "a-b", "#x", "", "\xB1", "a b"})
        EXPECT_FALSE(IsValidName(bad)) << bad;
    // Taking two bytes here would step over the terminator and read past the string.
    EXPECT_TRUE(IsValidName("a\x81"));  // a lead byte before the terminator is one byte
}

TEST(Escapes, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\nb"}, {"\\q", "\\q"},    {"\\\\", "\\"},
        {"x\\", "x\\"},    {"\\\"", "\\\""},  {"\\t\\r\\a\\b\\f\\v", "\t\r\a\b\f\v"},
        {"\\\n", "\n"},    {"表\\n", "表\n"}, {"\x95\\n", "\x95\\n"},
    };
    for (const auto& c : cases) {
        // ExpandEscapes is given no size, so the buffer must be large enough; no case here grows
        // beyond its input.
        char out[64];
        ExpandEscapes(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(TextParamFormat, Table) {
    struct Case {
        const char* format;
        const char* value;
        const char* out;
        bool used;
    } cases[] = {
        {"A%3vB", "5.0000000000", "A  5B", true},
        {"A%03vB", "5.0000000000", "A005B", true},
        {"%.2v", "1.5000000000", "1.50", true},
        {"%zv", "12.0000000000", "１２", true},
        {"%sv", "x", "%sv", false},
        {"%x", "x", "%x", false},
        {"100%%", "x", "100%", false},
        {"[%s]", "abc", "[abc]", true},
        {"%zs", "ab", "ａｂ", true},
        {"%*5v|", "7", "****7|", true},
        {"%Zs", "ab", "ab", true},     // a capital ends no fill run: Z is the fill
        {"%3ZS", "ab", "ａｂ", true},  // letters after the width in either case
        {"%x3V", "7", "xx7", true},
        {"a%s%s", "1", "a1%s", true},
        {"end%", "1", "end%", false},
        {"表%s", "x", "表x", true},
    };
    for (const auto& c : cases) {
        std::string out;
        // Starting from the opposite of the expected answer proves that the call sets the flag in
        // both cases.
        bool used = !c.used;
        ASSERT_EQ(TextParamFormat(c.format, &out, c.value, &used), 0) << c.format;
        EXPECT_EQ(out, c.out) << c.format;
        EXPECT_EQ(used, c.used) << c.format;
    }
    std::string out;
    bool used;
    EXPECT_EQ(TextParamFormat("%s", &out, nullptr, &used), -1);
}

// A value that looks like a directive is never read as one by the next call.
TEST(TextParamFormat, ResumeSkipsInsertedValues) {
    // The first output is identical to its format, so only resume tells the inserted "%s" from the
    // one still open. The second call must get the first output together with the same resume;
    // starting from 0 it would give "B and %s".
    std::string first, second;
    size_t resume = 0;
    bool used;
    ASSERT_EQ(TextParamFormat("%s and %s", &first, "%s", &used, &resume), 0);
    EXPECT_EQ(first, "%s and %s");
    ASSERT_EQ(TextParamFormat(first.c_str(), &second, "B", &used, &resume), 0);
    EXPECT_EQ(second, "%s and B");
}

}  // namespace
