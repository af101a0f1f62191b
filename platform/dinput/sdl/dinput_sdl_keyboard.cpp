// The keyboard on SDL: SDL's key state (positional scancodes) translated into DirectInput key
// codes, one table entry per key. The keys whose code depends on the layout have two codes.
#include <bitset>

#include "platform/dinput/dinput_internal.h"
#include "platform/dinput/sdl/dinput_sdl.h"
#include "platform/win/win_menu_mode.h"

namespace dinput {
namespace {

struct KeyEntry {
    SDL_Scancode scancode;
    uint8_t us;        // the code under a US (or other non-Japanese) layout
    uint8_t japanese;  // the code under a Japanese layout
};

// Keys whose code is the same under every layout are listed with the same code twice.
#define SAME(sc, dik) \
    { SDL_SCANCODE_##sc, DIK_##dik, DIK_##dik }
constexpr KeyEntry kKeys[] = {
    SAME(ESCAPE, ESCAPE),
    SAME(1, 1),
    SAME(2, 2),
    SAME(3, 3),
    SAME(4, 4),
    SAME(5, 5),
    SAME(6, 6),
    SAME(7, 7),
    SAME(8, 8),
    SAME(9, 9),
    SAME(0, 0),
    SAME(MINUS, MINUS),                                 // - (= on a Japanese keyboard)
    {SDL_SCANCODE_EQUALS, DIK_EQUALS, DIK_CIRCUMFLEX},  // = / ^
    SAME(BACKSPACE, BACK),                              // Backspace
    SAME(TAB, TAB),                                     // Tab
    SAME(Q, Q),
    SAME(W, W),
    SAME(E, E),
    SAME(R, R),
    SAME(T, T),
    SAME(Y, Y),
    SAME(U, U),
    SAME(I, I),
    SAME(O, O),
    SAME(P, P),
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET, DIK_AT},         // [ / @
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET, DIK_LBRACKET},  // ] / [
    SAME(RETURN, RETURN),                                     // Enter
    SAME(RETURN2, RETURN),                                    // Enter (second code)
    SAME(LCTRL, LCONTROL),                                    // left Ctrl
    SAME(A, A),
    SAME(S, S),
    SAME(D, D),
    SAME(F, F),
    SAME(G, G),
    SAME(H, H),
    SAME(J, J),
    SAME(K, K),
    SAME(L, L),
    SAME(SEMICOLON, SEMICOLON),                             // ;
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE, DIK_COLON},   // ' / :
    {SDL_SCANCODE_GRAVE, DIK_GRAVE, DIK_KANJI},             // ` / 半角/全角
    SAME(LSHIFT, LSHIFT),                                   // left Shift
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH, DIK_RBRACKET},  // \ / ]
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH, DIK_RBRACKET},  // ISO # (same place)
    SAME(Z, Z),
    SAME(X, X),
    SAME(C, C),
    SAME(V, V),
    SAME(B, B),
    SAME(N, N),
    SAME(M, M),
    SAME(COMMA, COMMA),           // ,
    SAME(PERIOD, PERIOD),         // .
    SAME(SLASH, SLASH),           // /
    SAME(RSHIFT, RSHIFT),         // right Shift
    SAME(KP_MULTIPLY, MULTIPLY),  // keypad *
    SAME(LALT, LMENU),            // left Alt
    SAME(SPACE, SPACE),
    SAME(CAPSLOCK, CAPITAL),  // Caps Lock / 英数
    SAME(F1, F1),
    SAME(F2, F2),
    SAME(F3, F3),
    SAME(F4, F4),
    SAME(F5, F5),
    SAME(F6, F6),
    SAME(F7, F7),
    SAME(F8, F8),
    SAME(F9, F9),
    SAME(F10, F10),
    SAME(NUMLOCKCLEAR, NUMLOCK),  // Num Lock
    SAME(SCROLLLOCK, SCROLL),     // Scroll Lock
    SAME(KP_7, NUMPAD7),
    SAME(KP_8, NUMPAD8),
    SAME(KP_9, NUMPAD9),
    SAME(KP_MINUS, SUBTRACT),  // keypad -
    SAME(KP_4, NUMPAD4),
    SAME(KP_5, NUMPAD5),
    SAME(KP_6, NUMPAD6),
    SAME(KP_PLUS, ADD),  // keypad +
    SAME(KP_1, NUMPAD1),
    SAME(KP_2, NUMPAD2),
    SAME(KP_3, NUMPAD3),
    SAME(KP_0, NUMPAD0),
    SAME(KP_PERIOD, DECIMAL),       // keypad .
    SAME(NONUSBACKSLASH, OEM_102),  // ISO < > |
    SAME(F11, F11),
    SAME(F12, F12),
    SAME(F13, F13),
    SAME(F14, F14),
    SAME(F15, F15),
    SAME(INTERNATIONAL2, KANA),                                 // カタカナ/ひらがな
    SAME(LANG3, KANA),                                          // カタカナ
    SAME(LANG4, KANA),                                          // ひらがな
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1, DIK_BACKSLASH},  // ABNT / ? or ろ (\ _)
    SAME(INTERNATIONAL4, CONVERT),                              // 変換
    SAME(INTERNATIONAL5, NOCONVERT),                            // 無変換
    SAME(INTERNATIONAL3, YEN),                                  // ￥ (|)
    SAME(KP_EQUALS, NUMPADEQUALS),                              // keypad =
    SAME(LANG5, KANJI),                                         // 半角/全角 (own code)
    SAME(AUDIONEXT, NEXTTRACK),
    SAME(KP_ENTER, NUMPADENTER),  // keypad Enter
    SAME(RCTRL, RCONTROL),        // right Ctrl
    SAME(AUDIOMUTE, MUTE),
    SAME(CALCULATOR, CALCULATOR),
    SAME(AUDIOPLAY, PLAYPAUSE),
    SAME(AUDIOSTOP, MEDIASTOP),
    SAME(VOLUMEDOWN, VOLUMEDOWN),
    SAME(VOLUMEUP, VOLUMEUP),
    SAME(AC_HOME, WEBHOME),
    SAME(KP_COMMA, NUMPADCOMMA),  // keypad ,
    SAME(KP_DIVIDE, DIVIDE),      // keypad /
    SAME(PRINTSCREEN, SYSRQ),     // Print Screen
    SAME(SYSREQ, SYSRQ),          // SysRq
    SAME(RALT, RMENU),            // right Alt (AltGr)
    SAME(PAUSE, PAUSE),
    SAME(HOME, HOME),
    SAME(UP, UP),
    SAME(PAGEUP, PRIOR),  // Page Up
    SAME(LEFT, LEFT),
    SAME(RIGHT, RIGHT),
    SAME(END, END),
    SAME(DOWN, DOWN),
    SAME(PAGEDOWN, NEXT),  // Page Down
    SAME(INSERT, INSERT),
    SAME(DELETE, DELETE),
    SAME(LGUI, LWIN),         // left Windows key
    SAME(RGUI, RWIN),         // right Windows key
    SAME(APPLICATION, APPS),  // the menu key
    SAME(MENU, APPS),         // the menu key (second code)
    SAME(POWER, POWER),
    SAME(SLEEP, SLEEP),
    SAME(AC_SEARCH, WEBSEARCH),
    SAME(AC_BOOKMARKS, WEBFAVORITES),
    SAME(AC_REFRESH, WEBREFRESH),
    SAME(AC_STOP, WEBSTOP),
    SAME(AC_FORWARD, WEBFORWARD),
    SAME(AC_BACK, WEBBACK),
    SAME(COMPUTER, MYCOMPUTER),
    SAME(MAIL, MAIL),
    SAME(MEDIASELECT, MEDIASELECT),
};
#undef SAME

}  // namespace

