// The input module through the message pump: keys at each frame's update, the mouse buttons
// frame by frame, the wheel and double-click latches from posted window messages, the mouse in
// back-buffer pixels, what a focus loss does, and joysticks plugged in and out of the test host.
#include "library/core/vesk_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/log.h"
#include "platform/dinput/dinput_test.h"
#include "tests/library/core/vesk_test_fixture.h"

namespace {

class InputTest : public VeskWindowTest {
  protected:
    void SetUp() override {
        dinput::test::Reset();
        for (const dinput::test::Controller& c : controllers_)
            instances_.push_back(dinput::test::PlugIn(c));
        VeskWindowTest::SetUp();
        ASSERT_TRUE(VeskInput::Initialize());
    }
    void TearDown() override {
        VeskInput::Finalize();
        VeskWindowTest::TearDown();
        dinput::test::Reset();
    }
    // One frame of the pump (it takes at most one message and updates the input).
    static void Frame(bool runWhenInactive = false) {
        ASSERT_TRUE(Vesk::MessageLoop(runWhenInactive));
    }
    static VESKMOUSEDATA Mouse() {
        VESKMOUSEDATA m;
        VeskInput::GetMouseData(&m);
        return m;
    }
    static VESKJOYDATA Joy(int index) {
        VESKJOYDATA j;
        VeskInput::GetJoystickData(index, &j);
        return j;
    }

    std::vector<dinput::test::Controller> controllers_;  // plugged in before the start
    std::vector<uint32_t> instances_;
};

TEST_F(InputTest, KeysShowAtTheNextUpdate) {
    dinput::test::SetKey(dinput::DIK_A, true);
    dinput::test::SetKey(0xFF, true);
    EXPECT_FALSE(VeskInput::IsKeyDown(dinput::DIK_A));
    Frame();
    EXPECT_TRUE(VeskInput::IsKeyDown(dinput::DIK_A));
    EXPECT_TRUE(VeskInput::IsKeyDown(0xFF));  // the last code is a key like any other
    EXPECT_FALSE(VeskInput::IsKeyDown(dinput::DIK_B));
    EXPECT_FALSE(VeskInput::IsKeyDown(256));
    EXPECT_EQ(VeskInput::GetKeyStates()[dinput::DIK_A], 1);
    dinput::test::SetKey(dinput::DIK_A, false);
    Frame();
    EXPECT_FALSE(VeskInput::IsKeyDown(dinput::DIK_A));
}

// The left button frame by frame; a press and release between two updates shows as a press,
// then a release at the next update.
TEST_F(InputTest, ButtonStatesFollowTheButtonAtEachUpdate) {
    struct Step {
        std::vector<bool> changes;  // button down (true) or up, in order, before the frame
        uint32_t state;
        uint8_t down;
    };
    const Step steps[] = {
        {{true}, VESKMOUSE_PRESSED, 1},
        {{}, VESKMOUSE_HELD, 1},
        {{false}, VESKMOUSE_RELEASED, 0},
        {{}, VESKMOUSE_UP, 0},
        {{true, false}, VESKMOUSE_PRESSED, 1},
        {{}, VESKMOUSE_RELEASED, 0},
        {{true}, VESKMOUSE_PRESSED, 1},
        {{false, true}, VESKMOUSE_HELD, 1},
        {{false, true, false}, VESKMOUSE_RELEASED, 0},
    };
    int frame = 0;
    for (const Step& s : steps) {
        for (bool down : s.changes) win::test::MouseButton(0, down, 10, 10);
        Frame();
        VESKMOUSEDATA m = Mouse();
        EXPECT_EQ(m.leftState, s.state) << "frame " << frame;
        EXPECT_EQ(m.left, s.down) << "frame " << frame;
        EXPECT_EQ(m.rightState, VESKMOUSE_UP);
        ++frame;
    }
}

// A double-click message shows its byte for exactly the one update after it.
TEST_F(InputTest, DoubleClickShowsForOneUpdate) {
    struct Case {
        uint32_t message;
        uint8_t VESKMOUSEDATA::*byte;
    };
    const Case cases[] = {{win::WM_LBUTTONDBLCLK, &VESKMOUSEDATA::leftDouble},
                          {win::WM_RBUTTONDBLCLK, &VESKMOUSEDATA::rightDouble},
                          {win::WM_MBUTTONDBLCLK, &VESKMOUSEDATA::middleDouble}};
    for (const Case& c : cases) {
        win::PostMessage(window_, c.message, 0, 0);
        Frame();
        EXPECT_EQ(Mouse().*c.byte, 1) << c.message;
        Frame();
        EXPECT_EQ(Mouse().*c.byte, 0) << c.message;
    }
    // A real second quick press arrives as the double-click message (the class asks for them).
    win::test::MouseButton(1, true, 5, 5, 2);
    Frame();
    EXPECT_EQ(Mouse().rightDouble, 1);
    EXPECT_EQ(Mouse().leftDouble, 0);
}

TEST_F(InputTest, WheelSumGrowsAndReadingDoesNotResetIt) {
    const int32_t start = Mouse().wheel;
    win::PostMessage(window_, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), 0);
    Frame();
    EXPECT_EQ(Mouse().wheel, start + 120);
    EXPECT_EQ(Mouse().wheel, start + 120);
    win::test::MouseWheel(-360);
    Frame();
    EXPECT_EQ(Mouse().wheel, start - 240);
    Frame();
    EXPECT_EQ(Mouse().wheel, start - 240);
}

