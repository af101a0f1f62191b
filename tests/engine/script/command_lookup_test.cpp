// Keyword lookups in both phases, the calc fallback and the alias rules.
#include "engine/script/command_lookup.h"

#include <gtest/gtest.h>

#include "engine/script/command.h"
#include "engine/script/reporters.h"

namespace {

class CommandLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GetReportFlags() = {};
        ASSERT_TRUE(QVDebugLog::Open());
        ClearNewCommand();
    }
    void TearDown() override {
        ClearNewCommand();
        DeletePreMainTable();
        QVDebugLog::Close(false);
        GetReportFlags() = {};
    }
};

TEST_F(CommandLookupTest, MainPhase) {
    BuildCommandTable(false);
    EXPECT_FALSE(IsPreMainPhase());
    EXPECT_EQ(GetCommandId("text"), 15);
    EXPECT_EQ(GetCommandId("layer_show"), 155);
    EXPECT_EQ(GetCommandId("TEXT"), kCmdError);  // matched byte for byte
    EXPECT_EQ(GetCommandId("nothing"), kCmdError);
    EXPECT_EQ(FindKeyword("release_only_end"), 603);
    EXPECT_STREQ(GetCommandName(399), "create_window");
    EXPECT_FALSE(IsPreMainCommand(0));  // no pre-main table
}

TEST_F(CommandLookupTest, PreMainPhaseAndCalcFallback) {
    BuildCommandTable(true);
    EXPECT_TRUE(IsPreMainPhase());
    bool calc = true;
    EXPECT_EQ(GetCommandId("create_window", &calc), 399);
    EXPECT_FALSE(calc);
    EXPECT_EQ(GetCommandId("calc", &calc), 7);
    EXPECT_FALSE(calc);
    EXPECT_EQ(GetCommandId("text", &calc), 7);  // a main-phase keyword becomes calc
    EXPECT_TRUE(calc);
    EXPECT_EQ(GetCommandId("a", &calc), 7);
    EXPECT_TRUE(calc);
    EXPECT_TRUE(IsPreMainCommand(442));
    EXPECT_FALSE(IsPreMainCommand(15));
    EXPECT_TRUE(IsResetSkipCommand(400));
    EXPECT_TRUE(IsResetSkipCommand(410));
    EXPECT_FALSE(IsResetSkipCommand(399));
    DeletePreMainTable();
    EXPECT_FALSE(IsResetSkipCommand(400));
    EXPECT_EQ(GetCommandId("text"), 15);
}

// The tables are made once a process; what a start, create_window, a reset and a second start do
// is to open and close the pre-main phase, and the lookups follow it each time. Aliases live
// through it until they are cleared.
TEST_F(CommandLookupTest, PhasesOpenAndCloseAgain) {
    BuildCommandTable(true);
    EXPECT_TRUE(NewCommand("text", "t"));
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        bool calc = false;
        EXPECT_TRUE(IsPreMainPhase());
        EXPECT_EQ(GetCommandId("text", &calc), 7);
        EXPECT_TRUE(calc);
        EXPECT_EQ(GetCommandId("t", &calc), 7);
        EXPECT_TRUE(calc);
        EXPECT_EQ(GetCommandId("window_size", &calc), 400);
        EXPECT_FALSE(calc);
        EXPECT_TRUE(IsResetSkipCommand(400));
        EXPECT_TRUE(IsPreMainCommand(400));
        BuildCommandTable(false);  // leaves an open phase open
        EXPECT_TRUE(IsPreMainPhase());
        DeletePreMainTable();  // create_window
        EXPECT_FALSE(IsPreMainPhase());
        EXPECT_FALSE(IsResetSkipCommand(400));
        EXPECT_FALSE(IsPreMainCommand(400));
        EXPECT_EQ(GetCommandId("text"), 15);
        EXPECT_EQ(GetCommandId("t"), 15);
        EXPECT_EQ(GetCommandId("window_size"), 400);
        BuildCommandTable(false);  // leaves a closed phase closed
        EXPECT_FALSE(IsPreMainPhase());
        BuildCommandTable(true);  // a reset, or the next start
    }
    ClearNewCommand();
    EXPECT_EQ(FindAddedCommand("t"), kCmdError);
    EXPECT_EQ(QVDebugLog::GetText(), "");
}

TEST_F(CommandLookupTest, Aliases) {
    BuildCommandTable(true);
    EXPECT_TRUE(NewCommand("text", "t"));
    EXPECT_TRUE(NewCommand("end", "fin"));
    EXPECT_TRUE(NewCommand("value", "text"));  // an alias equal to a keyword never takes effect
    bool calc = false;
    EXPECT_EQ(GetCommandId("fin", &calc), 442);  // an alias of a pre-main id works in pre-main
    EXPECT_EQ(GetCommandId("t", &calc), 7);      // an alias of a main-phase id is calc there
    EXPECT_TRUE(calc);
    DeletePreMainTable();
    EXPECT_EQ(GetCommandId("t"), 15);
    EXPECT_EQ(GetCommandId("text"), 15);
    EXPECT_EQ(FindAddedCommand("t"), 15);
    EXPECT_EQ(FindAddedCommand("u"), kCmdError);

    EXPECT_EQ(QVDebugLog::GetText(), "");
    EXPECT_TRUE(NewCommand("layer", "t"));  // already defined: warned, the old entry stays
    EXPECT_EQ(FindAddedCommand("t"), 15);
    EXPECT_FALSE(NewCommand("unknown", "u"));
    EXPECT_FALSE(AddCommandAlias(kCmdDone, "u"));
    EXPECT_FALSE(AddCommandAlias(606, "u"));
    EXPECT_EQ(QVDebugLog::GetText(),
              "警告 : コマンド \"t\" は既に定義されています\r\n"
              "エラー : このコマンドは設定できません\r\n"
              "エラー : このコマンドは設定できません\r\n"
              "エラー : このコマンドは設定できません\r\n");

    QVCommandId id = -1;
    std::string name;
    ASSERT_TRUE(QVCommand::GetNewCommand(0, &id, &name));  // name order
    EXPECT_EQ(name, "fin");
    EXPECT_EQ(id, 442);
    ASSERT_TRUE(QVCommand::GetNewCommand(2, &id, &name));
    EXPECT_EQ(name, "text");
    EXPECT_FALSE(QVCommand::GetNewCommand(3, &id, &name));
    EXPECT_NE(QVDebugLog::GetText().find(
                  "QVCommand::GetNewCommand(1) 追加コマンド数より大きい位置を指定した"),
              std::string::npos);
    ClearNewCommand();
    EXPECT_EQ(FindAddedCommand("t"), kCmdError);
}

}  // namespace
