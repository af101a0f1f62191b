// The numeric commands' conversions: angles of atan in every quadrant, sin and cos of negative
// and large angles, to_integer on array elements, and the targets of text_string and
// variable_search.
#include <string>

#include "engine/script/variable.h"
#include "library/core/vesk_math.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

using Numeric = ScriptRun;

// atan x, y gives whole degrees 0..359 of the vector (x, y); the factor is 360 / 65535.
TEST_F(Numeric, AtanInEveryQuadrant) {
    ASSERT_EQ(
        RunAll("value a, b, c, d, e\n"
               "atan 1, 0, a\natan 0, 1, b\natan -1, 0, c\natan 0, -1, d\natan 1, 1, e\nend\n"),
        kCmdEnd)
        << Log();
    EXPECT_EQ(Number("a"), 0);
    EXPECT_EQ(Number("b"), 90);
    EXPECT_EQ(Number("c"), 180);
    EXPECT_EQ(Number("d"), 270);
    EXPECT_EQ(Number("e"), static_cast<int>(0x1FFF * 0.005493247882810712));
}

// A degree angle becomes a 16-bit angle that wraps, below 0 and beyond a turn.
TEST_F(Numeric, SinAndCosWrap) {
    ASSERT_EQ(RunAll("value a, b, c\nsin -90, a\ncos 450, b\nsin 0.5, c\nend\n"), kCmdEnd) << Log();
    EXPECT_EQ(Number("a"), VeskMath::Sin(49152));
    EXPECT_EQ(Number("b"), VeskMath::Cos(16384));
    EXPECT_EQ(Number("c"), VeskMath::Sin(91));  // trunc(0.5 * 65536 / 360)
    EXPECT_EQ(RunAll("string s\nsin 90, s\nend\n"), kCmdEnd);
    EXPECT_EQ(Text("s"), "");
    EXPECT_EQ(RunAll("sin 90\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "コマンドパラメータの指定数が間違っています\n")));
}

TEST_F(Numeric, ToIntegerOnAnElement) {
    ASSERT_EQ(RunAll("value a@2\ncalc a@2 = 3.9\nto_integer a@2\ncalc 1 / (a@2 == 3)\nend\n"),
              kCmdEnd)
        << Log();
    EXPECT_EQ(RunAll("to_integer q\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "変数 \"q\" は未定義です\n")));
}

// variable_search takes the first parameter's value as the name, so a bare word that is a
// variable searches for that variable's text.
TEST_F(Numeric, VariableSearchUsesTheValue) {
    ASSERT_EQ(RunAll("string name, r\nvalue target, n\ncalc name = \"target\"\n"
                     "variable_search name, n\nvariable_search \"name\", r\nend\n"),
              kCmdEnd)
        << Log();
    EXPECT_EQ(Number("n"), 1);
    EXPECT_EQ(Text("r"), "true");
}

// text_string: the first parameter no directive takes is the target; a directive that takes
// the target leaves none, which the variable getter reports as a missing parameter.
TEST_F(Numeric, TextStringTargets) {
    ASSERT_EQ(RunAll("string s\ntext_string \"<%03v>\", 7, s\nend\n"), kCmdEnd) << Log();
    EXPECT_EQ(Text("s"), "<007>");
    EXPECT_EQ(RunAll("text_string \"%s%s\", 1, s\n"), kCmdError);
    EXPECT_TRUE(Logged("内部エラー : t 1 行目 ReadCmdTextString(4) パラメータ取得に失敗\n"));
    EXPECT_EQ(RunAll("text_string \"x\"\n"), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "コマンドパラメータの指定数が間違っています\n")));
}

// text_string formats: "%%" is one "%" whether or not a directive took a value, and the text
// after the last value keeps its own "%%" until a parameter finds no directive left.
TEST_F(Numeric, TextStringFormats) {
    const struct {
        const char* params;
        const char* text;
    } cases[] = {
        {"\"plain\"", "plain"},     {"\"100%%\"", "100%"},
        {"\"%%%%\"", "%%"},         {"\"%v%%\", 5", "5%"},
        {"\"%%%s\", \"x\"", "%x"},  {"\"a%%b%sc%%\", \"%%\"", "a%b%%c%"},
        {"\"<%03v>\", 7", "<007>"}, {"\"%s-%s\", \"a\", \"b\"", "a-b"},
        {"\"50%\"", "50%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        ASSERT_EQ(RunAll(std::string("string s\ntext_string ") + c.params + ", s\nend\n"), kCmdEnd)
            << Log();
        EXPECT_EQ(Text("s"), c.text);
        QVVariable::ReleaseNormalAll(false);
    }
    ASSERT_EQ(RunAll("string s\ntext_string \"100%%\", s\nvalue ok\nok = s == \"100%\"\nend\n"),
              kCmdEnd)
        << Log();
    EXPECT_EQ(Number("ok"), 1);
}

}  // namespace
