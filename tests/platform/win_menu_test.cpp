// The window module's menus: items inserted, changed and deleted, the menu bar's strip, a
// tracked pop-up driven by keys and clicks, the system menu on Alt+Space, accelerators, and the
// drawn bar with an open pop-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/win_test.h"

namespace {

using win::test::MenuStep;

std::vector<win::MSG> g_seen;

win::LRESULT Recorder(win::HWND w, uint32_t m, win::WPARAM wp, win::LPARAM lp) {
    if (m == win::WM_COMMAND || m == win::WM_SYSCOMMAND) g_seen.push_back(win::MSG{w, m, wp, lp});
    return win::DefWindowProc(w, m, wp, lp);
}

class WinMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        g_seen.clear();
        win::WNDCLASS wc;
        wc.procedure = Recorder;
        wc.className = "qv-menu-test";
        ASSERT_NE(win::RegisterClass(wc), 0);
        window_ = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 10, 20, 160, 120, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { win::test::Reset(); }

    static void Add(win::HMENU menu, uint32_t pos, const char* text, uint32_t id, uint32_t type = 0,
                    win::HMENU sub = nullptr) {
        win::MENUITEMINFO info;
        info.mask = win::MIIM_STATE | win::MIIM_ID | win::MIIM_FTYPE | win::MIIM_STRING;
        if (sub) info.mask |= win::MIIM_SUBMENU;
        info.type = type;
        info.id = id;
        info.subMenu = sub;
        std::string t = text;
        info.typeData = t.data();
        ASSERT_TRUE(win::InsertMenuItemA(menu, pos, true, &info));
    }
    static std::string Text(win::HMENU menu, uint32_t pos) {
        char buf[64] = {};
        win::MENUITEMINFO info;
        info.mask = win::MIIM_STRING;
        info.typeData = buf;
        info.cch = sizeof buf;
        EXPECT_TRUE(win::GetMenuItemInfoA(menu, pos, true, &info));
        return buf;
    }
    static uint32_t State(win::HMENU menu, uint32_t id) {
        win::MENUITEMINFO info;
        info.mask = win::MIIM_STATE;
        EXPECT_TRUE(win::GetMenuItemInfoA(menu, id, false, &info));
        return info.state;
    }
    // Pumps the queue, so posted commands reach the procedure.
    void Pump() {
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
    // A pop-up "open, (sep), save, more >" whose "more" holds "a", "b".
    win::HMENU Sample() {
        win::HMENU sub = win::CreatePopupMenu();
        Add(sub, 0, "a", 201);
        Add(sub, 1, "b", 202);
        win::HMENU menu = win::CreatePopupMenu();
        Add(menu, 0, "&Open", 101);
        Add(menu, 1, "", 0, win::MFT_SEPARATOR);
        Add(menu, 2, "&Save\tCtrl+S", 102);
        Add(menu, 3, "&More", 103, 0, sub);
        return menu;
    }
    win::HWND window_ = nullptr;
};

// Insertions by position (past the end appends), state and text changes by command id (found in
// sub-menus too), and deletion, which takes the sub-menu with it.
TEST_F(WinMenu, ItemsInsertChangeAndDelete) {
    win::HMENU menu = Sample();
    ASSERT_EQ(win::GetMenuItemCount(menu), 4);
    Add(menu, 99, "end", 104);
    EXPECT_EQ(Text(menu, 4), "end");
    EXPECT_EQ(Text(menu, 0), "&Open");
    win::MENUITEMINFO info;
    info.mask = win::MIIM_STATE;
    info.state = win::MFS_CHECKED | win::MFS_GRAYED;
    ASSERT_TRUE(win::SetMenuItemInfoA(menu, 202, false, &info));  // in the sub-menu
    EXPECT_EQ(State(menu, 202), win::MFS_CHECKED | win::MFS_GRAYED);
    win::HMENU sub = win::GetSubMenu(menu, 3);
    ASSERT_TRUE(win::IsMenu(sub));
    EXPECT_FALSE(win::SetMenuItemInfoA(menu, 999, false, &info));
    ASSERT_TRUE(win::DeleteMenu(menu, 103, win::MF_BYCOMMAND));
    EXPECT_FALSE(win::IsMenu(sub));
    EXPECT_EQ(win::GetMenuItemCount(menu), 4);
    ASSERT_TRUE(win::DeleteMenu(menu, 0, win::MF_BYPOSITION));
    EXPECT_EQ(Text(menu, 0), "");
    EXPECT_TRUE(win::DestroyMenu(menu));
    EXPECT_EQ(win::GetMenuItemCount(menu), -1);
    EXPECT_FALSE(win::InsertMenuItemA(menu, 0, true, &info));
}

// A menu bar adds its strip above the client area: the client keeps its size, the window grows.
TEST_F(WinMenu, MenuBarStripKeepsTheClientSize) {
    win::RECT client{}, outer{}, outer2{}, client2{};
    win::GetClientRect(window_, &client);
    win::GetWindowRect(window_, &outer);
    win::HMENU bar = win::CreateMenu();
    Add(bar, 0, "File", 1);
    ASSERT_TRUE(win::SetMenu(window_, bar));
    EXPECT_EQ(win::GetMenu(window_), bar);
    win::GetClientRect(window_, &client2);
    win::GetWindowRect(window_, &outer2);
    EXPECT_EQ(client2.right, client.right);
    EXPECT_EQ(client2.bottom, client.bottom);
    EXPECT_EQ(outer2.bottom - outer2.top, outer.bottom - outer.top + 19);
    ASSERT_TRUE(win::SetMenu(window_, nullptr));
    win::GetWindowRect(window_, &outer2);
    EXPECT_EQ(outer2.bottom - outer2.top, outer.bottom - outer.top);
}

// A tracked pop-up: keys move past the separator and into the sub-menu, clicks choose, Escape
// and a click outside cancel, a grayed item is not chosen; the choice is posted as WM_COMMAND.
TEST_F(WinMenu, TrackedPopupReturnsTheChosenItem) {
    win::HMENU menu = Sample();
    struct Case {
        const char* what;
        std::vector<MenuStep> steps;
        int chosen;
    } cases[] = {
        {"down twice skips the separator",
         {{MenuStep::Key, win::VK_DOWN},
          {MenuStep::Key, win::VK_DOWN},
          {MenuStep::Key, win::VK_RETURN}},
         102},
        {"up wraps to the last, right opens it",
         {{MenuStep::Key, win::VK_UP},
          {MenuStep::Key, win::VK_RIGHT},
          {MenuStep::Key, win::VK_DOWN},
          {MenuStep::Key, win::VK_RETURN}},
         202},
        {"escape closes the sub-menu, then the menu",
         {{MenuStep::Key, win::VK_UP},
          {MenuStep::Key, win::VK_RIGHT},
          {MenuStep::Key, win::VK_ESCAPE},
          {MenuStep::Key, win::VK_ESCAPE}},
         0},
        {"a marked letter", {{MenuStep::Key, 'S'}}, 102},
        {"a click on the first item",
         {{MenuStep::Down, 0, 15, 15}, {MenuStep::Up, 0, 15, 15}},
         101},
        {"a click outside", {{MenuStep::Down, 0, 150, 110}}, 0},
        {"no input left", {{MenuStep::Key, win::VK_DOWN}}, 0},
    };
    for (const Case& c : cases) {
        win::test::QueueMenuInput(c.steps);
        int id = win::TrackPopupMenu(menu, win::TPM_RETURNCMD, 10 + 2, 20 + 2 + 19 + 2, 0, window_,
                                     nullptr);
        EXPECT_EQ(id, c.chosen) << c.what;
        EXPECT_EQ(win::test::MenuInputsLeft(), 0u) << c.what;
    }
    // Grayed: Enter on it does nothing, and the menu ends without input.
    win::MENUITEMINFO info;
    info.mask = win::MIIM_STATE;
    info.state = win::MFS_GRAYED;
    win::SetMenuItemInfoA(menu, 101, false, &info);
    win::test::QueueMenuInput({{MenuStep::Key, win::VK_DOWN}, {MenuStep::Key, win::VK_RETURN}});
    win::POINT p{0, 0};
    win::ClientToScreen(window_, &p);
    EXPECT_EQ(win::TrackPopupMenu(menu, win::TPM_RETURNCMD, p.x, p.y, 0, window_, nullptr), 0);
    // Without TPM_RETURNCMD the choice is posted.
    win::test::QueueMenuInput({{MenuStep::Key, 'S'}});
    EXPECT_EQ(win::TrackPopupMenu(menu, 0, p.x, p.y, 0, window_, nullptr), 1);
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, win::WM_COMMAND);
    EXPECT_EQ(g_seen[0].wParam, 102u);
    // An empty or destroyed menu cannot be shown.
    win::HMENU empty = win::CreatePopupMenu();
    EXPECT_EQ(win::TrackPopupMenu(empty, 0, p.x, p.y, 0, window_, nullptr), 0);
    win::DestroyMenu(empty);
    EXPECT_EQ(win::TrackPopupMenu(empty, 0, p.x, p.y, 0, window_, nullptr), 0);
}

