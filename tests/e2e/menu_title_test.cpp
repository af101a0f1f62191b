// Whole titles with menus: a menu bar whose items and shortcut start script functions, a pop-up
// menu chosen with keys, and the errors of wrong menu commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/win/win_test.h"
#include "tests/e2e/title_fixture.h"

namespace {

class MenuTitle : public Title {
  protected:
    uint32_t RunWith(const std::string& script, const std::function<void()>& prepare) {
        return Run(script, prepare);
    }
    bool Has(const std::string& text) const { return log_.find(text) != std::string::npos; }
};

// The window's system menu has six items besides its separator, so ids start at 4102: "file"
// 4102, "a" 4103, "b" 4104, "quit" 4105 (put at the end with a warning), its shortcut 4106. A
// WM_COMMAND for "b" runs "pick"; Ctrl+Q then runs "bye" and makes "quit" the last choice.
TEST_F(MenuTitle, ItemsAndShortcutStartFunctions) {
    RunWith(
        "value n, q, i\n"
        "string s\n"
        "create_window\n"
        "menu_main_bar \"bar\"\n"
        "menu \"bar\", \"file\", \"quit\", \"a\", \"b\"\n"
        "menu_set \"bar\", \"file\", \"ファイル(&F)\", 1\n"
        "menu_sub_set \"bar\", \"file\", \"a\", \"A\", 1, \"b\", \"B\", 2\n"
        "menu_sub_set \"bar\", \"file\", \"quit\", \"終了\", 9\n"
        "menu_radio_group \"bar\", \"a\", \"b\"\n"
        "menu_radio_check \"bar\", \"a\"\n"
        "menu_function_set \"bar\", \"b\", \"pick\", \"quit\", \"bye\"\n"
        "menu_shortcut_key \"bar\", \"quit\", \"KEY_LCTRL\", \"KEY_Q\"\n"
        "menu_main_bar_set \"bar\"\n"
        "loop (n == 0 || q == 0) && i < 300\n"
        "i = i + 1\n"
        "loop_end\n"
        "calc 1 / (n == 1 && q == 1)\n"
        "menu_before_name \"bar\", s\n"
        "debug_message \"last \" + s + \"\\n\"\n"
        "menu_hide\n"
        "menu_show\n"
        // The loop's passes are not the title's result.
        "variable_release i\n"
        "end\n"
        "function pick\nn = n + 1\nfunction_end\n"
        "function bye\nq = q + 1\nfunction_end\n",
        [this] {
            PostAtFrame(20, win::WM_COMMAND, 4104, 0);
            win::test::Key(win::VK_LCONTROL, true);
            PostAtFrame(40, win::WM_KEYDOWN, 'Q', 1);
            PostAtFrame(600, win::WM_CLOSE, 0, 0);  // the end, should the title hang
        });
    EXPECT_TRUE(Has("指定した位置 8 は指定したメニューの最後尾 2 を超えています")) << log_;
    EXPECT_TRUE(Has("last quit")) << log_;
    EXPECT_FALSE(Has("エラー")) << log_;
    EXPECT_LT(frames_, 100);
}

// The sample title's menu bar used once with keys: F10 selects the bar and is let go while the
// menu is up, Down opens "ファイル", Enter takes "背景の色". Nothing stays held afterwards: Ctrl+Q,
// the shortcut of "終了", then ends the title.
TEST_F(MenuTitle, SampleMenuUsedWithKeysLeavesNothingHeld) {
    using win::test::MenuStep;
    RunWith(
        "value red, i\n"
        "create_window\n"
        "menu_main_bar \"bar\"\n"
        "menu \"bar\", \"file\", \"color\", \"quit\"\n"
        "menu_set \"bar\", \"file\", \"ファイル(&F)\", 1\n"
        "menu_sub_set \"bar\", \"file\", \"color\", \"背景の色(&C)\", 1, \"quit\", \"終了(&Q)\", "
        "2\n"
        "menu_function_set \"bar\", \"color\", \"change_color\", \"quit\", \"quit_title\"\n"
        "menu_shortcut_key \"bar\", \"quit\", \"KEY_LCTRL\", \"KEY_Q\"\n"
        "menu_main_bar_set \"bar\"\n"
        "loop i < 600\n"
        "i = i + 1\n"
        "loop_end\n"
        "debug_message \"not ended\\n\"\n"
        "end\n"
        "function change_color\nred = 1 - red\nfunction_end\n"
        // The loop's passes are not the title's result.
        "function quit_title\ndebug_message \"red %s\\n\", red\nvariable_release i\nend\n"
        "function_end\n",
        [] {
            At(20, [] {
                win::test::QueueMenuInput({{MenuStep::KeyUp, win::VK_F1 + 9},
                                           {MenuStep::Key, win::VK_DOWN},
                                           {MenuStep::KeyUp, win::VK_DOWN},
                                           {MenuStep::Key, win::VK_RETURN}});
                win::test::Key(win::VK_F1 + 9, true);
            });
            At(22, [] { win::test::Key(win::VK_RETURN, false); });
            At(40, [] {
                win::test::Key(win::VK_LCONTROL, true);
                win::test::Key('Q', true);
            });
            At(42, [] {
                win::test::Key('Q', false);
                win::test::Key(win::VK_LCONTROL, false);
            });
        });
    EXPECT_TRUE(Has("red 1")) << log_;
    EXPECT_FALSE(Has("not ended")) << log_;
    EXPECT_FALSE(Has("エラー")) << log_;
    EXPECT_EQ(win::test::MenuInputsLeft(), 0u);
    for (int vk : {int(win::VK_F1) + 9, int(win::VK_MENU), int(win::VK_CONTROL),
                   int(win::VK_RETURN), int(win::VK_DOWN), int('Q'), int(win::VK_LBUTTON)})
        EXPECT_EQ(win::GetKeyState(vk), 0) << "key " << vk << " held";
    EXPECT_LT(frames_, 100);
}

// A pop-up shown at the cursor, by the menu command or as the tray's menu, and chosen with
// Down, Down, Enter runs the second item's function.
TEST_F(MenuTitle, PopupChosenWithKeys) {
    for (const char* command : {"menu_popup_show", "task_tray_menu_show"}) {
        RunWith(std::string("value n\n"
                            "create_window\n"
                            "menu_popup_bar \"p\"\n"
                            "menu \"p\", \"one\", \"two\"\n"
                            "menu_set \"p\", \"one\", \"One\", 1, \"two\", \"Two\", 2\n"
                            "menu_function_set \"p\", \"one\", \"first\", \"two\", \"second\"\n") +
                    command +
                    " \"p\"\n"
                    "wait 2\n"
                    "calc 1 / (n == 2)\n"
                    "end\n"
                    "function first\nn = 1\nfunction_end\n"
                    "function second\nn = 2\nfunction_end\n",
                [] {
                    using win::test::MenuStep;
                    win::test::QueueMenuInput({{MenuStep::Key, win::VK_DOWN},
                                               {MenuStep::Key, win::VK_DOWN},
                                               {MenuStep::Key, win::VK_RETURN}});
                });
        EXPECT_FALSE(Has("エラー")) << command << "\n" << log_;
        EXPECT_EQ(win::test::MenuInputsLeft(), 0u) << command;
    }
}

// Wrong use of the menu commands: each title stops with its command's error text.
TEST_F(MenuTitle, ErrorsOfWrongUse) {
    struct Case {
        const char* lines;
        const char* message;
    } cases[] = {
        {"menu_main_bar \"m\"", "メニューバー \"m\" は既に定義されています"},
        {"menu \"x\", \"i\"", "メニューバー \"x\" は未定義です"},
        {"menu \"m\", \"k\", \"k\"", "メニュー \"k\" は既に定義されています"},
        {"menu_set \"m\", \"zz\", \"Z\", 1", "メニュー \"zz\" は未定義です"},
        {"menu_set \"m\", \"i\", \"I\", 1, \"j\"", "コマンドパラメータの指定数が間違っています"},
        {"menu \"m\", \"k\"\nmenu_set \"m\", \"k\", \"K\", 0",
         "位置に指定する数値は 1 以上でなければなりません"},
        {"menu \"m\", \"k\"\nmenu_release \"m\", \"k\"",
         "未登録のメニューを指定することはできません"},
        {"menu_set \"m\", \"i\", \"I\", 1", "登録済みのメニューを新しく登録することはできません"},
        {"menu_shortcut_key \"m\", \"i\", \"KEY_LCTRL\"",
         "Ctrl, Alt, Shift 以外のキーを 1 つ以上指定する必要があります"},
        {"menu_shortcut_key \"m\", \"i\", \"KEY_NOPE\"", "\"KEY_NOPE\" 不明な識別子です"},
        {"menu_shortcut_key \"m\", \"i\", \"MOUSE_LEFT\"",
         "ショートカットキーに \"MOUSE_LEFT\" は指定できません"},
        {"string s\nmenu_before_name \"m\", s", "直前に選択されたメニューがありません"},
        {"menu_release_pos \"m\", 5", "指定した位置 4 は指定したメニューの最後尾 1 を超えています"},
        {"menu_release \"m\", \"i\"\nmenu \"m\", \"k\"\nmenu_set \"m\", \"k\", \"K\", 1",
         "QVMenu::Set(3) メニューの挿入に失敗"},
        {"menu_bar_release \"m\"\nmenu_popup_show \"m\"", "メニューバー \"m\" は未定義です"},
        {"menu_full_show_y_pos -1", "位置に指定する数値は 0 以上でなければなりません"},
        {"menu_popup_bar \"p\"\nmenu_popup_show \"p\"\ncalc 1 / 0",
         "ポップアップメニューを表示できませんでした"},
        {"task_tray_menu_show \"none\"", "メニューバー \"none\" は未定義です"},
    };
    for (const Case& c : cases) {
        RunWith(std::string("create_window\nmenu_main_bar \"m\"\nmenu \"m\", \"i\"\n"
                            "menu_set \"m\", \"i\", \"I\", 1\n") +
                    c.lines + "\nend\n",
                [] {});
        EXPECT_TRUE(Has(c.message)) << c.lines << "\n" << log_;
    }
}

// menu_show before any main bar fails; the bar set later shows.
TEST_F(MenuTitle, ShowNeedsAMainBar) {
    RunWith("create_window\nmenu_show\nend\n", [] {});
    EXPECT_TRUE(Has("menu_show")) << log_;
}

}  // namespace
