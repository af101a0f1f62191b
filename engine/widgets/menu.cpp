// The menu manager: named bars over the window module's menus, their items, the copy of the
// window's system menu, the accelerator table and the dispatch of chosen commands to script
// functions.
//
// Index
//   [SECTION] state
//   [SECTION] bars
//   [SECTION] system menu
//   [SECTION] items
//   [SECTION] deleting
//   [SECTION] dispatch, accelerators and showing
#include "engine/widgets/menu.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"

namespace {

// [SECTION] state

struct MenuState {
    // Several names may share one bar (the system menu's aliases).
    std::map<std::string, std::shared_ptr<QVMenuBar>> bars;
    // Not owned: it points at a bar held by bars, or is null. Forget clears it when that bar is
    // released, so that Show doesn't use a dead pointer.
    QVMenuBar* main = nullptr;
    // The id FillInfo gives to the next item. Filling an item doesn't move it on; that takes
    // AdvanceId or SetNextId.
    uint32_t counter = 4096;
    // What Show last set. It is independent of fullFlag, which follows dialog-box mode in full
    // screen.
    bool shown = true;
    bool fullFlag = true;
    int32_t fullShowY = 0;
    // Owned here. AddAccelerator replaces the handle each time, and ReleaseAll destroys it.
    win::HACCEL accel = nullptr;
};

// Built on the first call, so it can be used whatever the order in which static objects of other
// files start up.
MenuState& S() {
    static MenuState s;
    return s;
}

win::HWND Window() {
    return QVSystem::State().window;
}

constexpr const char* kBeyondEnd =
    "指定した位置 %i は指定したメニューの最後尾 %i を超えています\n強制的に最後尾にメニューを登録"
    "します\n";
constexpr const char* kNoSystemCopy = "システムメニューが作成されていないか、削除されています\n";

QVMenuBar* SystemCopy() {
    auto it = S().bars.find(QVMenuMgr::kSystemCopy);
    return it == S().bars.end() ? nullptr : it->second.get();
}

// Fills the item's information for a fresh insertion with the counter's id.
void FillInfo(QVMenu* item, win::HMENU parent, const std::string& caption, uint32_t position) {
    item->parent = parent;
    item->caption = caption;
    item->position = position;
    item->info = win::MENUITEMINFO{};
    item->info.mask = win::MIIM_STATE | win::MIIM_ID | win::MIIM_FTYPE | win::MIIM_STRING;
    // The counter is read but not advanced: two items filled without an AdvanceId between them
    // share one command id.
    item->info.id = S().counter;
    // Points into the item's own caption buffer, so it goes stale when the caption is reassigned.
    // ApplyInfo sets it again for that reason.
    item->info.typeData = item->caption.data();
    item->info.cch = uint32_t(item->caption.size());
    // Set before Windows has accepted the item; Set and SetSub take it back when the insertion
    // fails.
    item->registered = true;
}

// Sends the whole stored record, limited by its mask, to Windows. The item is looked up by command
// id (the false argument) and not by position, so it has to carry the id it was inserted with.
bool ApplyInfo(QVMenu* item) {
    item->info.typeData = item->caption.data();
    item->info.cch = uint32_t(item->caption.size());
    return win::SetMenuItemInfoA(item->parent, item->info.id, false, &item->info);
}

// DeleteItem removes Windows items by position, so the stored positions must match the list order
// after each insertion or removal. Inserting D at 1 into A, B, C leaves D at 1, B at 2 and C at 3.
void Renumber(std::vector<QVMenu*>& list) {
    for (size_t i = 0; i < list.size(); ++i) list[i]->position = uint32_t(i);
}

// The item's level: 1 at top level, one more under each parent.
int LevelOf(const QVMenu* item) {
    int level = 1;
    for (const QVMenu* p = item->parentItem; p; p = p->parentItem) ++level;
    return level;
}

// False, with the message under `tag`, when a sub-menu of `parent` would be deeper than a bar's
// menus may go.
bool RoomUnder(const QVMenu* parent, const char* tag) {
    // The parent must lie strictly above the limit: a parent one level short of kMaxDepth may take
    // children, which are then at the limit and can't have any of their own.
    if (LevelOf(parent) < QVMenuMgr::kMaxDepth) return true;
    ReportErrorAt(tag, "メニューは %i 階層までです。これより深いサブメニューは作れません\n",
                  QVMenuMgr::kMaxDepth);
    return false;
}

// A position equal to the count is valid and appends. With 3 items, 3 passes unchanged, while 5
// gives the warning and becomes 3.
uint32_t Clamp(uint32_t position, size_t count) {
    if (position <= count) return position;
    ReportWarning(kBeyondEnd, int(position), int(count));
    return uint32_t(count);
}

}  // namespace

// [SECTION] bars

void QVMenuMgr::Reset() {
    // Bars, the accelerator table and fullShowY are kept; ReleaseAll is what frees the first two.
    S().main = nullptr;
    S().counter = 4096;
    S().fullFlag = true;
    S().shown = true;
}

uint32_t QVMenuMgr::NextId() {
    return S().counter;
}
void QVMenuMgr::AdvanceId() {
    ++S().counter;
}
void QVMenuMgr::SetNextId(uint32_t id) {
    S().counter = id;
}

bool QVMenuMgr::Create(const std::string& name, bool main, QVMenuBar** out) {
    // A name is never overwritten, since replacing the entry would release a bar that others may
    // still point to.
    if (S().bars.count(name)) {
        ReportInternalError("QVMenuMgr::Create(2) メニューバーの挿入に失敗\n");
        return false;
    }
    auto bar = std::make_shared<QVMenuBar>();
    // Windows can attach a menu to a window as its bar only if it comes from CreateMenu;
    // CreatePopupMenu makes the kind shown at a point on the screen.
    bar->handle = main ? win::CreateMenu() : win::CreatePopupMenu();
    bar->kind = main ? 1 : 0;
    if (out) *out = bar.get();
    S().bars[name] = std::move(bar);
    return true;
}

