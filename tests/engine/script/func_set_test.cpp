// The parameter getters and identifier parsers: conversions, ranges, variable references,
// embedded values and their error texts.
#include "engine/script/func_set.h"

#include <string>

#include "engine/script/variable.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

using Getters = ScriptRun;

// Parameter indices count from 0 while the tags count from 1, so "T(4)" goes with index 3. The
// place of the index in the argument list differs between getters: GetLongElement takes it before
// the tag, GetStringElement after it.
TEST_F(Getters, NumbersTruncateAndTextsAreWritten) {
    Line("", "2.9, -2.9, 3, \"7\"");
    int32_t v = 0;
    EXPECT_TRUE(QVFuncSet::GetLongElement(nullptr, v, 0, "T(1)"));
    EXPECT_EQ(v, 2);
    // The fraction is cut toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_TRUE(QVFuncSet::GetLongElement(nullptr, v, 1, "T(2)"));
    EXPECT_EQ(v, -2);
    std::string s;
    EXPECT_TRUE(QVFuncSet::GetStringElement(s, "T(3)", 2));
    EXPECT_EQ(s, "3.0000000000");
    // A quoted text where a number is required is refused; the output stays.
    EXPECT_FALSE(QVFuncSet::GetLongElement(nullptr, v, 3, "T(4)"));
    EXPECT_EQ(v, -2);
    EXPECT_TRUE(Logged(Error(1, "数値を指定するところには文字列を指定できません\n")));
    // An index past the count is an internal error naming the tag.
    EXPECT_FALSE(QVFuncSet::GetStringElement(s, "T(5)", 4));
    EXPECT_TRUE(Logged("内部エラー : t 1 行目 T(5) パラメータ取得に失敗\n"));
}

TEST_F(Getters, RangesNameTheirValue) {
    Line("", "-1, 0, 255, -1, 256");
    // A start value that no parameter holds shows that the refused -1 leaves the output alone.
    int32_t ms = 5;
    EXPECT_FALSE(QVFuncSet::GetTimeElement(ms, "T(1)", 0));
    EXPECT_EQ(ms, 5);
    EXPECT_TRUE(Logged(Error(1, "時間に指定する数値は 0 以上でなければなりません\n")));
    uint32_t c = 9;
    const char* msg = "色に指定する数値は 0 以上 255 以下でなければなりません\n";
    EXPECT_TRUE(QVFuncSet::GetColorElement("T(2)", 1, c, msg));
    EXPECT_EQ(c, 0u);
    EXPECT_TRUE(QVFuncSet::GetColorElement("T(3)", 2, c, msg));
    EXPECT_EQ(c, 255u);
    // -1 and 256 lie one step outside the two ends accepted above, 0 and 255.
    EXPECT_FALSE(QVFuncSet::GetColorElement("T(4)", 3, c, msg));
    EXPECT_FALSE(QVFuncSet::GetColorElement("T(5)", 4, c, msg));
    EXPECT_TRUE(Logged(Error(1, msg)));
    uint32_t u;
    // This getter takes only the subject of the message and the rest is joined to it, while
    // GetColorElement is given the whole message.
    EXPECT_FALSE(QVFuncSet::GetULongElement("T(6)", 3, u, "幅"));
    EXPECT_TRUE(Logged(Error(1, "幅に指定する数値は 0 以上でなければなりません\n")));
}

TEST_F(Getters, VariableReferences) {
    Line("value a@2@3\ncalc a@2@3 = 9\nstring t\n", "a@2@3, a@3, a@0, b, t@1, a@2");
    QVVariable* v = nullptr;
    std::string name;
    ASSERT_TRUE(QVFuncSet::GetVariableElement(&name, "T(1)", v, 0));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(*v->Number(), 9);
    // The name output is optional and may be null. A single subscript is checked against the first
    // dimension, so 3 fails against 2 although the second dimension has 3 elements.
    EXPECT_FALSE(QVFuncSet::GetVariableElement(nullptr, "T(2)", v, 1));
    EXPECT_TRUE(Logged(Error(
        4, "配列のサイズを超えるまたは 0 以下の添え字は指定できません(指定数 : 3, 最大数 : 2)\n")));
    // As a getter parameter a subscript is read like a size.
    EXPECT_FALSE(QVFuncSet::GetVariableElement(nullptr, "T(3)", v, 2));
    EXPECT_TRUE(Logged("配列のサイズは 1 以上でなければなりません\n"));
    EXPECT_FALSE(QVFuncSet::GetVariableElement(nullptr, "T(4)", v, 3));
    EXPECT_TRUE(Logged("変数 \"b\" は未定義です\n"));
    EXPECT_FALSE(QVFuncSet::GetVariableElement(nullptr, "T(5)", v, 4));
    EXPECT_TRUE(Logged("配列として定義されていない変数に対しては配列のように指定できません\n"));
    // Fewer subscripts than dimensions reach an inner array.
    ASSERT_TRUE(QVFuncSet::GetVariableElement(nullptr, "T(6)", v, 5));
    // The inner array a@2 reads as its first element, a@2@1. Only a@2@3 was set to 9, so the
    // number here is 0.
    EXPECT_EQ(*v->Number(), 0);
}

