// Menu commands read from scripts over a headless window: the menus they build compared item by
// item with the window module's menus, command ids, radio groups and states, deletion, the
// system menu's copy and aliases, dispatch to functions, and the full-screen rule for the bar.
#include <string>
#include <vector>

#include "engine/widgets/menu.h"
#include "platform/win/win_test.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

class MenuCommands : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        win::test::Reset();
        win::WNDCLASS wc;
        wc.procedure = win::DefWindowProc;
        wc.className = "qv-menu-commands";
        ASSERT_NE(win::RegisterClass(wc), 0);
        window_ = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, 320, 240, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        QVSystem::State().window = window_;
        QVMenuMgr::Reset();
        ASSERT_TRUE(CopySystemMenu());
    }
    void TearDown() override {
        QVMenuMgr::ReleaseAll(false);
        QVSystem::State().window = nullptr;
        ScriptRun::TearDown();
        win::test::Reset();
    }

    // Runs every line; each must succeed.
    void Run(const std::string& lines) {
        RunLines(lines);
        EXPECT_EQ(Log(), "");
    }

    QVMenuBar* Bar(const char* name) {
        QVMenuBar* bar = QVMenuMgr::SearchBar(name);
        EXPECT_NE(bar, nullptr) << name;
        return bar;
    }
    QVMenu* Item(const char* bar, const char* name) {
        QVMenu* item = QVMenuMgr::SearchMenu(Bar(bar), name);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // The window module's menu as "text:id:type:state" per item, sub-menus in brackets.
    static std::string Dump(win::HMENU menu, int depth = 0) {
        std::string out;
        int n = win::GetMenuItemCount(menu);
        for (int i = 0; i < n; ++i) {
            char text[64] = {};
            win::MENUITEMINFO info;
            info.mask = win::MIIM_STRING | win::MIIM_ID | win::MIIM_FTYPE | win::MIIM_STATE |
                        win::MIIM_SUBMENU;
            info.typeData = text;
            info.cch = sizeof text;
            win::GetMenuItemInfoA(menu, uint32_t(i), true, &info);
            if (i) out += " ";
            out += std::string(text) + ":" + std::to_string(info.id) + ":" +
                   std::to_string(info.type) + ":" + std::to_string(info.state);
            if (info.subMenu && depth < 8) out += "[" + Dump(info.subMenu, depth + 1) + "]";
        }
        return out;
    }

    win::HWND window_ = nullptr;
};

// The six system-menu items besides its separator use up ids 4096 to 4101: the first item
// inserted gets 4102, a shortcut made next 4103, the next item 4104. Items inserted at
// positions 1, 1, 1 come out third, second, first, with positions 0, 1, 2.
TEST_F(MenuCommands, IdsPositionsAndSubMenus) {
    const std::string lines =
        "menu_main_bar \"m\"\n"
        "menu \"m\", \"a\", \"b\", \"c\", \"s\"\n"
        "menu_set \"m\", \"a\", \"A\", 1\n"
        "menu_shortcut_key \"m\", \"a\", \"KEY_LCTRL\", \"KEY_S\"\n"
        "menu_set \"m\", \"b\", \"B\", 1, \"c\", \"C\", 1\n"
        "menu_sub_set \"m\", \"c\", \"s\", \"S\", 1\n"
        "menu_separator_sub_set \"m\", \"c\", 1\n"
        "menu_separator_set \"m\", 2\n";
    Load(lines + "end\n");
    Run(lines);
    QVMenuBar* m = Bar("m");
    EXPECT_EQ(Dump(m->handle), "C:4105:0:0[:0:2048:0 S:4106:0:0] :0:2048:0 B:4104:0:0 A:4102:0:0");
    ASSERT_EQ(m->top.size(), 4u);
    EXPECT_EQ(m->top[0]->name, "c");
    EXPECT_EQ(m->top[2]->name, "b");
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m->top[i]->position, i);
    EXPECT_EQ(Item("m", "s")->position, 1u);
    EXPECT_EQ(Item("m", "a")->shortcut, 4103u);
    win::ACCEL a;
    ASSERT_TRUE(QVMenuMgr::GetAccelerator(0, a));
    EXPECT_EQ(a.virt, 9);
    EXPECT_EQ(a.key, 'S');
    EXPECT_EQ(a.cmd, 4103);
    EXPECT_EQ(QVMenuMgr::NextId(), 4107u);
}

