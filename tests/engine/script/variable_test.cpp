// Variable tables: creation, arrays, lookup order, local tables, release and leftovers.
#include "engine/script/variable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/script/reporters.h"

// The bytes asked of operator new while counting is on: what an array costs, measured the same
// way whatever the heap held before.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_asked{0};
}  // namespace

// The compiler sees a free of what the inlined operator new returned and cannot tell that the
// two are this pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    if (g_counting) g_asked += n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// The bytes that `make` asks for.
template <class Make>
uint64_t Asked(Make make) {
    g_asked = 0;
    g_counting = true;
    make();
    g_counting = false;
    return g_asked;
}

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
    EXPECT_EQ(*n->Number(), 0.0);
    EXPECT_EQ(s->GetText(), "");
    QVVariable::SetValue(n, "x", 2.5);
    QVVariable::SetValue(s, "x", 2.5);
    QVVariable::SetString(n, "y");  // a number variable is left unchanged
    EXPECT_EQ(*n->Number(), 2.5);
    EXPECT_EQ(s->GetText(), "x");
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
    EXPECT_EQ(*cell->Number(), 0.0);
    ASSERT_TRUE(QVVariable::SearchArray(a, 1, &row));
    ASSERT_TRUE(QVVariable::SearchArray(row, 1, &first));
    QVVariable::SetValue(a, "", 9);  // a alone is a@1@1
    EXPECT_EQ(*first->Number(), 9);
    EXPECT_EQ(*a->Number(), 9);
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
    // Each refusal says which limit its sizes passed.
    EXPECT_EQ(QVDebugLog::GetText().substr(before.size()),
              "内部エラー : CreateVariable(2) 配列作成に失敗\r\n"
              "原因 : 配列の大きさに 0 は指定できません\r\n"
              "内部エラー : CreateVariable(2) 配列作成に失敗\r\n"
              "原因 : 配列の要素数が上限 16777216 個を超えています\r\n"
              "内部エラー : CreateVariable(2) 配列作成に失敗\r\n"
              "原因 : 配列の次元数 100000 が上限 255 を超えています\r\n");
    EXPECT_FALSE(QVVariable::Search("z", &out));
    QVArraySizes deepest(kMaxArrayDimensions, 1);
    EXPECT_TRUE(QVVariable::CreateNormalString(&out, "d", &deepest));
}

// An element of a number array costs at most 32 bytes, of a text array its text and a small
// header, whatever the shape; the elements still read and write one by one.
TEST_F(VariableTest, ArrayElementsAreCompact) {
    const struct {
        QVArraySizes sizes;
        bool numeric;
    } cases[] = {
        {{1000000}, true},
        {{1000, 1000}, true},
        {{500000, 2}, true},
        {{1000000}, false},
        {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, true},
    };
    for (const auto& c : cases) {
        uint64_t elements = 1;
        for (uint32_t n : c.sizes) elements *= n;
        SCOPED_TRACE(elements);
        QVVariable* a = nullptr;
        const uint64_t asked = Asked([&] {
            ASSERT_TRUE(c.numeric ? QVVariable::CreateNormalValue(&a, "a", &c.sizes)
                                  : QVVariable::CreateNormalString(&a, "a", &c.sizes));
        });
        EXPECT_LE(asked, 32 * elements + 1024);
        // The last element of each level, set and read back through its path.
        QVVariable* last = a;
        for (uint32_t n : c.sizes) ASSERT_TRUE(QVVariable::SearchArray(last, int32_t(n), &last));
        QVVariable::SetValue(last, std::string(100, 'x'), 7);
        if (c.numeric) {
            EXPECT_EQ(*last->Number(), 7);
            EXPECT_EQ(a->GetNumber(), 0);
        } else {
            EXPECT_EQ(last->GetText(), std::string(100, 'x'));
            EXPECT_EQ(a->GetText(), "");
        }
        ASSERT_TRUE(QVVariable::Delete("a"));
    }
    // A text costs itself and its string, not a record a character.
    QVVariable* s = nullptr;
    const QVArraySizes sizes{1000};
    ASSERT_TRUE(QVVariable::CreateNormalString(&s, "s", &sizes));
    const std::string text(40, 'y');
    const uint64_t asked = Asked([&] {
        for (int32_t i = 1; i <= 1000; ++i) {
            QVVariable* e = nullptr;
            ASSERT_TRUE(QVVariable::SearchArray(s, i, &e));
            QVVariable::SetString(e, text);
        }
    });
    EXPECT_LE(asked, 1000u * (41 + sizeof(std::string)));
}

// The lists of every level count against the bound with the elements: small sizes have as many
// lists as elements, and sizes of 1 add a whole level of lists, so such shapes would cost up to
// twice what their elements do (and seconds to build). The same elements in fewer levels are
// still made.
TEST_F(VariableTest, ArraysCountTheListsOfEveryLevel) {
    QVArraySizes halves(20, 2), sixteenMillionHalves(24, 2), ones(17, 1);
    ones.insert(ones.begin(), 1u << 20);  // a million elements, each under 17 levels of 1
    QVArraySizes flat{1u << 20};
    const struct {
        const QVArraySizes& sizes;
        bool made;
    } cases[] = {
        {halves, true},                 // a million elements, a million lists
        {sixteenMillionHalves, false},  // 16 M elements and 16 M lists above them
        {ones, false},                  // 18 M records for a million elements
        {flat, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes.size());
        QVVariable* a = nullptr;
        EXPECT_EQ(QVVariable::CreateNormalValue(&a, "a", &c.sizes), c.made);
        EXPECT_EQ(QVVariable::Search("a", &a), c.made);
        if (c.made) {
            ASSERT_TRUE(QVVariable::Delete("a"));
        }
    }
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
