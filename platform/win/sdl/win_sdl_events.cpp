// SDL events as window messages: focus as WM_ACTIVATEAPP, the close button as WM_CLOSE,
// minimise and restore as WM_SYSCOMMAND, mouse buttons (double clicks from SDL's click count),
// the wheel at 120 a notch, and typed text as WM_CHAR bytes in Shift-JIS.
#include <algorithm>
#include <vector>

#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win_internal.h"

namespace win {
namespace {
// 0 left, 1 right, 2 middle, -1 for the others.
int MouseButtonOf(Uint8 button) {
    return button == SDL_BUTTON_LEFT     ? 0
           : button == SDL_BUTTON_RIGHT  ? 1
           : button == SDL_BUTTON_MIDDLE ? 2
                                         : -1;
}
}  // namespace

// Drains SDL's queue and returns once it is empty, without waiting. An event's SDL window id
// becomes an HWND through byId_, pointer positions go through ToClient, and the core handlers do
// the rest. NextMenuInput and MessageBox read the same queue while they are open, and the events
// MessageBox puts back at its end arrive here.
void SdlBackend::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Gives nullptr for an id that no window of ours has: DestroyWindow erases the id, and a
        // message box's own window is never entered in byId_. The lookup is made afresh for each
        // event, so an event still queued for a window destroyed by an earlier handler finds
        // nothing.
        auto find = [&](uint32_t id) -> HWND {
            auto it = byId_.find(id);
            return it == byId_.end() ? nullptr : it->second;
        };
        switch (e.type) {
            case SDL_WINDOWEVENT: {
                HWND h = find(e.window.windowID);
                if (!h) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        core::OnActivate(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        core::OnActivate(false);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        core::OnCloseRequest(h);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        core::OnSysCommand(h, SC_MINIMIZE);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        core::OnSysCommand(h, SC_RESTORE);
                        break;
                    case SDL_WINDOWEVENT_LEAVE: {
                        // The pointer went out: the cursor is where it really is, outside,
                        // instead of at the last place SDL reported inside the window.
                        BackendWindow* w = core::FindBackendWindow(h);
                        SdlWindow* rec = w ? static_cast<SdlWindow*>(w->data) : nullptr;
                        if (!rec) break;
                        // Global pointer minus window position gives a point relative to the
                        // window, which may be negative or past its size. Pointer at (90, 300),
                        // window at (100, 200): (-10, 100). ToClient then makes it (-10, 80) if
                        // the picture is shown unscaled under a 20 pixel menu strip.
                        int gx = 0, gy = 0, wx = 0, wy = 0;
                        SDL_GetGlobalMouseState(&gx, &gy);
                        SDL_GetWindowPosition(rec->window, &wx, &wy);
                        int x = gx - wx, y = gy - wy;
                        ToClient(h, x, y);
                        core::OnMouseMove(h, x, y);
                        break;
                    }
                    case SDL_WINDOWEVENT_MOVED: {
                        BackendWindow* w = core::FindBackendWindow(h);
                        // SDL reports the top of its window, which lies menuStrip above the client
                        // area, so the strip is added back. This undoes the subtraction in Place:
                        // with a strip of 20, clientY 120 is placed at 100 and comes back as 120.
                        // Moves in full screen are not reported.
                        if (w && !w->fullScreen)
                            core::OnMoved(h, e.window.data1, e.window.data2 + w->menuStrip);
                        break;
                    }
                    default:
                        break;
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                HWND h = find(e.motion.windowID);
                int x = e.motion.x, y = e.motion.y;
                ToClient(h, x, y);
                if (h) core::OnMouseMove(h, x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                HWND h = find(e.button.windowID);
                // The extra buttons of a mouse give -1 and are dropped by the test below. SDL's
                // click count goes along with both the press and the release.
                int button = MouseButtonOf(e.button.button);
                int x = e.button.x, y = e.button.y;
                ToClient(h, x, y);
                if (h && button >= 0)
                    core::OnMouseButton(h, button, e.type == SDL_MOUSEBUTTONDOWN, x, y,
                                        e.button.clicks);
                break;
            }
            case SDL_MOUSEWHEEL: {
                HWND h = find(e.wheel.windowID);
                // SDL marks a reversed wheel as flipped, and negating undoes it: flipped with y =
                // -2 gives 2 notches, sent as 240. A purely sideways scroll has y = 0 and sends
                // nothing.
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (h && notches) core::OnMouseWheel(h, notches * 120);
                break;
            }
            case SDL_TEXTINPUT: {
                HWND h = find(e.text.windowID);
                if (h) core::OnText(h, e.text.text);
                break;
            }
            case SDL_KEYDOWN: {
                // The control characters that typing gives besides text.
                HWND h = find(e.key.windowID);
                // SDL_TEXTINPUT does not carry these keys, so their character codes are made here
                // from the key itself; 0 means the key has none.
                int code = e.key.keysym.sym == SDLK_RETURN      ? 13
                           : e.key.keysym.sym == SDLK_BACKSPACE ? 8
                           : e.key.keysym.sym == SDLK_TAB       ? 9
                           : e.key.keysym.sym == SDLK_ESCAPE    ? 27
                                                                : 0;
                if (h && code) core::OnChar(h, uint8_t(code));
                // A key without a virtual key code gives 0 and sends nothing. SDL's auto-repeat is
                // not filtered out, so a key held down gives one down after another until the
                // single up.
                if (uint32_t vk = VirtualKey(e.key.keysym.sym)) core::OnKey(h, vk, true);
                break;
            }
            case SDL_KEYUP: {
                HWND h = find(e.key.windowID);
                if (uint32_t vk = VirtualKey(e.key.keysym.sym)) core::OnKey(h, vk, false);
                break;
            }
            default:
                break;
        }
    }
}

// Works from the key's symbol, which follows the keyboard layout, not from its place on the
// keyboard. The result is 0 for a key that has no entry, and callers must test for it. The
// keypad's digits have symbols of their own and so give 0 as well.
uint32_t SdlBackend::VirtualKey(SDL_Keycode key) {
    // These three ranges hold because both sides number their keys without gaps. Letters change
    // from SDL's lower case to the upper case code: SDLK_c is 2 after SDLK_a and gives 'C'.
    // Likewise SDLK_F5 gives VK_F1 + 4, which is VK_F5.
    if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + uint32_t(key - SDLK_F1);
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        // Ctrl, Shift and Alt keep left and right apart. The codes common to both sides are not
        // produced here.
        case SDLK_LCTRL:
            return VK_LCONTROL;
        case SDLK_RCTRL:
            return VK_RCONTROL;
        case SDLK_LSHIFT:
            return 0xA0;
        case SDLK_RSHIFT:
            return 0xA1;
        case SDLK_LALT:
            return VK_LMENU;
        case SDLK_RALT:
            return VK_RMENU;
        default:
            return 0;
    }
}