uint8_t KeyCodeOf(SDL_Scancode scancode, KeyLayout layout) {
    for (const KeyEntry& k : kKeys)
        if (k.scancode == scancode) return layout == KeyLayout::Japanese ? k.japanese : k.us;
    return 0;
}

// A Japanese keymap puts @ on the key right of P and : on the key right of ;.
KeyLayout CurrentLayout() {
    if (SDL_GetKeyFromScancode(SDL_SCANCODE_LEFTBRACKET) == SDLK_AT ||
        SDL_GetKeyFromScancode(SDL_SCANCODE_APOSTROPHE) == SDLK_COLON)
        return KeyLayout::Japanese;
    return KeyLayout::Us;
}

int KeyCodeCount(KeyLayout layout) {
    std::bitset<kKeyCount> codes;
    for (const KeyEntry& k : kKeys) codes.set(layout == KeyLayout::Japanese ? k.japanese : k.us);
    return int(codes.count());
}

// A key pressed as SDL takes it into its queue: SDL's key state, read once a frame, would miss a
// key pressed and let go between two reads. Keys that go to an open menu's loop are the menu's.
int SdlBackend::WatchKeys(void*, SDL_Event* e) {
    if (e->type == SDL_KEYDOWN && !e->key.repeat && !win::InMenuMode())
        if (uint8_t code = KeyCodeOf(e->key.keysym.scancode, CurrentLayout()))
            core::SetKey(code, true);
    return 1;
}

// SDL keeps the key state of its focused window (and lets every key up when the focus goes);
// the window module pumps SDL's events once a frame before the input is read.
void SdlBackend::RefreshKeyboard() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state) return;
    KeyLayout layout = CurrentLayout();
    bool down[kKeyCount] = {};
    for (const KeyEntry& k : kKeys)
        if (k.scancode < count && state[k.scancode])
            down[layout == KeyLayout::Japanese ? k.japanese : k.us] = true;
    for (int code = 1; code < kKeyCount; ++code) core::SetKey(uint8_t(code), down[code]);
}

int SdlBackend::KeyboardKeys() const {
    return KeyCodeCount(CurrentLayout());
}

}  // namespace dinput
