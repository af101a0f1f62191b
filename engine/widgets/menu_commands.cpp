// Menu commands: bars, declared and inserted items, separators, states, functions, radio groups,
// shortcut keys, captions, showing and releasing.
//
// Index
//   [SECTION] helpers
//   [SECTION] bars
//   [SECTION] inserting
//   [SECTION] states, functions and captions
//   [SECTION] shortcut keys
//   [SECTION] showing
//   [SECTION] releasing
#include <string>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/key_group.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "engine/widgets/menu.h"

namespace {

// [SECTION] helpers

uint32_t Count() {
    return QVCommand::GetParamCount();
}

// The count is `base` plus whole groups of `group` parameters.
bool GroupsOf(uint32_t base, uint32_t group, const char* countTag) {
    uint32_t n = Count();
    if (n < base || (n - base) % group != 0) return ReportCountError(countTag);
    return true;
}

// The item named by parameter `index` in the bar.
QVMenu* ItemOfParameter(QVMenuBar* bar, const char* tag, uint32_t index) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return nullptr;
    QVMenu* item = QVMenuMgr::SearchMenu(bar, name);
    if (!item) ReportErrorAt("ItemOfParameter(1)", "メニュー \"%s\" は未定義です\n", name.c_str());
    return item;
}

// A position parameter counted from 1, given back 0-based.
bool PositionOfParameter(const char* tag, uint32_t index, uint32_t& out) {
    int32_t v = 0;
    if (!QVFuncSet::GetLongElement(nullptr, v, index, tag)) return false;
    if (v < 1) {
        ReportErrorAt("PositionOfParameter(1)", "%sに指定する数値は %i 以上でなければなりません\n",
                      "位置", 1);
        return false;
    }
    out = uint32_t(v - 1);
    return true;
}

bool Redraw(bool ok) {
    QVMenuMgr::DrawMenuBar();
    return ok;
}

// Bar names from parameter 0 on, each made by `make`.
template <typename Make>
bool NewBars(const char* tag, Make make, const char* countTag) {
    if (!ParamCountAtLeast(1, countTag)) return false;
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, tag, i)) return false;
        if (QVMenuMgr::SearchBar(name)) {
            ReportErrorAt("NewBars(2)", "メニューバー \"%s\" は既に定義されています\n",
                          name.c_str());
            return false;
        }
        if (!make(name)) return false;
    }
    return true;
}

}  // namespace

// [SECTION] bars

// menu_main_bar name, ... / menu_popup_bar name, ... : new empty bars.
bool MenuMPBar(bool main) {
    return NewBars(
        "MenuMPBar(2)",
        [&](const std::string& name) { return QVMenuMgr::Create(name, main, nullptr); },
        "MenuMPBar(1)");
}
bool ReadCmdMenuMainBar() {
    return MenuMPBar(true);
}
bool ReadCmdMenuPopupBar() {
    return MenuMPBar(false);
}

// menu_system_bar name, ... : names for the window's system menu.
bool ReadCmdMenuSystemBar() {
    return NewBars(
        "ReadCmdMenuSystemBar(2)",
        [](const std::string& name) { return QVMenuMgr::CreateSystemCopy(name, nullptr); },
        "ReadCmdMenuSystemBar(1)");
}

