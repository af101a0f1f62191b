// Key groups frame by frame over a key-state table, the key-set match rule, the key names and
// the release of a group out of every key set.
#include "engine/script/key_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/command.h"
#include "engine/script/system.h"
#include "engine/widgets/frame_time.h"
#include "engine/widgets/input.h"
#include "platform/win/win.h"
#include "tests/engine/script/case_name.h"

namespace {

constexpr uint8_t kA = 30, kB = 48;  // KEY_A, KEY_B

struct Frames {
    const char* name;
    uint8_t allKeys;
    uint32_t lockInterval, dpushInterval;
    std::vector<std::string> keys;  // per frame: the keys down ("A", "B", "AB", "")
    std::vector<int> states;        // per frame: the state after the update
};

// Each case runs a group of KEY_A and KEY_B through its frames.
const Frames kFrames[] = {
    {"press hold release", 0, 0, 0, {"", "A", "A", "A", "", "", ""}, {1, 10, 2, 2, 9, 1, 1}},
    // D = 0: only a press in the very frame after the release frame is a double push.
    {"double push at once", 0, 0, 0, {"A", "A", "", "A", "A", ""}, {10, 2, 9, 14, 2, 9}},
    {"no double push later", 0, 0, 0, {"A", "A", "", "", "A"}, {10, 2, 9, 1, 10}},
    // D = 3: a press within three frames of the release frame.
    {"double push within", 0, 0, 3, {"A", "A", "", "", "", "A", ""}, {10, 2, 9, 1, 1, 14, 2}},
    {"double push outside", 0, 0, 3, {"A", "A", "", "", "", "", "A"}, {10, 2, 9, 1, 1, 1, 10}},
    // A tap, down in one frame only, reads as a press held for two: push is seen once.
    {"tap", 0, 0, 0, {"", "A", "", "", ""}, {1, 10, 2, 9, 1}},
    {"taps at once, a double push", 0, 0, 0, {"A", "", "", "A", "", ""}, {10, 2, 9, 14, 2, 9}},
    {"tap of all keys", 1, 0, 0, {"AB", "", ""}, {10, 2, 9}},
    {"tap under a lock", 0, 3, 0, {"A", "", "", "", "A"}, {0x2a, 0x21, 9, 1, 0x2a}},
    {"tap under lock 1", 0, 1, 0, {"A", "", ""}, {0x2a, 0x22, 9}},
    {"any key of two", 0, 0, 0, {"A", "AB", "B", "", "B"}, {10, 2, 2, 9, 14}},
    {"all keys of two", 1, 0, 0, {"A", "AB", "AB", "B", ""}, {1, 10, 2, 9, 1}},
    // L = 3: a push every third frame while held, locked out in between; a release at once.
    {"lock interval", 0, 3, 0, {"A", "A", "A", "A", "A", ""}, {0x2a, 0x21, 0x21, 0x2a, 0x21, 9}},
    // L = 1: never locked out, so a held key reads push (with the lock bit) after its first frame.
    {"lock interval 1", 0, 1, 0, {"A", "A", "A"}, {0x2a, 0x22, 0x22}},
};

class KeyGroupFrames : public ::testing::TestWithParam<Frames> {};

TEST_P(KeyGroupFrames, StateAfterEachFrame) {
    const Frames& c = GetParam();
    QVKeyGroup g;
    g.AddKey(kA);
    g.AddKey(kB);
    g.allKeys = c.allKeys;
    g.lockInterval = c.lockInterval;
    g.dpushInterval = c.dpushInterval;
    uint8_t down[256] = {};
    for (size_t f = 0; f < c.keys.size(); ++f) {
        down[kA] = c.keys[f].find('A') != std::string::npos;
        down[kB] = c.keys[f].find('B') != std::string::npos;
        g.Update(down);
        EXPECT_EQ(g.state, c.states[f]) << c.name << ", frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyGroupFrames, ::testing::ValuesIn(kFrames),
                         CaseNames(kFrames, [](const Frames& c) { return c.name; }));

// A hold freezes the state whatever the keys do; released, the group goes on from there: held
// in push with its keys up it reads now_pull next. Held in dpush and freed, it is released like
// any push instead of reading dpush for ever.
TEST(KeyGroup, HoldFreezesAndFreeGoesOn) {
    uint8_t down[256] = {};
    QVKeyGroup g;
    g.AddKey(kA);
    ASSERT_TRUE(g.SetHold(kKeyPush));
    EXPECT_EQ(g.state, 0x12);
    g.Update(down);
    EXPECT_EQ(g.state, 0x12);
    g.ReleaseHold();
    g.Update(down);
    EXPECT_EQ(g.state, kKeyNowPull);

    ASSERT_TRUE(g.SetHold(kKeyDPush));
    g.Update(down);
    g.ReleaseHold();
    g.Update(down);
    EXPECT_EQ(g.state, kKeyNowPull);
    g.Update(down);
    EXPECT_EQ(g.state, kKeyPull);

    EXPECT_FALSE(g.SetHold(0x22));
}

// Wheel notches are one frame down and one up each: every notch is a press of its own, never
// stretched over the next. A click let go at once still marks its push as the mouse's.
TEST(KeyGroup, WheelNotchesStaySingleAndTappedClicksStayTheMouses) {
    uint8_t down[256] = {};
    QVKeyGroup w;
    w.AddKey(kKeyScrollFront);
    const int states[] = {10, 9, 10, 9, 1};
    for (int f = 0; f < 5; ++f) {
        down[kKeyScrollFront] = f < 4 && f % 2 == 0;
        w.Update(down);
        EXPECT_EQ(w.state, states[f]) << "frame " << f;
    }
    QVKeyGroup m;
    m.AddKey(kKeyMouseLeft);
    down[kKeyMouseLeft] = 1;
    m.Update(down);
    down[kKeyMouseLeft] = 0;
    m.Update(down);
    EXPECT_EQ(m.state, kKeyPush);
    EXPECT_EQ(m.pressedByMouse, 1);
}

// A group whose keys are all gone never reads down; the mouse buttons mark the press.
TEST(KeyGroup, NoKeysAndMouseKeys) {
    uint8_t down[256] = {};
    std::memset(down, 1, sizeof down);
    QVKeyGroup g;
    g.AddKey(kA);
    EXPECT_TRUE(g.DeleteKey(kA));
    EXPECT_FALSE(g.DeleteKey(kA));
    g.Update(down);
    EXPECT_EQ(g.state, kKeyPull);

    QVKeyGroup m;
    m.AddKey(kKeyMouseLeft);
    m.AddKey(kA);
    m.Update(down);
    EXPECT_EQ(m.pressedByMouse, 0);  // KEY_A (30) comes first
    down[kA] = 0;
    m.Update(down);
    EXPECT_EQ(m.pressedByMouse, 1);
}

struct MatchCase {
    uint8_t state, wanted;
    bool matches;
};

// The held and lock bits do not count; a double push counts as a dpush.
TEST(KeySet, MatchRule) {
    const MatchCase cases[] = {
        {1, 1, true},    {9, 9, true},    {9, 1, false},    {2, 2, true},     {10, 10, true},
        {10, 2, false},  {0x21, 1, true}, {0x2a, 10, true}, {0x12, 2, true},  {14, 4, true},
        {14, 10, false}, {0x14, 4, true}, {4, 4, true},     {0x21, 2, false}, {0, 1, false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(KeyStateMatches(c.state, c.wanted), c.matches)
            << int(c.state) << " for " << int(c.wanted);
}

TEST(KeyNames, TableAndLookup) {
    EXPECT_EQ(GetKeyCode("KEY_ESC"), 1);
    EXPECT_EQ(GetKeyCode("KEY_SPACE"), 57);
    EXPECT_EQ(GetKeyCode("MOUSE_LEFT"), 240);
    EXPECT_EQ(GetKeyCode("WIN_CLOSE"), 255);
    EXPECT_EQ(GetKeyCode("key_space"), 0);
    EXPECT_EQ(GetKeyCode(""), 0);
    EXPECT_STREQ(GetKeyName(254), "WIN_MINIMIZE");
    EXPECT_EQ(GetKeyName(0), nullptr);
    bool seen[256] = {};
    for (const QVKeyName& k : kKeyNameTable) {
        EXPECT_NE(k.code, 0) << k.name;
        EXPECT_FALSE(seen[k.code]) << k.name;
        seen[k.code] = true;
    }
}

struct VirtualKeyCase {
    const char* name;
    uint32_t vk;
};
// The fifteen keys of the fixed table, keys through the layout's scan codes (Shift, Ctrl and
// Alt undivided, the keypad as its Num Lock off keys, the Japanese keys), and names without a
// virtual key.
const VirtualKeyCase kVirtualKeys[] = {
    {"KEY_UP", win::VK_UP},
    {"KEY_DOWN", win::VK_DOWN},
    {"KEY_LEFT", win::VK_LEFT},
    {"KEY_RIGHT", win::VK_RIGHT},
    {"KEY_INSERT", win::VK_INSERT},
    {"KEY_HOME", win::VK_HOME},
    {"KEY_PAGE_UP", win::VK_PRIOR},
    {"KEY_DELETE", win::VK_DELETE},
    {"KEY_END", win::VK_END},
    {"KEY_PAGE_DOWN", win::VK_NEXT},
    {"KEY_LALT", win::VK_LMENU},
    {"KEY_RALT", win::VK_RMENU},
    {"KEY_LCTRL", win::VK_LCONTROL},
    {"KEY_RCTRL", win::VK_RCONTROL},
    {"KEY_NUM_DEV", win::VK_DIVIDE},
    {"KEY_ESC", win::VK_ESCAPE},
    {"KEY_1", '1'},
    {"KEY_0", '0'},
    {"KEY_A", 'A'},
    {"KEY_Q", 'Q'},
    {"KEY_M", 'M'},
    {"KEY_MINUS", win::VK_OEM_MINUS},
    {"KEY_BACK_SPACE", win::VK_BACK},
    {"KEY_TAB", win::VK_TAB},
    {"KEY_ENTER", win::VK_RETURN},
    {"KEY_SPACE", win::VK_SPACE},
    {"KEY_LBRACKET", win::VK_OEM_3},  // the @ key of a Japanese keyboard
    {"KEY_RBRACKET", win::VK_OEM_4},
    {"KEY_SEMICOLON", win::VK_OEM_PLUS},
    {"KEY_BACKSLASH", win::VK_OEM_6},
    {"KEY_SLASH", win::VK_OEM_2},
    {"KEY_LSHIFT", win::VK_SHIFT},
    {"KEY_RSHIFT", win::VK_SHIFT},
    {"KEY_CAPS_LOCK", win::VK_DBE_ALPHANUMERIC},
    {"KEY_F1", win::VK_F1},
    {"KEY_F10", win::VK_F1 + 9},
    {"KEY_F11", win::VK_F1 + 10},
    {"KEY_F12", win::VK_F1 + 11},
    {"KEY_NUMLOCK", win::VK_NUMLOCK},
    {"KEY_SCROLL_LOCK", win::VK_SCROLL},
    {"KEY_NUM7", win::VK_HOME},
    {"KEY_NUM5", win::VK_CLEAR},
    {"KEY_NUM0", win::VK_INSERT},
    {"KEY_NUM_DEC", win::VK_DELETE},
    {"KEY_NUM_MULTI", win::VK_MULTIPLY},
    {"KEY_NUM_MINUS", win::VK_SUBTRACT},
    {"KEY_NUM_PLUS", win::VK_ADD},
    {"KEY_KANA", win::VK_DBE_HIRAGANA},
    {"KEY_CONVERT", win::VK_CONVERT},
    {"KEY_NOCONVERT", win::VK_NONCONVERT},
    {"KEY_YEN", win::VK_OEM_5},
    {"KEY_NUM_ENTER", 0},  // E0 keys outside the fixed table
    {"KEY_PRINT_SCREEN", 0},
    {"KEY_LWIN", 0},
    {"KEY_AT", 0},  // codes of DirectInput's own for the Japanese keys
    {"KEY_HAN_ZEN", 0},
    {"MOUSE_LEFT", 0},
    {"MOUSE_SCROLL_FRONT", 0},
    {"TASKTRAY_LEFT", 0},
    {"WIN_CLOSE", 0},
    {"key_a", 0},
    {"", 0},
};

TEST(KeyNames, VirtualKeys) {
    for (const VirtualKeyCase& c : kVirtualKeys) EXPECT_EQ(GetVirtualKey(c.name), c.vk) << c.name;
    // Every keyboard key whose code is a plain scan code can be a shortcut.
    for (size_t i = 0; i < kKeyboardKeyCount; ++i) {
        if (kKeyNameTable[i].code < 0x80) {
            EXPECT_NE(GetVirtualKey(kKeyNameTable[i].name), 0u) << kKeyNameTable[i].name;
        }
    }
}

// Every key name is a group at start; a released group leaves every key set, the reader's
// wait-key set among them, and copies of sets too.
TEST(KeyGroups, InitAndReleaseOutOfEveryKeySet) {
    QVInput::Init();
    EXPECT_EQ(QVInput::Groups().size(), kKeyNameCount);
    QVKeyGroup* space = QVInput::SearchKeyGroup("KEY_SPACE");
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(space->HasKey(57));
    EXPECT_EQ(space->state, kKeyPull);

    QVKeyGroup* esc = QVInput::SearchKeyGroup("KEY_ESC");
    QVKeySet set;
    ASSERT_TRUE(set.Add(space, kKeyNowPush));
    ASSERT_TRUE(set.Add(esc, kKeyPush));
    QVKeySet copy = set;
    QVCommand::ResetReader();
    ASSERT_TRUE(QVCommand::State().waitKeys.Add(space, kKeyNowPush));
    EXPECT_TRUE(QVInput::ReleaseKeyGroup("KEY_SPACE"));
    EXPECT_EQ(QVInput::SearchKeyGroup("KEY_SPACE"), nullptr);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].group, esc);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_TRUE(QVCommand::State().waitKeys.empty());

    QVInput::ReleaseAll(true);
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(QVInput::Groups().empty());
}

// Milliseconds to frames at 60 and at 30 frames a second, and the per-frame step.
TEST(FrameTime, CountsAndSteps) {
    struct Row {
        int32_t fps;
        uint32_t ms, frames;
    };
    const Row rows[] = {{60, 1, 0},
                        {60, 16, 0},
                        {60, 17, 1},
                        {60, 100, 6},
                        {60, 1000, 60},
                        {60, 10, 0},
                        {30, 33, 0},
                        {30, 34, 1},
                        {30, 100, 3},
                        {30, 1000, 30},
                        {60, 0xFFFFFFFFu, 257698037u}};
    for (const Row& r : rows) {
        QVSystem::State().frameRate = r.fps;
        EXPECT_EQ(GetFrameCount(r.ms), r.frames) << r.fps << " fps, " << r.ms << " ms";
    }
    QVSystem::State().frameRate = 60;
    EXPECT_FLOAT_EQ(GetFrameStep(0, 12.5f), 12.5f);
    EXPECT_FLOAT_EQ(GetFrameStep(1000, 120.0f), 2.0f);
    EXPECT_FLOAT_EQ(GetFrameStep(500, 60.0f), 2.0f);
    QVSystem::State().frameRate = 30;
    EXPECT_FLOAT_EQ(GetFrameStep(1000, 120.0f), 4.0f);
    QVSystem::State().frameRate = 60;
}

}  // namespace
