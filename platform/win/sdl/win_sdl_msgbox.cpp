// Message boxes in a window of their own, drawn by us in the menu font: X's own boxes (SDL's)
// draw with the server's core fonts, which seldom have Japanese, so the text came out as
// Latin letters. The answer is the pressed button's id.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_menu_text.h"
#include "platform/win/win_thread.h"

namespace win {

namespace {

// Sizes are in pixels. kMinWidth is just what two buttons of the least width need: 16 + 80 + 8 +
// 80 + 16 = 200. The colours are opaque ARGB, as the box's texture takes them.
constexpr int kMargin = 16, kButtonGap = 8, kMinButton = 80, kMinWidth = 200;
constexpr uint32_t kFace = 0xFFF0F0F0, kText = 0xFF000000, kButtonFace = 0xFFE1E1E1,
                   kButtonEdge = 0xFF808080, kFocusEdge = 0xFF3070C0;

// The buttons of a Windows button set, in order, with the one Enter takes first and the one
// Escape takes (-1: none, then Escape does nothing).
struct ButtonSet {
    std::vector<std::pair<int, const char*>> buttons;  // id, label (Shift-JIS)
    // Both are positions in buttons, not ids. DrawMessageBox keeps the same order in its picture,
    // so they index the picture's buttons as well.
    int enter = 0, escape = -1;
};

ButtonSet ButtonsOf(uint32_t type) {
    // The low four bits choose the set, and the other bits of the type play no part here. MB_OK,
    // like a value not listed, takes the default, where Escape presses OK too.
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            return {{{IDOK, "OK"}, {IDCANCEL, "キャンセル"}}, 0, 1};
        case MB_ABORTRETRYIGNORE:
            return {{{IDABORT, "中止"}, {IDRETRY, "再試行"}, {IDIGNORE, "無視"}}, 0, -1};
        case MB_YESNOCANCEL:
            return {{{IDYES, "はい"}, {IDNO, "いいえ"}, {IDCANCEL, "キャンセル"}}, 0, 2};
        case MB_YESNO:
            return {{{IDYES, "はい"}, {IDNO, "いいえ"}}, 0, -1};
        case MB_RETRYCANCEL:
            return {{{IDRETRY, "再試行"}, {IDCANCEL, "キャンセル"}}, 0, 1};
        default:
            return {{{IDOK, "OK"}}, 0, 0};
    }
}

// Splits at \n and drops \r, so "a\r\nb" gives "a" and "b". Going byte by byte is right for
// Shift-JIS, whose second bytes are never as low as these two. Empty text still gives one empty
// line, and a final \n adds one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

// The rectangle is clipped to the picture, right and bottom edges excluded, so one that reaches
// outside or has no size writes nothing out of bounds.
void Fill(MessageBoxPicture& p, const SDL_Rect& r, uint32_t colour) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, p.height); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, p.width); ++x)
            p.argb[size_t(y) * size_t(p.width) + size_t(x)] = colour;
}

// The four bars lie inside the rectangle, so a thicker frame covers more of the button's face and
// the button keeps its size.
void Frame(MessageBoxPicture& p, const SDL_Rect& r, uint32_t colour, int thickness) {
    Fill(p, {r.x, r.y, r.w, thickness}, colour);
    Fill(p, {r.x, r.y + r.h - thickness, r.w, thickness}, colour);
    Fill(p, {r.x, r.y, thickness, r.h}, colour);
    Fill(p, {r.x + r.w - thickness, r.y, thickness, r.h}, colour);
}

// Closed without a button: cancel where the box has one, else its only answer.
int ClosedAnswer(uint32_t type) {
    // The -1 for sets without a cancel still ends MessageBox's loop, since it is not 0, and is
    // what the caller then gets.
    uint32_t set = type & 0x0F;
    return (set == MB_OKCANCEL || set == MB_YESNOCANCEL || set == MB_RETRYCANCEL) ? IDCANCEL
           : set == MB_OK                                                         ? IDOK
                                                                                  : -1;
}

}  // namespace

// Measures, then paints the whole box, and records each button's rectangle for hit tests. The
// focus changes only a button's edge, never the size, so MessageBox can draw again into the
// texture it already has. Lines are not wrapped: a long one widens the box.
MessageBoxPicture DrawMessageBox(const std::string& text, uint32_t type, int focus) {
    MessageBoxPicture p;
    const ButtonSet set = ButtonsOf(type);
    const std::vector<std::string> lines = Lines(text);
    const int lineHeight = MenuText::LineHeight() + 4, buttonHeight = MenuText::LineHeight() + 12;
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, MenuText::Width(line));
    std::vector<int> widths;
    int buttonsWidth = 0;
    for (const auto& button : set.buttons) {
        // The label gets 24 pixels of room, and the gap is counted for every button after the
        // first. Three buttons of the least width take 80 + 88 + 88 = 256, which makes the box at
        // least 256 + 32 = 288 wide.
        widths.push_back(std::max(kMinButton, MenuText::Width(button.second) + 24));
        buttonsWidth += widths.back() + (widths.size() > 1 ? kButtonGap : 0);
    }
    p.width = std::max({kMinWidth, textWidth + 2 * kMargin, buttonsWidth + 2 * kMargin});
    const int textHeight = int(lines.size()) * lineHeight;
    p.height = kMargin + textHeight + kMargin + buttonHeight + kMargin;
    p.argb.assign(size_t(p.width) * size_t(p.height), kFace);
    for (size_t i = 0; i < lines.size(); ++i)
        MenuText::Draw(p.argb.data(), p.width, p.height, kMargin, kMargin + int(i) * lineHeight,
                       lineHeight, lines[i], kText);
    int x = (p.width - buttonsWidth) / 2;
    const int y = kMargin + textHeight + kMargin;
    for (size_t i = 0; i < set.buttons.size(); ++i) {
        const SDL_Rect r{x, y, widths[i], buttonHeight};
        p.buttons.push_back({set.buttons[i].first, r});
        Fill(p, r, kButtonFace);
        Frame(p, r, int(i) == focus ? kFocusEdge : kButtonEdge, int(i) == focus ? 2 : 1);
        const char* label = set.buttons[i].second;
        MenuText::Draw(p.argb.data(), p.width, p.height,
                       x + (widths[i] - MenuText::Width(label)) / 2, y, buttonHeight, label, kText);
        x += widths[i] + kButtonGap;
    }
    return p;
}