// A chain of sub-menus deeper than the loop opens ends without a fault.
TEST_F(WinMenu, DeepSubMenuChainIsSafe) {
    win::HMENU inner = win::CreatePopupMenu();
    Add(inner, 0, "leaf", 7);
    for (int i = 0; i < 100; ++i) {
        win::HMENU outer = win::CreatePopupMenu();
        Add(outer, 0, "deeper", 0, 0, inner);
        inner = outer;
    }
    std::vector<MenuStep> steps(200, MenuStep{MenuStep::Key, win::VK_RIGHT});
    steps.push_back({MenuStep::Key, win::VK_RETURN});
    win::test::QueueMenuInput(steps);
    EXPECT_EQ(win::TrackPopupMenu(inner, win::TPM_RETURNCMD, 0, 0, 0, window_, nullptr), 0);
    EXPECT_TRUE(win::DestroyMenu(inner));
}

// Alt+Space opens the system menu; its choice arrives as WM_SYSCOMMAND. A click on the menu
// strip opens the bar, and a bar item is chosen as WM_COMMAND.
TEST_F(WinMenu, SystemMenuOnAltSpaceAndBarByClick) {
    win::HMENU system = win::GetSystemMenu(window_, false);
    ASSERT_TRUE(win::IsMenu(system));
    EXPECT_EQ(win::GetMenuItemCount(system), 7);
    win::test::QueueMenuInput({{MenuStep::Key, 'C'}});
    win::test::Key(win::VK_MENU, true);
    win::test::Key(win::VK_SPACE, true);
    Pump();
    win::test::Key(win::VK_SPACE, false);
    win::test::Key(win::VK_MENU, false);
    Pump();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().message, win::WM_SYSCOMMAND);
    EXPECT_EQ(g_seen.back().wParam & 0xFFF0, win::SC_CLOSE);
    EXPECT_FALSE(win::IsWindow(window_));  // the close took effect
}