// A menu's modal loop on a real window: the menus are drawn over the last frame, then SDL's
// events are waited for. Leaving the window's focus or closing it cancels the menu (a close is
// passed on to the window).
bool SdlBackend::NextMenuInput(BackendWindow& w, const MenuView& view, MenuInput& out) {
    // The background is the last frame presented or, before there is one, black at the client
    // size. At least 1 by 1 is taken, so that the picture is never empty.
    std::vector<uint32_t> frame;
    int fw = 0, fh = 0;
    if (!core::LastPresented(w.handle, frame, fw, fh)) {
        fw = std::max(1, w.clientWidth), fh = std::max(1, w.clientHeight);
        frame.assign(size_t(fw) * size_t(fh), 0xFF000000);
    }
    int strip = w.menuStrip;
    std::vector<uint32_t> picture(size_t(fw) * size_t(fh + strip), 0xFF000000);
    // The frame goes below the menu strip, whose rows stay black until DrawMenus. A 640 by 480
    // frame with a strip of 20 makes a 640 by 500 picture, and the copy starts at pixel 20 * 640 =
    // 12800.
    std::copy(frame.begin(), frame.end(), picture.begin() + long(strip) * fw);
    core::DrawMenus(w.handle, &view, picture.data(), fw, fh + strip, strip);
    Present(w, picture.data(), fw, fh + strip, fw * 4);
    // One call hands back one input. The picture is composed once before the loop, so a change in
    // the menu shows when the caller calls again with its new view.
    for (;;) {
        SDL_Event e;
        // The wait ends after 100 ms at the latest, so that a quit signal or a lost display is
        // noticed even when no events come.
        if (!SDL_WaitEventTimeout(&e, 100)) {
            if (QuitSignalled() || DisplayLost()) return false;
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    core::OnActivate(false);
                    return false;
                }
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    core::OnCloseRequest(w.handle);
                    return false;
                }
                // The picture is kept for the whole wait, so an uncovered window can be painted
                // again without composing the menus anew.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    Present(w, picture.data(), fw, fh + strip, fw * 4);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The menu takes the key, but the key state follows it: an Alt let go while the
                // menu is open is up afterwards.
                out.kind = MenuInput::Key;
                out.vk = VirtualKey(e.key.keysym.sym);
                core::NoteKey(out.vk, e.type == SDL_KEYDOWN);
                // Only the press of a key with a virtual key code is handed to the menu. A
                // release, or a key that gives 0, leaves the loop waiting.
                if (out.vk && e.type == SDL_KEYDOWN) return true;
                break;
            case SDL_MOUSEMOTION:
                out.kind = MenuInput::Move;
                out.x = e.motion.x, out.y = e.motion.y;
                // Client coordinates start below the menu strip, so a point on the menu bar has a
                // negative y: with a strip of 20 and no scaling, window y 5 becomes -15.
                ToClient(w.handle, out.x, out.y);
                core::OnMouseMove(w.handle, out.x, out.y);
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = MouseButtonOf(e.button.button);
                core::NoteButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                // The button state is noted above for the other buttons too, but only left and
                // right reach the menu. The kind says down or up, not which of the two it was.
                if (button != 0 && button != 1) break;
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? MenuInput::Down : MenuInput::Up;
                out.x = e.button.x, out.y = e.button.y;
                ToClient(w.handle, out.x, out.y);
                core::OnMouseMove(w.handle, out.x, out.y);
                return true;
            }
            default:
                break;
        }
    }
}

}  // namespace win