// Valid, invalid, check and uncheck set the item's state bits; a radio check marks one member
// of the group; a chosen item takes the mark before its function runs, a shortcut leaves it.
TEST_F(MenuCommands, StatesAndRadioGroups) {
    const std::string lines =
        "menu_popup_bar \"p\"\n"
        "menu \"p\", \"x\", \"y\", \"z\"\n"
        "menu_set \"p\", \"x\", \"X\", 1, \"y\", \"Y\", 2, \"z\", \"Z\", 3\n"
        "menu_radio_group \"p\", \"x\", \"y\", \"z\"\n"
        "menu_radio_check \"p\", \"x\"\n"
        "menu_shortcut_key \"p\", \"z\", \"KEY_F1\"\n"
        "menu_invalid \"p\", \"y\"\n";
    Load(lines + "end\n");
    Run(lines);
    QVMenuBar* p = Bar("p");
    EXPECT_EQ(Dump(p->handle), "X:4102:512:8 Y:4103:0:3 Z:4104:0:0");
    QVMenuMgr::Push(4104);
    EXPECT_EQ(Dump(p->handle), "X:4102:512:0 Y:4103:0:3 Z:4104:512:8");
    EXPECT_EQ(p->last, Item("p", "z"));
    QVMenuMgr::PushShortCut(Item("p", "z")->shortcut);
    QVMenuMgr::Push(4102);
    QVMenuMgr::PushShortCut(Item("p", "z")->shortcut);
    EXPECT_EQ(Dump(p->handle), "X:4102:512:8 Y:4103:0:3 Z:4104:512:0");
    EXPECT_EQ(p->last, Item("p", "z"));
    Load("menu_valid \"p\", \"y\"\nmenu_check \"p\", \"y\"\nmenu_uncheck \"p\", \"x\"\nend\n");
    Run("1\n2\n3\n");
    EXPECT_EQ(Dump(p->handle), "X:4102:0:0 Y:4103:0:8 Z:4104:512:0");
}

// Deleting an item takes its sub-menu; deleting the last one destroys the bar's menu, so a later
// insertion fails; releasing the main bar takes it off the window.
TEST_F(MenuCommands, DeletingItemsAndBars) {
    const std::string lines =
        "menu_main_bar \"m\"\n"
        "menu \"m\", \"a\", \"b\", \"c\", \"d\"\n"
        "menu_set \"m\", \"a\", \"A\", 1, \"b\", \"B\", 2\n"
        "menu_sub_set \"m\", \"a\", \"c\", \"C\", 1, \"d\", \"D\", 2\n"
        "menu_main_bar_set \"m\"\n"
        "menu_release_sub_pos \"m\", \"a\", 1\n"
        "menu_release \"m\", \"a\"\n";
    Load(lines + "end\n");
    Run(lines);
    QVMenuBar* m = Bar("m");
    EXPECT_EQ(Dump(m->handle), "B:4103:0:0");
    EXPECT_EQ(m->items.size(), 1u);
    EXPECT_EQ(win::GetMenu(window_), m->handle);
    Load("menu_release_pos \"m\", 1\nmenu \"m\", \"e\"\nmenu_set \"m\", \"e\", \"E\", 1\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(m->handle, nullptr);
    EXPECT_EQ(win::GetMenu(window_), nullptr);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_NE(Log().find("QVMenu::Set(3) メニューの挿入に失敗"), std::string::npos) << Log();
    Load("menu_bar_release \"m\"\nmenu_show\nend\n");
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(QVMenuMgr::MainBar(), nullptr);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
}

// Items added to a system-menu alias go into the window's system menu; the reset gives the
// default menu back, copies it anew (six more ids) and keeps the alias.
TEST_F(MenuCommands, SystemMenuAliases) {
    const std::string lines =
        "menu_system_bar \"sys\"\n"
        "menu \"sys\", \"about\"\n"
        "menu_set \"sys\", \"about\", \"About\", 1\n";
    Load(lines + "end\n");
    Run(lines);
    win::HMENU system = win::GetSystemMenu(window_, false);
    EXPECT_EQ(win::GetMenuItemCount(system), 8);
    EXPECT_EQ(Dump(system).substr(0, 15), "About:4102:0:0 ");
    Load("menu_system_menu_reset\nend\n");
    Run("1\n");
    system = win::GetSystemMenu(window_, false);
    EXPECT_EQ(win::GetMenuItemCount(system), 7);
    EXPECT_EQ(Bar("sys"), Bar("#sys_menu_cpy"));
    EXPECT_EQ(QVMenuMgr::NextId(), 4103u + 6u);
    // A system command reaches the functions of the copy's items once, not once per alias.
    bool alias = false;
    ASSERT_TRUE(QVMenuMgr::IsSystemMenuCopy(Bar("sys"), alias));
    EXPECT_TRUE(alias);
    EXPECT_TRUE(QVMenuMgr::Push(win::SC_CLOSE));
    ASSERT_NE(Bar("sys")->last, nullptr);
    EXPECT_EQ(Bar("sys")->last->info.id, win::SC_CLOSE);
}

// An item that the Windows menu no longer holds cannot be deleted: each way of deleting names
// its own place, the one by position, the one by sub-menu position and the one by name, also when
// it is an item of the sub-menu below that fails.
TEST_F(MenuCommands, EachWayOfDeletingNamesItsOwnFailure) {
    const struct {
        const char* gone;  // the item taken out of the Windows menu behind the records
        const char* line;
        const char* tag;
    } cases[] = {
        {"q", "menu_release_pos \"m\", 2", "QVMenu::Delete3(10) メニューの削除に失敗"},
        {"g", "menu_release_pos \"m\", 1", "QVMenu::Delete3(6) サブメニューの削除に失敗"},
        {"g", "menu_release_sub_pos \"m\", \"c\", 1", "QVMenu::Delete2(10) メニューの削除に失敗"},
        {"g", "menu_release_sub_pos \"m\", \"p\", 1",
         "QVMenu::Delete2(8) サブメニューの削除に失敗"},
        {"q", "menu_release \"m\", \"q\"", "QVMenu::Delete(9) メニューの削除に失敗"},
        {"g", "menu_release \"m\", \"g\"", "QVMenu::Delete(11) メニューの削除に失敗"},
        {"g", "menu_release \"m\", \"p\"", "QVMenu::Delete(3) サブメニューの削除に失敗"},
    };
    const std::string lines =
        "menu_main_bar \"m\"\n"
        "menu \"m\", \"p\", \"q\", \"c\", \"g\"\n"
        "menu_set \"m\", \"p\", \"P\", 1, \"q\", \"Q\", 2\n"
        "menu_sub_set \"m\", \"p\", \"c\", \"C\", 1\n"
        "menu_sub_set \"m\", \"c\", \"g\", \"G\", 1\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QVMenuMgr::ReleaseAll(false);
        QVMenuMgr::Reset();
        ASSERT_TRUE(CopySystemMenu());
        Load(lines + c.line + "\nend\n");
        RunLines(lines);
        QVMenu* gone = Item("m", c.gone);
        ASSERT_TRUE(win::DeleteMenu(gone->parent, gone->position, win::MF_BYPOSITION));
        const size_t before = Log().size();
        EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
        const std::string logged = Log().substr(before);
        EXPECT_NE(logged.find(c.tag), std::string::npos) << logged;
    }
}