// menu_main_bar_set bar : the bar becomes the window's menu bar.
bool ReadCmdMenuMainBarSet() {
    if (!ParamCountIs(1, "ReadCmdMenuMainBarSet(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    QVMenuMgr::SetMainBar(bar);
    return true;
}

// menu bar, item, ... : declares items in the bar (they are inserted later).
bool ReadCmdMenu() {
    if (!ParamCountAtLeast(2, "ReadCmdMenu(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdMenu(2)", i)) return false;
        if (QVMenuMgr::SearchMenu(bar, name)) {
            ReportErrorAt("ReadCmdMenu(4)", "メニュー \"%s\" は既に定義されています\n",
                          name.c_str());
            return false;
        }
        QVMenuItem::Create(bar, name);
    }
    return true;
}

// [SECTION] inserting

// menu_set bar, item, caption, position, ... : top-level items.
bool ReadCmdMenuSet() {
    if (!GroupsOf(1, 3, "ReadCmdMenuSet(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); i += 3) {
        QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuSet(2)", i);
        if (!item) return false;
        std::string caption;
        uint32_t position = 0;
        if (!QVFuncSet::GetStringElement(caption, "ReadCmdMenuSet(3)", i + 1)) return false;
        if (!PositionOfParameter("ReadCmdMenuSet(4)", i + 2, position)) return false;
        if (!QVMenuItem::Set(bar, item, caption, position)) return Redraw(false);
        QVMenuMgr::AdvanceId();
    }
    return Redraw(true);
}

namespace {
// One sub-menu insertion from parameters parent, name, caption, position at `i` (the parent
// given already when `parent` is set).
bool InsertSub(QVMenuBar* bar, QVMenu* parent, uint32_t i) {
    QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuSubSet(3)", i);
    if (!item) return false;
    std::string caption;
    uint32_t position = 0;
    if (!QVFuncSet::GetStringElement(caption, "ReadCmdMenuSubSet(4)", i + 1)) return false;
    if (!PositionOfParameter("ReadCmdMenuSubSet(5)", i + 2, position)) return false;
    if (!QVMenuItem::SetSub(bar, item, parent, caption, position)) return false;
    QVMenuMgr::AdvanceId();
    return true;
}
}  // namespace

// menu_sub_set bar, parent, item, caption, position, ... : items of one parent's sub-menu.
bool ReadCmdMenuSubSet() {
    if (!GroupsOf(2, 3, "ReadCmdMenuSubSet(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    QVMenu* parent = ItemOfParameter(bar, "ReadCmdMenuSubSet(2)", 1);
    if (!parent) return false;
    for (uint32_t i = 2; i < Count(); i += 3)
        if (!InsertSub(bar, parent, i)) return Redraw(false);
    return Redraw(true);
}

// menu_sub_set_ex bar, parent, item, caption, position, ... : each with its own parent.
bool ReadCmdMenuSubSetEx() {
    if (!GroupsOf(1, 4, "ReadCmdMenuSubSetEx(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); i += 4) {
        QVMenu* parent = ItemOfParameter(bar, "ReadCmdMenuSubSetEx(2)", i);
        if (!parent || !InsertSub(bar, parent, i + 1)) return Redraw(false);
    }
    return Redraw(true);
}

// menu_separator_set bar, position, ... : separators at the top level.
bool ReadCmdMenuSeparatorSet() {
    if (!ParamCountAtLeast(2, "ReadCmdMenuSeparatorSet(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        uint32_t position = 0;
        if (!PositionOfParameter("ReadCmdMenuSeparatorSet(2)", i, position)) return Redraw(false);
        if (!QVMenuItem::SetSeparator(bar, position)) return Redraw(false);
    }
    return Redraw(true);
}

// menu_separator_sub_set bar, parent, position, ... : separators in sub-menus.
bool ReadCmdMenuSeparatorSubSet() {
    if (!GroupsOf(1, 2, "ReadCmdMenuSeparatorSubSet(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVMenu* parent = ItemOfParameter(bar, "ReadCmdMenuSeparatorSubSet(2)", i);
        uint32_t position = 0;
        if (!parent || !PositionOfParameter("ReadCmdMenuSeparatorSubSet(3)", i + 1, position) ||
            !QVMenuItem::SetSeparatorSub(bar, parent, position))
            return Redraw(false);
    }
    return Redraw(true);
}

// menu_system_menu_reset : the window's default system menu, copied anew.
bool ReadCmdMenuSystemMenuReset() {
    if (!ParamCountIs(0, "ReadCmdMenuSystemMenuReset(1)")) return false;
    if (!QVMenuMgr::ResetSystemMenu()) {
        ReportInternalErrorAt("ReadCmdMenuSystemMenuReset(3)",
                              "システムメニューが作成されていないか、削除されています\n");
        return false;
    }
    return Redraw(true);
}

// menu_before_name bar, variable : the name of the bar's item chosen last.
bool ReadCmdMenuBeforeName() {
    if (!ParamCountIs(2, "ReadCmdMenuBeforeName(2)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    QVVariable* v = nullptr;
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdMenuBeforeName(1)", v, 1)) return false;
    if (!bar->last) {
        ReportErrorAt("ReadCmdMenuBeforeName(4)", "直前に選択されたメニューがありません\n");
        return false;
    }
    if (v->IsNumber()) {
        ReportErrorAt("ReadCmdMenuBeforeName(5)",
                      "数値型変数 \"%s\" に文字列を代入しようとしました\n", name.c_str());
        return false;
    }
    QVVariable::SetString(v, bar->last->name);
    return true;
}

// [SECTION] states, functions and captions

namespace {
using Setter = bool (*)(QVMenuBar*, QVMenu*, bool);

// menu_valid / menu_invalid / menu_check / menu_uncheck / menu_radio_check bar, item, ...
bool MenuIV(Setter set, bool value) {
    if (!ParamCountAtLeast(2, "MenuIV(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        QVMenu* item = ItemOfParameter(bar, "MenuIV(2)", i);
        if (!item || !set(bar, item, value)) return Redraw(false);
    }
    return Redraw(true);
}
}  // namespace

bool ReadCmdMenuValid() {
    return MenuIV(QVMenuItem::SetValid, true);
}
bool ReadCmdMenuInvalid() {
    return MenuIV(QVMenuItem::SetValid, false);
}
bool ReadCmdMenuCheck() {
    return MenuIV(QVMenuItem::SetCheck, true);
}
bool ReadCmdMenuRadioCheck() {
    return MenuIV(QVMenuItem::SetRadioCheck, true);
}
bool ReadCmdMenuUncheck() {
    return MenuIV(QVMenuItem::SetCheck, false);
}

// menu_function_set bar, item, function, ... : the function called when the item is chosen.
bool ReadCmdMenuFunctionSet() {
    if (!GroupsOf(1, 2, "ReadCmdMenuFunctionSet(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuFunctionSet(2)", i);
        if (!item) return false;
        std::string function;
        if (!QVFuncSet::GetStringElement(function, "ReadCmdMenuFunctionSet(3)", i + 1))
            return false;
        item->function = function;
    }
    return true;
}

// menu_function_reset bar, item, ...
bool ReadCmdMenuFunctionReset() {
    if (!ParamCountAtLeast(2, "ReadCmdMenuFunctionReset(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuFunctionReset(2)", i);
        if (!item) return false;
        item->function.clear();
    }
    return true;
}

// menu_radio_group bar, item, ... : the items become one radio group.
bool ReadCmdMenuRadioGroup() {
    if (!ParamCountAtLeast(2, "ReadCmdMenuRadioGroup(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    std::vector<QVMenu*> group;
    for (uint32_t i = 1; i < Count(); ++i) {
        QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuRadioGroup(2)", i);
        if (!item) return false;
        group.push_back(item);
    }
    return QVMenuItem::SetRadioGroup(group, bar);
}

// menu_caption bar, item, caption, ...
bool ReadCmdMenuCaption() {
    if (!GroupsOf(1, 2, "ReadCmdMenuCaption(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuCaption(2)", i);
        if (!item) return Redraw(false);
        std::string caption;
        if (!QVFuncSet::GetStringElement(caption, "ReadCmdMenuCaption(3)", i + 1) ||
            !QVMenuItem::SetCaption(item, caption))
            return Redraw(false);
    }
    return Redraw(true);
}

// menu_full_show_y_pos y : the cursor's screen row up to which the full-screen bar appears.
bool ReadCmdMenuFullShowYPos() {
    if (!ParamCountIs(1, "ReadCmdMenuFullShowYPos(2)")) return false;
    int32_t y = 0;
    if (!QVFuncSet::GetLongElement(nullptr, y, 0, "ReadCmdMenuFullShowYPos(1)")) return false;
    if (y < 0) {
        ReportErrorAt("ReadCmdMenuFullShowYPos(4)",
                      "%sに指定する数値は %i 以上でなければなりません\n", "位置", 0);
        return false;
    }
    QVMenuMgr::SetFullShowY(y);
    return true;
}

// [SECTION] shortcut keys

// menu_shortcut_key bar, item, key, ... : Ctrl, Shift and Alt keys add their modifier, any
// other key is the shortcut's key (a later one replaces an earlier one).
bool ReadCmdMenuShortCutKey() {
    if (!ParamCountAtLeast(3, "ReadCmdMenuShortCutKey(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuShortCutKey(2)", 1);
    if (!item) return false;
    uint8_t flags = win::FVIRTKEY;
    uint32_t key = 0;
    for (uint32_t i = 2; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdMenuShortCutKey(4)", i)) return false;
        uint8_t code = GetKeyCode(name);
        if (code == 0) {
            ReportErrorAt("ReadCmdMenuShortCutKey(5)", "\"%s\" 不明な識別子です\n", name.c_str());
            return false;
        }
        if (name == "KEY_LCTRL" || name == "KEY_RCTRL") {
            flags |= win::FCONTROL;
        } else if (name == "KEY_LSHIFT" || name == "KEY_RSHIFT") {
            flags |= win::FSHIFT;
        } else if (name == "KEY_LALT" || name == "KEY_RALT") {
            flags |= win::FALT;
        } else if (code == kKeyMouseLeft || code == kKeyMouseWheel || code == kKeyMouseRight ||
                   code == kKeyTrayLeft || code == kKeyTrayRight || code == kKeyWinMinimize ||
                   code == kKeyWinClose) {
            ReportErrorAt("ReadCmdMenuShortCutKey(6)",
                          "ショートカットキーに \"%s\" は指定できません\n", name.c_str());
            return false;
        } else {
            uint32_t vk = GetVirtualKey(name);
            if (vk == 0) {
                ReportErrorAt("ReadCmdMenuShortCutKey(7)", "\"%s\" 不明な識別子です\n",
                              name.c_str());
                return false;
            }
            key = vk;
        }
    }
    if (key == 0) {
        ReportErrorAt("ReadCmdMenuShortCutKey(8)",
                      "Ctrl, Alt, Shift 以外のキーを 1 つ以上指定する必要があります\n");
        return false;
    }
    uint32_t id = QVMenuMgr::NextId();
    QVMenuMgr::AddAccelerator(flags, uint16_t(key), id);
    item->shortcut = id;
    QVMenuMgr::AdvanceId();
    return true;
}

// [SECTION] showing

// menu_show / menu_hide : the main bar attached to the window or taken off it.
bool MenuSH(bool show) {
    if (!ParamCountIs(0, "MenuSH(1)")) return false;
    return QVMenuMgr::Show(show);
}
bool ReadCmdMenuShow() {
    return MenuSH(true);
}
bool ReadCmdMenuHide() {
    return MenuSH(false);
}

// menu_popup_show bar : the bar as a pop-up menu at the cursor; a menu that cannot be shown is
// only warned about.
bool ReadCmdMenuPopupShow() {
    if (!ParamCountIs(1, "ReadCmdMenuPopupShow(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    if (!QVMenuMgr::PopupAtCursor(bar))
        ReportWarning("ポップアップメニューを表示できませんでした\n");
    return true;
}

// [SECTION] releasing

// menu_release bar, item, ... : items deleted with their sub-menus.
bool ReadCmdMenuRelease() {
    if (!ParamCountAtLeast(2, "ReadCmdMenuRelease(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        QVMenu* item = ItemOfParameter(bar, "ReadCmdMenuRelease(2)", i);
        if (!item || !QVMenuItem::Delete(bar, item)) return Redraw(false);
    }
    return Redraw(true);
}

// menu_release_pos bar, position, ... : top-level items by position.
bool ReadCmdMenuReleasePos() {
    if (!ParamCountAtLeast(2, "ReadCmdMenuReleasePos(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        uint32_t position = 0;
        if (!PositionOfParameter("ReadCmdMenuReleasePos(2)", i, position) ||
            !QVMenuItem::DeleteAt(bar, position))
            return Redraw(false);
    }
    return Redraw(true);
}

// menu_release_sub_pos bar, parent, position, ... : sub-menu items by position.
bool ReadCmdMenuReleaseSubPos() {
    if (!GroupsOf(1, 2, "ReadCmdMenuReleaseSubPos(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVMenu* parent = ItemOfParameter(bar, "ReadCmdMenuReleaseSubPos(2)", i);
        uint32_t position = 0;
        if (!parent || !PositionOfParameter("ReadCmdMenuReleaseSubPos(3)", i + 1, position) ||
            !QVMenuItem::DeleteSubAt(bar, parent, position))
            return Redraw(false);
    }
    return Redraw(true);
}

// menu_bar_release bar, ... : bars released (a system-menu name only loses its name).
bool ReadCmdMenuBarRelease() {
    if (!ParamCountAtLeast(1, "ReadCmdMenuBarRelease(1)")) return false;
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdMenuBarRelease(2)", i)) return false;
        if (!QVMenuMgr::SearchBar(name)) {
            ReportErrorAt("ReadCmdMenuBarRelease(4)", "メニューバー \"%s\" は未定義です\n",
                          name.c_str());
            return false;
        }
        if (!QVMenuMgr::Delete(name)) return Redraw(false);
    }
    return Redraw(true);
}
