// The tooltip control: each tip is an overlay of its owner's frames, drawn while it has a text,
// and its layout (lines for the maximum width, the box kept inside the client area).
#include "platform/win/win_tooltip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/win/win_internal.h"
#include "platform/win/win_menu_text.h"

namespace win {

namespace ToolTipLayout {
namespace {

bool Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// One paragraph (no '\n') into lines. Pieces are runs of spaces, runs of other single-byte
// characters (words) and single double-byte characters; a line may end before any word or
// double-byte character.
void WrapParagraph(const std::string& text, int maxWidth,
                   const std::function<int(const std::string&)>& width,
                   std::vector<std::string>& out) {
    std::string line, spaces;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            while (i < text.size() && text[i] == ' ') ++i;
            spaces += text.substr(start, i - start);
            continue;
        }
        if (Lead(c) && i + 1 < text.size()) {
            i += 2;
        } else {
            while (i < text.size() && text[i] != ' ' &&
                   !(Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()))
                ++i;
        }
        std::string piece = text.substr(start, i - start);
        std::string joined = line + spaces + piece;
        if (!line.empty() && maxWidth >= 0 && width(joined) > maxWidth) {
            out.push_back(line);
            line = piece;
        } else {
            line = joined;
        }
        spaces.clear();
    }
    if (line.empty()) line = spaces;
    out.push_back(line);
}

}  // namespace

std::vector<std::string> Wrap(const std::string& text, int maxWidth,
                              const std::function<int(const std::string&)>& width) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        WrapParagraph(paragraph, maxWidth, width, lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

namespace {
RECT Box(int64_t x, int64_t y, int64_t w, int64_t h) {
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return RECT{clamp(x), clamp(y), clamp(x + w), clamp(y + h)};
}
}  // namespace

RECT Place(int clientWidth, int clientHeight, POINT at, bool atPointer, int textWidth,
           int textHeight) {
    int64_t w = int64_t{textWidth} + 2 * (kBorder + kPadX);
    int64_t h = int64_t{textHeight} + 2 * (kBorder + kPadY);
    int64_t x = at.x, y = int64_t{at.y} + (atPointer ? kPointerHeight : 0);
    x = std::max<int64_t>(std::min<int64_t>(x, clientWidth - w), 0);
    // Below the pointer when it fits there, else above it: pushed up instead, the box would
    // cover the pointer.
    if (atPointer && y + h > clientHeight) y = int64_t{at.y} - h;
    y = std::max<int64_t>(std::min<int64_t>(y, clientHeight - h), 0);
    return Box(x, y, w, h);
}

Balloon PlaceBalloon(int clientWidth, int clientHeight, POINT at, bool atPointer, int textWidth,
                     int textHeight) {
    Balloon b;
    int64_t w = int64_t{textWidth} + 2 * (kBorder + kPadX);
    int64_t h = int64_t{textHeight} + 2 * (kBorder + kPadY);
    int64_t tipY = int64_t{at.y} + (atPointer ? kPointerHeight : 0);
    int64_t y = tipY + kStem;
    b.below = y + h <= clientHeight;
    if (!b.below) {
        tipY = at.y;
        y = tipY - kStem - h;
    }
    int64_t x = int64_t{at.x} - kStemInset;
    x = std::max<int64_t>(std::min<int64_t>(x, clientWidth - w), 0);
    y = std::max<int64_t>(std::min<int64_t>(y, clientHeight - h), 0);
    b.box = Box(x, y, w, h);
    b.tip = POINT{at.x, int32_t(std::clamp<int64_t>(tipY, INT32_MIN, INT32_MAX))};
    return b;
}

}  // namespace ToolTipLayout