bool QVMenuMgr::CreateSystemCopy(const std::string& name, QVMenuBar** out) {
    auto it = S().bars.find(kSystemCopy);
    if (it == S().bars.end()) {
        ReportInternalErrorAt("QVMenuMgr::CreateSystemCopy(1)", kNoSystemCopy);
        return false;
    }
    if (S().bars.count(name)) {
        ReportInternalError("QVMenuMgr::CreateSystemCopy(3) メニューバーの挿入に失敗\n");
        return false;
    }
    // Copies the shared pointer, not the bar: both names now lead to the same items, and a change
    // through one shows through the other.
    S().bars[name] = it->second;
    if (out) *out = it->second.get();
    return true;
}

QVMenuBar* QVMenuMgr::SearchBar(const std::string& name) {
    auto it = S().bars.find(name);
    return it == S().bars.end() ? nullptr : it->second.get();
}

QVMenu* QVMenuMgr::SearchMenu(QVMenuBar* bar, const std::string& name) {
    // Separators are recorded with an empty name, so without this test an empty search would
    // return one of them.
    if (name.empty()) return nullptr;
    for (auto& item : bar->items)
        if (item->name == name) return item.get();
    return nullptr;
}

// The return value tells whether the test could be made, and alias holds the answer. The answer is
// true for the copy's own name as well, so Delete compares the name too.
bool QVMenuMgr::IsSystemMenuCopy(QVMenuBar* bar, bool& alias) {
    QVMenuBar* copy = SystemCopy();
    if (!copy) {
        ReportInternalErrorAt("IsSystemMenuCopy(1)", kNoSystemCopy);
        return false;
    }
    alias = bar == copy;
    return true;
}

void QVMenuMgr::ClearBar(QVMenuBar* bar) {
    while (!bar->top.empty()) {
        size_t before = bar->top.size();
        QVMenuItem::Delete(bar, bar->top.front());
        // Deletion can fail and leave the list as it was; without this the loop would never end.
        if (bar->top.size() == before) break;
    }
    bar->items.clear();
    bar->top.clear();
    bar->radioGroups.clear();
    bar->last = nullptr;
    if (bar->handle && bar->handle != win::GetSystemMenu(Window(), false))
        win::DestroyMenu(bar->handle);
    // Cleared so that the menu isn't destroyed twice. Deleting the last top-level item calls
    // ClearBar from within DeleteItem, and when the loop above caused that, the outer call still
    // runs on to the destroy step and must find a null handle.
    bar->handle = nullptr;
}

// A bar released while it is the main bar is no longer shown or named as it.
static void Forget(QVMenuBar* bar) {
    if (S().main == bar) {
        S().main = nullptr;
        win::SetMenu(Window(), nullptr);
    }
}

bool QVMenuMgr::Delete(const std::string& name) {
    auto it = S().bars.find(name);
    if (it == S().bars.end()) return false;
    bool alias = false;
    // This needs the system copy to exist, even when an ordinary bar is being deleted; that is why
    // ReleaseAll deletes the copy last.
    if (!IsSystemMenuCopy(it->second.get(), alias)) {
        ReportInternalError("QVMenuMgr::Delete(2) システムメニューのコピーチェックに失敗\n");
        return false;
    }
    // For an alias only the name goes. The shared bar stays alive under kSystemCopy and any other
    // alias.
    if (alias && name != kSystemCopy) {
        S().bars.erase(it);
        return true;
    }
    std::shared_ptr<QVMenuBar> bar = it->second;
    ClearBar(bar.get());
    Forget(bar.get());
    S().bars.erase(it);
    return true;
}

// [SECTION] system menu

