// Menus and accelerator tables: our own menu objects, the window's menu bar and system menu, and
// the translation of key strokes into menu commands. The modal loop that tracks an open menu is
// in win_menu_track.cpp, the drawing in win_menu_draw.cpp.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/win_internal.h"

namespace win {
namespace {

// One entry of a menu. `sub` is a handle, not a pointer, so a sub-menu destroyed elsewhere leaves
// only a number here that Find no longer resolves; copying an Item copies the handle and not the
// sub-menu behind it.
struct Item {
    uint32_t type = 0, state = 0, id = 0;
    HMENU sub = nullptr;
    uintptr_t data = 0;
    void* bitmap = nullptr;
    std::string text;
};

struct Menu {
    bool bar = false;
    bool system = false;  // a window's system menu: its choices arrive as WM_SYSCOMMAND
    std::vector<Item> items;
};

// Menu and accelerator handles are counter values cast to pointers. Both counters start at 1 and
// only rise, so null never names an object and a destroyed handle is not given out again until
// ResetMenus. The unique_ptr keeps a Menu at one address, but pointers to its items last only
// until the vector is changed.
struct Menus {
    std::map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t nextMenu = 1;
    std::map<uintptr_t, std::vector<ACCEL>> accels;
    uintptr_t nextAccel = 1;
    std::map<HWND, HMENU> bars;     // window -> attached menu bar
    std::map<HWND, HMENU> systems;  // window -> its system menu
};

Menus& M() {
    static Menus m;
    return m;
}

Menu* Find(HMENU menu) {
    auto it = M().menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == M().menus.end() ? nullptr : it->second.get();
}

HMENU Make(bool bar) {
    auto rec = std::make_unique<Menu>();
    rec->bar = bar;
    uintptr_t id = M().nextMenu++;
    M().menus[id] = std::move(rec);
    return reinterpret_cast<HMENU>(id);
}

// The item by position, or by command id searched through the sub-menus (as Windows does);
// `owner` is the menu that holds it. The menu's own items are looked at before any sub-menu, so
// an item addressed in the menu that holds it is found without walking the sub-menus before it
// (command ids are unique, so the order finds the same item).
Item* Locate(HMENU menu, uint32_t item, bool byPosition, HMENU* owner = nullptr, int depth = 0) {
    Menu* m = Find(menu);
    // The depth limit ends the walk when menus contain each other, which Apply does not prevent:
    // it accepts any live menu as a sub-menu.
    if (!m || depth > 64) return nullptr;
    if (byPosition) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = menu;
        return &m->items[item];
    }
    // Separators are passed over because their id is normally left at 0 and would otherwise answer
    // a search for command 0.
    for (Item& it : m->items)
        if (it.id == item && !(it.type & MFT_SEPARATOR)) {
            if (owner) *owner = menu;
            return &it;
        }
    for (Item& it : m->items)
        if (it.sub)
            if (Item* found = Locate(it.sub, item, false, owner, depth + 1)) return found;
    return nullptr;
}

// Copies only the fields named in the mask, so one call can change the state, for example, and
// leave text and id as they were. Insertion applies it to a fresh Item, where unnamed fields keep
// their zero defaults.
void Apply(Item& it, const MENUITEMINFO& info) {
    if (info.mask & MIIM_FTYPE) it.type = info.type;
    if (info.mask & MIIM_TYPE) {
        it.type = info.type;
        // A separator keeps whatever text the item had; for other items a null typeData empties
        // the text.
        if (!(info.type & MFT_SEPARATOR)) it.text = info.typeData ? info.typeData : "";
    }
    if (info.mask & MIIM_STATE) it.state = info.state;
    if (info.mask & MIIM_ID) it.id = info.id;
    // A handle that names no live menu is stored as null. The sub-menu that was attached before is
    // only detached here, not destroyed.
    if (info.mask & MIIM_SUBMENU) it.sub = Find(info.subMenu) ? info.subMenu : nullptr;
    if (info.mask & MIIM_DATA) it.data = info.data;
    if (info.mask & MIIM_BITMAP) it.bitmap = info.itemBitmap;
    if (info.mask & MIIM_STRING) it.text = info.typeData ? info.typeData : "";
}

// The default system menu of a window with a caption, as a desktop gives it to a window that
// cannot be resized: restore, move, size, minimise, maximise, a separator and close.
HMENU MakeSystemMenu() {
    HMENU menu = Make(false);
    Menu* m = Find(menu);
    m->system = true;
    struct Entry {
        const char* text;
        uint32_t id;
        uint32_t state;
    };
    static const Entry kEntries[] = {
        {"元のサイズに戻す(&R)", SC_RESTORE, MFS_GRAYED},
        {"移動(&M)", SC_MOVE, 0},
        {"サイズ変更(&S)", SC_SIZE, MFS_GRAYED},
        {"最小化(&N)", SC_MINIMIZE, 0},
        {"最大化(&X)", SC_MAXIMIZE, MFS_GRAYED},
        {nullptr, 0, 0},
        {"閉じる(&C)\tAlt+F4", SC_CLOSE, 0},
    };
    // The entry with null text becomes the separator.
    for (const Entry& e : kEntries) {
        Item it;
        if (e.text) {
            it.text = e.text;
            it.id = e.id;
            it.state = e.state;
        } else {
            it.type = MFT_SEPARATOR;
        }
        m->items.push_back(it);
    }
    return menu;
}

// GetKeyState follows the messages taken from the queue, so the answer fits the key message being
// handled rather than the keyboard at this instant.
bool Down(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

HMENU CreateMenu() {
    return Make(true);
}

HMENU CreatePopupMenu() {
    return Make(false);
}

bool DestroyMenu(HMENU menu) {
    Menu* m = Find(menu);
    if (!m) return false;
    // The items are moved out and the menu is erased before any sub-menu is destroyed. A menu that
    // contains itself, or one attached to two items, is then simply not found the second time, and
    // the recursion ends.
    std::vector<Item> items = std::move(m->items);
    M().menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (auto it = M().bars.begin(); it != M().bars.end();) {
        if (it->second == menu) {
            // The window is copied first because erasing the entry invalidates the iterator. By
            // the time the strip is taken away, GetMenu already gives null for this window.
            HWND window = it->first;
            it = M().bars.erase(it);
            core::SetMenuStrip(window, false);
        } else {
            ++it;
        }
    }
    for (auto it = M().systems.begin(); it != M().systems.end();)
        it = it->second == menu ? M().systems.erase(it) : std::next(it);
    for (Item& it : items)
        if (it.sub) DestroyMenu(it.sub);
    return true;
}

bool IsMenu(HMENU menu) {
    return Find(menu) != nullptr;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = Find(menu);
    return m ? int(m->items.size()) : -1;
}

bool InsertMenuItemA(HMENU menu, uint32_t item, bool byPosition, const MENUITEMINFO* info) {
    Menu* m = Find(menu);
    if (!m || !info) return false;
    // Appending is the default: it applies when the position lies past the end (0xFFFFFFFF, for
    // instance) or when the id is not found.
    size_t at = m->items.size();
    if (byPosition) {
        at = std::min<size_t>(item, m->items.size());
    } else {
        HMENU owner = nullptr;
        Item* before = Locate(menu, item, false, &owner);
        // An id found only inside a sub-menu has another owner, and its index would mean nothing
        // in this vector, so the new item goes to the end of the named menu.
        if (before && owner == menu) at = size_t(before - m->items.data());
    }
    Item it;
    Apply(it, *info);
    m->items.insert(m->items.begin() + long(at), it);
    return true;
}

bool SetMenuItemInfoA(HMENU menu, uint32_t item, bool byPosition, const MENUITEMINFO* info) {
    Item* it = info ? Locate(menu, item, byPosition) : nullptr;
    if (!it) return false;
    Apply(*it, *info);
    return true;
}

// The mask chooses what is filled in; the other fields of `info` are left alone.
bool GetMenuItemInfoA(HMENU menu, uint32_t item, bool byPosition, MENUITEMINFO* info) {
    Item* it = info ? Locate(menu, item, byPosition) : nullptr;
    if (!it) return false;
    if (info->mask & (MIIM_FTYPE | MIIM_TYPE)) info->type = it->type;
    if (info->mask & MIIM_STATE) info->state = it->state;
    if (info->mask & MIIM_ID) info->id = it->id;
    if (info->mask & MIIM_SUBMENU) info->subMenu = it->sub;
    if (info->mask & MIIM_DATA) info->data = it->data;
    if (info->mask & MIIM_BITMAP) info->itemBitmap = it->bitmap;
    // On entry cch is the buffer size with the terminator, on return the full text length without
    // it. With cch 5 and a text of 10 bytes, 4 bytes and a zero are written and cch becomes 10. A
    // null typeData therefore asks for the length alone, after which a buffer of length + 1 holds
    // the whole text.
    if (info->mask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->typeData && info->cch > 0) {
            size_t n = std::min<size_t>(info->cch - 1, it->text.size());
            std::memcpy(info->typeData, it->text.data(), n);
            info->typeData[n] = 0;
        }
        info->cch = uint32_t(it->text.size());
    }
    return true;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = Find(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
    return m->items[size_t(position)].sub;
}

// A search by id may end in a sub-menu, so the item is erased from `owner`, which need not be the
// menu passed in.
bool DeleteMenu(HMENU menu, uint32_t item, uint32_t flags) {
    HMENU owner = nullptr;
    Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0, &owner);
    if (!it) return false;
    Menu* m = Find(owner);
    // The handle is saved because `it` points into the vector and is invalid after the erase.
    HMENU sub = it->sub;
    m->items.erase(m->items.begin() + (it - m->items.data()));
    if (sub) DestroyMenu(sub);
    return true;
}

// A null menu detaches the bar. The menu attached before stays alive in either case and is still
// the caller's to destroy.
bool SetMenu(HWND window, HMENU menu) {
    if (!IsWindow(window)) return false;
    if (menu && !Find(menu)) return false;
    if (menu)
        M().bars[window] = menu;
    else
        M().bars.erase(window);
    core::SetMenuStrip(window, menu != nullptr);
    return true;
}

HMENU GetMenu(HWND window) {
    auto it = M().bars.find(window);
    return it == M().bars.end() ? nullptr : it->second;
}

// Draws nothing itself: DrawMenus reads the bar's current items whenever a frame is drawn.
bool DrawMenuBar(HWND window) {
    return IsWindow(window);
}

// The system menu is built on the first request and then kept, so changes made to it last.
// `revert` throws it away and returns null; the next plain call builds a default one.
HMENU GetSystemMenu(HWND window, bool revert) {
    if (!IsWindow(window)) return nullptr;
    auto it = M().systems.find(window);
    if (revert) {
        if (it != M().systems.end()) {
            HMENU old = it->second;
            // Erased before DestroyMenu, which removes matching entries from this map itself and
            // would leave `it` dangling.
            M().systems.erase(it);
            DestroyMenu(old);
        }
        return nullptr;
    }
    if (it != M().systems.end()) return it->second;
    HMENU menu = MakeSystemMenu();
    M().systems[window] = menu;
    return menu;
}

// The entries are copied, so the caller's array may go away afterwards.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (count <= 0 || !entries) return nullptr;
    uintptr_t id = M().nextAccel++;
    M().accels[id] = std::vector<ACCEL>(entries, entries + count);
    return reinterpret_cast<HACCEL>(id);
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
    auto it = M().accels.find(reinterpret_cast<uintptr_t>(table));
    if (it == M().accels.end()) return 0;
    // Without a buffer the answer is the number of entries, which lets a caller size its array
    // first.
    if (!entries) return int(it->second.size());
    int n = std::min<int>(count, int(it->second.size()));
    for (int i = 0; i < n; ++i) entries[i] = it->second[size_t(i)];
    return n;
}

