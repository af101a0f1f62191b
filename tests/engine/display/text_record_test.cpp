// The text object's record without pictures: the markup reader, the kinsoku sets, the form rule,
// angles and intervals, and what a new text takes from the default style.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/text.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk_font.h"
#include "platform/gdi/gdi_test.h"

namespace {

struct MarkupCase {
    const char* text;
    bool ok;
    const char* plain;
    // start, base length, ruby characters joined by '|'
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> groups;
};

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + v[i];
    return out;
}

TEST(TextMarkup, PlainTextAndRubyGroups) {
    const MarkupCase cases[] = {
        {"漢[字/じ]", true, "漢字", {{1, 1, "じ"}}},
        {"[漢字/かん|じ]", true, "漢字", {}},  // '|' is an ordinary ruby character here
        {"[字/]", false, "", {}},
        {"[/じ]", false, "", {}},
        {"[字じ]", false, "", {}},
        {"a]b/c", true, "a]b/c", {}},
        {"[字/じ", true, "字", {}},
        {"\\[字/じ]", true, "\\[字/じ]", {}},
        // 表 ends in 0x5C and ゼ in 0x5B: neither is read as markup.
        {"表ゼ", true, "表ゼ", {}},
        {"[東京/とう/きょう]x", true, "東京x", {{0, 2, "と|う|き|ょ|う"}}},
        {"a\\nb[c/d]", true, "a\\nbc", {{4, 1, "d"}}},
        // A lead byte at the very end stands alone and is kept.
        {"ab\x82", true, "ab\x82", {}},
        {"[\\[/\\]]", true, "\\[", {{0, 2, "\\]"}}},
    };
    for (const auto& c : cases) {
        std::string plain;
        std::vector<QVRubyGroup> groups;
        bool ok = QVTextLayer::ParseMarkup(plain, groups, c.text);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok || !c.ok) continue;
        EXPECT_EQ(plain, c.plain) << c.text;
        if (std::string(c.text) == "[漢字/かん|じ]") {
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(Join(groups[0].ruby), "か|ん|||じ");
            continue;
        }
        ASSERT_EQ(groups.size(), c.groups.size()) << c.text;
        for (size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].start, std::get<0>(c.groups[i])) << c.text;
            EXPECT_EQ(groups[i].baseLength, std::get<1>(c.groups[i])) << c.text;
            EXPECT_EQ(Join(groups[i].ruby), std::get<2>(c.groups[i])) << c.text;
        }
    }
}

TEST(TextKinsoku, SetsHoldWholeCharacters) {
    std::string set;
    QVTextLayer::AddHyphenChars(set, "、、");
    EXPECT_EQ(set, "、");
    QVTextLayer::DeleteHyphenChars(set, "。");
    EXPECT_EQ(set, "、");
    QVTextLayer::AddHyphenChars(set, "a。");
    EXPECT_EQ(set, "、a。");
    QVTextLayer::DeleteHyphenChars(set, "、");
    EXPECT_EQ(set, "a。");

    const std::string begin = kDefaultBeginLine;
    EXPECT_EQ(begin.size(), 84u);
    EXPECT_EQ(std::string(kDefaultEndLine).size(), 33u);
    EXPECT_EQ(std::string(kDefaultHanging).size(), 10u);
    EXPECT_TRUE(QVTextLayer::IsHyphenChar(begin, "!"));
    EXPECT_TRUE(QVTextLayer::IsHyphenChar(begin, "，"));
    EXPECT_TRUE(QVTextLayer::IsHyphenChar(begin, "」あ"));
    // A character is compared whole: the trail byte of ー (81 5B) is no ']' of the set, and
    // the set's own double-byte characters do not match their halves.
    EXPECT_FALSE(QVTextLayer::IsHyphenChar(begin, "ー"));
    EXPECT_FALSE(QVTextLayer::IsHyphenChar(begin, "\x81"));
    EXPECT_FALSE(QVTextLayer::IsHyphenChar(begin, "A"));
}

TEST(TextRecord, FormRuleAnglesAndIntervals) {
    struct {
        uint8_t from, form, want;
    } const forms[] = {{0x80, 0x46, 0x46}, {0x46, 0x48, 0x4E}, {0x4E, 0x41, 0x49},
                       {0x70, 0x46, 0x76}, {0x76, 0x40, 0x46}, {0x49, 0x80, 0x80}};
    for (const auto& f : forms)
        EXPECT_EQ(QVTextLayer::ApplyForm(f.from, f.form), f.want)
            << int(f.from) << " " << int(f.form);

    QVSystem::State() = QVSystemState{};
    QVTextLayer t;
    ASSERT_TRUE(t.Create("t", 0, false));
    t.SetAngle(0, 360);
    t.SetAngle(1, -90);
    t.SetAngle(2, 720);
    EXPECT_EQ(t.angles[0], 65535u);
    EXPECT_EQ(static_cast<int32_t>(t.angles[1]), -16383);
    EXPECT_EQ(t.angles[2], 65534u);
    t.SetInterval(1000);
    EXPECT_EQ(t.interval, 60u);
    t.SetInterval(10);
    EXPECT_EQ(t.interval, 0u);
    EXPECT_EQ(t.lineSize, 640.0f);
}