TEST_F(WinMenu, BarOpenedByAClickOnTheStrip) {
    win::HMENU file = win::CreatePopupMenu();
    Add(file, 0, "New", 11);
    Add(file, 1, "Quit", 12);
    win::HMENU bar = win::CreateMenu();
    Add(bar, 0, "File", 10, 0, file);
    win::SetMenu(window_, bar);
    win::test::QueueMenuInput(
        {{MenuStep::Move, 0, 12, 12}, {MenuStep::Move, 0, 12, 30}, {MenuStep::Up, 0, 12, 30}});
    win::test::MouseButton(0, true, 10, -8);  // on the strip
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, win::WM_COMMAND);
    EXPECT_EQ(g_seen[0].wParam, 12u);
}

// Accelerators: the key with exactly its modifiers becomes WM_COMMAND; other keys pass.
TEST_F(WinMenu, AcceleratorsTranslateKeyStrokes) {
    win::ACCEL entries[] = {{win::FVIRTKEY | win::FCONTROL, 'S', 5000},
                            {win::FVIRTKEY, win::VK_F1, 5001}};
    win::HACCEL table = win::CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(win::CopyAcceleratorTableA(table, nullptr, 0), 2);
    struct Case {
        std::vector<uint32_t> held;
        uint32_t key;
        int id;  // 0: not translated
    } cases[] = {
        {{win::VK_LCONTROL}, 'S', 5000},
        {{}, 'S', 0},
        {{win::VK_LCONTROL, 0xA0}, 'S', 0},  // Ctrl+Shift+S is another shortcut
        {{}, win::VK_F1, 5001},
        {{win::VK_LCONTROL}, win::VK_F1, 0},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        for (uint32_t k : c.held) win::test::Key(k, true);
        win::test::Key(c.key, true);
        int translated = 0;
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (win::TranslateAccelerator(window_, table, &msg))
                ++translated;
            else
                win::DispatchMessage(&msg);
        }
        for (uint32_t k : c.held) win::test::Key(k, false);
        win::test::Key(c.key, false);
        Pump();
        EXPECT_EQ(translated, c.id ? 1 : 0) << c.key;
        if (c.id) {
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(win::LOWORD(g_seen[0].wParam), c.id);
        } else {
            EXPECT_TRUE(g_seen.empty());
        }
    }
    EXPECT_TRUE(win::DestroyAcceleratorTable(table));
    EXPECT_FALSE(win::DestroyAcceleratorTable(table));
}