// The movement of the first update is the position itself (the previous one starts at 0, 0).
TEST_F(InputTest, MovementSinceThePreviousUpdate) {
    win::test::MouseMove(100, 50);
    Frame();
    VESKMOUSEDATA m = Mouse();
    EXPECT_EQ(m.x, 100);
    EXPECT_EQ(m.y, 50);
    EXPECT_EQ(m.dx, 100);
    EXPECT_EQ(m.dy, 50);
    win::test::MouseMove(90, 70);
    Frame();
    m = Mouse();
    EXPECT_EQ(m.dx, -10);
    EXPECT_EQ(m.dy, 20);
    Frame();
    EXPECT_EQ(Mouse().dx, 0);
}

// With the client area stretched to twice the back buffer the mouse still reads in back-buffer
// pixels, and moving the cursor takes back-buffer pixels too.
TEST_F(InputTest, MouseIsInBackBufferPixelsWhenTheClientAreaIsStretched) {
    win::RECT outer, client;
    ASSERT_TRUE(win::GetWindowRect(window_, &outer));
    ASSERT_TRUE(win::GetClientRect(window_, &client));
    int frameW = (outer.right - outer.left) - client.right;
    int frameH = (outer.bottom - outer.top) - client.bottom;
    ASSERT_TRUE(win::SetWindowPos(window_, nullptr, 0, 0, 1280 + frameW, 960 + frameH,
                                  win::SWP_NOMOVE | win::SWP_NOZORDER));
    ASSERT_TRUE(win::GetClientRect(window_, &client));
    ASSERT_EQ(client.right, 1280);
    struct Case {
        int clientX, clientY, x, y;
    };
    const Case cases[] = {{640, 480, 320, 240},
                          {1279, 959, 639, 479},
                          {0, 0, 0, 0},
                          {-1, -3, -1, -2},
                          {2000, 1, 1000, 0}};
    for (const Case& c : cases) {
        win::test::MouseMove(c.clientX, c.clientY);
        Frame();
        EXPECT_EQ(Mouse().x, c.x) << c.clientX;
        EXPECT_EQ(Mouse().y, c.y) << c.clientY;
    }
    VeskInput::SetMousePos(100, 50);
    win::POINT p;
    ASSERT_TRUE(win::GetCursorPos(&p));
    ASSERT_TRUE(win::ScreenToClient(window_, &p));
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 100);
    Frame();
    EXPECT_EQ(Mouse().x, 100);
    EXPECT_EQ(Mouse().y, 50);
}