// An empty body changes nothing, not even the click-wait type.
TEST(TextRecord, EmptyBodyDoesNothing) {
    QVTextLayer t;
    ASSERT_TRUE(t.Create("t", 0, false));
    EXPECT_TRUE(t.SetText("", 1, 1, 1));
    EXPECT_EQ(t.clickWaitType, kClickWaitNew);
    EXPECT_TRUE(t.blocks.empty());
}

class TextTable : public ::testing::Test {
  protected:
    void SetUp() override {
        QVDebugLog::Open();
        GetReportFlags() = QVReportFlags{};
        QVSystem::State() = QVSystemState{};
        gdi::test::UseFakeGlyphs();
        ASSERT_TRUE(VeskFont::Initialize());
        QVText::InitDefaultStyle();
    }
    void TearDown() override {
        QVText::ReleaseAll(false);
        QVText::ReleaseDefaultFont();
        VeskFont::Finalize();
        gdi::test::UseRealGlyphs();
        QVDebugLog::Close(false);
    }
};

// A new text copies the style but not the kinsoku sets, the mode, the limits or the indents;
// the default's angles in degrees become angle units.
TEST_F(TextTable, NewTextCopiesTheDefaultStyle) {
    QVTextStyle& s = QVText::DefaultStyle();
    s.angles[0] = 90;
    s.angles[2] = -90;
    s.color = 0x80112233u;
    s.form = 0x70;
    s.interval = 1000;
    s.speed = 50;
    s.tabSize = 8;
    s.topIndent = 12;
    s.hyphenMode = 0;
    s.oidashiLimit = 3;
    QVTextLayer::AddHyphenChars(s.beginLine, "あ");
    QVTextLayer* t = nullptr;
    ASSERT_TRUE(QVText::Create("name", 0, true, false, &t));
    EXPECT_EQ(t->color, 0x80112233u);
    EXPECT_EQ(t->form, 0x70);
    EXPECT_EQ(t->interval, 60u);
    EXPECT_EQ(t->speed, 50u);
    EXPECT_EQ(t->tabSize, 8u);
    EXPECT_EQ(t->font.face, "ＭＳ ゴシック");
    EXPECT_EQ(t->font.size, 25);
    EXPECT_EQ(t->rubyFont.size, 10);
    EXPECT_EQ(t->topIndent, 0.0f);
    EXPECT_EQ(t->hyphenMode, 3);
    EXPECT_EQ(t->oidashiLimit, 0u);
    EXPECT_EQ(t->beginLine, kDefaultBeginLine);
    EXPECT_EQ(t->angles[0], 16383u);
    EXPECT_EQ(t->angles[1], 0u);
    EXPECT_EQ(t->angles[2], static_cast<uint32_t>(-16383));
}

// Leftovers: only the exact "0text" is exempt, "#" names never reported.
TEST_F(TextTable, LeftoversAreReportedByName) {
    for (const char* name : {"0text", "0textx", "#hidden", "b"})
        ASSERT_TRUE(QVText::Create(name, 0, true, false));
    EXPECT_NE(QVText::Search("b"), nullptr);
    EXPECT_EQ(QVText::Search("c"), nullptr);
    QVText::ReleaseAll(true);
    std::string log = QVDebugLog::GetText();
    EXPECT_EQ(log.find("\"0text\""), std::string::npos);
    EXPECT_NE(log.find("テキスト \"0textx\""), std::string::npos);
    EXPECT_NE(log.find("テキスト \"b\""), std::string::npos);
    EXPECT_EQ(log.find("#hidden"), std::string::npos);
    EXPECT_TRUE(QVText::Table().empty());
}

// While "0text" waits for a wait key, the texts after it in name order stand still.
TEST_F(TextTable, AHoldingTextStopsTheOnesAfterIt) {
    QVTextLayer *first = nullptr, *second = nullptr;
    ASSERT_TRUE(QVText::Create("0text", 0, true, false, &first));
    ASSERT_TRUE(QVText::Create("name", 0, true, false, &second));
    QVKeyGroup group;
    for (QVTextLayer* t : {first, second}) {
        QVTextBlock b;
        b.wait = 1;
        b.showAtOnce = 1;
        b.keyWaitArmed = t == first;
        b.waitKeys.Add(&group, kKeyPush);
        t->blocks.push_back(b);  // no characters: the output ends when it is reached
    }
    EXPECT_FALSE(QVText::Execute());
    EXPECT_EQ(first->currentBlock, 1u);
    EXPECT_EQ(second->currentBlock, 0u);
    group.state = kKeyPush;
    EXPECT_FALSE(QVText::Execute());  // the key: fading out
    EXPECT_TRUE(QVText::Execute());
    EXPECT_EQ(second->currentBlock, 1u);
}

}  // namespace
