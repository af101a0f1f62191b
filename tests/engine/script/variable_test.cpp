// Variable tables: creation, arrays, lookup order, local tables, release and leftovers.
#include "engine/script/variable.h"

#include <gtest/gtest.h>

#include "engine/script/reporters.h"

namespace {

class VariableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GetReportFlags() = {};
        ASSERT_TRUE(QVDebugLog::Open());
    }
    void TearDown() override {
        QVVariable::ReleaseNormalAll(false);
        QVVariable::ReleaseGlobalAll(false);
        QVVariable::ReleaseLocalAll();
        QVDebugLog::Close(false);
        GetReportFlags() = {};
    }
};

TEST_F(VariableTest, ScalarsStartEmptyAndTakeValues) {
    QVVariable *n = nullptr, *s = nullptr;
    ASSERT_TRUE(QVVariable::CreateNormalValue(&n, "n"));
    ASSERT_TRUE(QVVariable::CreateNormalString(&s, "s"));
    EXPECT_TRUE(n->IsNumber());
    EXPECT_EQ(*n->value->number, 0.0);
    EXPECT_EQ(*s->value->text, "");
    QVVariable::SetValue(n, "x", 2.5);
    QVVariable::SetValue(s, "x", 2.5);
    QVVariable::SetString(n, "y");  // a number variable is left unchanged
    EXPECT_EQ(*n->value->number, 2.5);
    EXPECT_EQ(*s->value->text, "x");
    EXPECT_FALSE(QVVariable::CreateNormalValue(nullptr, "n"));  // taken in that table
    EXPECT_EQ(QVDebugLog::GetText(), "内部エラー : CreateVariable(4) 変数の挿入に失敗\r\n");
}

TEST_F(VariableTest, ArraysShareTheirFirstScalar) {
    QVVariable* a = nullptr;
    QVArraySizes sizes{2, 3};
    ASSERT_TRUE(QVVariable::CreateNormalValue(&a, "a", &sizes));
    ASSERT_EQ(a->GetArraySize(), 2u);
    QVVariable *row = nullptr, *cell = nullptr, *first = nullptr;
    ASSERT_TRUE(QVVariable::SearchArray(a, 2, &row));
    ASSERT_TRUE(QVVariable::SearchArray(row, 3, &cell));
    EXPECT_EQ(*cell->value->number, 0.0);
    ASSERT_TRUE(QVVariable::SearchArray(a, 1, &row));
    ASSERT_TRUE(QVVariable::SearchArray(row, 1, &first));
    QVVariable::SetValue(a, "", 9);  // a alone is a@1@1
    EXPECT_EQ(*first->value->number, 9);
    EXPECT_TRUE(a->IsNumber());

    QVVariable* out = nullptr;
    EXPECT_FALSE(QVVariable::SearchArray(a, 0, &out));
    EXPECT_FALSE(QVVariable::SearchArray(a, 3, &out));
    EXPECT_FALSE(QVVariable::SearchArray(cell, 1, &out));
    EXPECT_EQ(QVDebugLog::GetText(),
              "エラー : 配列のサイズを超えるまたは 0 以下の添え字は指定できません(指定数 : 0, "
              "最大数 : 2)\r\n"
              "エラー : 配列のサイズを超えるまたは 0 以下の添え字は指定できません(指定数 : 3, "
              "最大数 : 2)\r\n"
              "エラー : 配列として定義されていない変数に対しては配列のように指定できません\r\n");

    const std::string before = QVDebugLog::GetText();
    QVArraySizes zero{2, 0}, huge{100000, 100000}, deep(100000, 1);
    EXPECT_FALSE(QVVariable::CreateNormalString(&out, "z", &zero));
    EXPECT_FALSE(QVVariable::CreateNormalString(&out, "h", &huge));
    EXPECT_FALSE(QVVariable::CreateNormalString(&out, "d", &deep));  // too deep to build safely
    EXPECT_EQ(QVDebugLog::GetText().substr(before.size()),
              "内部エラー : CreateVariable(2) 配列作成に失敗\r\n内部エラー : CreateVariable(2) "
              "配列作成に失敗\r\n"
              "内部エラー : CreateVariable(2) 配列作成に失敗\r\n");
    EXPECT_FALSE(QVVariable::Search("z", &out));
    QVArraySizes deepest(kMaxArrayDimensions, 1);
    EXPECT_TRUE(QVVariable::CreateNormalString(&out, "d", &deepest));
}