// The bar opened by F10 only selects its first item (no menu drops open); Right moves along the
// bar with nothing open, Down opens the menu under the selected item. One Escape on a menu of
// the bar ends the loop, whether the bar came from F10 or from a click on the strip.
TEST_F(WinMenu, BarFromF10AndOneEscape) {
    win::HMENU file = Sample();
    win::HMENU help = win::CreatePopupMenu();
    Add(help, 0, "&About", 301);
    win::HMENU bar = win::CreateMenu();
    Add(bar, 0, "&File", 1, 0, file);
    Add(bar, 1, "&Help", 2, 0, help);
    win::SetMenu(window_, bar);
    struct Case {
        const char* what;
        std::vector<MenuStep> steps;
        uint32_t chosen;
        size_t left;  // inputs the loop did not take
    } cases[] = {
        {"F10 then Enter opens the menu, Enter takes its first item",
         {{MenuStep::Key, win::VK_RETURN}, {MenuStep::Key, win::VK_RETURN}},
         101,
         0},
        {"Right moves along the bar, Down opens Help",
         {{MenuStep::Key, win::VK_RIGHT},
          {MenuStep::Key, win::VK_DOWN},
          {MenuStep::Key, win::VK_RETURN}},
         301,
         0},
        {"one Escape on the open menu ends the loop",
         {{MenuStep::Key, win::VK_DOWN},
          {MenuStep::Key, win::VK_ESCAPE},
          {MenuStep::Key, win::VK_DOWN}},
         0,
         1},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        win::test::QueueMenuInput(c.steps);
        win::SendMessage(window_, win::WM_SYSCOMMAND, win::SC_KEYMENU, 0);
        Pump();
        EXPECT_EQ(win::test::MenuInputsLeft(), c.left) << c.what;
        std::vector<win::WPARAM> commands;
        for (const win::MSG& m : g_seen)
            if (m.message == win::WM_COMMAND) commands.push_back(m.wParam);
        EXPECT_EQ(commands,
                  c.chosen ? std::vector<win::WPARAM>{c.chosen} : std::vector<win::WPARAM>{})
            << c.what;
    }
    // The Down left over opens and the loop ends without more input.
    win::SendMessage(window_, win::WM_SYSCOMMAND, win::SC_KEYMENU, 0);
    ASSERT_EQ(win::test::MenuInputsLeft(), 0u);
    // F10 alone: the picture before the first input shows File selected and no menu open.
    win::RECT client{};
    win::GetClientRect(window_, &client);
    const int w = client.right;
    std::vector<uint32_t> frame(size_t(w) * size_t(client.bottom), 0xFF204060);
    win::PresentFrame(window_, frame.data(), w, client.bottom, w * 4);
    win::test::QueueMenuInput({{MenuStep::Key, win::VK_ESCAPE}});
    win::SendMessage(window_, win::WM_SYSCOMMAND, win::SC_KEYMENU, 0);
    win::test::Frame f = win::test::MenuPicture();
    ASSERT_EQ(f.width, w);
    EXPECT_EQ(f.pixels[size_t(5 * w + 2)], 0xFF3070C0u) << "File selected on the strip";
    EXPECT_EQ(f.pixels[size_t((19 + 10) * w + 5)], 0xFF204060u) << "no menu under it";
    // A click on the strip opens File; one Escape gives the window back.
    win::test::QueueMenuInput({{MenuStep::Key, win::VK_ESCAPE}, {MenuStep::Key, win::VK_DOWN}});
    win::POINT p{5, -10};
    win::ClientToScreen(window_, &p);
    win::SendMessage(window_, win::WM_NCLBUTTONDOWN, win::HTMENU, win::MAKELPARAM(p.x, p.y));
    EXPECT_EQ(win::test::MenuInputsLeft(), 1u);
}

