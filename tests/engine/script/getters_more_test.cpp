// More of the getters: names by their trace, floats, rectangles, the parsers with their own
// tags, embedded values that run out or hold a percent sign, click-wait marks and full paths.
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/script/func_set.h"
#include "engine/script/variable.h"
#include "library/core/vesk_texture.h"
#include "shared/path_resolver.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

using MoreGetters = ScriptRun;

// A name is the trace of its parameter: a word is that word even when a variable has it; a
// failed evaluation gives empty texts but the getter itself succeeds.
TEST_F(MoreGetters, NamesAndFailedEvaluations) {
    Line("string n\ncalc n = \"value\"\n", "n, n, 1 + 2, 1 / 0");
    std::string s;
    ASSERT_TRUE(QVFuncSet::GetNameElement(nullptr, s, 0, "T(1)"));
    EXPECT_EQ(s, "n");
    ASSERT_TRUE(QVFuncSet::GetStringElement(s, "T(2)", 1));
    EXPECT_EQ(s, "value");
    ASSERT_TRUE(QVFuncSet::GetNameElement(nullptr, s, 2, "T(3)"));
    EXPECT_EQ(s, "1.0000000000+2.0000000000");
    ASSERT_TRUE(QVFuncSet::GetStringElement(s, "T(4)", 3));
    EXPECT_EQ(s, "");
    QVElement e;
    ASSERT_TRUE(QVFuncSet::GetElement(nullptr, e, "T(4)", 3));
    EXPECT_EQ(e.type, 0);
    double d = 5;
    EXPECT_FALSE(QVFuncSet::GetDoubleElement(d, "T(4)", 3));
    EXPECT_EQ(d, 5);
    EXPECT_TRUE(Logged(Error(3, "数値を指定するところには文字列を指定できません\n")));
}

TEST_F(MoreGetters, FloatsNarrowAndRectanglesKeepTheirOrder) {
    Line("", "0.1, 1, 2, 3, 4, \"x\"");
    float f = 0;
    ASSERT_TRUE(QVFuncSet::GetFloatElement(f, "T(1)", 0));
    EXPECT_EQ(f, 0.1f);
    double d = 0;
    ASSERT_TRUE(QVFuncSet::GetDoubleElement(d, "T(1)", 0));
    EXPECT_EQ(d, 0.1);
    QVIntRect r;
    ASSERT_TRUE(QVFuncSet::GetRECTElement("T(2)", r, 1));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    QVIntRect kept = r;
    EXPECT_FALSE(QVFuncSet::GetRECTElement("T(3)", r, 2));  // the fourth is a text
    EXPECT_EQ(r.left, kept.left);
    EXPECT_TRUE(Logged("数値を指定するところには文字列を指定できません\n"));
}

// Every parser compares case-sensitively, first row first; anything else names the text.
TEST_F(MoreGetters, ParsersWithTheirOwnTags) {
    Line("",
         "CONTINUE, NEW, new, END_LINE, HANGING, OIDASHI, hanging, RIGHT_BOTTOM, VERTICAL_HALF90, "
         "normal, italic, no, \"\"");
    uint32_t u = 9;
    uint8_t b = 9, i = 9;
    ASSERT_TRUE(QVFuncSet::GetClickWaitType(u, 0));
    EXPECT_EQ(u, 1u);
    ASSERT_TRUE(QVFuncSet::GetClickWaitType(u, 1));
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(QVFuncSet::GetClickWaitType(u, 2));
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(Logged(Error(1, "\"new\" 不明な識別子です\n")));
    ASSERT_TRUE(QVFuncSet::GetHyphenTypeBEH(u, 3));
    EXPECT_EQ(u, 1u);
    ASSERT_TRUE(QVFuncSet::GetHyphenTypeBEH(u, 4));
    EXPECT_EQ(u, 2u);
    ASSERT_TRUE(QVFuncSet::GetHyphenTypeDKH(b, 4));
    EXPECT_EQ(b, 2);
    ASSERT_TRUE(QVFuncSet::GetHyphenTypeDKH(b, 5));
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(QVFuncSet::GetHyphenTypeDKH(b, 6));
    ASSERT_TRUE(QVFuncSet::GetTextArrangement(b, "T(1)", 7));
    EXPECT_EQ(b, 4);
    ASSERT_TRUE(QVFuncSet::GetRubyArrangement(u, "T(1)", 7));
    EXPECT_EQ(u, 2u);
    ASSERT_TRUE(QVFuncSet::GetTextForm(b, "T(1)", 8));
    EXPECT_EQ(b, 0x46);
    ASSERT_TRUE(QVFuncSet::GetBoldItalic(b, i, "T(1)", 9));
    EXPECT_EQ(b + i, 0);
    ASSERT_TRUE(QVFuncSet::GetBoldItalic(b, i, "T(1)", 10));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(i, 1);
    uint8_t wait = 9, next = 9;
    ASSERT_TRUE(QVFuncSet::GetTextPushNextElement(wait, next, "T(1)", 11));
    EXPECT_EQ(wait + next, 0);
    EXPECT_FALSE(QVFuncSet::GetTextPushNextElement(wait, next, "T(1)", 12));
    EXPECT_TRUE(Logged(Error(1, "\"\" 不明な識別子です\n")));
    EXPECT_FALSE(QVFuncSet::GetTextPushNext("Wait", wait, next));
}