// A bar's menus go 64 levels deep: an item or a separator under the 64th level is refused with
// its message, and the item there gets no sub-menu.
TEST_F(MenuCommands, SubMenusStopAtTheDepthLimit) {
    std::string lines =
        "menu_popup_bar \"p\"\n"
        "menu \"p\", \"m0\", \"deep\"\n"
        "menu_set \"p\", \"m0\", \"M\", 1\n";
    for (int n = 1; n < QVMenuMgr::kMaxDepth; ++n) {
        const std::string parent = "\"m" + std::to_string(n - 1) + "\"";
        const std::string item = "\"m" + std::to_string(n) + "\"";
        lines += "menu \"p\", " + item + "\nmenu_sub_set \"p\", " + parent + ", " + item +
                 ", \"M\", 1\n";
    }
    for (const char* line : {"menu_sub_set \"p\", \"m63\", \"deep\", \"D\", 1",
                             "menu_separator_sub_set \"p\", \"m63\", 1"}) {
        SCOPED_TRACE(line);
        QVMenuMgr::ReleaseAll(false);
        QVMenuMgr::Reset();
        ASSERT_TRUE(CopySystemMenu());
        Load(lines + line + "\nend\n");
        RunLines(lines);
        const size_t before = Log().size();
        EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
        const std::string logged = Log().substr(before);
        EXPECT_NE(logged.find("メニューは 64 階層までです。これより深いサブメニューは作れません"),
                  std::string::npos)
            << logged;
        EXPECT_FALSE(Item("p", "m63")->hasSub);
    }
}

// Full screen: over the menu or the caption the bar is drawn (flag set), elsewhere hidden;
// the top rows up to the show limit draw it too. In window mode nothing changes.
TEST_F(MenuCommands, FullScreenRule) {
    QVMenuMgr::SetMenuShown(true);
    QVMenuMgr::OnSetCursor(win::HTCLIENT);
    EXPECT_TRUE(QVMenuMgr::FullScreenMenuFlag());  // window mode
    QVSystem::State().screenMode = 2;
    QVMenuMgr::SetMenuShown(false);
    struct Step {
        int hit;  // hit-test code, or -1: ShowFullScreen
        bool flag;
    } steps[] = {{win::HTCLIENT, false},
                 {win::HTMENU, true},
                 {win::HTMENU, true},
                 {win::HTCLIENT, false},
                 {win::HTCAPTION, true},
                 {win::HTCLIENT, false},
                 {-1, true},
                 {win::HTCLIENT, false}};
    for (const Step& s : steps) {
        if (s.hit < 0)
            QVMenuMgr::ShowFullScreen();
        else
            QVMenuMgr::OnSetCursor(uint32_t(s.hit));
        EXPECT_EQ(QVMenuMgr::FullScreenMenuFlag(), s.flag) << s.hit;
    }
    QVSystem::State().screenMode = 0;
}

// After the copy of the system menu is gone, commands from the window run nothing and report it.
TEST_F(MenuCommands, PushWithoutSystemCopy) {
    QVMenuMgr::ReleaseAll(false);
    EXPECT_FALSE(QVMenuMgr::Push(4102));
    EXPECT_NE(Log().find("QVMenuMgr::Push(2) システムメニューのコピーチェックに失敗"),
              std::string::npos);
}

}  // namespace