TEST_F(Getters, DefinitionsNeedAtSigns) {
    Line("", "a@2@3, a@2), a@0");
    std::string name;
    std::vector<int32_t> sizes;
    ASSERT_TRUE(QVFuncSet::GetVariableSet(name, sizes, 0, "T(1)"));
    EXPECT_EQ(name, "a");
    // Sizes are collected in the order written, outermost dimension first.
    EXPECT_EQ(sizes, (std::vector<int32_t>{2, 3}));
    // Something other than "@" after a size.
    EXPECT_FALSE(QVFuncSet::GetVariableSet(name, sizes, 1, "T(2)"));
    EXPECT_TRUE(Logged(Error(1, "文法が間違っています\n")));
    EXPECT_FALSE(QVFuncSet::GetVariableSet(name, sizes, 2, "T(3)"));
    EXPECT_TRUE(Logged("配列のサイズは 1 以上でなければなりません\n"));
}

TEST_F(Getters, IdentifierTables) {
    // Identifiers are matched with their case, and each getter has its own set: JUSTIFY is refused
    // as a text arrangement but accepted as a ruby arrangement from the same index.
    Line("",
         "LEFT_TOP, left_top, JUSTIFY, VERTICAL_FULL90, bold_italic, dpush, hold, wait_next, "
         "OIKOMI");
    uint8_t b = 0, i = 0;
    uint32_t u = 0;
    EXPECT_TRUE(QVFuncSet::GetTextArrangement(b, "T(1)", 0));
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(QVFuncSet::GetTextArrangement(b, "T(2)", 1));
    EXPECT_TRUE(Logged(Error(1, "\"left_top\" 不明な識別子です\n")));
    EXPECT_FALSE(QVFuncSet::GetTextArrangement(b, "T(3)", 2));
    EXPECT_TRUE(QVFuncSet::GetRubyArrangement(u, "T(3)", 2));
    EXPECT_EQ(u, 3u);
    EXPECT_TRUE(QVFuncSet::GetTextForm(b, "T(4)", 3));
    EXPECT_EQ(b, 0x70);
    EXPECT_TRUE(QVFuncSet::GetBoldItalic(b, i, "T(5)", 4));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(QVFuncSet::GetKeyState(b, "T(6)", 5));
    EXPECT_EQ(b, 4);
    EXPECT_FALSE(QVFuncSet::GetKeyState(b, "T(7)", 6));
    EXPECT_TRUE(Logged("キー状態 \"hold\" は存在しないか、指定できません\n"));
    uint8_t wait = 0, next = 0;
    EXPECT_TRUE(QVFuncSet::GetTextPushNextElement(wait, next, "T(8)", 7));
    // Both outputs start at 0, so a sum of 2 stands for 1 in each: wait_next sets the two
    // together.
    EXPECT_EQ(wait + next, 2);
    EXPECT_TRUE(QVFuncSet::GetHyphenTypeDKH(b, 8));
    EXPECT_EQ(b, 4);
}

// Each parameter after the format fills one directive; the first one left over is handed back.
TEST_F(Getters, EmbeddedValuesAndClickWaitMarks) {
    Line("", "\"A%sB\", x, \"wait\"");
    std::string text = "A%sB";
    // Index 0 is the format itself, so filling starts at 1. The one %s takes x, a word that names
    // no variable and so reads as text, and index moves on to 2, the "wait" parameter.
    uint32_t index = 1;
    ASSERT_TRUE(QVFuncSet::SetTextParam(text, index, "T(1)"));
    EXPECT_EQ(text, "AxB");
    EXPECT_EQ(index, 2u);

    // The doubled backslashes put the two-character marks \p and \n into the script. By the end of
    // both getter calls \p is gone from the text and \n is a real line break.
    Line("", "\"a\\pb\\nc\"");
    std::string body;
    ASSERT_TRUE(QVFuncSet::GetStringElement(body, "T(2)", 0));
    index = 1;
    // 9 is neither of the results expected below, so each check proves a write: 0 for the text
    // that held \p, 2 for the text without a mark.
    uint32_t clickWait = 9;
    ASSERT_TRUE(QVFuncSet::GetTextElement("T(2)", index, &clickWait, body));
    EXPECT_EQ(clickWait, 0u);
    EXPECT_EQ(body, "ab\nc");
    body = "plain";
    ASSERT_TRUE(QVFuncSet::GetTextElement("T(2)", index, &clickWait, body));
    EXPECT_EQ(clickWait, 2u);
}

}  // namespace