namespace {

// Copies the Windows menu's items into the bar, under `parent` (none: top level), recursively.
bool CopyHMENU(QVMenuBar* bar, QVMenu* parent, win::HMENU menu, int depth) {
    // GetMenuItemCount gives -1 on failure; an empty menu gives 0 and copies nothing.
    int n = win::GetMenuItemCount(menu);
    if (n < 0) {
        ReportInternalError("CopyHMENU(2) メニュー数の取得に失敗\n");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // The first read gives the caption's length, the second the caption itself.
        win::MENUITEMINFO info;
        info.mask = win::MIIM_STATE | win::MIIM_ID | win::MIIM_CHECKMARKS | win::MIIM_DATA |
                    win::MIIM_STRING | win::MIIM_BITMAP | win::MIIM_FTYPE;
        if (!win::GetMenuItemInfoA(menu, uint32_t(i), true, &info)) {
            ReportInternalError("CopyHMENU(4) メニュー情報の取得に失敗\n");
            return false;
        }
        // One character more than the length, for the terminator. A caption of 4 characters gets a
        // buffer of 5, the second read reports 4, and the text is cut back to 4.
        std::string text(size_t(info.cch) + 1, '\0');
        if (win::GetSubMenu(menu, i)) info.mask |= win::MIIM_SUBMENU;
        info.typeData = text.data();
        info.cch = uint32_t(text.size());
        if (!win::GetMenuItemInfoA(menu, uint32_t(i), true, &info)) {
            ReportInternalError("CopyHMENU(6) メニュー情報の取得に失敗\n");
            return false;
        }
        text.resize(std::min<size_t>(info.cch, text.size() - 1));
        std::vector<QVMenu*>& list = parent ? parent->sub : bar->top;
        auto rec = std::make_unique<QVMenu>();
        QVMenu* item = rec.get();
        item->parent = menu;
        item->position = uint32_t(list.size());
        item->registered = true;
        item->parentItem = parent;
        item->info = info;
        // The sub-menu bit is put back further down, once it is known that the sub-menu will be
        // copied.
        item->info.mask &= ~win::MIIM_SUBMENU;
        if (!(info.type & win::MFT_SEPARATOR)) {
            std::string name;
            if (!QVSystem::GetOriginalString(name)) {
                ReportInternalError("CopyHMENU(8) オリジナル名の取得に失敗\n");
                return false;
            }
            item->name = name;
            item->caption = text;
            // The item keeps the command id Windows gave it, yet the counter still moves on by
            // one. Copying 5 commands takes it from 4096 to 4101; separators don't count.
            QVMenuMgr::AdvanceId();
        } else {
            item->info.mask = win::MIIM_FTYPE | win::MIIM_STRING;
        }
        // Until now this pointed at the local text buffer, which ends with this pass of the loop.
        item->info.typeData = item->caption.data();
        // The bar's items own the records; top and sub hold plain pointers to them. Those stay
        // valid while items grows, because each record has its own allocation.
        bar->items.push_back(std::move(rec));
        list.push_back(item);
        // The depth limit stops the recursion; an item beyond it is recorded without its sub-menu.
        if (info.subMenu && depth < 16) {
            item->hasSub = true;
            item->info.mask |= win::MIIM_SUBMENU;
            if (!CopyHMENU(bar, item, info.subMenu, depth + 1)) {
                ReportInternalError("CopyHMENU(16) サブメニューのコピーに失敗\n");
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool CopySystemMenu() {
    if (SystemCopy()) {
        auto it = S().bars.find(QVMenuMgr::kSystemCopy);
        // The records are dropped directly, without DeleteItem, so nothing is removed from the
        // Windows menu itself.
        it->second->items.clear();
        it->second->top.clear();
        S().bars.erase(it);
    }
    QVMenuBar* bar = nullptr;
    if (!QVMenuMgr::Create(QVMenuMgr::kSystemCopy, false, &bar)) {
        ReportInternalError("CopySystemMenu(2) システムメニューコピー用メニューバーの作成に失敗\n");
        return false;
    }
    win::HMENU system = win::GetSystemMenu(Window(), false);
    if (system && !CopyHMENU(bar, nullptr, system, 0)) {
        ReportInternalError("CopySystemMenu(4) メニューのコピーに失敗\n");
        return false;
    }
    // Create made an empty popup menu for the bar. It is exchanged for the window's own system
    // menu, which the bar refers to but doesn't own.
    win::DestroyMenu(bar->handle);
    bar->handle = system;
    return true;
}

bool QVMenuMgr::ResetSystemMenu() {
    QVMenuBar* copy = SystemCopy();
    if (!copy) {
        ReportInternalErrorAt("IsSystemMenuCopy(1)", kNoSystemCopy);
        ReportInternalError(
            "QVMenuMgr::ResetSystemMenu(2) システムメニューのコピーチェックに失敗\n");
        return false;
    }
    // Names are gathered first, because erasing from the map during the walk would invalidate the
    // iterator. They are used again at the end to point the aliases at the new bar.
    std::vector<std::string> aliases;
    for (auto& [name, bar] : S().bars)
        if (bar.get() == copy && name != kSystemCopy) aliases.push_back(name);
    for (const std::string& name : aliases) S().bars.erase(name);
    Forget(copy);
    copy->items.clear();
    copy->top.clear();
    copy->radioGroups.clear();
    S().bars.erase(kSystemCopy);
    // With true, Windows throws away the changed system menu and goes back to the default one. The
    // old handle is dead after this, so CopySystemMenu has to fetch it again.
    win::GetSystemMenu(Window(), true);
    if (!CopySystemMenu()) {
        ReportInternalError("QVMenuMgr::ResetSystemMenu(4) システムメニューのコピーに失敗\n");
        return false;
    }
    auto fresh = S().bars.find(kSystemCopy);
    if (fresh == S().bars.end()) {
        ReportInternalError("QVMenuMgr::ResetSystemMenu(6) システムメニューの取得に失敗\n");
        return false;
    }
    // The aliases keep their names but lead to a new bar object. A bar or item pointer taken
    // before the reset is no longer valid.
    for (const std::string& name : aliases) S().bars[name] = fresh->second;
    return true;
}

void QVMenuMgr::RebindSystemMenu(QVMenuBar* bar) {
    win::HMENU system = win::GetSystemMenu(Window(), false);
    // The bar's own menu is freed only when it differs from the window's, which must not be
    // destroyed here.
    if (bar->handle && bar->handle != system) win::DestroyMenu(bar->handle);
    bar->handle = system;
    // Only the top level is moved over. SetSystemMenu, which takes bar->handle to be the system
    // menu, sets the parents further down as it places the items.
    for (QVMenu* item : bar->top) item->parent = system;
}

namespace {

// Inserts the item into `menu` at `position` with its own information; its sub-menu's items, if
// it has any, follow in a sub-menu made for them. `menu` may already hold the item there (the
// window's system menu keeps its own items): then only its information is applied.
bool PlaceInSystemMenu(QVMenu* item, win::HMENU menu, uint32_t position, bool present,
                       const char* insertTag, const char* subTag, const char* gotTag, int depth);

// The sub-menu has just been made and is empty, so every item is inserted. Walking the list in
// position order puts each one at the end.
bool SetSystemMenuSub(QVMenu* parent, win::HMENU menu, int depth) {
    for (QVMenu* item : parent->sub)
        if (!PlaceInSystemMenu(item, menu, item->position, false,
                               "QVMenu::SetSystemMenuSub(2) メニューの挿入に失敗\n",
                               "QVMenu::SetSystemMenuSub(4) サブメニューへの変更に失敗\n",
                               "QVMenu::SetSystemMenuSub(6) 挿入したメニューの取得に失敗\n",
                               depth + 1))
            return false;
    return true;
}

bool PlaceInSystemMenu(QVMenu* item, win::HMENU menu, uint32_t position, bool present,
                       const char* insertTag, const char* subTag, const char* gotTag, int depth) {
    if (depth >= QVMenuMgr::kMaxDepth) return false;
    item->parent = menu;
    // The sub-menu the item held went with the menu it was built in.
    win::MENUITEMINFO info = item->info;
    // Works on a copy of the information, so the item's own mask keeps its bits.
    info.mask &= ~(win::MIIM_SUBMENU | win::MIIM_BITMAP);
    info.typeData = item->caption.data();
    info.cch = uint32_t(item->caption.size());
    bool ok = present ? win::SetMenuItemInfoA(menu, position, true, &info)
                      : win::InsertMenuItemA(menu, position, true, &info);
    if (!ok) {
        ReportInternalError(insertTag);
        return false;
    }
    if (!item->hasSub) return true;
    // Stored in the item as well, because SetSub and DeleteItem reach the children through
    // info.subMenu.
    item->info.subMenu = win::CreatePopupMenu();
    item->info.mask |= win::MIIM_SUBMENU;
    // With only this bit in the mask, the second call attaches the sub-menu and leaves caption, id
    // and state as just set.
    info.mask = win::MIIM_SUBMENU;
    info.subMenu = item->info.subMenu;
    if (!win::SetMenuItemInfoA(menu, position, true, &info)) {
        ReportInternalError(subTag);
        return false;
    }
    win::HMENU sub = win::GetSubMenu(menu, int(position));
    if (!sub) {
        ReportInternalError(gotTag);
        return false;
    }
    return SetSystemMenuSub(item, sub, depth);
}

// True when the window's item is the copy's item: the same command id, or both separators.
bool SameItem(const win::MENUITEMINFO& window, const QVMenu& item) {
    const bool separator = (item.info.type & win::MFT_SEPARATOR) != 0;
    if (separator != ((window.type & win::MFT_SEPARATOR) != 0)) return false;
    return separator || window.id == item.info.id;
}

}  // namespace

// After a load the copy's items go into the window's system menu, which holds its default items
// then, in the copy's order: an item that the window's menu has further on is that item (it takes
// the copy's caption, checks and state), and the window's items passed over on the way to it stay
// (deleting an item of the copy never takes it out of the window's menu either); any other item
// is inserted after the last one placed, so an item the copy has after all of the window's goes
// at the end.
bool QVMenuItem::SetSystemMenu(QVMenuBar* bar) {
    win::HMENU system = bar->handle;
    // The next free place in the window's menu. With A, B, C in the window and A, X, C in the
    // copy: A is found at 0, X is not found and goes in at 1, and C is found at 3, giving A, X, B,
    // C.
    uint32_t at = 0;
    for (QVMenu* item : bar->top) {
        // Counted again for each item, as every insertion makes the menu longer.
        int n = win::GetMenuItemCount(system);
        if (n < 0) {
            ReportInternalError("QVMenu::SetSystemMenu(2) メニュー数の取得に失敗\n");
            return false;
        }
        // Starts at the current place and not at 0, so that a window item already matched can't be
        // taken a second time, as would happen with several separators.
        uint32_t found = at;
        for (; found < uint32_t(n); ++found) {
            win::MENUITEMINFO window;
            window.mask = win::MIIM_ID | win::MIIM_FTYPE;
            if (!win::GetMenuItemInfoA(system, found, true, &window)) {
                ReportInternalError("QVMenu::SetSystemMenu(4) メニューアイテムの取得に失敗\n");
                return false;
            }
            if (SameItem(window, *item)) break;
        }
        const bool present = found < uint32_t(n);
        if (present) at = found;
        if (!PlaceInSystemMenu(item, system, at, present,
                               "QVMenu::SetSystemMenu(6) メニューの挿入に失敗\n",
                               "QVMenu::SetSystemMenu(8) サブメニューへの変更に失敗\n",
                               "QVMenu::SetSystemMenu(10) 挿入したメニューの取得に失敗\n", 0))
            return false;
        ++at;
    }
    return true;
}

void QVMenuMgr::ReleaseAll(bool report) {
    // Puts the window's default system menu back while the copy still exists to do it through.
    if (SystemCopy()) ResetSystemMenu();
    std::vector<std::string> names;
    for (auto& [name, bar] : S().bars)
        if (name != kSystemCopy) names.push_back(name);
    // Delete refuses to work without the system copy, so all other names go first and the copy
    // after them.
    for (const std::string& name : names) {
        if (report) WriteLeftover("メニューバー", name);
        if (S().bars.count(name)) Delete(name);
    }
    if (SystemCopy()) Delete(kSystemCopy);
    S().bars.clear();
    S().main = nullptr;
    if (Window()) win::SetMenu(Window(), nullptr);
    if (S().accel) win::DestroyAcceleratorTable(S().accel);
    // Nulled so that a later AddAccelerator starts a new table instead of copying a destroyed one.
    S().accel = nullptr;
}

// [SECTION] items

QVMenu* QVMenuItem::Create(QVMenuBar* bar, const std::string& name) {
    // The record belongs to the bar from here on, but it is in no menu until Set or SetSub
    // registers it. Names are not checked for duplicates; SearchMenu returns the earliest.
    auto rec = std::make_unique<QVMenu>();
    rec->name = name;
    QVMenu* item = rec.get();
    bar->items.push_back(std::move(rec));
    return item;
}

bool QVMenuItem::Set(QVMenuBar* bar, QVMenu* item, const std::string& caption, uint32_t position) {
    if (item->registered) {
        ReportErrorAt("QVMenu::Set(1)", "登録済みのメニューを新しく登録することはできません\n");
        return false;
    }
    position = Clamp(position, bar->top.size());
    FillInfo(item, bar->handle, caption, position);
    if (!win::InsertMenuItemA(bar->handle, position, true, &item->info)) {
        // Lets the caller try again, since a registered item is refused at the top.
        item->registered = false;
        ReportInternalError("QVMenu::Set(3) メニューの挿入に失敗\n");
        return false;
    }
    // The list changes only after Windows has accepted the item, so both keep the same order.
    bar->top.insert(bar->top.begin() + position, item);
    Renumber(bar->top);
    return true;
}

// The parent's sub-menu, made on its first item.
static bool EnsureSub(QVMenu* parent, const char* tag) {
    if (parent->hasSub) return true;
    // The bit stays in the mask, so later ApplyInfo calls send the same handle. DeleteItem clears
    // both when the last child goes.
    parent->info.mask |= win::MIIM_SUBMENU;
    parent->info.subMenu = win::CreatePopupMenu();
    if (!ApplyInfo(parent)) {
        ReportInternalError(tag);
        return false;
    }
    parent->hasSub = true;
    return true;
}

bool QVMenuItem::SetSub(QVMenuBar*, QVMenu* item, QVMenu* parent, const std::string& caption,
                        uint32_t position) {
    if (!parent->registered) {
        ReportInternalErrorAt("QVMenu::SetSub(1)",
                              "未登録のメニューを登録先に指定することはできません\n");
        return false;
    }
    // Tested before EnsureSub, so that a refused item doesn't leave an empty sub-menu under the
    // parent.
    if (!RoomUnder(parent, "QVMenu::SetSub(7)")) return false;
    position = Clamp(position, parent->sub.size());
    if (item->registered) {
        ReportErrorAt("QVMenu::SetSub(2)", "登録済みのメニューを新しく登録することはできません\n");
        return false;
    }
    if (!EnsureSub(parent, "QVMenu::SetSub(4) サブメニューへの変更に失敗\n")) return false;
    FillInfo(item, parent->info.subMenu, caption, position);
    // This link makes it a sub-menu item: LevelOf counts along it, and DeleteItem uses it to
    // choose between the parent's list and the bar's.
    item->parentItem = parent;
    if (!win::InsertMenuItemA(item->parent, position, true, &item->info)) {
        item->registered = false;
        ReportInternalError("QVMenu::SetSub(6) メニューの挿入に失敗\n");
        return false;
    }
    parent->sub.insert(parent->sub.begin() + position, item);
    Renumber(parent->sub);
    return true;
}

// The record counts as registered at once, before Windows has the item. The caller has to insert
// it and, if that fails, call DropRecord.
static QVMenu* NewSeparator(QVMenuBar* bar, win::HMENU parent, uint32_t position) {
    QVMenu* item = QVMenuItem::Create(bar, "");
    item->parent = parent;
    item->position = position;
    item->registered = true;
    item->info.mask = win::MIIM_FTYPE | win::MIIM_STRING;
    item->info.type = win::MFT_SEPARATOR;
    item->info.typeData = item->caption.data();
    return item;
}

static void DropRecord(QVMenuBar* bar, QVMenu* item) {
    auto it = std::find_if(bar->items.begin(), bar->items.end(),
                           [&](const std::unique_ptr<QVMenu>& p) { return p.get() == item; });
    // Erasing the owner destroys the item, so no list may still hold it and the caller must not
    // touch it afterwards.
    if (it != bar->items.end()) bar->items.erase(it);
}

bool QVMenuItem::SetSeparator(QVMenuBar* bar, uint32_t position) {
    // The handle is null once ClearBar has run, which also happens when a bar loses its last
    // top-level item.
    if (!bar->handle) {
        ReportErrorAt("QVMenu::SetSeparator(1)", "メニューを作成してから実行してください\n");
        return false;
    }
    position = Clamp(position, bar->top.size());
    QVMenu* item = NewSeparator(bar, bar->handle, position);
    if (!win::InsertMenuItemA(bar->handle, position, true, &item->info)) {
        DropRecord(bar, item);
        ReportInternalError("QVMenu::SetSeparator(3) メニューの挿入に失敗\n");
        return false;
    }
    bar->top.insert(bar->top.begin() + position, item);
    Renumber(bar->top);
    return true;
}

bool QVMenuItem::SetSeparatorSub(QVMenuBar* bar, QVMenu* parent, uint32_t position) {
    if (!bar->handle) {
        ReportErrorAt("QVMenu::SetSeparator(2)", "メニューを作成してから実行してください\n");
        return false;
    }
    if (!parent->registered) {
        ReportInternalErrorAt("QVMenu::SetSeparator(5)",
                              "未登録のメニューを登録先に指定することはできません\n");
        return false;
    }
    if (!RoomUnder(parent, "QVMenu::SetSeparator(7)")) return false;
    position = Clamp(position, parent->sub.size());
    // The sub-menu must exist before the separator is made, as its handle becomes the separator's
    // parent.
    if (!EnsureSub(parent, "QVMenu::SetSeparator(4) メニューの挿入に失敗\n")) return false;
    QVMenu* item = NewSeparator(bar, parent->info.subMenu, position);
    item->parentItem = parent;
    if (!win::InsertMenuItemA(item->parent, position, true, &item->info)) {
        DropRecord(bar, item);
        ReportInternalError("QVMenu::SetSeparator(4) メニューの挿入に失敗\n");
        return false;
    }
    parent->sub.insert(parent->sub.begin() + position, item);
    Renumber(parent->sub);
    return true;
}

bool QVMenuItem::SetSttTyp(QVMenu* item, int field, uint32_t bits, bool set) {
    if (!item->registered) {
        ReportErrorAt("QVMenu::SetSttTyp(1)", "未登録のメニューを指定することはできません\n");
        return false;
    }
    // Field 0 is the type and any other value the state. Only the given bits change: a value of 8
    // with bits 3 becomes 11 when set and 8 again when cleared.
    uint32_t& v = field == 0 ? item->info.type : item->info.state;
    v = set ? (v | bits) : (v & ~bits);
    if (!ApplyInfo(item)) {
        ReportInternalError("QVMenu::SetSttTyp(3) メニュー情報の更新に失敗\n");
        return false;
    }
    return true;
}

bool QVMenuItem::SetValid(QVMenuBar*, QVMenu* item, bool on) {
    // Windows stores the opposite, a greyed bit, hence the negation.
    return SetSttTyp(item, 1, win::MFS_GRAYED, !on);
}

bool QVMenuItem::SetCheck(QVMenuBar*, QVMenu* item, bool on) {
    // The radio type is cleared first so that the mark is drawn as a tick and not as a dot.
    return SetSttTyp(item, 0, win::MFT_RADIOCHECK, false) &&
           SetSttTyp(item, 1, win::MFS_CHECKED, on);
}

// In each group that holds the item, the item gets the mark and the others lose it. An item in no
// group is left unchanged, and that counts as success.
bool QVMenuItem::UpdateRadioCheck(QVMenuBar* bar, QVMenu* item) {
    for (auto& group : bar->radioGroups) {
        if (std::find(group.begin(), group.end(), item) == group.end()) continue;
        for (QVMenu* m : group) {
            if (m == item) {
                if (!SetSttTyp(m, 0, win::MFT_RADIOCHECK, true) ||
                    !SetSttTyp(m, 1, win::MFS_CHECKED, true))
                    return false;
            } else if (!SetSttTyp(m, 1, win::MFS_CHECKED, false)) {
                return false;
            }
        }
    }
    return true;
}

bool QVMenuItem::SetRadioCheck(QVMenuBar* bar, QVMenu* item, bool on) {
    // The group is updated whatever `on` says. With false, the others lose their marks first and
    // then the item does too, so its group ends with none checked.
    return UpdateRadioCheck(bar, item) && SetSttTyp(item, 0, win::MFT_RADIOCHECK, true) &&
           SetSttTyp(item, 1, win::MFS_CHECKED, on);
}

bool QVMenuItem::SetRadioGroup(const std::vector<QVMenu*>& group, QVMenuBar* bar) {
    if (group.empty()) {
        ReportInternalError("QVMenu::SetRadioGroup(2) グループが空\n");
        return false;
    }
    // All members are checked before anything is stored, so a refused group leaves no trace.
    for (QVMenu* m : group)
        if (!m->registered) {
            ReportErrorAt("QVMenu::SetRadioGroup(3)",
                          "未登録のメニューを指定することはできません\n");
            return false;
        }
    bar->radioGroups.push_back(group);
    return true;
}

bool QVMenuItem::SetCaption(QVMenu* item, const std::string& caption) {
    if (!item->registered) {
        ReportErrorAt("QVMenu::SetCaption(1)", "未登録のメニューを指定することはできません\n");
        return false;
    }
    item->caption = caption;
    // Needed even though the item is known to Windows: assigning the caption may have moved its
    // buffer, and ApplyInfo passes the new address and length.
    if (!ApplyInfo(item)) {
        ReportInternalError("QVMenu::SetCaption(3) メニュー情報の更新に失敗\n");
        return false;
    }
    return true;
}

// [SECTION] deleting

namespace {

// Groups and bar->last hold plain pointers, so this must run before DropRecord destroys the item.
// Groups left empty are removed with it.
void LeaveRadioGroups(QVMenuBar* bar, QVMenu* item) {
    for (auto& group : bar->radioGroups)
        group.erase(std::remove(group.begin(), group.end(), item), group.end());
    bar->radioGroups.erase(std::remove_if(bar->radioGroups.begin(), bar->radioGroups.end(),
                                          [](const std::vector<QVMenu*>& g) { return g.empty(); }),
                           bar->radioGroups.end());
    if (bar->last == item) bar->last = nullptr;
}

// The internal-error texts of one way of deleting: each of QVMenu::Delete, Delete3 and Delete2
// names its own failures.
struct DeleteTags {
    const char* children;  // an item of its sub-menu could not be deleted
    const char* top;       // the bar's Windows menu refused to give up the item
    const char* sub;       // the parent's sub-menu refused to give up the item
    const char* subMenu;   // the parent's emptied sub-menu could not be destroyed
};

constexpr DeleteTags kDeleteTags = {
    "QVMenu::Delete(3) サブメニューの削除に失敗\n",
    "QVMenu::Delete(9) メニューの削除に失敗\n",
    "QVMenu::Delete(11) メニューの削除に失敗\n",
    "QVMenu::Delete(13) hSubMenu の削除に失敗\n",
};

bool DeleteItem(QVMenuBar* bar, QVMenu* item, const DeleteTags& tags, int depth);

bool DeleteChildren(QVMenuBar* bar, QVMenu* item, int depth) {
    // Takes children from the back, so the remaining ones keep their positions. The size test ends
    // the loop if a deletion reports success without shortening the list.
    while (!item->sub.empty()) {
        size_t before = item->sub.size();
        if (!DeleteItem(bar, item->sub.back(), kDeleteTags, depth + 1) ||
            item->sub.size() == before)
            return false;
    }
    return true;
}

// Removes a registered item with its sub-menu: from the Windows menu, the order lists, the
// radio groups and the bar's records.
bool DeleteItem(QVMenuBar* bar, QVMenu* item, const DeleteTags& tags, int depth) {
    if (depth >= QVMenuMgr::kMaxDepth) return false;
    // Children go first: they point to this item through parentItem and are removed through its
    // sub-menu handle.
    if (!DeleteChildren(bar, item, depth)) {
        ReportInternalError(tags.children);
        return false;
    }
    LeaveRadioGroups(bar, item);
    win::HMENU system = win::GetSystemMenu(Window(), false);
    if (!item->parentItem) {
        auto at = std::find(bar->top.begin(), bar->top.end(), item);
        if (at == bar->top.end()) {
            ReportInternalError("QVMenu::Delete(7) メニューリストイテレータの取得に失敗\n");
            return false;
        }
        // The window's system menu keeps its items: it is given back whole by its reset.
        if (bar->handle && bar->handle != system &&
            !win::DeleteMenu(bar->handle, item->position, win::MF_BYPOSITION)) {
            ReportInternalError(tags.top);
            return false;
        }
        bar->top.erase(at);
        Renumber(bar->top);
        DropRecord(bar, item);
        // Uses the bar alone, because the item no longer exists at this point. An emptied bar
        // gives up its Windows menu; the system menu is left in place.
        if (bar->top.empty() && bar->handle != system) QVMenuMgr::ClearBar(bar);
        return true;
    }
    // Fetched now because DropRecord destroys the item, while the parent is still needed after it.
    QVMenu* parent = item->parentItem;
    if (!win::DeleteMenu(parent->info.subMenu, item->position, win::MF_BYPOSITION)) {
        ReportInternalError(tags.sub);
        return false;
    }
    parent->sub.erase(std::find(parent->sub.begin(), parent->sub.end(), item));
    Renumber(parent->sub);
    DropRecord(bar, item);
    if (parent->sub.empty()) {
        if (!win::DestroyMenu(parent->info.subMenu)) {
            ReportInternalError(tags.subMenu);
            return false;
        }
        // Puts the parent back to an item without a sub-menu, so that EnsureSub makes a new one
        // for the next child.
        parent->hasSub = false;
        parent->info.subMenu = nullptr;
        parent->info.mask &= ~win::MIIM_SUBMENU;
        ApplyInfo(parent);
    }
    return true;
}

}  // namespace

bool QVMenuItem::Delete(QVMenuBar* bar, QVMenu* item) {
    if (!item->registered) {
        ReportErrorAt("QVMenu::Delete(1)", "未登録のメニューを指定することはできません\n");
        return false;
    }
    return DeleteItem(bar, item, kDeleteTags, 0);
}

bool QVMenuItem::DeleteAt(QVMenuBar* bar, uint32_t position) {
    if (bar->top.empty()) {
        ReportErrorAt("QVMenu::Delete3(1)",
                      "指定したメニューにはサブメニューが登録されていません\n");
        return false;
    }
    // Unlike an insertion, a deletion doesn't clamp: with 3 items only 0 to 2 are accepted.
    if (position >= bar->top.size()) {
        ReportErrorAt("QVMenu::Delete3(2)",
                      "指定した位置 %i は指定したメニューの最後尾 %i を超えています\n",
                      int(position), int(bar->top.size()));
        return false;
    }
    // A top-level item has no parent item: the last two never apply.
    static constexpr DeleteTags kTags = {
        "QVMenu::Delete3(6) サブメニューの削除に失敗\n",
        "QVMenu::Delete3(10) メニューの削除に失敗\n",
        kDeleteTags.sub,
        kDeleteTags.subMenu,
    };
    return DeleteItem(bar, bar->top[position], kTags, 0);
}

bool QVMenuItem::DeleteSubAt(QVMenuBar* bar, QVMenu* parent, uint32_t position) {
    if (!parent->registered) {
        ReportInternalErrorAt("QVMenu::Delete2(1)", "未登録のメニューを指定することはできません\n");
        return false;
    }
    // The two tests agree for a parent whose children have all been deleted, since DeleteItem then
    // clears hasSub.
    if (!parent->hasSub || parent->sub.empty()) {
        ReportErrorAt("QVMenu::Delete2(2)",
                      "指定したメニューにはサブメニューが登録されていません\n");
        return false;
    }
    if (position >= parent->sub.size()) {
        ReportErrorAt("QVMenu::Delete2(3)",
                      "指定した位置 %i は指定したメニューの最後尾 %i を超えています\n",
                      int(position), int(parent->sub.size()));
        return false;
    }
    // A sub-menu item is never at top level: the second never applies.
    static constexpr DeleteTags kTags = {
        "QVMenu::Delete2(8) サブメニューの削除に失敗\n",
        kDeleteTags.top,
        "QVMenu::Delete2(10) メニューの削除に失敗\n",
        "QVMenu::Delete2(12) hSubMenu の削除に失敗\n",
    };
    return DeleteItem(bar, parent->sub[position], kTags, 0);
}

// [SECTION] dispatch, accelerators and showing

namespace {

// Every bar once (aliases of the system-menu copy skipped), in name order.
std::vector<QVMenuBar*> DistinctBars() {
    std::vector<QVMenuBar*> out;
    QVMenuBar* copy = SystemCopy();
    for (auto& [name, bar] : S().bars) {
        // All aliases lead to one bar object. Listing it once keeps Push from calling an item's
        // function again for each name.
        if (bar.get() == copy && name != QVMenuMgr::kSystemCopy) continue;
        out.push_back(bar.get());
    }
    return out;
}

}  // namespace

bool QVMenuMgr::Push(uint32_t id) {
    if (!SystemCopy()) {
        ReportInternalErrorAt("IsSystemMenuCopy(1)", kNoSystemCopy);
        ReportInternalError("QVMenuMgr::Push(2) システムメニューのコピーチェックに失敗\n");
        return false;
    }
    for (QVMenuBar* bar : DistinctBars()) {
        // The item list may change under a called function's feet only later (it runs from the
        // next command), so walking it here is safe.
        for (size_t i = 0; i < bar->items.size(); ++i) {
            QVMenu* item = bar->items[i].get();
            // Only the low 16 bits are compared, so an id of 69632 (0x11000) answers to command
            // 4096 (0x1000). The search goes on after a hit, and every item with that id is
            // handled.
            if (!item->registered || (item->info.type & win::MFT_SEPARATOR) ||
                (item->info.id & 0xFFFF) != id)
                continue;
            // Done before the call, so the radio marks are already up to date when the script
            // function runs.
            QVMenuItem::UpdateRadioCheck(bar, item);
            if (!item->function.empty() && !QVFuncSet::CallFunction(item->function.c_str()))
                return false;
            // Reached for items without a function too, but not when the call fails.
            bar->last = item;
        }
    }
    return true;
}

bool QVMenuMgr::PushShortCut(uint32_t id) {
    for (QVMenuBar* bar : DistinctBars()) {
        for (size_t i = 0; i < bar->items.size(); ++i) {
            QVMenu* item = bar->items[i].get();
            // A shortcut of 0 means none. The low 16 bits are compared because AddAccelerator
            // stores its id cut to that size. Radio marks are not updated on this path.
            if (item->shortcut == 0 || (item->shortcut & 0xFFFF) != id) continue;
            if (!item->function.empty() && !QVFuncSet::CallFunction(item->function.c_str()))
                return false;
            bar->last = item;
        }
    }
    return true;
}

void QVMenuMgr::AddAccelerator(uint8_t flags, uint16_t key, uint32_t id) {
    std::vector<win::ACCEL> entries;
    if (S().accel) {
        // With a null buffer the function returns the number of entries. Windows can't extend a
        // table, so the old entries are copied out, the table is destroyed, and a new one is built
        // with one entry more: 2 become 3.
        int n = win::CopyAcceleratorTableA(S().accel, nullptr, 0);
        entries.resize(size_t(n));
        win::CopyAcceleratorTableA(S().accel, entries.data(), n);
        win::DestroyAcceleratorTable(S().accel);
    }
    entries.push_back(win::ACCEL{flags, key, uint16_t(id)});
    S().accel = win::CreateAcceleratorTableA(entries.data(), int(entries.size()));
}

size_t QVMenuMgr::AcceleratorCount() {
    return S().accel ? size_t(win::CopyAcceleratorTableA(S().accel, nullptr, 0)) : 0;
}

bool QVMenuMgr::GetAccelerator(size_t n, win::ACCEL& out) {
    std::vector<win::ACCEL> entries(AcceleratorCount());
    // A number beyond the table leaves `out` untouched; without a table the count is 0 and every
    // number is refused.
    if (n >= entries.size()) return false;
    win::CopyAcceleratorTableA(S().accel, entries.data(), int(entries.size()));
    out = entries[n];
    return true;
}

bool QVMenuMgr::TranslateAccelerator(void* message) {
    auto* msg = static_cast<win::MSG*>(message);
    if (!S().accel || !msg || !Window()) return false;
    // True means Windows has turned the key message into a command, so the caller shouldn't
    // dispatch it again.
    return win::TranslateAccelerator(Window(), S().accel, msg) != 0;
}

bool QVMenuMgr::Show(bool show) {
    if (!S().main) return false;
    // A null menu takes the bar off the window without destroying it; it remains the main bar and
    // can be shown again.
    win::SetMenu(Window(), show ? S().main->handle : nullptr);
    S().shown = show;
    DrawMenuBar();
    return true;
}

void QVMenuMgr::SetMainBar(QVMenuBar* bar) {
    // The previous main bar is neither destroyed nor removed from bars, and the shown flag keeps
    // its value.
    S().main = bar;
    win::SetMenu(Window(), bar->handle);
    DrawMenuBar();
}

bool QVMenuMgr::PopupAtCursor(QVMenuBar* bar) {
    if (!bar->handle) return false;
    win::POINT p;
    win::GetCursorPos(&p);
    // The position is in screen coordinates, as GetCursorPos gives it. The choice reaches the
    // window as a command message; the result here tells only whether the menu could be shown.
    return win::TrackPopupMenu(bar->handle, 0, p.x, p.y, 0, Window(), nullptr) != 0;
}

void QVMenuMgr::SetMenuShown(bool shown) {
    // Sets the full-screen flag, not the value IsMenuShown returns; that one belongs to Show.
    S().fullFlag = shown;
}

void QVMenuMgr::DrawMenuBar() {
    if (Window()) win::DrawMenuBar(Window());
}

// Full screen: the bar can be drawn only while the device is in dialog-box mode, which is
// switched on over the menu or the caption and off elsewhere.
void QVMenuMgr::OnSetCursor(uint32_t hitTest) {
    if (QVSystem::State().screenMode == 0) return;
    bool over = hitTest == win::HTMENU || hitTest == win::HTCAPTION;
    // Acts only when the cursor crosses the border: a second call over the menu finds the flag set
    // and does nothing, so the device mode isn't switched on every cursor message.
    if (over && !S().fullFlag) {
        Vesk3D::SetDialogBoxMode(true);
        DrawMenuBar();
        S().fullFlag = true;
    } else if (!over && S().fullFlag) {
        Vesk3D::SetDialogBoxMode(false);
        S().fullFlag = false;
    }
}

void QVMenuMgr::ShowFullScreen() {
    // Switches dialog-box mode on without waiting for the cursor. It lasts until OnSetCursor finds
    // the cursor off the menu and caption.
    if (QVSystem::State().screenMode == 0 || S().fullFlag) return;
    Vesk3D::SetDialogBoxMode(true);
    DrawMenuBar();
    S().fullFlag = true;
}

size_t QVMenuMgr::BarCount() {
    // Counts names, not bars: the system copy with one alias counts as 2.
    return S().bars.size();
}

bool QVMenuMgr::GetBarAt(size_t n, const std::string** name, QVMenuBar** bar) {
    if (n >= S().bars.size()) return false;
    // Numbers follow name order and shift when a bar is added or deleted. The name handed out is
    // the map's own key, valid until that entry is erased.
    auto it = std::next(S().bars.begin(), static_cast<std::ptrdiff_t>(n));
    *name = &it->first;
    *bar = it->second.get();
    return true;
}

bool QVMenuMgr::IsMenuShown() {
    return S().shown;
}

bool QVMenuMgr::FullScreenMenuFlag() {
    return S().fullFlag;
}

QVMenuBar* QVMenuMgr::MainBar() {
    return S().main;
}

int32_t QVMenuMgr::GetFullShowY() {
    return S().fullShowY;
}

void QVMenuMgr::SetFullShowY(int32_t y) {
    S().fullShowY = y;
}

// Takes the bar's name from element 0 of the script call. Null covers both an unreadable name and
// an undefined bar, so the caller has to stop on it.
QVMenuBar* GetMenuBar() {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "GetMenuBar(1)", 0)) return nullptr;
    QVMenuBar* bar = QVMenuMgr::SearchBar(name);
    if (!bar) ReportErrorAt("GetMenuBar(2)", "メニューバー \"%s\" は未定義です\n", name.c_str());
    return bar;
}
