// The modal loop of an open menu: the menu bar or a pop-up with its open sub-menus, driven by
// keys and the mouse as a desktop menu is, until an item is chosen or the menu is cancelled.
//
// Keys (the innermost open level acts):
//   Up / Down       move in a pop-up (separators skipped, wrapping); Down on the bar opens its menu
//   Left / Right    move along the bar (an open menu follows); Right opens a sub-menu, Left
//                   closes one
//   Enter / Space   choose the item, or open its sub-menu; a grayed item does nothing
//   Escape          close the innermost pop-up; on the outermost level, or on a menu of the
//                   bar, cancel
//   a letter        the item whose caption marks it with '&' is chosen (or opened)
// Mouse: a press outside every level cancels; a press or a move over an item selects it and opens
// its sub-menu; a release over an enabled item chooses it.
#include <algorithm>
#include <atomic>
#include <string>

#include "platform/win/win.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_menu_mode.h"

namespace win {
namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kBorder = 2;
constexpr int kCheckColumn = 20;
constexpr int kRightPad = 24;  // room for the sub-menu arrow
constexpr int kBarPad = 8;
constexpr size_t kMaxLevels = 32;  // a chain of sub-menus deeper than this is not opened

// Menu loops running now. Atomic: SDL calls its event watchers on the thread that pushes an
// event, and a watcher asks whether a menu takes the input.
std::atomic<int> g_menuLoops{0};

bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool Selectable(HMENU menu, int i) {
    core::MenuItemView v;
    return core::MenuItemAt(menu, i, v) && !(v.type & MFT_SEPARATOR);
}

// The letter after the first single '&' of a caption, upper case; 0 when none.
uint32_t Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ++i;  // a double-byte character
            continue;
        }
        if (c != '&') continue;
        unsigned char n = static_cast<unsigned char>(text[i + 1]);
        if (n == '&') {
            ++i;
            continue;
        }
        return (n >= 'a' && n <= 'z') ? n - 'a' + 'A' : n;
    }
    return 0;
}

class Tracker {
  public:
    Tracker(HWND owner, bool bar) : owner_(owner), barMode_(bar) { view_.owner = owner; }

    void OpenRoot(HMENU menu, int x, int y, int first) {
        MenuLevel level =
            barMode_ ? core::LayOutBar(owner_, menu) : core::LayOutPopup(owner_, menu, x, y);
        view_.levels.push_back(level);
        // A bar opened by its key only shows its item selected; Down or Enter opens the menu.
        if (first >= 0) Select(0, FirstSelectable(0, first, 1));
    }

    // Handles one input: true once the loop is over (`chosen` set, 0 when cancelled).
    bool Handle(const MenuInput& in, uint32_t& chosen) {
        chosen = 0;
        if (in.kind == MenuInput::Key) return Key(in.vk, chosen);
        int level = Hit(in.x, in.y);
        int item = level >= 0 ? ItemAt(level, in.x, in.y) : -1;
        if (in.kind == MenuInput::Down) {
            if (level < 0) return true;  // outside: cancelled
            if (item >= 0) {
                Select(level, item);
                OpenSub(level, false);
            }
            return false;
        }
        if (in.kind == MenuInput::Move) {
            if (level >= 0 && item >= 0 && item != view_.levels[size_t(level)].selected) {
                Select(level, item);
                if (!view_.levels[size_t(level)].bar || view_.levels.size() > 1 || pressed_)
                    OpenSub(level, false);
            }
            return false;
        }
        // Up: chooses an enabled item without a sub-menu.
        if (level < 0 || item < 0) return false;
        core::MenuItemView v;
        if (!core::MenuItemAt(view_.levels[size_t(level)].menu, item, v)) return false;
        if (v.sub || (v.type & MFT_SEPARATOR) || (v.state & MFS_GRAYED)) return false;
        chosen = v.id;
        return true;
    }

    const MenuView& View() const { return view_; }
    void Press() { pressed_ = true; }

  private:
    MenuLevel& Top() { return view_.levels.back(); }

    int Count(int level) { return GetMenuItemCount(view_.levels[size_t(level)].menu); }

