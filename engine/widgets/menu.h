// Menu bars, pop-up menus and the window's system menu: named bars of items with sub-menus,
// separators, check marks and radio groups, the script functions attached to items and to
// shortcut keys, the accelerator table, and the menu bar in full-screen mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win.h"

// One item. It is registered once inserted into a menu; a separator has no name.
struct QVMenu {
    win::HMENU parent = nullptr;  // the menu it is inserted into
    win::MENUITEMINFO info;       // typeData points at `caption`
    std::string name;
    std::string caption;
    std::string function;
    uint32_t shortcut = 0;  // command id of its shortcut key, 0 none
    uint32_t position = 0;  // 0-based position in its parent menu
    bool registered = false;
    QVMenu* parentItem = nullptr;  // the item whose sub-menu holds it, none at top level
    bool hasSub = false;
    std::vector<QVMenu*> sub;  // its sub-menu's items by position
};

struct QVMenuBar {
    win::HMENU handle = nullptr;
    std::vector<std::unique_ptr<QVMenu>> items;  // creation order
    std::vector<QVMenu*> top;                    // inserted top-level items by position
    std::vector<std::vector<QVMenu*>> radioGroups;
    QVMenu* last = nullptr;  // the item chosen last
    uint8_t kind = 0;        // 1 main bar, 0 pop-up bar
};

namespace QVMenuMgr {

inline constexpr const char* kSystemCopy = "#sys_menu_cpy";
// The most levels of menus a bar holds: its own items are the first, each sub-menu adds one.
// Inserting, saving, loading and deleting all keep to it, so every menu a script can build
// saves, loads back and is released.
inline constexpr int kMaxDepth = 64;

// Start of the main phase: no main bar, next command id 4096, menu bar shown.
void Reset();
// The menu-bar flag of window mode (shown) and full screen (hidden), and the bar's redraw.
void SetMenuShown(bool shown);
void DrawMenuBar();
void OnSetCursor(uint32_t hitTest);
void ShowFullScreen();
// The full-screen menu flag: 1 while the device is in dialog-box mode for the menu bar.
bool FullScreenMenuFlag();
QVMenuBar* MainBar();
// The full-screen show limit of menu_full_show_y_pos.
int32_t GetFullShowY();
void SetFullShowY(int32_t y);
bool Push(uint32_t id);
bool PushShortCut(uint32_t id);
// True when the message was an accelerator of the menus and was translated.
bool TranslateAccelerator(void* message);
void ReleaseAll(bool report);

bool Create(const std::string& name, bool main, QVMenuBar** out);
bool CreateSystemCopy(const std::string& name, QVMenuBar** out);
QVMenuBar* SearchBar(const std::string& name);
QVMenu* SearchMenu(QVMenuBar* bar, const std::string& name);
bool IsSystemMenuCopy(QVMenuBar* bar, bool& alias);
bool ResetSystemMenu();
// Makes the window's current system menu the bar's menu and its top-level items' parent,
// destroying the menu the bar was built in (a load builds the copy as a pop-up bar first).
void RebindSystemMenu(QVMenuBar* bar);
bool Delete(const std::string& name);
void ClearBar(QVMenuBar* bar);
bool Show(bool show);
void SetMainBar(QVMenuBar* bar);
// Shows the bar's menu as a pop-up at the cursor; false when it cannot be shown.
bool PopupAtCursor(QVMenuBar* bar);
void AddAccelerator(uint8_t flags, uint16_t key, uint32_t id);
// The command-id counter: the id the next item or shortcut takes, and its step.
uint32_t NextId();
void AdvanceId();
// The id the next item gets (a load puts back its saved items' ids and the saved counter).
void SetNextId(uint32_t id);
// The bar table in name order: a name and its bar (the system menu's aliases share the record
// of "#sys_menu_cpy"); false when n is not below the count.
size_t BarCount();
bool GetBarAt(size_t n, const std::string** name, QVMenuBar** bar);
// True while the main bar is shown (menu_show / menu_hide).
bool IsMenuShown();
size_t AcceleratorCount();
bool GetAccelerator(size_t n, win::ACCEL& out);

}  // namespace QVMenuMgr

namespace QVMenuItem {
QVMenu* Create(QVMenuBar* bar, const std::string& name);
bool Set(QVMenuBar* bar, QVMenu* item, const std::string& caption, uint32_t position);
bool SetSub(QVMenuBar* bar, QVMenu* item, QVMenu* parent, const std::string& caption,
            uint32_t position);
bool SetSeparator(QVMenuBar* bar, uint32_t position);
bool SetSeparatorSub(QVMenuBar* bar, QVMenu* parent, uint32_t position);
// field 0 type, 1 state.
bool SetSttTyp(QVMenu* item, int field, uint32_t bits, bool set);
bool SetValid(QVMenuBar* bar, QVMenu* item, bool on);
bool SetCheck(QVMenuBar* bar, QVMenu* item, bool on);
bool SetRadioCheck(QVMenuBar* bar, QVMenu* item, bool on);
bool UpdateRadioCheck(QVMenuBar* bar, QVMenu* item);
bool SetRadioGroup(const std::vector<QVMenu*>& group, QVMenuBar* bar);
bool SetCaption(QVMenu* item, const std::string& caption);
bool Delete(QVMenuBar* bar, QVMenu* item);
bool DeleteAt(QVMenuBar* bar, uint32_t position);
bool DeleteSubAt(QVMenuBar* bar, QVMenu* parent, uint32_t position);
// After RebindSystemMenu: the window's system menu gets the copy's items that it lacks, in the
// copy's order, with their sub-menus, and the copy's states and captions on the items it has.
bool SetSystemMenu(QVMenuBar* bar);
}  // namespace QVMenuItem

// Copies the window's system menu into the bar "#sys_menu_cpy".
bool CopySystemMenu();

// The menu bar named by command parameter 0; none after "メニューバー "%s" は未定義です".
QVMenuBar* GetMenuBar();
