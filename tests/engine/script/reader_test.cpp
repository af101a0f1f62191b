// The command reader: parameter access and its internal errors, the end of a script with
// something still open or sought, regions that pass over their lines, the reset skip set, the
// key wait and the result settled at the end of a frame.
#include <string>

#include "engine/script/key_group.h"
#include "engine/script/variable.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class Reader : public ScriptRun {
  protected:
    static std::string Internal(int line, const std::string& message) {
        return "内部エラー : t " + std::to_string(line) + " 行目 " + message;
    }
};

TEST_F(Reader, ParameterAccessReportsWhatIsOutOfRange) {
    Load("x 1 + 2, 3\nend\n");
    ASSERT_EQ(ReadCommandLine(), 0);
    ASSERT_TRUE(QVCommand::DeleteElement());  // the name
    EXPECT_EQ(QVCommand::GetParamCount(), 2u);
    EXPECT_EQ(QVCommand::GetElemSize(0), 3u);
    QVElement e;
    ASSERT_TRUE(QVCommand::GetElement(0, 2, e));
    EXPECT_EQ(e.number, 2);

    const std::string range =
        Internal(1, "GetParamItr(2) 取得開始位置がパラメータサイズを超えた\n");
    EXPECT_FALSE(QVCommand::GetElement(2, 0, e));
    EXPECT_TRUE(
        Logged(range + Internal(1, "QVCommand::GetElement(2) パラメータイテレータ取得に失敗\n")));
    EXPECT_FALSE(QVCommand::GetElement(1, 1, e));
    EXPECT_TRUE(Logged(Internal(1, "QVCommand::GetElement(4) 要素取得位置が最大数を超えた\n")));
    EXPECT_FALSE(QVCommand::GetParameter(2, e));
    EXPECT_TRUE(
        Logged(range + Internal(1, "QVCommand::GetParameter(2) パラメータイテレータ取得に失敗\n")));
    EXPECT_EQ(QVCommand::GetElemSize(5), 0u);
    EXPECT_TRUE(
        Logged(range + Internal(1, "QVCommand::GetElemSize(2) パラメータイテレータ取得に失敗\n")));

    // Removing the last element of a parameter removes the parameter.
    ASSERT_TRUE(QVCommand::DeleteElement());
    ASSERT_TRUE(QVCommand::DeleteElement());
    ASSERT_TRUE(QVCommand::DeleteElement());
    EXPECT_EQ(QVCommand::GetParamCount(), 1u);
    ASSERT_TRUE(QVCommand::DeleteParameter());
    EXPECT_FALSE(QVCommand::DeleteParameter());
    EXPECT_TRUE(
        Logged(Internal(1, "QVCommand::DeleteParameter(2) 削除パラメータ位置が最大数を超えた\n")));
    EXPECT_FALSE(QVCommand::DeleteElement());
    EXPECT_TRUE(Logged(
        range + Internal(1, "QVCommand::DeleteElement(4) パラメータイテレータ取得に失敗\n")));
}

// A line read again is shown as it was read, its names resolved by the tables as they are at
// that reading; what a handler does to the parameters (here what a call by name does: the name
// out, a parameter in front) stays with that reading.
TEST_F(Reader, ALineReadAgainIsReadAnew) {
    Load("x a, 2\nend\n");
    for (int reading = 0; reading < 4; ++reading) {
        SCOPED_TRACE(reading);
        if (reading == 2) {
            QVVariable* a = nullptr;
            ASSERT_TRUE(QVVariable::CreateNormalValue(&a, "a"));
        }
        if (reading == 3) {
            ASSERT_TRUE(AddCommandAlias(CMD_calc, "x"));
        }
        QVScriptList::SetPosition(0);
        const QVReadLine* line = ReadNamedLine();
        ASSERT_NE(line, nullptr);
        const uint8_t a = reading < 2 ? kTypeText : kTypeNumberVariable;
        if (reading < 3) {
            // No command: the name is put back in front of the first parameter.
            EXPECT_EQ(line->id, kCmdError);
            ASSERT_EQ(QVCommand::GetElemSize(0), 2u);
            EXPECT_EQ(QVCommand::PeekElement(0, 0)->text, "x");
            EXPECT_EQ(QVCommand::PeekElement(0, 1)->type, a);
        } else {
            EXPECT_EQ(line->id, CMD_calc);
            ASSERT_EQ(QVCommand::GetElemSize(0), 1u);
            EXPECT_EQ(QVCommand::PeekElement(0, 0)->type, a);
        }
        EXPECT_EQ(QVScriptList::GetCurrent()->second.group_index, 3u);
        ASSERT_EQ(QVCommand::GetParamCount(), 2u);
        ASSERT_TRUE(QVCommand::DeleteElement());
        QVCommand::PushFrontParameter(QVParameter{QVElement{}});
        QVCommand::PushFrontParameter(QVParameter{QVElement{}});
        EXPECT_EQ(QVCommand::GetParamCount(), reading < 3 ? 4u : 3u);
    }
    ClearNewCommand();
}