    // The first selectable item from `from` in the direction `step` (wrapping), or -1.
    int FirstSelectable(int level, int from, int step) {
        int n = Count(level);
        if (n <= 0) return -1;
        for (int k = 0; k < n; ++k) {
            int i = ((from + step * k) % n + n) % n;
            if (Selectable(view_.levels[size_t(level)].menu, i)) return i;
        }
        return -1;
    }

    // Selecting an item closes the levels opened from this one.
    void Select(int level, int item) {
        view_.levels.resize(size_t(level) + 1);
        view_.levels[size_t(level)].selected = item;
    }

    // Opens the sub-menu of the level's selected item (selecting its first item when asked).
    bool OpenSub(int level, bool selectFirst) {
        MenuLevel& from = view_.levels[size_t(level)];
        core::MenuItemView v;
        if (from.selected < 0 || !core::MenuItemAt(from.menu, from.selected, v) || !v.sub)
            return false;
        if (v.state & MFS_GRAYED) return false;
        if (view_.levels.size() >= kMaxLevels) return false;
        const RECT& r = from.items[size_t(from.selected)];
        MenuLevel sub = from.bar ? core::LayOutPopup(owner_, v.sub, r.left, r.bottom)
                                 : core::LayOutPopup(owner_, v.sub, r.right - kBorder, r.top);
        view_.levels.resize(size_t(level) + 1);
        view_.levels.push_back(sub);
        if (selectFirst) Top().selected = FirstSelectable(int(view_.levels.size()) - 1, 0, 1);
        return true;
    }

    int Hit(int x, int y) {
        for (int i = int(view_.levels.size()) - 1; i >= 0; --i)
            if (Contains(view_.levels[size_t(i)].box, x, y)) return i;
        return -1;
    }

    int ItemAt(int level, int x, int y) {
        const MenuLevel& l = view_.levels[size_t(level)];
        for (size_t i = 0; i < l.items.size(); ++i)
            if (Contains(l.items[i], x, y) && Selectable(l.menu, int(i))) return int(i);
        return -1;
    }

    // Chooses or opens the item; true with `chosen` when the loop ends.
    bool Activate(int level, uint32_t& chosen) {
        MenuLevel& l = view_.levels[size_t(level)];
        core::MenuItemView v;
        if (l.selected < 0 || !core::MenuItemAt(l.menu, l.selected, v)) return false;
        if (v.type & MFT_SEPARATOR) return false;
        if (v.sub) {
            OpenSub(level, true);
            return false;
        }
        if (v.state & MFS_GRAYED) return false;
        chosen = v.id;
        return true;
    }

    // Moves the bar's selection by `step`; the new item's menu opens when one was open.
    void MoveBar(int step) {
        bool open = view_.levels.size() > 1;
        int next = FirstSelectable(0, view_.levels[0].selected + step, step);
        Select(0, next);
        if (open) OpenSub(0, true);
    }

    bool Key(uint32_t vk, uint32_t& chosen) {
        int top = int(view_.levels.size()) - 1;
        MenuLevel& l = Top();
        bool horizontal = l.bar;
        switch (vk) {
            case VK_ESCAPE:
                // A menu of the bar closes with the bar: one Escape gives the window back.
                if (top == 0 || (top == 1 && view_.levels[0].bar)) return true;
                view_.levels.pop_back();
                return false;
            case VK_UP:
            case VK_DOWN: {
                if (horizontal) {
                    if (vk == VK_DOWN) OpenSub(top, true);
                    return false;
                }
                int step = vk == VK_DOWN ? 1 : -1;
                int from = l.selected < 0 ? (step > 0 ? 0 : Count(top) - 1) : l.selected + step;
                l.selected = FirstSelectable(top, from, step);
                return false;
            }
            case VK_LEFT:
            case VK_RIGHT: {
                int step = vk == VK_RIGHT ? 1 : -1;
                if (horizontal) {
                    MoveBar(step);
                    return false;
                }
                if (step > 0 && OpenSub(top, true)) return false;
                if (step < 0 && top > 0 && !view_.levels[size_t(top) - 1].bar) {
                    view_.levels.pop_back();
                    return false;
                }
                if (view_.levels[0].bar) MoveBar(step);
                return false;
            }
            case VK_RETURN:
            case VK_SPACE:
                return Activate(top, chosen);
            default:
                break;
        }
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            int i = core::MnemonicItem(l.menu, vk);
            if (i >= 0) {
                Select(top, i);
                return Activate(top, chosen);
            }
        }
        return false;
    }

    HWND owner_;
    bool barMode_;
    bool pressed_ = false;
    MenuView view_;
};

}  // namespace