TEST_F(InputTest, SetMousePosPlacesTheCursorInTheClientArea) {
    VeskInput::SetMousePos(33, 44);
    Frame();
    EXPECT_EQ(Mouse().x, 33);
    EXPECT_EQ(Mouse().y, 44);
}

class JoystickTest : public InputTest {
  protected:
    JoystickTest() {
        dinput::test::Controller pad;
        pad.key = "pad-1";
        pad.axes = 2;  // X and Y only
        pad.minimum = 0;
        pad.maximum = 65535;
        pad.buttons = 16;
        pad.povs = 1;
        controllers_ = {pad};
    }
};

// Axes around the centre (32767 for 0 ... 65535) scaled to ±65535, 5 % around it reading 0;
// POVs in degrees or -1; buttons 0 or 1.
TEST_F(JoystickTest, AxesPovsAndButtons) {
    ASSERT_EQ(VeskInput::GetJoystickCount(), 1);
    const uint32_t id = instances_[0];
    struct AxisCase {
        int32_t raw, scaled;
    };
    const AxisCase axes[] = {{32767, 0},        {65535, 65535},    {0, -65533},
                             {32767 + 1638, 0}, {32767 - 1638, 0}, {32767 + 1639, 3277}};
    for (const AxisCase& c : axes) {
        dinput::test::SetAxis(id, dinput::AXIS_X, c.raw);
        Frame();
        EXPECT_EQ(Joy(0).axis[dinput::AXIS_X], c.scaled) << c.raw;
        EXPECT_EQ(Joy(0).axis[dinput::AXIS_Z], 0);  // the pad has no Z axis
    }
    struct PovCase {
        uint32_t raw;
        int32_t degrees;
    };
    const PovCase povs[] = {{0, 0},           {9000, 90},       {35999, 359},
                            {0xFFFFFFFF, -1}, {0x0000FFFF, -1}, {0x1FFFF, -1}};
    for (const PovCase& c : povs) {
        dinput::test::SetPov(id, 0, c.raw);
        Frame();
        EXPECT_EQ(Joy(0).pov[0], c.degrees) << c.raw;
    }
    dinput::test::SetButton(id, 3, true);
    dinput::test::SetButton(id, 15, true);  // the sixteenth byte is not converted
    Frame();
    VESKJOYDATA j = Joy(0);
    EXPECT_EQ(j.buttons[3], 1);
    EXPECT_EQ(j.buttons[2], 0);
    VESKJOYDATA none;
    EXPECT_FALSE(VeskInput::GetJoystickData(1, &none));
    EXPECT_EQ(none.pov[0], -1);
}

// Unplugged, the joystick reads centred (and nothing fails); plugged in again it reads again
// once the next failed read has acquired it anew.
TEST_F(JoystickTest, UnpluggedJoystickReadsCentredAndComesBack) {
    const uint32_t id = instances_[0];
    dinput::test::SetAxis(id, dinput::AXIS_Y, 65535);
    dinput::test::SetPov(id, 0, 18000);
    Frame();
    ASSERT_EQ(Joy(0).axis[dinput::AXIS_Y], 65535);
    dinput::test::Unplug(id);
    for (int i = 0; i < 2; ++i) {
        Frame();
        EXPECT_EQ(Joy(0).axis[dinput::AXIS_Y], 0);
        EXPECT_EQ(Joy(0).pov[0], -1);
    }
    EXPECT_EQ(VeskInput::GetJoystickCount(), 1);
    dinput::test::Controller pad = controllers_[0];
    ASSERT_EQ(dinput::test::PlugIn(pad), id);
    dinput::test::SetAxis(id, dinput::AXIS_Y, 65535);
    Frame();  // not acquired: centred, and acquired again
    EXPECT_EQ(Joy(0).axis[dinput::AXIS_Y], 0);
    Frame();
    EXPECT_EQ(Joy(0).axis[dinput::AXIS_Y], 65535);
}