TEST_F(VariableTest, LookupOrderAndLocalTables) {
    QVVariable *g = nullptr, *n = nullptr, *l = nullptr, *found = nullptr;
    ASSERT_TRUE(QVVariable::CreateGlobalValue(&g, "a"));
    ASSERT_TRUE(QVVariable::Search("a", &found));
    EXPECT_EQ(found, g);
    ASSERT_TRUE(QVVariable::CreateNormalValue(&n, "a"));  // another table: allowed here
    ASSERT_TRUE(QVVariable::Search("a", &found));
    EXPECT_EQ(found, n);
    EXPECT_FALSE(QVVariable::SearchLocal("a", &found));

    QVVariable::PushLocalTable();
    ASSERT_TRUE(QVVariable::CreateLocalValue(&l, "a"));
    ASSERT_TRUE(QVVariable::Search("a", &found));
    EXPECT_EQ(found, l);
    EXPECT_EQ(*QVVariable::GetName(l), "a");
    QVVariable::PushLocalTable();  // an inner call does not see the outer call's locals
    ASSERT_TRUE(QVVariable::Search("a", &found));
    EXPECT_EQ(found, n);
    EXPECT_EQ(QVVariable::GetSavedLocalTableCount(), 2u);
    EXPECT_TRUE(QVVariable::GetNthLocalTable(0, 1, &found));  // the outer call's table
    EXPECT_EQ(found, l);
    EXPECT_FALSE(QVVariable::GetNthLocalTable(0, 2, &found));  // the current one is empty
    QVVariable::PopLocalTable();
    ASSERT_TRUE(QVVariable::Search("a", &found));
    EXPECT_EQ(found, l);
    QVVariable::PopLocalTable();
    ASSERT_TRUE(QVVariable::Search("a", &found));
    EXPECT_EQ(found, n);
    ASSERT_TRUE(QVVariable::SearchNthNormal(0, &found));
    EXPECT_EQ(found, n);
    EXPECT_FALSE(QVVariable::SearchNthNormal(1, &found));
    ASSERT_TRUE(QVVariable::SearchNthGlobal(0, &found));
    EXPECT_EQ(found, g);
}

TEST_F(VariableTest, DeleteInLookupOrder) {
    QVVariable* v = nullptr;
    ASSERT_TRUE(QVVariable::CreateNormalValue(&v, "a"));
    ASSERT_TRUE(QVVariable::CreateGlobalValue(&v, "a"));
    QVVariable::PushLocalTable();
    ASSERT_TRUE(QVVariable::CreateLocalString(&v, "a"));
    EXPECT_TRUE(QVVariable::Delete("a"));  // the local one; its emptied table goes
    EXPECT_FALSE(QVVariable::SearchLocal("a", &v));
    EXPECT_TRUE(QVVariable::Delete("a"));  // the normal one
    EXPECT_TRUE(QVVariable::SearchGlobal("a", &v));
    EXPECT_TRUE(QVVariable::Delete("a"));
    EXPECT_FALSE(QVVariable::Delete("a"));
    EXPECT_EQ(QVDebugLog::GetText(), "エラー : 変数 \"a\" は未定義です\r\n");
}

TEST_F(VariableTest, LeftoversAtTheEnd) {
    QVVariable* v = nullptr;
    ASSERT_TRUE(QVVariable::CreateNormalValue(&v, "b"));
    ASSERT_TRUE(QVVariable::CreateNormalValue(&v, "#tmp"));
    ASSERT_TRUE(QVVariable::CreateGlobalString(&v, "g"));
    QVVariable::ReleaseNormalAll(true);
    QVVariable::ReleaseGlobalAll(false);
    EXPECT_EQ(QVDebugLog::GetText(),
              "解放されずに残った変数 \"b\" を自動解放しました。問題なければ無視してください\r\n");
    EXPECT_FALSE(QVVariable::Search("b", &v));
    EXPECT_FALSE(QVVariable::Search("g", &v));
    EXPECT_EQ(QVVariable::GetName(v), nullptr);
}

}  // namespace
