// Menu drawing: the menu bar's strip and the open pop-ups over a frame, in the colours of a plain
// desktop theme (light grey face, dark text, blue selection, grey text for grayed items).
#include <algorithm>
#include <string>

#include "platform/win/win.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_menu_text.h"

namespace win {
namespace {

// Colours are 0xAARRGGBB, all fully opaque.
constexpr uint32_t kFace = 0xFFF0F0F0;
constexpr uint32_t kEdgeLight = 0xFFFFFFFF;
constexpr uint32_t kEdgeDark = 0xFF808080;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kGrayText = 0xFFA0A0A0;
constexpr uint32_t kSelection = 0xFF3070C0;
constexpr uint32_t kSelectedText = 0xFFFFFFFF;

// A view of the caller's picture, which it does not own; rows are packed, `width` pixels each.
struct Canvas {
    uint32_t* argb;
    int width, height, strip;  // client y 0 is row `strip`

    // Takes client coordinates with right and bottom exclusive, and moves them down by the strip
    // before clipping. With a strip of 20 rows, y -20 to 0 fills rows 0 to 19. Clipping lets
    // callers pass boxes that hang over the picture's edge; an empty rectangle draws nothing.
    void Fill(int left, int top, int right, int bottom, uint32_t colour) {
        top += strip;
        bottom += strip;
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, width);
        bottom = std::min(bottom, height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) argb[size_t(y) * size_t(width) + size_t(x)] = colour;
    }
    void Fill(const RECT& r, uint32_t colour) { Fill(r.left, r.top, r.right, r.bottom, colour); }
};

// The caption's label and its shortcut text (after a tab), '&' marks removed ("&&" is one '&').
void SplitCaption(const std::string& text, std::string& label, std::string& shortcut) {
    // "&Open\tCtrl+O" gives the label "Open" and the shortcut "Ctrl+O".
    label.clear();
    shortcut.clear();
    std::string* out = &label;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        // A Shift-JIS lead byte takes its second byte along. Second bytes can fall in the lead
        // range too, and read on their own they would swallow the character after them, perhaps a
        // tab or a '&'.
        if (((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) && i + 1 < text.size()) {
            *out += c;
            *out += text[++i];
            continue;
        }
        // Only the first tab separates; a later one stays in the shortcut text.
        if (c == '\t' && out == &label) {
            out = &shortcut;
            continue;
        }
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') *out += text[++i];
            continue;
        }
        *out += c;
    }
}

void DrawBar(Canvas& c, const MenuLevel& bar) {
    c.Fill(bar.box, kFace);
    c.Fill(bar.box.left, bar.box.bottom - 1, bar.box.right, bar.box.bottom, kEdgeDark);
    for (size_t i = 0; i < bar.items.size(); ++i) {
        core::MenuItemView v;
        // The item is read anew by position, since the menu may have become shorter after the
        // layout was made.
        if (!core::MenuItemAt(bar.menu, int(i), v) || (v.type & MFT_SEPARATOR)) continue;
        const RECT& r = bar.items[i];
        bool selected = int(i) == bar.selected;
        // The selection stops one row short so that the dark line along the bar's bottom stays
        // visible.
        if (selected) c.Fill(r.left, r.top, r.right, r.bottom - 1, kSelection);
        std::string label, shortcut;
        SplitCaption(v.text, label, shortcut);
        uint32_t colour = selected ? kSelectedText : (v.state & MFS_GRAYED) ? kGrayText : kText;
        // MenuText::Draw gets picture rows, so the strip is added here, whereas Fill adds it
        // itself.
        MenuText::Draw(c.argb, c.width, c.height, r.left + 8, r.top + c.strip, r.bottom - r.top,
                       label, colour);
    }
}

