// The message pump and the window procedure: one message a frame, the close cases with the
// window active or not, the inactive wait, and what the procedure keeps from the default one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "library/core/vesk3d.h"
#include "library/core/vesk_services.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "tests/library/core/vesk_test_fixture.h"

namespace {

constexpr uint32_t kProbe = win::WM_USER + 50;

size_t Seen(uint32_t message) {
    const auto& m = engine_stub::Get().messages;
    return size_t(std::count(m.begin(), m.end(), message));
}

using PumpTest = VeskWindowTest;

TEST_F(PumpTest, ShownWindowIsActiveAndCursorKeptWhenEnabled) {
    EXPECT_TRUE(Vesk::App().active);
    EXPECT_TRUE(win::test::WindowShown(window_));
    EXPECT_TRUE(win::test::CursorVisible());
}

// Without the engine enabling it, the cursor is hidden while the window lives and shown again
// when it closes.
class HiddenCursorTest : public VeskWindowTest {
  protected:
    HiddenCursorTest() { cursorEnabled_ = false; }
};

TEST_F(HiddenCursorTest, CloseShowsTheCursorAgain) {
    EXPECT_FALSE(win::test::CursorVisible());
    win::test::UserClose();
    EXPECT_FALSE(Vesk::MessageLoop(false));
    EXPECT_TRUE(win::test::CursorVisible());
}

TEST_F(PumpTest, TakesOneMessagePerFrame) {
    for (int i = 0; i < 3; ++i) win::PostMessage(window_, kProbe, win::WPARAM(i), 0);
    for (size_t frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(Vesk::MessageLoop(false));
        EXPECT_EQ(Seen(kProbe), frame);
        EXPECT_EQ(Vesk::App().lastMessage.wParam, frame - 1);
    }
    ASSERT_TRUE(Vesk::MessageLoop(false));  // an empty queue still gives a frame
    EXPECT_EQ(Seen(kProbe), 3u);
}

TEST_F(PumpTest, AcceleratorHookConsumesMessages) {
    engine_stub::Get().acceleratorProc = [](win::MSG* msg) { return msg->message == kProbe; };
    win::PostMessage(window_, kProbe, 0, 0);
    ASSERT_TRUE(Vesk::MessageLoop(false));
    EXPECT_EQ(Seen(kProbe), 0u);
}

// The close cases: whether the call that handled WM_CLOSE returns false at once, or (window
// inactive, no running while inactive) takes the quit message and returns true once.
struct CloseCase {
    const char* name;
    bool active;
    bool runWhenInactive;
    bool firstResult;
};

class PumpCloseTest : public VeskWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PumpCloseTest, CloseEndsTheLoop) {
    const CloseCase& c = GetParam();
    if (!c.active) {
        win::test::SetFocus(false);
        ASSERT_TRUE(Vesk::MessageLoop(true));
        ASSERT_FALSE(Vesk::App().active);
    }
    win::PostMessage(window_, win::WM_CLOSE, 5, 0);
    EXPECT_EQ(Vesk::MessageLoop(c.runWhenInactive), c.firstResult);
    EXPECT_EQ(Vesk::GetWindowHandle(), nullptr);
    EXPECT_FALSE(win::IsWindow(window_));
    if (c.firstResult) {
        EXPECT_EQ(Vesk::App().lastMessage.message, win::WM_QUIT);
        EXPECT_TRUE(Vesk::App().active);
        EXPECT_FALSE(Vesk::MessageLoop(c.runWhenInactive));
    } else {
        EXPECT_EQ(Vesk::App().lastMessage.wParam, 5u);  // the exit code of a close
        win::MSG quit;
        ASSERT_TRUE(win::PeekMessage(&quit, nullptr, 0, 0, win::PM_NOREMOVE));
        EXPECT_EQ(quit.message, win::WM_QUIT);  // left in the queue
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PumpCloseTest,
                         ::testing::Values(CloseCase{"Active", true, false, false},
                                           CloseCase{"ActiveRunWhenInactive", true, true, false},
                                           CloseCase{"Inactive", false, false, true},
                                           CloseCase{"InactiveRunWhenInactive", false, true,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PumpTest, InactiveWindowWaitsUntilReactivated) {
    win::test::SetFocus(false);
    // Reactivation arrives one second later; until then the call takes a message every 50 ms.
    win::test::PostAt(win::test::ClockNow() + kFrequency, nullptr, win::WM_ACTIVATEAPP, 1, 0);
    ASSERT_TRUE(Vesk::MessageLoop(false));
    EXPECT_TRUE(Vesk::App().active);
    EXPECT_GE(InactiveSleeps(), 19u);
    EXPECT_LE(InactiveSleeps(), 21u);
}

TEST_F(PumpTest, InactiveWindowRunsWhenAskedTo) {
    win::test::SetFocus(false);
    ASSERT_TRUE(Vesk::MessageLoop(true));
    ASSERT_TRUE(Vesk::MessageLoop(true));
    EXPECT_EQ(InactiveSleeps(), 0u);
}

TEST_F(PumpTest, ScreenSaverAndMonitorPowerNeverReachTheDefault) {
    for (win::WPARAM command :
         {win::WPARAM(win::SC_SCREENSAVE), win::WPARAM(win::SC_MONITORPOWER)}) {
        EXPECT_EQ(win::SendMessage(window_, win::WM_SYSCOMMAND, command, 0), 0);
        EXPECT_FALSE(win::test::ScreenSaverAllowed());
    }
    EXPECT_TRUE(win::IsWindow(window_));
}

TEST_F(PumpTest, SwallowedCloseKeepsTheWindow) {
    engine_stub::Get().messageProc = [](uint32_t m, win::WPARAM, win::LPARAM) {
        return m != win::WM_CLOSE;
    };
    win::test::UserClose();
    ASSERT_TRUE(Vesk::MessageLoop(false));
    EXPECT_EQ(Vesk::GetWindowHandle(), window_);
    EXPECT_TRUE(win::IsWindow(window_));
}

TEST_F(PumpTest, SignalClosesTheWindow) {
    win::test::Signal(SIGTERM);
    EXPECT_FALSE(Vesk::MessageLoop(false));
    EXPECT_EQ(Vesk::App().lastMessage.message, win::WM_CLOSE);
    EXPECT_EQ(Vesk::App().lastMessage.wParam, 0u);
}

TEST_F(PumpTest, TypedCharactersReachTheInputMethodBuffer) {
    VeskIme::Initialize();
    win::test::TypeText(
        reinterpret_cast<const char*>(u8"aあ"));  // 'a' then the two Shift-JIS bytes 82 A0
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Vesk::MessageLoop(false));
    size_t length = 0;
    const char* text = VeskIme::GetText(&length);
    EXPECT_EQ(std::string(text, length), "aあ");
}

TEST_F(PumpTest, ExitPostsCloseAndRecordsTheRequest) {
    Vesk::Exit();
    EXPECT_TRUE(Vesk::App().quitRequested);
    EXPECT_FALSE(Vesk::MessageLoop(false));
}

// Each toggle resets the device into the new mode (its display mode is the full-screen one of
// the client size, then the desktop's again), restyles the window and refreshes the engine.
TEST_F(PumpTest, ScreenModeToggleResetsTheDeviceRestylesAndRefreshes) {
    ASSERT_TRUE(Vesk::App().windowed);
    d3d::ResetTestHooks();
    ASSERT_TRUE(Vesk3D::Initialize());
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    d3d::Device* dev = Vesk3D::GetDevice();
    d3d::DisplayMode mode;
    win::RECT client;
    Vesk::ChangeScreenMode();
    EXPECT_FALSE(Vesk::App().windowed);
    EXPECT_EQ(d3d::GetTestHooks().resetCalls, 1u);
    ASSERT_EQ(dev->GetDisplayMode(0, &mode), d3d::D3D_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Height, 480u);
    EXPECT_EQ(uint32_t(win::GetWindowLong(window_, win::GWL_STYLE)), uint32_t(win::WS_VISIBLE));
    ASSERT_TRUE(win::GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    Vesk::ChangeScreenMode();
    EXPECT_TRUE(Vesk::App().windowed);
    EXPECT_EQ(d3d::GetTestHooks().resetCalls, 2u);
    ASSERT_EQ(dev->GetDisplayMode(0, &mode), d3d::D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);  // the desktop's
    EXPECT_EQ(uint32_t(win::GetWindowLong(window_, win::GWL_STYLE)), 0x10CA0000u);
    ASSERT_TRUE(win::GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 640);  // the outer size holds exactly the client size
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(engine_stub::Get().refreshes, 2);
    EXPECT_TRUE(win::test::MessageBoxes().empty());  // both resets succeeded
    Vesk3D::Finalize();
    d3d::ResetTestHooks();
}

// With a menu bar the client area keeps the screen's size through both toggles and a move:
// full screen has no bar's rows, the window takes them again.
TEST_F(PumpTest, AMenuBarKeepsTheClientSizeThroughTogglesAndMoves) {
    d3d::ResetTestHooks();
    ASSERT_TRUE(Vesk3D::Initialize());
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    win::HMENU bar = win::CreateMenu();
    ASSERT_TRUE(win::SetMenu(window_, bar));
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"the bar set", [] {}},
        {"full screen", [] { Vesk::ChangeScreenMode(); }},
        {"windowed again", [] { Vesk::ChangeScreenMode(); }},
        {"moved", [] { Vesk::SetWindowPosition(10, 20); }},
    };
    for (const auto& [when, step] : steps) {
        step();
        win::RECT client;
        ASSERT_TRUE(win::GetClientRect(window_, &client));
        EXPECT_EQ(client.right, 640) << when;
        EXPECT_EQ(client.bottom, 480) << when;
    }
    win::SetMenu(window_, nullptr);
    win::DestroyMenu(bar);
    Vesk3D::Finalize();
    d3d::ResetTestHooks();
}

TEST_F(PumpTest, MessageBoxIsOwnedByTheWindowAndFormatted) {
    EXPECT_EQ(Vesk::MsgBox(win::MB_ICONERROR, "ERROR", "%s %d", "エラー", 3), win::IDOK);
    auto boxes = win::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, window_);
    EXPECT_EQ(boxes[0].text, "エラー 3");
    EXPECT_EQ(boxes[0].type, uint32_t(win::MB_ICONERROR));
}

}  // namespace