// Directives left over when the parameters run out stay in the text; a format without one
// hands its first parameter back; a value holding a directive is not filled again.
TEST_F(MoreGetters, EmbeddedValues) {
    Line("", "\"%s\", \"50%s\", \"y\", z");
    std::string text = "A%sB%sC";
    uint32_t index = 3;
    ASSERT_TRUE(QVFuncSet::SetTextParam(text, index, "T(1)"));
    EXPECT_EQ(text, "AzB%sC");
    EXPECT_EQ(index, 4u);
    text = "plain";
    index = 2;
    ASSERT_TRUE(QVFuncSet::SetTextParam(text, index, "T(1)"));
    EXPECT_EQ(text, "plain");
    EXPECT_EQ(index, 2u);
    text = "[%s][%s]";
    index = 1;
    ASSERT_TRUE(QVFuncSet::SetTextParam(text, index, "T(1)"));
    EXPECT_EQ(text, "[50%s][y]");
    EXPECT_EQ(index, 3u);
    Line("", "\"-\", 5, 7");
    text = "%3v|%03v";
    index = 1;
    ASSERT_TRUE(QVFuncSet::SetTextParam(text, index, "T(1)"));
    EXPECT_EQ(text, "  5|007");
}

// The marks \p and \c are taken out wherever they stand and the last decides; a backslash
// before a double-byte character is left alone; the other escapes are expanded.
TEST_F(MoreGetters, ClickWaitMarks) {
    Line("", "1");
    uint32_t index = 1, type = 9;
    std::string body = "a\\pb\\cc";
    ASSERT_TRUE(QVFuncSet::GetTextElement("T(1)", index, &type, body));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(body, "abc");
    body = "\\あ\\t\\c";
    ASSERT_TRUE(QVFuncSet::GetTextElement("T(1)", index, &type, body));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(body, "\\あ\t");
    body = "\\p";
    ASSERT_TRUE(QVFuncSet::GetTextElement("T(1)", index, nullptr, body));
    EXPECT_EQ(body, "");
}

TEST_F(MoreGetters, FullPaths) {
    std::string out = "kept";
    EXPECT_FALSE(QVFuncSet::GetFullPath(out, "no_such_file.txt", "zz_missing\\"));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(Log(), "エラー : ファイル \"zz_missing\\no_such_file.txt\" が見つかりませんでした\n");
    { std::ofstream("qv_getters_path.txt") << "x"; }
    ASSERT_TRUE(QVFuncSet::GetFullPath(out, "qv_getters_path.txt", nullptr));
    std::string dir;
    ASSERT_TRUE(QVPath::CurrentDirectory(&dir));
    EXPECT_EQ(out, dir + "\\qv_getters_path.txt");
    unlink("qv_getters_path.txt");
}

}  // namespace

namespace {

// The rectangle getter reads the four parameters after the running index and leaves it on the
// last one read; a missing or non-number parameter stops it there, with the index moved past
// the failed read and the rectangle as it was.
TEST_F(MoreGetters, FloatRectanglesAdvanceARunningIndex) {
    struct Case {
        const char* params;
        int32_t start;
        bool ok;
        int32_t end;
        const char* message;  // what the failed read reports
    };
    const char* text = "数値を指定するところには文字列を指定できません\n";
    const char* missing = "T(1) パラメータ取得に失敗";
    const Case cases[] = {
        {"1, 2.5, -3, 4", -1, true, 3, nullptr},
        {"9, 1, 2.5, -3, 4", 0, true, 4, nullptr},
        {"\"a\", 2, 3, 4", -1, false, 0, text},
        {"1, \"a\", 3, 4", -1, false, 1, text},
        {"1, 2, \"a\", 4", -1, false, 2, text},
        {"1, 2, 3, \"a\"", -1, false, 3, text},
        {"9", 0, false, 1, missing},
        {"1", -1, false, 1, missing},
        {"1, 2", -1, false, 2, missing},
        {"1, 2, 3", -1, false, 3, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Line("", c.params);
        VESKRECT r{7, 7, 7, 7};
        int32_t index = c.start;
        EXPECT_EQ(QVFuncSet::GetVESKRECTElement("T(1)", index, r), c.ok);
        EXPECT_EQ(index, c.end);
        if (c.ok) {
            EXPECT_EQ(r.x, 1.0f);
            EXPECT_EQ(r.y, 2.5f);
            EXPECT_EQ(r.w, -3.0f);
            EXPECT_EQ(r.h, 4.0f);
        } else {
            EXPECT_EQ(r.x, 7.0f);
            EXPECT_EQ(r.h, 7.0f);
            EXPECT_TRUE(Logged(c.message));
        }
    }
}

}  // namespace
