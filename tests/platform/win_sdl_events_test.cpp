// The SDL event layer on an X server of the test's own: real SDL events (pushed into SDL's queue,
// or made by moving the X pointer) go through the SDL back end into the window core. Keys and
// buttons let go while a menu's own loop runs, a release over the drawn menu strip, a click
// shorter than a frame, a burst of wheel notches, chords tapped within one pump, and the pointer
// leaving the window; where a picture stands in a window of another shape.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/sdl/win_sdl.h"
#include "platform/win/win.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_menu_mode.h"
#include "platform/win/win_test.h"
#include "tests/support/xvfb.h"
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libdbus, which SDL starts under X, keeps global blocks that a leak check would report and that
// no suppression can tell apart (see the real-window tests); what is allocated while SDL runs
// here is left out of the leak check. The headless tests still check the window module's own.
void LeakCheck(bool on) {
#ifdef __SANITIZE_ADDRESS__
    on ? __lsan_enable() : __lsan_disable();
#else
    (void)on;
#endif
}

std::vector<win::MSG> g_seen;
// Runs inside the window procedure before the default handling, as a title's procedure would.
std::function<void(const win::MSG&)> g_hook;

win::LRESULT Recorder(win::HWND w, uint32_t m, win::WPARAM wp, win::LPARAM lp) {
    win::MSG msg{w, m, wp, lp, 0};
    g_seen.push_back(msg);
    if (g_hook) g_hook(msg);
    return win::DefWindowProc(w, m, wp, lp);
}

class SdlEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string xvfb = programs::FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<programs::Xvfb>(xvfb);
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
        }
        LeakCheck(false);
        leakCheckOff_ = true;
        setenv("DISPLAY", server_->display().c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        win::test::Reset();
        win::test::AllowRealBackend();
        g_seen.clear();
        g_hook = nullptr;
        win::WNDCLASS wc;
        wc.procedure = Recorder;
        wc.className = "qv-sdl-events-test";
        ASSERT_NE(win::RegisterClass(wc), 0);
        window_ = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 10, 20, 160, 120, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_STREQ(win::BackendName(), "sdl");
        win::ShowWindow(window_, win::SW_SHOW);
        auto* rec = static_cast<win::SdlWindow*>(win::core::FindBackendWindow(window_)->data);
        ASSERT_NE(rec, nullptr);
        sdl_ = rec->window;
        Pump();
        g_seen.clear();
    }
    void TearDown() override {
        g_hook = nullptr;
        win::test::Reset();
        for (const Saved& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        if (leakCheckOff_) LeakCheck(true);
    }

    void Key(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(sdl_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // A key as the keyboard gives it: its place (scancode) and what it types.
    static void KeyAt(SDL_Scancode place, SDL_Keycode key, bool down, uint32_t windowId) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = place;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // (x, y) in the SDL window's pixels: the menu strip, when there is one, lies above the client.
    void Button(Uint8 button, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(sdl_);
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void Wheel(int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(sdl_);
        e.wheel.y = notches;
        SDL_PushEvent(&e);
    }
    static bool AddItem(win::HMENU menu, uint32_t id, std::string text) {
        win::MENUITEMINFO info;
        info.mask = win::MIIM_ID | win::MIIM_STRING;
        info.id = id;
        info.typeData = text.data();
        return win::InsertMenuItemA(menu, 0, true, &info);
    }
    static void Pump() {
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
    }
    static int Count(uint32_t message) {
        int n = 0;
        for (const win::MSG& m : g_seen) n += m.message == message;
        return n;
    }

    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::unique_ptr<programs::Xvfb> server_;
    std::vector<Saved> saved_;
    bool leakCheckOff_ = false;
    win::HWND window_ = nullptr;
    SDL_Window* sdl_ = nullptr;
};

// Alt+Space opens the system menu; Alt and Space are let go while it is open, Escape closes it:
// nothing stays held, and Space alone afterwards is a plain key that opens no menu.
TEST_F(SdlEvents, KeysLetGoInsideTheSystemMenuAreUp) {
    bool opened = false;
    g_hook = [&](const win::MSG& m) {
        if (m.message != win::WM_SYSKEYDOWN || m.wParam != win::VK_SPACE || opened) return;
        opened = true;
        // What the player does while the menu is up.
        Key(SDLK_LALT, false);
        Key(SDLK_SPACE, false);
        Key(SDLK_ESCAPE, true);
        Key(SDLK_ESCAPE, false);
    };
    Key(SDLK_LALT, true);
    Key(SDLK_SPACE, true);
    Pump();
    ASSERT_TRUE(opened);
    for (int vk : {int(win::VK_MENU), int(win::VK_LMENU), int(win::VK_SPACE), int(win::VK_ESCAPE)})
        ASSERT_EQ(win::GetKeyState(vk), 0) << "key " << vk << " held";
    g_seen.clear();
    Key(SDLK_SPACE, true);
    Key(SDLK_SPACE, false);
    Pump();
    EXPECT_EQ(Count(win::WM_KEYDOWN), 1);
    EXPECT_EQ(Count(win::WM_SYSKEYDOWN), 0);
}

// A pop-up opened by a press: the button is let go inside the menu's loop (away from the menu),
// Escape closes it; the button is up afterwards.
TEST_F(SdlEvents, ButtonLetGoInsideAPopupIsUp) {
    win::HMENU menu = win::CreatePopupMenu();
    ASSERT_TRUE(AddItem(menu, 7, "item"));
    int chosen = -1;
    g_hook = [&](const win::MSG& m) {
        if (m.message != win::WM_LBUTTONDOWN) return;
        Button(SDL_BUTTON_LEFT, false, 20, 20);
        Key(SDLK_ESCAPE, true);
        win::POINT at{100, 80};
        win::ClientToScreen(window_, &at);
        chosen = win::TrackPopupMenu(menu, win::TPM_RETURNCMD, at.x, at.y, 0, window_, nullptr);
    };
    Button(SDL_BUTTON_LEFT, true, 20, 20);
    Pump();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(win::GetKeyState(win::VK_LBUTTON), 0);
    win::DestroyMenu(menu);
}

// With a menu bar, a press in the client area let go over the drawn strip is a release.
TEST_F(SdlEvents, ReleaseOverTheMenuStrip) {
    win::HMENU bar = win::CreateMenu();
    ASSERT_TRUE(AddItem(bar, 1, "File"));
    ASSERT_TRUE(win::SetMenu(window_, bar));
    const int strip = win::core::MenuStripHeight(window_);
    ASSERT_GT(strip, 0);
    Button(SDL_BUTTON_LEFT, true, 20, strip + 20);
    Pump();
    ASSERT_NE(win::GetKeyState(win::VK_LBUTTON), 0);
    Button(SDL_BUTTON_LEFT, false, 20, strip / 2);
    Pump();
    EXPECT_EQ(win::GetKeyState(win::VK_LBUTTON), 0);
    EXPECT_EQ(Count(win::WM_LBUTTONUP), 1);
}

// A press and its release in one pump: the button reads up, but the asynchronous read tells of
// the press once. Five wheel notches in one pump give 600 of wheel.
TEST_F(SdlEvents, QuickClickAndWheelBurst) {
    win::GetAsyncKeyState(win::VK_LBUTTON);
    Button(SDL_BUTTON_LEFT, true, 30, 30);
    Button(SDL_BUTTON_LEFT, false, 30, 30);
    for (int i = 0; i < 5; ++i) Wheel(1);
    Pump();
    EXPECT_EQ(win::GetKeyState(win::VK_LBUTTON), 0);
    EXPECT_EQ(win::GetAsyncKeyState(win::VK_LBUTTON), 1);
    EXPECT_EQ(win::GetAsyncKeyState(win::VK_LBUTTON), 0) << "told once";
    int wheel = 0;
    for (const win::MSG& m : g_seen)
        if (m.message == win::WM_MOUSEWHEEL) wheel += int16_t(win::HIWORD(m.wParam));
    EXPECT_EQ(wheel, 600);
}

// The keyboard through SDL's input back end: a key pressed and let go within one pump reads down
// at the next read of the keyboard and up at the one after. Down and Enter pressed and let go
// while a pop-up's loop runs choose its item and are not read by the keyboard afterwards.
TEST_F(SdlEvents, AKeyTappedWithinOnePumpIsReadOnce) {
    dinput::test::Reset();
    dinput::test::AllowRealBackend();
    ASSERT_EQ(dinput::Create(), dinput::DI_OK);
    ASSERT_STREQ(dinput::BackendName(), "sdl");
    dinput::HDEVICE kb = nullptr;
    ASSERT_EQ(dinput::CreateKeyboard(&kb), dinput::DI_OK);
    ASSERT_EQ(dinput::SetCooperativeLevel(kb, window_,
                                          dinput::DISCL_NONEXCLUSIVE | dinput::DISCL_FOREGROUND),
              dinput::DI_OK);
    ASSERT_EQ(dinput::Acquire(kb), dinput::DI_OK);
    uint8_t keys[dinput::kKeyCount];
    auto read = [&](uint8_t code) {
        EXPECT_EQ(dinput::GetDeviceState(kb, dinput::kKeyCount, keys), dinput::DI_OK);
        return keys[code];
    };
    const uint32_t id = SDL_GetWindowID(sdl_);
    KeyAt(SDL_SCANCODE_SPACE, SDLK_SPACE, true, id);
    KeyAt(SDL_SCANCODE_SPACE, SDLK_SPACE, false, id);
    Pump();
    EXPECT_EQ(read(dinput::DIK_SPACE), 0x80);
    EXPECT_EQ(read(dinput::DIK_SPACE), 0x00);

    // The tap comes once the pop-up's loop waits for input, as the player's key would.
    win::HMENU menu = win::CreatePopupMenu();
    ASSERT_TRUE(AddItem(menu, 7, "item"));
    static uint32_t s_window;
    s_window = id;
    SDL_TimerID timer = SDL_AddTimer(
        10,
        [](Uint32 interval, void*) -> Uint32 {
            if (!win::InMenuMode()) return interval;
            KeyAt(SDL_SCANCODE_DOWN, SDLK_DOWN, true, s_window);
            KeyAt(SDL_SCANCODE_DOWN, SDLK_DOWN, false, s_window);
            KeyAt(SDL_SCANCODE_RETURN, SDLK_RETURN, true, s_window);
            KeyAt(SDL_SCANCODE_RETURN, SDLK_RETURN, false, s_window);
            return 0;
        },
        nullptr);
    ASSERT_NE(timer, 0);
    win::POINT at{40, 40};
    win::ClientToScreen(window_, &at);
    EXPECT_EQ(win::TrackPopupMenu(menu, win::TPM_RETURNCMD, at.x, at.y, 0, window_, nullptr), 7);
    SDL_RemoveTimer(timer);
    Pump();
    read(dinput::DIK_RETURN);
    EXPECT_EQ(keys[dinput::DIK_DOWN], 0x00);
    EXPECT_EQ(keys[dinput::DIK_RETURN], 0x00);
    win::DestroyMenu(menu);
    dinput::ReleaseDevice(kb);
    dinput::Release();
    dinput::test::Reset();
}

// Chords tapped faster than the window takes its messages, every key down and up again within
// one pump: the shortcut fires and the menus open as if each key were held, each sequence once
// and again each time it is repeated. A key typed while the menu is still opening goes to the
// menu. Escape and Alt let go come after every menu that opens, so a menu that missed its keys
// closes instead of waiting.
TEST_F(SdlEvents, TappedChordsFireTheirShortcutAndMenusEveryTime) {
    win::HMENU bar = win::CreateMenu(), file = win::CreatePopupMenu();
    ASSERT_TRUE(AddItem(file, 11, "&Count"));
    win::MENUITEMINFO info;
    info.mask = win::MIIM_ID | win::MIIM_STRING | win::MIIM_SUBMENU;
    info.id = 10;
    std::string caption = "&File";
    info.typeData = caption.data();
    info.subMenu = file;
    ASSERT_TRUE(win::InsertMenuItemA(bar, 0, true, &info));
    ASSERT_TRUE(win::SetMenu(window_, bar));
    const win::ACCEL ctrlQ{win::FVIRTKEY | win::FCONTROL, 'Q', 21};
    win::HACCEL accel = win::CreateAcceleratorTableA(&ctrlQ, 1);
    ASSERT_NE(accel, nullptr);
    g_hook = [&](const win::MSG& m) {
        if (m.message != win::WM_SYSKEYDOWN || (m.wParam != 'F' && m.wParam != win::VK_SPACE))
            return;
        Key(SDLK_ESCAPE, true);
        Key(SDLK_ESCAPE, false);
        Key(SDLK_LALT, false);
    };
    auto pump = [&] {
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE))
            if (!win::TranslateAccelerator(window_, accel, &m)) win::DispatchMessage(&m);
    };
    struct Stroke {
        SDL_Keycode key;
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Stroke> strokes;
        uint32_t message;
        win::WPARAM id;
    };
    const Case cases[] = {
        {"Ctrl+Q",
         {{SDLK_LCTRL, true}, {SDLK_q, true}, {SDLK_q, false}, {SDLK_LCTRL, false}},
         win::WM_COMMAND,
         21},
        {"Alt+F, Enter",
         {{SDLK_LALT, true},
          {SDLK_f, true},
          {SDLK_f, false},
          {SDLK_LALT, false},
          {SDLK_RETURN, true},
          {SDLK_RETURN, false}},
         win::WM_COMMAND,
         11},
        {"Alt+Space, M",
         {{SDLK_LALT, true},
          {SDLK_SPACE, true},
          {SDLK_SPACE, false},
          {SDLK_LALT, false},
          {SDLK_m, true},
          {SDLK_m, false}},
         win::WM_SYSCOMMAND,
         win::SC_MOVE},
        // Alt still held when F is handled: Enter typed before the menu's loop began.
        {"Alt held, F, Enter",
         {{SDLK_LALT, true},
          {SDLK_f, true},
          {SDLK_f, false},
          {SDLK_RETURN, true},
          {SDLK_RETURN, false}},
         win::WM_COMMAND,
         11},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        for (int round = 0; round < 3; ++round) {
            for (const Stroke& k : c.strokes) Key(k.key, k.down);
            pump();
        }
        int answered = 0;
        for (const win::MSG& m : g_seen)
            answered += m.message == c.message && (m.wParam & 0xFFFF) == c.id;
        EXPECT_EQ(answered, 3) << c.name;
        for (int vk : {int(win::VK_MENU), int(win::VK_CONTROL), int('F'), int(win::VK_RETURN)})
            EXPECT_EQ(win::GetKeyState(vk), 0) << c.name << ": key " << vk << " held";
    }
    win::SetMenu(window_, nullptr);
    win::DestroyAcceleratorTable(accel);
    win::DestroyMenu(bar);
}

// The X pointer moved into the window and then out of it: the cursor follows it out instead of
// staying at the last place inside.
TEST_F(SdlEvents, PointerLeavingTheWindowIsOutside) {
    auto cursorIn = [&](bool inside) {
        for (programs::Patience patience; patience.Left(); usleep(5'000)) {
            Pump();
            win::POINT p;
            win::GetCursorPos(&p);
            win::ScreenToClient(window_, &p);
            bool in = p.x >= 0 && p.x < 160 && p.y >= 0 && p.y < 120;
            if (in == inside) return true;
        }
        return false;
    };
    SDL_WarpMouseInWindow(sdl_, 50, 50);
    ASSERT_TRUE(cursorIn(true));
    SDL_WarpMouseGlobal(700, 600);
    EXPECT_TRUE(cursorIn(false));
}

}  // namespace

namespace {

// A picture in an output of another shape: the largest scale that fits, the aspect ratio kept,
// centred; a picture or output without area leaves the output whole.
TEST(SdlFitPicture, LargestFitCentred) {
    struct Case {
        int outW, outH, picW, picH;
        SDL_Rect want;
    } cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},      // windowed: one to one
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},  // 2.0, not 2.0 x 2.13
        {1280, 720, 640, 480, {160, 0, 960, 720}},   // wider: bars left and right
        {800, 1000, 640, 480, {0, 200, 800, 600}},   // taller: bars above and below
        {1366, 768, 640, 499, {190, 0, 985, 768}},   // a fraction, rounded
        {640, 480, 0, 480, {0, 0, 640, 480}},       {0, 0, 640, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = win::FitPicture(c.outW, c.outH, c.picW, c.picH);
        EXPECT_TRUE(r.x == c.want.x && r.y == c.want.y && r.w == c.want.w && r.h == c.want.h)
            << c.outW << "x" << c.outH << " " << c.picW << "x" << c.picH << ": " << r.x << ","
            << r.y << " " << r.w << "x" << r.h;
    }
}

}  // namespace