bool DestroyAcceleratorTable(HACCEL table) {
    return M().accels.erase(reinterpret_cast<uintptr_t>(table)) > 0;
}

int TranslateAccelerator(HWND window, HACCEL table, MSG* msg) {
    auto it = M().accels.find(reinterpret_cast<uintptr_t>(table));
    if (it == M().accels.end() || !msg || !IsWindow(window)) return 0;
    // With Alt held a key press arrives as WM_SYSKEYDOWN, so both messages have to be accepted for
    // FALT entries to work.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    uint8_t held = 0;
    if (Down(VK_CONTROL)) held |= FCONTROL;
    if (Down(VK_SHIFT)) held |= FSHIFT;
    if (Down(VK_MENU)) held |= FALT;
    for (const ACCEL& a : it->second) {
        if (!(a.virt & FVIRTKEY) || a.key != msg->wParam) continue;
        // The modifiers must match exactly: Ctrl+Shift+S does not set off an entry for Ctrl+S.
        // Other flag bits in `virt` play no part.
        if ((a.virt & (FCONTROL | FSHIFT | FALT)) != held) continue;
        // The high word 1 marks the command as coming from an accelerator. SendMessage runs the
        // window procedure at once, which may destroy this table, so the loop is left without
        // touching the entries again.
        SendMessage(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace core {

// Gives a copy, so the caller's view survives later changes to the menu. A sub-menu that has been
// destroyed meanwhile is reported as null.
bool MenuItemAt(HMENU menu, int position, MenuItemView& out) {
    Menu* m = Find(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return false;
    const Item& it = m->items[size_t(position)];
    out.type = it.type;
    out.state = it.state;
    out.id = it.id;
    out.sub = it.sub && Find(it.sub) ? it.sub : nullptr;
    out.text = it.text;
    return true;
}

bool IsSystemMenu(HMENU menu) {
    Menu* m = Find(menu);
    return m && m->system;
}

// The handle counters start over as well, so handles from before the reset must not be kept: their
// numbers will name new objects.
void ResetMenus() {
    M() = Menus{};
}

}  // namespace core
}  // namespace win