// Frames that run without the focus read the keys up and the joysticks centred; with the focus
// back, the first update acquires the devices again and the next one reads them.
TEST_F(JoystickTest, FocusLossReleasesKeysAndCentresJoysticks) {
    const uint32_t id = instances_[0];
    dinput::test::SetKey(dinput::DIK_SPACE, true);
    dinput::test::SetAxis(id, dinput::AXIS_X, 65535);
    Frame();
    ASSERT_TRUE(VeskInput::IsKeyDown(dinput::DIK_SPACE));
    ASSERT_EQ(Joy(0).axis[dinput::AXIS_X], 65535);

    win::test::SetFocus(false);
    Frame(true);  // runs although inactive
    ASSERT_FALSE(Vesk::App().active);
    EXPECT_FALSE(VeskInput::IsKeyDown(dinput::DIK_SPACE));
    EXPECT_EQ(Joy(0).axis[dinput::AXIS_X], 0);
    Frame(true);
    EXPECT_FALSE(VeskInput::IsKeyDown(dinput::DIK_SPACE));

    win::test::SetFocus(true);
    Frame();
    EXPECT_FALSE(VeskInput::IsKeyDown(dinput::DIK_SPACE));
    Frame();
    EXPECT_TRUE(VeskInput::IsKeyDown(dinput::DIK_SPACE));
    EXPECT_EQ(Joy(0).axis[dinput::AXIS_X], 65535);
}

// At most 16 joysticks are set up; the ones after that are left alone.
class ManyJoysticksTest : public InputTest {
  protected:
    ManyJoysticksTest() {
        for (int i = 0; i < 17; ++i) {
            dinput::test::Controller pad;
            pad.key = "pad-" + std::to_string(i);
            controllers_.push_back(pad);
        }
    }
};

TEST_F(ManyJoysticksTest, SixteenAreSetUp) {
    EXPECT_EQ(VeskInput::GetJoystickCount(), 16);
    dinput::test::SetButton(instances_[15], 0, true);
    Frame();
    EXPECT_EQ(Joy(15).buttons[0], 1);
}

// What the start and the stop write to the library log, in order.
class InputLogTest : public InputTest {
  protected:
    InputLogTest() {
        dinput::test::Controller pad;
        pad.name = "Log Pad";
        pad.axes = 3;
        pad.minimum = -1000;
        pad.maximum = 1000;
        pad.buttons = 10;
        pad.povs = 2;
        pad.forceFeedback = true;
        controllers_ = {pad};
    }
};

TEST_F(InputLogTest, StartAndStopAreLogged) {
    VeskInput::Finalize();
    namespace fs = std::filesystem;
    fs::path log =
        fs::temp_directory_path() / ("qv_input_log_" + std::to_string(getpid()) + ".html");
    Vesk::SetLogFileName(log.c_str());
    ASSERT_TRUE(Vesk::LogOpen("input"));
    ASSERT_TRUE(VeskInput::Initialize());
    VeskInput::Finalize();
    Vesk::LogClose();
    Vesk::SetLogFileName("");
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(log);
    const std::string s = text.str();
    const std::vector<std::string> order = {
        "VeskInputクラスの初期化",
        "　　256キー キーボード",
        "Log Pad",
        "　　　3軸 10ボタン 2Pov",
        "　　　ForceFeedback　[ YES ]",
        "　　　Polling　[ NO ]",
        "　　　( -1000 ～ 1000 )",
        "　　　( -1000 ～ 1000 )",
        "　　　( -1000 ～ 1000 )",
        "VeskInputクラスの解放",
        "ジョイスティック用デバイスの解放 [ 0 ]",
        "キーボード用デバイスの解放",
        "DirectInputオブジェクトの解放",
    };
    size_t at = 0;
    for (const std::string& step : order) {
        size_t found = s.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step.size();
        at = found + step.size();
    }
    // One range line for each axis the pad has.
    const std::string range = "( -1000 ～ 1000 )";
    size_t ranges = 0;
    for (size_t p = s.find(range); p != std::string::npos; p = s.find(range, p + 1)) ++ranges;
    EXPECT_EQ(ranges, 3u);
}

}  // namespace