namespace {

uint32_t Argb(uint32_t colorRef) {
    return 0xFF000000 | (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
}

class Tip final : public PresentOverlay {
  public:
    HWND owner = nullptr;
    uint32_t style = 0;
    std::string text;
    uint32_t back = 0xFFFFFF, fore = 0;
    int maxWidth = 100;
    bool tracked = false;
    POINT position;  // screen: the tracked corner, or the pointer when the text came
    uint64_t version = 0, composed = ~uint64_t{0};

    void Compose(uint32_t* argb, int width, int height, int pitchBytes) override {
        composed = version;
        if (text.empty() || pitchBytes != width * 4) return;
        std::vector<std::string> lines = ToolTipLayout::Wrap(text, maxWidth, MenuText::Width);
        int textWidth = 0;
        for (const std::string& l : lines) textWidth = std::max(textWidth, MenuText::Width(l));
        const int lineHeight = MenuText::LineHeight();
        POINT at = position;
        if (!ScreenToClient(owner, &at)) return;
        const int textHeight = lineHeight * int(lines.size());
        constexpr int b = ToolTipLayout::kBorder;
        RECT box;
        if (style & TTS_BALLOON) {
            ToolTipLayout::Balloon balloon =
                ToolTipLayout::PlaceBalloon(width, height, at, !tracked, textWidth, textHeight);
            box = balloon.box;
            DrawBalloon(argb, width, height, balloon);
        } else {
            box = ToolTipLayout::Place(width, height, at, !tracked, textWidth, textHeight);
            Fill(argb, width, height, box, Argb(fore));
            Fill(argb, width, height,
                 RECT{box.left + b, box.top + b, box.right - b, box.bottom - b}, Argb(back));
        }
        int x = box.left + b + ToolTipLayout::kPadX, top = box.top + b + ToolTipLayout::kPadY;
        for (const std::string& l : lines) {
            MenuText::Draw(argb, width, height, x, top, lineHeight, l, Argb(fore));
            top += lineHeight;
        }
    }
    bool Changed() override { return composed != version; }

  private:
    // The balloon: the box with its corners rounded off, and a stem from its top (or bottom)
    // edge to the tip, both outlined in the text colour.
    void DrawBalloon(uint32_t* argb, int width, int height, const ToolTipLayout::Balloon& bl) {
        using namespace ToolTipLayout;
        const RECT& r = bl.box;
        constexpr int round = kCorner;
        // Rows of the box: each row is inset at the corners (a quarter circle, by rows).
        for (int y = r.top; y < r.bottom; ++y) {
            int fromEdge = std::min(y - r.top, r.bottom - 1 - y);
            int inset = fromEdge < round ? CornerInset(fromEdge) : 0;
            bool edgeRow = fromEdge < kBorder;
            RECT row{r.left + inset, y, r.right - inset, y + 1};
            Fill(argb, width, height, row, Argb(fore));
            if (!edgeRow) {
                int innerInset = fromEdge - kBorder < round ? CornerInset(fromEdge - kBorder) : 0;
                RECT in{r.left + kBorder + innerInset, y, r.right - kBorder - innerInset, y + 1};
                Fill(argb, width, height, in, Argb(back));
            }
        }
        // The stem: a triangle whose base lies on the box edge nearest the tip, kStemWidth wide,
        // starting kStemInset left of the tip where the box allows.
        int baseLeft = std::clamp(
            int(bl.tip.x), int(r.left) + round + kBorder,
            std::max(int(r.left) + round + kBorder, int(r.right) - round - kBorder - kStemWidth));
        int edgeY = bl.below ? int(r.top) : int(r.bottom) - 1;
        int rows = std::abs(edgeY - int(bl.tip.y));
        for (int k = 0; k <= rows; ++k) {
            // k = 0 at the tip, rows at the box edge; the span grows towards the base.
            int y = bl.below ? int(bl.tip.y) + k : int(bl.tip.y) - k;
            double t = rows > 0 ? double(k) / rows : 1.0;
            int left = int(bl.tip.x + (baseLeft - bl.tip.x) * t);
            int right = int(bl.tip.x + (baseLeft + kStemWidth - bl.tip.x) * t);
            if (right < left) std::swap(left, right);
            Fill(argb, width, height, RECT{left, y, right + 1, y + 1}, Argb(fore));
            if (right - left > 2 * kBorder)
                Fill(argb, width, height, RECT{left + kBorder, y, right + 1 - kBorder, y + 1},
                     Argb(back));
        }
    }
    // How far a row `fromEdge` rows inside the top or bottom edge starts in from the side.
    static int CornerInset(int fromEdge) {
        constexpr int round = ToolTipLayout::kCorner;
        double dy = round - fromEdge - 0.5;
        return int(round - std::sqrt(std::max(0.0, double(round) * round - dy * dy)) + 0.5);
    }
    static void Fill(uint32_t* argb, int width, int height, const RECT& r, uint32_t colour) {
        int left = std::max(r.left, 0), right = std::min(r.right, width);
        int top = std::max(r.top, 0), bottom = std::min(r.bottom, height);
        if (left >= right) return;
        for (int y = top; y < bottom; ++y)
            std::fill(argb + size_t(y) * size_t(width) + size_t(left),
                      argb + size_t(y) * size_t(width) + size_t(right), colour);
    }
};

struct Tips {
    std::map<uintptr_t, std::unique_ptr<Tip>> live;
    uintptr_t next = 1;  // never reused, so a stale handle names no later tip
};

Tips& T() {
    static Tips t;
    return t;
}

Tip* Find(HTOOLTIP tip) {
    auto it = T().live.find(reinterpret_cast<uintptr_t>(tip));
    return it == T().live.end() ? nullptr : it->second.get();
}

}  // namespace

HTOOLTIP CreateToolTip(HWND owner, uint32_t style) {
    if (owner && !IsWindow(owner)) return nullptr;
    auto tip = std::make_unique<Tip>();
    tip->owner = owner;
    tip->style = style;
    if (owner) AttachOverlay(owner, tip.get());
    uintptr_t id = T().next++;
    T().live.emplace(id, std::move(tip));
    return reinterpret_cast<HTOOLTIP>(id);
}

bool DestroyToolTip(HTOOLTIP tip) {
    auto it = T().live.find(reinterpret_cast<uintptr_t>(tip));
    if (it == T().live.end()) return false;
    DetachOverlay(it->second.get());
    T().live.erase(it);
    return true;
}

bool IsToolTip(HTOOLTIP tip) {
    return Find(tip) != nullptr;
}

bool SetToolTipText(HTOOLTIP tip, const char* text) {
    Tip* t = Find(tip);
    if (!t) return false;
    std::string now = text ? text : "";
    if (now == t->text) return true;
    if (t->text.empty() && !t->tracked) GetCursorPos(&t->position);
    t->text = std::move(now);
    ++t->version;
    return true;
}

bool SetToolTipColors(HTOOLTIP tip, uint32_t backColor, uint32_t textColor) {
    Tip* t = Find(tip);
    if (!t) return false;
    t->back = backColor & 0xFFFFFF;
    t->fore = textColor & 0xFFFFFF;
    ++t->version;
    return true;
}

bool SetToolTipMaxWidth(HTOOLTIP tip, int width) {
    Tip* t = Find(tip);
    if (!t) return false;
    t->maxWidth = width;
    ++t->version;
    return true;
}

bool SetToolTipPosition(HTOOLTIP tip, const POINT* screen) {
    Tip* t = Find(tip);
    if (!t) return false;
    t->tracked = screen != nullptr;
    if (screen)
        t->position = *screen;
    else
        GetCursorPos(&t->position);
    ++t->version;
    return true;
}

namespace core {

void ResetToolTips() {
    for (auto& [id, tip] : T().live) DetachOverlay(tip.get());
    T().live.clear();
}

}  // namespace core
}  // namespace win