// Running past the last line names what was still open or sought.
TEST_F(Reader, EndOfScriptNamesWhatIsOpen) {
    Load("value a\n");
    QVCommand::State().blocks.push_back(kBlockIf | kBlockIfRuns);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_TRUE(Logged(Error(1, "\"endif または loop_end\" が見つかりませんでした\n")));

    QVCommand::ResetReader();
    Load("a = 1\nb = 2\n");
    QVCommand::State().searchFunction = "f";
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdSkipped);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdSkipped);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_TRUE(Logged(Error(2, "関数 \"f\" が見つかりませんでした\n")));
}

// Inside a release_only region even the control lines and labels are passed over, and nothing
// runs or is reported; the same inside void.
TEST_F(Reader, ReleaseOnlyPassesOverEveryLine) {
    Load("if 1\nfunction f\nlabel:\nvoid\ncalc 1 / 0\nend\n");
    for (uint32_t kind : {uint32_t{kBlockReleaseOnly}, uint32_t{kBlockVoid}}) {
        QVScriptList::SetPosition(0);
        QVCommand::State().blocks.assign(1, kind);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(QVCommand::ReadCommand(), kCmdSkipped) << i;
        EXPECT_EQ(Log(), "");
    }
}

// After reset the pre-main lines run again without window_size and window_mode.
TEST_F(Reader, ResetSkipsTheWindowSizeAndMode) {
    BuildCommandTable(true);
    QVSystem::State().resetFlag = true;
    Load("window_size 800, 600\nwindow_mode 1\nvalue a\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdSkipped);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdSkipped);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdEnd);
    EXPECT_EQ(Log(), "");
}

// end takes no parameters; with some it reports the count and still ends the script.
TEST_F(Reader, EndWithParametersStillEnds) {
    Load("end 1\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdEnd);
    EXPECT_TRUE(Logged(Error(1, "コマンドパラメータの指定数が間違っています\n")));
}

// With debug_error_ignore a failed command counts as done: the failure notice is itself an
// error, so even a failure that left only a warning lets the script go on.
TEST_F(Reader, ErrorIgnoreGoesOnAfterAnyFailure) {
    QVSystem::State().errorIgnore = true;
    Load("calc \"abc\" / 0\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_TRUE(Logged(Error(1, "calc コマンドの実行に失敗しました\n")));
    EXPECT_FALSE(GetReportFlags().script_error);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdEnd);
}

// A word that names a variable is a reference in parameters, but the keyword of a line is
// matched as written, so a variable may share a command's name.
TEST_F(Reader, VariablesNamedLikeKeywords) {
    EXPECT_EQ(RunAll("value layer\ncalc layer = 2\ncalc 1 / (layer == 2)\nend\n"), kCmdEnd)
        << Log();
    QVVariable* v;
    ASSERT_TRUE(QVVariable::Search("layer", &v));
    EXPECT_EQ(*v->Number(), 2);
}

// The key wait: the first entry whose group reaches its state, bits 4 and 5 aside, ends it;
// with hold, input stays frozen. The frame then reads nothing while the wait is pending.
TEST_F(Reader, KeyWait) {
    QVKeyGroup a, b;
    auto& r = QVCommand::State();
    EXPECT_TRUE(QVCommand::CheckWaitKey());  // no wait
    r.keyWaitActive = true;
    r.waitKeys = {{&a, 2}, {&b, 4}};
    a.state = 1;
    b.state = 1;
    EXPECT_FALSE(QVCommand::CheckWaitKey());

    Load("value n\nend\n");
    QVSystem::ExeScript();
    QVVariable* v;
    EXPECT_FALSE(QVVariable::Search("n", &v));  // gate closed: nothing read
    EXPECT_EQ(QVSystem::GetStatus(), 0u);

    b.state = 4 | 0x30;
    r.keyWaitHold = true;
    EXPECT_TRUE(QVCommand::CheckWaitKey());
    EXPECT_FALSE(r.keyWaitActive);
    EXPECT_FALSE(QVSystem::State().inputUpdate);

    EXPECT_TRUE(QVCommand::DeleteWaitKey(&a));
    EXPECT_FALSE(QVCommand::DeleteWaitKey(&a));
    bool active, hold;
    std::vector<QVWaitKey> list;
    QVCommand::GetWaitKeyState(active, list, hold);
    EXPECT_FALSE(active);
    EXPECT_TRUE(hold);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].group, &b);
    QVCommand::ClearWaitKey();
    QVCommand::GetWaitKeyState(active, list, hold);
    EXPECT_TRUE(list.empty());
}

// A result that is none of done, end and error is refused at the end of the frame.
TEST_F(Reader, ExeCommandRefusesOtherResults) {
    EXPECT_TRUE(QVCommand::ExeCommand(kCmdDone));
    EXPECT_FALSE(QVCommand::ExeCommand(kCmdError));
    EXPECT_FALSE(QVCommand::ExeCommand(kCmdSkipped));
    EXPECT_EQ(Log(), "内部エラー : QVCommand::ExeCommand(2) 不適切な実行コマンドが送られた\n");
}

}  // namespace