bool Backend::NextMenuInput(BackendWindow&, const MenuView& view, MenuInput& out) {
    return core::TakeTestMenuInput(view, out);
}

namespace core {

MenuLevel LayOutPopup(HWND owner, HMENU menu, int x, int y) {
    MenuLevel l;
    l.menu = menu;
    int width = 0, height = kBorder;
    int n = std::max(0, GetMenuItemCount(menu));
    for (int i = 0; i < n; ++i) {
        MenuItemView v;
        MenuItemAt(menu, i, v);
        int h = (v.type & MFT_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        l.items.push_back(RECT{0, height, 0, height + h});
        height += h;
        if (!(v.type & MFT_SEPARATOR)) width = std::max(width, MenuTextWidth(v.text));
    }
    height += kBorder;
    width += kCheckColumn + kRightPad + 2 * kBorder;
    // Kept inside the client area where it fits: moved left and up from the point asked.
    RECT client{};
    GetClientRect(owner, &client);
    if (x + width > client.right) x = std::max(0, int(client.right) - width);
    if (y + height > client.bottom)
        y = std::max(-MenuStripHeight(owner), int(client.bottom) - height);
    l.box = RECT{x, y, x + width, y + height};
    for (RECT& r : l.items) {
        r.left = x + kBorder;
        r.right = x + width - kBorder;
        r.top += y;
        r.bottom += y;
    }
    return l;
}

MenuLevel LayOutBar(HWND owner, HMENU menu) {
    MenuLevel l;
    l.menu = menu;
    l.bar = true;
    int strip = MenuStripHeight(owner);
    RECT client{};
    GetClientRect(owner, &client);
    int x = 0;
    int n = std::max(0, GetMenuItemCount(menu));
    for (int i = 0; i < n; ++i) {
        MenuItemView v;
        MenuItemAt(menu, i, v);
        int w = (v.type & MFT_SEPARATOR) ? kBarPad : MenuTextWidth(v.text) + 2 * kBarPad;
        l.items.push_back(RECT{x, -strip, x + w, 0});
        x += w;
    }
    l.box = RECT{0, -strip, std::max<int>(x, client.right), 0};
    return l;
}

uint32_t TrackMenu(HWND owner, HMENU menu, bool bar, int x, int y, int first,
                   const MenuInput* opener) {
    BackendWindow* w = FindBackendWindow(owner);
    if (!w || !IsMenu(menu) || GetMenuItemCount(menu) <= 0) return 0;
    struct Loop {
        Loop() { ++g_menuLoops; }
        ~Loop() { --g_menuLoops; }
    } loop;
    Tracker t(owner, bar);
    t.OpenRoot(menu, x, y, first);
    uint32_t chosen = 0;
    if (opener) {
        if (opener->kind != MenuInput::Key) t.Press();
        if (t.Handle(*opener, chosen)) return chosen;
    }
    // Inputs are taken until the loop ends, keys already queued for the window first; a back end
    // with none left cancels the menu.
    for (;;) {
        MenuInput in;
        if (!TakeQueuedMenuKey(owner, in) && !ActiveBackend().NextMenuInput(*w, t.View(), in))
            return 0;
        if (t.Handle(in, chosen)) return chosen;
    }
}

int MnemonicItem(HMENU menu, uint32_t key) {
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MenuItemView v;
        if (MenuItemAt(menu, i, v) && !(v.type & MFT_SEPARATOR) && Mnemonic(v.text) == key)
            return i;
    }
    return -1;
}

}  // namespace core

bool InMenuMode() {
    return g_menuLoops > 0;
}

int TrackPopupMenu(HMENU menu, uint32_t flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsWindow(owner) || !IsMenu(menu) || GetMenuItemCount(menu) <= 0) return 0;
    POINT p{x, y};
    ScreenToClient(owner, &p);
    uint32_t id = core::TrackMenu(owner, menu, false, p.x, p.y, -1, nullptr);
    if (flags & TPM_RETURNCMD) return int(id);
    if (id && !(flags & TPM_NONOTIFY))
        PostMessage(owner, core::IsSystemMenu(menu) ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
    return 1;
}

}  // namespace win
