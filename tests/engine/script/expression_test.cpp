// The evaluator: precedence and associativity, implicit multiplication, the number and text
// rules, assignment and subscripts, the trace, and the error texts.
#include <string>

#include "tests/engine/script/case_name.h"
#include "tests/engine/script/expression_table.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class Expression : public ScriptRun, public ::testing::WithParamInterface<QVExpressionCase> {};

TEST_P(Expression, Evaluates) {
    const QVExpressionCase& c = GetParam();
    QVElement e = Evaluate(c.setup, c.expr);
    EXPECT_EQ(e.type, c.type) << c.expr << "\n" << Log();
    if (c.type == 8) {
        EXPECT_DOUBLE_EQ(e.number, c.number) << c.expr;
        if (*c.text) {
            EXPECT_EQ(e.text, c.text) << c.expr;
        }
        EXPECT_EQ(Log().find("エラー"), std::string::npos) << Log();
    } else if (c.type == 4) {
        EXPECT_EQ(e.text, c.text) << c.expr;
        EXPECT_DOUBLE_EQ(e.number, c.number) << c.expr;
    } else {
        EXPECT_NE(Log().find(c.text), std::string::npos) << c.expr << "\n" << Log();
        EXPECT_TRUE(e.text.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Expression, ::testing::ValuesIn(kExpressionCases),
                         CaseNames(kExpressionCases,
                                   [](const QVExpressionCase& c) { return c.expr; }));

// The trace is the source form of what was evaluated; a single word is that word.
TEST_F(ScriptRun, TraceIsTheSourceForm) {
    EXPECT_EQ(Evaluate("", "a").source, "a");
    EXPECT_EQ(Evaluate("", "1 + 2").source, "1.0000000000+2.0000000000");
    EXPECT_EQ(Evaluate("value v@2\n", "v@1").source, "v@1.0000000000");
    // A bracket goes to the trace each time a level looks at it.
    EXPECT_EQ(Evaluate("", "(1)").source, "(1.0000000000))))))))))");
    EXPECT_EQ(Evaluate("", "2(3)").source, "2.0000000000(((3.0000000000))))))))))");
    EXPECT_EQ(Evaluate("", "-(1) + 2").source, "-((((1.0000000000))))))))))+2.0000000000");
}

// An assignment made before a later failure stays made.
TEST_F(ScriptRun, AssignmentsBeforeAFailureStay) {
    Load("value a\nx (a = 1) + (\"x\" | 2)\nx a\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    QVElement out;
    for (int line = 0; line < 2; ++line) {
        ASSERT_EQ(ReadCommandLine(), 0);
        QVCommand::DeleteElement();
        Condition(nullptr, out, 0);
        if (line == 0) {
            EXPECT_EQ(out.type, 0);
        }
    }
    EXPECT_EQ(out.number, 1);
}

// A text division below 1 warns and yields no value, which the evaluation then reports.
TEST_F(ScriptRun, TextDivisionBelowOneWarns) {
    QVElement e = Evaluate("", "\"abc\" / 0");
    EXPECT_EQ(e.type, 0);
    EXPECT_NE(
        Log().find(
            "警告 : t 1 行目 \"文字列 / 数値\"の右辺に指定する数値は 1 以上でなければなりません\n"),
        std::string::npos)
        << Log();
    EXPECT_NE(Log().find("Condition(5) 最終演算結果が意味不明\n"), std::string::npos) << Log();
}

// A parameter with an element left over names that element.
TEST_F(ScriptRun, LeftOverElementIsNamed) {
    EXPECT_EQ(Evaluate("", "1 )").type, 0);
    EXPECT_NE(Log().find(Error(1, "\")\" 文法が間違っています\n")), std::string::npos) << Log();
}

// Brackets nested beyond any real script are refused instead of exhausting the stack.
TEST_F(ScriptRun, DeepNestingIsASyntaxError) {
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    EXPECT_EQ(Evaluate("", deep).type, 0);
    EXPECT_NE(Log().find("文法が間違っています\n"), std::string::npos);
    EXPECT_EQ(Evaluate("", std::string(100, '(') + "2" + std::string(100, ')')).number, 2);
}

// A text repeated beyond memory is refused.
TEST_F(ScriptRun, HugeRepeatIsRefused) {
    EXPECT_EQ(Evaluate("", "\"abcdefgh\" * 2000000000").type, 0);
    EXPECT_NE(Log().find("文字列が長すぎます\n"), std::string::npos) << Log();
}

}  // namespace
