// The input core: foreground devices follow the window's focus, the key bytes and buffered
// events, and controllers that are polled, unplugged and plugged in again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/win.h"
#include "platform/win/win_test.h"

namespace {

using namespace dinput;

class DinputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        dinput::test::Reset();
        win::WNDCLASS wc;
        wc.procedure = win::DefWindowProc;
        wc.className = "qv-dinput-test";
        ASSERT_NE(win::RegisterClass(wc), 0);
        window_ = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, 646, 505, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        win::ShowWindow(window_, 5);  // SW_SHOW: the window takes the focus
        ASSERT_EQ(win::GetForegroundWindow(), window_);
        ASSERT_EQ(Create(), DI_OK);
        EXPECT_STREQ(BackendName(), "headless");
    }
    void TearDown() override {
        Release();
        dinput::test::Reset();
        win::test::Reset();
    }

    HDEVICE Keyboard() {
        HDEVICE kb = nullptr;
        EXPECT_EQ(CreateKeyboard(&kb), DI_OK);
        EXPECT_EQ(SetCooperativeLevel(kb, window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        return kb;
    }
    HDEVICE Joystick(uint32_t instance) {
        HDEVICE js = nullptr;
        EXPECT_EQ(CreateJoystick(instance, &js), DI_OK);
        EXPECT_EQ(SetCooperativeLevel(js, window_, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        return js;
    }
    static HRESULT ReadKeys(HDEVICE kb, uint8_t (&keys)[kKeyCount]) {
        return GetDeviceState(kb, kKeyCount, keys);
    }

    win::HWND window_ = nullptr;
};

TEST_F(DinputTest, KeyboardReadsKeysOnlyWhileItsWindowHasTheFocus) {
    HDEVICE kb = Keyboard();
    uint8_t keys[kKeyCount];
    EXPECT_EQ(ReadKeys(kb, keys), DIERR_NOTACQUIRED);  // not acquired yet
    ASSERT_EQ(Acquire(kb), DI_OK);
    EXPECT_EQ(Acquire(kb), DI_NOEFFECT);
    dinput::test::SetKey(DIK_SPACE, true);
    dinput::test::SetKey(0xFF, true);
    ASSERT_EQ(ReadKeys(kb, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);
    EXPECT_EQ(keys[0xFF], 0x80);
    EXPECT_EQ(keys[DIK_A], 0x00);

    // The focus goes: the read reports the loss, and the device cannot be had back until the
    // focus returns.
    win::test::SetFocus(false);
    EXPECT_EQ(ReadKeys(kb, keys), DIERR_INPUTLOST);
    EXPECT_EQ(ReadKeys(kb, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(Acquire(kb), DIERR_OTHERAPPHASPRIO);
    win::test::SetFocus(true);
    EXPECT_EQ(ReadKeys(kb, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(Acquire(kb), DI_OK);
    ASSERT_EQ(ReadKeys(kb, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);
}

// A key pressed and let go between two reads reads down at the first and up at the next; a
// press that came while the keyboard could not be read is not kept for a later read.
TEST_F(DinputTest, AKeyTappedBetweenTwoReadsReadsDownOnce) {
    HDEVICE kb = Keyboard();
    ASSERT_EQ(Acquire(kb), DI_OK);
    uint8_t keys[kKeyCount];
    dinput::test::SetKey(DIK_SPACE, true);
    dinput::test::SetKey(DIK_SPACE, false);
    ASSERT_EQ(ReadKeys(kb, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);
    EXPECT_EQ(keys[DIK_A], 0x00);
    ASSERT_EQ(ReadKeys(kb, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x00);

    win::test::SetFocus(false);
    dinput::test::SetKey(DIK_A, true);
    dinput::test::SetKey(DIK_A, false);
    EXPECT_EQ(ReadKeys(kb, keys), DIERR_INPUTLOST);
    win::test::SetFocus(true);
    ASSERT_EQ(Acquire(kb), DI_OK);
    ASSERT_EQ(ReadKeys(kb, keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0x00);
}

TEST_F(DinputTest, BackgroundKeyboardReadsWithoutTheFocus) {
    HDEVICE kb = nullptr;
    ASSERT_EQ(CreateKeyboard(&kb), DI_OK);
    ASSERT_EQ(SetCooperativeLevel(kb, window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    win::test::SetFocus(false);
    ASSERT_EQ(Acquire(kb), DI_OK);
    uint8_t keys[kKeyCount];
    EXPECT_EQ(ReadKeys(kb, keys), DI_OK);
}

TEST_F(DinputTest, CooperativeLevelNeedsOneOfEachPair) {
    HDEVICE kb = nullptr;
    ASSERT_EQ(CreateKeyboard(&kb), DI_OK);
    const uint32_t bad[] = {0, DISCL_FOREGROUND, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE,
                            DISCL_EXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND};
    for (uint32_t flags : bad)
        EXPECT_EQ(SetCooperativeLevel(kb, window_, flags), DIERR_INVALIDPARAM);
    EXPECT_EQ(SetCooperativeLevel(kb, nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
}

// Key changes are kept as events up to the buffer's size; taking them empties the buffer.
TEST_F(DinputTest, BufferedKeyEventsAreBounded) {
    HDEVICE kb = Keyboard();
    ASSERT_EQ(SetBufferSize(kb, 3), DI_OK);
    ASSERT_EQ(Acquire(kb), DI_OK);
    EXPECT_EQ(SetBufferSize(kb, 8), DIERR_INVALIDPARAM);  // only before acquisition
    dinput::test::SetKey(DIK_A, true);
    dinput::test::SetKey(DIK_A, true);  // no change, no event
    dinput::test::SetKey(DIK_A, false);
    dinput::test::SetKey(DIK_B, true);
    dinput::test::SetKey(DIK_B, false);
    uint32_t n = 32;
    ASSERT_EQ(GetDeviceData(kb, &n), DI_OK);
    EXPECT_EQ(n, 3u);
    n = 32;
    ASSERT_EQ(GetDeviceData(kb, &n), DI_OK);
    EXPECT_EQ(n, 0u);
}

TEST_F(DinputTest, ControllerCapabilitiesAndRanges) {
    dinput::test::Controller c;
    c.name = "Pad";
    c.axes = 3;
    c.minimum = -1000;
    c.maximum = 1000;
    c.buttons = 10;
    c.povs = 2;
    c.forceFeedback = true;
    uint32_t id = dinput::test::PlugIn(c);
    std::vector<DeviceInstance> found;
    ASSERT_EQ(EnumJoysticks(
                  [](const DeviceInstance& i, void* list) {
                      static_cast<std::vector<DeviceInstance>*>(list)->push_back(i);
                      return true;
                  },
                  &found),
              DI_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].instance, id);
    EXPECT_EQ(found[0].name, "Pad");
    HDEVICE js = Joystick(id);
    DeviceCaps caps;
    ASSERT_EQ(GetCapabilities(js, &caps), DI_OK);
    EXPECT_EQ(caps.axes, 3u);
    EXPECT_EQ(caps.buttons, 10u);
    EXPECT_EQ(caps.povs, 2u);
    EXPECT_TRUE(caps.flags & DIDC_FORCEFEEDBACK);
    EXPECT_FALSE(caps.flags & DIDC_POLLEDDEVICE);
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(GetAxisRange(js, AXIS_Z, &lo, &hi), DI_OK);
    EXPECT_EQ(lo, -1000);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(GetAxisRange(js, AXIS_RX, &lo, &hi), DIERR_INVALIDPARAM);  // no fourth axis
}

// A polled controller shows what its last poll took; an unpolled one shows its state now.
TEST_F(DinputTest, PolledControllerShowsTheLastPoll) {
    dinput::test::Controller c;
    c.polled = true;
    uint32_t id = dinput::test::PlugIn(c);
    HDEVICE js = Joystick(id);
    ASSERT_EQ(Acquire(js), DI_OK);
    dinput::test::SetAxis(id, AXIS_X, 65535);
    JoyState s;
    ASSERT_EQ(GetDeviceState(js, sizeof s, &s), DI_OK);
    EXPECT_NE(s.axis[AXIS_X], 65535);
    ASSERT_EQ(Poll(js), DI_OK);
    ASSERT_EQ(GetDeviceState(js, sizeof s, &s), DI_OK);
    EXPECT_EQ(s.axis[AXIS_X], 65535);
}

// Unplugged: the read reports the loss and acquisition fails; plugged in again (the same
// controller), the device made before reads again once acquired.
TEST_F(DinputTest, UnpluggedControllerComesBackUnderItsInstance) {
    dinput::test::Controller c;
    c.key = "pad-guid";
    uint32_t id = dinput::test::PlugIn(c);
    HDEVICE js = Joystick(id);
    ASSERT_EQ(Acquire(js), DI_OK);
    dinput::test::SetButton(id, 0, true);
    JoyState s;
    ASSERT_EQ(GetDeviceState(js, sizeof s, &s), DI_OK);
    EXPECT_EQ(s.buttons[0], 0x80);

    dinput::test::Unplug(id);
    EXPECT_EQ(GetDeviceState(js, sizeof s, &s), DIERR_INPUTLOST);
    EXPECT_EQ(Poll(js), DIERR_INPUTLOST);
    EXPECT_EQ(Acquire(js), DIERR_UNPLUGGED);
    HDEVICE other = nullptr;
    EXPECT_EQ(CreateJoystick(id, &other), DIERR_DEVICENOTREG);
    int seen = 0;
    EnumJoysticks([](const DeviceInstance&, void* n) { return ++*static_cast<int*>(n) > 0; },
                  &seen);
    EXPECT_EQ(seen, 0);

    EXPECT_EQ(dinput::test::PlugIn(c), id);
    EXPECT_EQ(GetDeviceState(js, sizeof s, &s), DIERR_NOTACQUIRED);
    ASSERT_EQ(Acquire(js), DI_OK);
    ASSERT_EQ(GetDeviceState(js, sizeof s, &s), DI_OK);
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.pov[0], kPovCentred);
}

TEST_F(DinputTest, ReleasedDeviceIsGoneAndWrongSizesAreRefused) {
    HDEVICE kb = Keyboard();
    ASSERT_EQ(Acquire(kb), DI_OK);
    uint8_t small[16];
    EXPECT_EQ(GetDeviceState(kb, sizeof small, small), DIERR_INVALIDPARAM);
    ReleaseDevice(kb);
    uint8_t keys[kKeyCount];
    EXPECT_EQ(ReadKeys(kb, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(Acquire(kb), DIERR_INVALIDPARAM);
}

}  // namespace

namespace {

// What the engine asks before it reads keys: is its window in front, is it minimised.
TEST_F(DinputTest, ForegroundWindowAndMinimiseFollowTheWindow) {
    EXPECT_FALSE(win::IsIconic(window_));
    win::test::SetFocus(false);
    EXPECT_EQ(win::GetForegroundWindow(), nullptr);
    win::test::SetFocus(true);
    EXPECT_EQ(win::GetForegroundWindow(), window_);
    win::SendMessage(window_, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    EXPECT_TRUE(win::IsIconic(window_));
    win::SendMessage(window_, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    EXPECT_FALSE(win::IsIconic(window_));
    EXPECT_FALSE(win::IsIconic(nullptr));
}

}  // namespace