// Alt and a letter open the bar's menu whose caption marks that letter with '&', its first item
// selected; an item of the bar without a menu is chosen at once; a letter that no caption marks
// opens nothing.
TEST_F(WinMenu, AltAndALetterOpenTheMenuOfThatLetter) {
    win::HMENU file = Sample();
    win::HMENU help = win::CreatePopupMenu();
    Add(help, 0, "&About", 301);
    win::HMENU bar = win::CreateMenu();
    Add(bar, 0, "ファイル(&F)", 1, 0, file);
    Add(bar, 1, "ヘルプ(&H)", 2, 0, help);
    Add(bar, 2, "終了(&Q)", 3);
    win::SetMenu(window_, bar);
    struct Case {
        uint32_t letter;
        std::vector<MenuStep> steps;
        uint32_t chosen;  // 0: none
        size_t left;      // inputs the menu did not take
    } cases[] = {
        {'F', {{MenuStep::Key, win::VK_RETURN}}, 101, 0},
        {'F', {{MenuStep::Key, win::VK_DOWN}, {MenuStep::Key, win::VK_RETURN}}, 102, 0},
        {'F', {{MenuStep::Key, 'S'}}, 102, 0},
        {'H', {{MenuStep::Key, win::VK_RETURN}}, 301, 0},
        {'Q', {{MenuStep::Key, win::VK_RETURN}}, 3, 1},
        {'X', {{MenuStep::Key, win::VK_RETURN}}, 0, 1},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        win::test::QueueMenuInput(c.steps);
        win::test::Key(win::VK_LMENU, true);
        win::test::Key(c.letter, true);
        Pump();
        win::test::Key(c.letter, false);
        win::test::Key(win::VK_LMENU, false);
        Pump();
        const std::string what(1, char(c.letter));
        EXPECT_EQ(win::test::MenuInputsLeft(), c.left) << what;
        std::vector<win::WPARAM> commands;
        for (const win::MSG& m : g_seen)
            if (m.message == win::WM_COMMAND) commands.push_back(m.wParam);
        EXPECT_EQ(commands,
                  c.chosen ? std::vector<win::WPARAM>{c.chosen} : std::vector<win::WPARAM>{})
            << what;
        // What the menu did not take is taken by a pop-up of its own, so the next case starts
        // with only its own inputs.
        while (win::test::MenuInputsLeft() > 0)
            win::TrackPopupMenu(help, win::TPM_RETURNCMD, 0, 0, 0, window_, nullptr);
    }
}

// The drawn bar with its open menu: the picture the player sees while the menu waits.
TEST_F(WinMenu, DrawnBarAndOpenPopup) {
    win::HMENU file = Sample();
    win::MENUITEMINFO info;
    info.mask = win::MIIM_STATE;
    info.state = win::MFS_CHECKED;
    win::SetMenuItemInfoA(file, 101, false, &info);
    win::HMENU bar = win::CreateMenu();
    Add(bar, 0, "&File", 1, 0, file);
    Add(bar, 1, "&Help", 2);
    win::SetMenu(window_, bar);
    win::RECT client{};
    win::GetClientRect(window_, &client);
    std::vector<uint32_t> frame(size_t(client.right) * size_t(client.bottom), 0xFF204060);
    win::PresentFrame(window_, frame.data(), client.right, client.bottom, client.right * 4);
    // The picture is the one shown before the last input: the bar with its menu open.
    win::test::QueueMenuInput({{MenuStep::Key, win::VK_DOWN}, {MenuStep::Key, win::VK_ESCAPE}});
    win::SendMessage(window_, win::WM_SYSCOMMAND, win::SC_KEYMENU, 0);
    win::test::Frame f = win::test::MenuPicture();
    ASSERT_EQ(f.width, client.right);
    ASSERT_EQ(f.height, client.bottom + 19);
    auto at = [&](int x, int y) { return f.pixels[size_t(y) * size_t(f.width) + size_t(x)]; };
    EXPECT_EQ(at(2, 5), 0xFF3070C0u);             // "File" selected on the strip
    EXPECT_EQ(at(f.width - 2, 5), 0xFFF0F0F0u);   // the rest of the strip
    EXPECT_EQ(at(f.width - 2, 60), 0xFF204060u);  // the frame beside the pop-up
    EXPECT_EQ(at(5, 19 + 10), 0xFF3070C0u);       // the pop-up's first item selected
    // The captions are drawn: dark pixels in the row of "Save".
    int dark = 0;
    for (int y = 19 + 2 + 20 + 8; y < 19 + 2 + 40 + 8; ++y)
        for (int x = 0; x < 100; ++x) dark += (at(x, y) & 0xFF) < 0x60;
    EXPECT_GT(dark, 20);
    // For a look by eye: QV_MENU_PICTURE=file.ppm
    if (const char* out = std::getenv("QV_MENU_PICTURE")) {
        if (FILE* file = std::fopen(out, "wb")) {
            std::fprintf(file, "P6 %d %d 255\n", f.width, f.height);
            for (uint32_t p : f.pixels) {
                unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::fwrite(rgb, 1, 3, file);
            }
            std::fclose(file);
        }
    }
}

}  // namespace