// A modal loop of its own over the box's window. The other windows' events wait meanwhile and
// are queued again afterwards, as a modal box leaves the owner's input for later.
int SdlBackend::MessageBox(BackendWindow* owner, const char* textUtf8, const char* captionUtf8,
                           uint32_t type) {
    // The box's text is measured and drawn in Shift-JIS, like the button labels. The caption stays
    // UTF-8, because SDL draws the title from that.
    const std::string text = core::Utf8ToCp932(textUtf8);
    const ButtonSet set = ButtonsOf(type);
    int focus = set.enter;
    MessageBoxPicture picture = DrawMessageBox(text, type, focus);
    SDL_Window* parent =
        owner && owner->data ? static_cast<SdlWindow*>(owner->data)->window : nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // SDL may start threads while it makes the window and the renderer, and they would inherit the
    // main thread's single processor if it were pinned.
    RunUnpinned([&] {
        window = SDL_CreateWindow(captionUtf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  picture.width, picture.height,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
        if (window) renderer = SDL_CreateRenderer(window, -1, kRendererFlags);
    });
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height)
                 : nullptr;
    // A missing window, renderer or texture all end here, as each is made only if the one before
    // it was. What was made is released again.
    if (!texture) {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        std::fprintf(stderr, "[%s] %s\n", captionUtf8, textUtf8);  // the text is not lost
        return -1;
    }
    // The window was created hidden so that it is already tied to its owner when it first appears.
    if (parent) SDL_SetWindowModalFor(window, parent);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    const uint32_t id = SDL_GetWindowID(window);
    auto show = [&] {
        SDL_UpdateTexture(texture, nullptr, picture.argb.data(), picture.width * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    // Gives the button's position in the list, or -1 for the margins, the text and the gaps. Right
    // and bottom edges are excluded, as in Fill.
    auto at = [&](int x, int y) {
        for (size_t i = 0; i < picture.buttons.size(); ++i) {
            const SDL_Rect& r = picture.buttons[i].rect;
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return int(i);
        }
        return -1;
    };
    auto refocus = [&](int to) {
        focus = to;
        picture = DrawMessageBox(text, type, focus);
        show();
    };
    show();
    std::vector<SDL_Event> later;
    int answer = 0, pressed = -1;
    // An answer of 0 means the box is still open; button ids are above 0 and a close without an
    // answer is -1. The wait of 100 ms lets the quit and display tests run while no events come.
    while (answer == 0 && !QuitSignalled() && !DisplayLost()) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        const int count = int(picture.buttons.size());
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == id) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) answer = ClosedAnswer(type);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) show();
        } else if (e.type == SDL_KEYDOWN && e.key.windowID == id) {
            switch (e.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                case SDLK_SPACE:
                    answer = picture.buttons[size_t(focus)].id;
                    break;
                case SDLK_ESCAPE:
                    if (set.escape >= 0) answer = picture.buttons[size_t(set.escape)].id;
                    break;
                case SDLK_LEFT:
                    // Adding count keeps the remainder from going negative: with three buttons,
                    // left from 0 gives (0 + 3 - 1) % 3 = 2, the last one.
                    refocus((focus + count - 1) % count);
                    break;
                case SDLK_RIGHT:
                case SDLK_TAB:
                    refocus((focus + 1) % count);
                    break;
                default:
                    break;
            }
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == id) {
            if (e.button.button == SDL_BUTTON_LEFT) pressed = at(e.button.x, e.button.y);
        } else if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == id) {
            // A click counts only if it is released over the button it was pressed on, so sliding
            // off before letting go takes it back.
            if (e.button.button == SDL_BUTTON_LEFT && pressed >= 0 &&
                at(e.button.x, e.button.y) == pressed)
                answer = picture.buttons[size_t(pressed)].id;
            pressed = -1;
        } else if (e.type != SDL_MOUSEMOTION || e.motion.windowID != id) {
            // Kept aside and not pushed back at once, or the next wait would return the same event
            // again and the loop would spin. The box's own key releases are kept as well, while
            // mouse moves over the box are dropped.
            later.push_back(e);
        }
    }
    if (DisplayLost()) return -1;  // the box's clean-up would talk to the display
    // The texture goes before its renderer, since destroying a renderer frees its textures too,
    // and the window goes last.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    for (SDL_Event& e : later) SDL_PushEvent(&e);
    // Closing a box that has no cancel, and a quit signal that leaves the answer at 0, both come
    // out as -1.
    return answer > 0 ? answer : -1;
}

}  // namespace win