void DrawPopup(Canvas& c, const MenuLevel& l) {
    const RECT& b = l.box;
    // The border comes from three fills over each other: the light one leaves the right column and
    // bottom row dark, and the face leaves one light pixel along the left and top.
    c.Fill(b, kEdgeDark);
    c.Fill(b.left, b.top, b.right - 1, b.bottom - 1, kEdgeLight);
    c.Fill(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1, kFace);
    for (size_t i = 0; i < l.items.size(); ++i) {
        core::MenuItemView v;
        if (!core::MenuItemAt(l.menu, int(i), v)) continue;
        const RECT& r = l.items[i];
        int mid = (r.top + r.bottom) / 2;
        if (v.type & MFT_SEPARATOR) {
            // A groove two rows high around the middle: for an item from 10 to 18, row 13 is dark
            // and row 14 light.
            c.Fill(r.left + 2, mid - 1, r.right - 2, mid, kEdgeDark);
            c.Fill(r.left + 2, mid, r.right - 2, mid + 1, kEdgeLight);
            continue;
        }
        bool selected = int(i) == l.selected;
        if (selected) c.Fill(r, kSelection);
        uint32_t colour = selected ? kSelectedText : (v.state & MFS_GRAYED) ? kGrayText : kText;
        if (v.state & MFS_CHECKED) {
            // The limit of 10 rounds off the 7 by 7 square: offset (3, 1) gives 10 and is drawn,
            // (3, 2) gives 13 and is not. The rows are 3, 5, 7, 7, 7, 5 and 3 pixels wide.
            if (v.type & MFT_RADIOCHECK) {
                // A round bullet.
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx)
                        if (dx * dx + dy * dy <= 10)
                            c.Fill(r.left + 9 + dx, mid + dy, r.left + 10 + dx, mid + dy + 1,
                                   colour);
            } else {
                // A tick: down to the right, then up.
                for (int k = 0; k < 3; ++k)
                    c.Fill(r.left + 5 + k, mid + k - 1, r.left + 6 + k, mid + k + 1, colour);
                // Starts on the same two rows where the first stroke ended, mid + 1 and mid + 2,
                // so the strokes join. The tick ends at column 13, clear of the label at 20.
                for (int k = 0; k < 6; ++k)
                    c.Fill(r.left + 8 + k, mid + 1 - k, r.left + 9 + k, mid + 3 - k, colour);
            }
        }
        std::string label, shortcut;
        SplitCaption(v.text, label, shortcut);
        int top = r.top + c.strip;
        MenuText::Draw(c.argb, c.width, c.height, r.left + 20, top, r.bottom - r.top, label,
                       colour);
        // The shortcut is aligned right, ending 22 pixels before the item's edge, which leaves
        // room for the arrow of a sub-menu.
        if (!shortcut.empty()) {
            int w = MenuText::Width(shortcut);
            MenuText::Draw(c.argb, c.width, c.height, r.right - 22 - w, top, r.bottom - r.top,
                           shortcut, colour);
        }
        // The columns shrink by a row at each end, 7, 5, 3 and 1 pixels high, closing to a point
        // on the middle row.
        if (v.sub) {
            // A small arrow pointing right.
            for (int k = 0; k < 4; ++k)
                c.Fill(r.right - 12 + k, mid - 3 + k, r.right - 11 + k, mid + 4 - k, colour);
        }
    }
}

}  // namespace

namespace core {

// Splits the caption just as the drawing does, so '&' marks add no width. A label of 60 and a
// shortcut of 40 pixels give 124, with 24 for the gap between them; the margins DrawPopup leaves
// at the sides are not included.
int MenuTextWidth(const std::string& text) {
    std::string label, shortcut;
    SplitCaption(text, label, shortcut);
    int w = MenuText::Width(label);
    if (!shortcut.empty()) w += 24 + MenuText::Width(shortcut);
    return w;
}

// `height` counts the strip's rows too. Levels are painted in list order, so a later pop-up covers
// an earlier one where they overlap.
void DrawMenus(HWND owner, const MenuView* view, uint32_t* argb, int width, int height, int strip) {
    Canvas c{argb, width, height, strip};
    bool barDrawn = false;
    if (view)
        for (const MenuLevel& l : view->levels) {
            if (l.bar) {
                DrawBar(c, l);
                barDrawn = true;
            } else {
                DrawPopup(c, l);
            }
        }
    // Reached when no level of the view is the bar, as with no menu open or a pop-up alone: the
    // strip's rows must still be painted.
    if (!barDrawn && strip > 0)
        if (HMENU bar = GetMenu(owner)) {
            // This bar is painted after the pop-ups and covers any part of them in the strip, so
            // those with a negative top are drawn once more. With a strip of 20, a pop-up at top
            // -5 begins on row 15 and needs it; one at 0 begins on row 20 and does not.
            MenuLevel l = LayOutBar(owner, bar);
            DrawBar(c, l);
            // The open pop-ups lie over the bar's strip only where they reach it.
            if (view)
                for (const MenuLevel& p : view->levels)
                    if (!p.bar && p.box.top < 0) DrawPopup(c, p);
        }
}

}  // namespace core
}  // namespace win
