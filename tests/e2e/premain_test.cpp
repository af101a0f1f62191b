// The pre-main phase of whole titles: `end` before create_window ends the program without a
// window, a failing create_window does too, and a line that is no pre-main command is an
// expression even when its name is a main-phase keyword that names a variable.
#include "tests/e2e/title_fixture.h"

namespace {

// end before create_window: exit code 0, no frame, and the leftovers still reported.
TEST_F(Title, EndBeforeTheWindow) {
    EXPECT_EQ(Run("value a\nend\ncreate_window\n"), 0u);
    EXPECT_EQ(win::test::LastFrame().count, 0u);
    EXPECT_EQ(
        log_,
        Crlf(Banner("PreMain Script Begin!!") +
             "解放されずに残った変数 \"a\" を自動解放しました。問題なければ無視してください\n"));
}

// A failing create_window ends the program before the window, on an error.
TEST_F(Title, FailingCreateWindowEndsBeforeTheWindow) {
    EXPECT_EQ(Run("create_window 1\nend\n"), 1u);
    EXPECT_EQ(win::test::LastFrame().count, 0u);
    EXPECT_EQ(log_, Crlf(Banner("PreMain Script Begin!!") +
                         Error(1, "コマンドパラメータの指定数が間違っています\n") +
                         Error(1, "create_window コマンドの実行に失敗しました\n")));
}

// A variable may carry a main-phase keyword's name: before create_window its line is a calc
// line and assigns it; the title checks the value itself (a wrong one divides by zero).
TEST_F(Title, KeywordNamedVariableIsAssigned) {
    EXPECT_EQ(Run("value layer_show\nlayer_show = 4\ncalc 1 / (layer_show == 4)\ncreate_window\n"
                  "calc 1 / (layer_show == 4)\nend\n"),
              0u);
    EXPECT_GT(win::test::LastFrame().count, 0u);
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
}

}  // namespace
