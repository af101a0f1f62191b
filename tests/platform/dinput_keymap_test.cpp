// The SDL keyboard table: every keyboard key name the engine knows is reachable from a key of a
// real PC keyboard under a Japanese layout, and the keys whose code depends on the layout report
// the right one under each.
#include <gtest/gtest.h>

#include <set>

#include "platform/dinput/sdl/dinput_sdl.h"

namespace {

using dinput::KeyLayout;

// The engine's keyboard key names with their codes, in the engine's table order.
struct EngineKey {
    const char* name;
    uint8_t code;
};
constexpr EngineKey kEngineKeys[] = {
    {"KEY_ESC", 1},
    {"KEY_1", 2},
    {"KEY_2", 3},
    {"KEY_3", 4},
    {"KEY_4", 5},
    {"KEY_5", 6},
    {"KEY_6", 7},
    {"KEY_7", 8},
    {"KEY_8", 9},
    {"KEY_9", 10},
    {"KEY_0", 11},
    {"KEY_MINUS", 12},
    {"KEY_BACK_SPACE", 14},
    {"KEY_TAB", 15},
    {"KEY_Q", 16},
    {"KEY_W", 17},
    {"KEY_E", 18},
    {"KEY_R", 19},
    {"KEY_T", 20},
    {"KEY_Y", 21},
    {"KEY_U", 22},
    {"KEY_I", 23},
    {"KEY_O", 24},
    {"KEY_P", 25},
    {"KEY_LBRACKET", 26},
    {"KEY_RBRACKET", 27},
    {"KEY_ENTER", 28},
    {"KEY_LCTRL", 29},
    {"KEY_A", 30},
    {"KEY_S", 31},
    {"KEY_D", 32},
    {"KEY_F", 33},
    {"KEY_G", 34},
    {"KEY_H", 35},
    {"KEY_J", 36},
    {"KEY_K", 37},
    {"KEY_L", 38},
    {"KEY_SEMICOLON", 39},
    {"KEY_LSHIFT", 42},
    {"KEY_BACKSLASH", 43},
    {"KEY_Z", 44},
    {"KEY_X", 45},
    {"KEY_C", 46},
    {"KEY_V", 47},
    {"KEY_B", 48},
    {"KEY_N", 49},
    {"KEY_M", 50},
    {"KEY_COMMA", 51},
    {"KEY_PERIOD", 52},
    {"KEY_SLASH", 53},
    {"KEY_RSHIFT", 54},
    {"KEY_NUM_MULTI", 55},
    {"KEY_LALT", 56},
    {"KEY_SPACE", 57},
    {"KEY_CAPS_LOCK", 58},
    {"KEY_F1", 59},
    {"KEY_F2", 60},
    {"KEY_F3", 61},
    {"KEY_F4", 62},
    {"KEY_F5", 63},
    {"KEY_F6", 64},
    {"KEY_F7", 65},
    {"KEY_F8", 66},
    {"KEY_F9", 67},
    {"KEY_F10", 68},
    {"KEY_NUMLOCK", 69},
    {"KEY_SCROLL_LOCK", 70},
    {"KEY_NUM7", 71},
    {"KEY_NUM8", 72},
    {"KEY_NUM9", 73},
    {"KEY_NUM_MINUS", 74},
    {"KEY_NUM4", 75},
    {"KEY_NUM5", 76},
    {"KEY_NUM6", 77},
    {"KEY_NUM_PLUS", 78},
    {"KEY_NUM1", 79},
    {"KEY_NUM2", 80},
    {"KEY_NUM3", 81},
    {"KEY_NUM0", 82},
    {"KEY_NUM_DEC", 83},
    {"KEY_F11", 87},
    {"KEY_F12", 88},
    {"KEY_KANA", 112},
    {"KEY_CONVERT", 121},
    {"KEY_NOCONVERT", 123},
    {"KEY_YEN", 125},
    {"KEY_AT", 145},
    {"KEY_COLON", 146},
    {"KEY_HAN_ZEN", 148},
    {"KEY_NUM_ENTER", 156},
    {"KEY_RCTRL", 157},
    {"KEY_NUM_DEV", 181},
    {"KEY_PRINT_SCREEN", 183},
    {"KEY_RALT", 184},
    {"KEY_PAUSE", 197},
    {"KEY_HOME", 199},
    {"KEY_UP", 200},
    {"KEY_PAGE_UP", 201},
    {"KEY_LEFT", 203},
    {"KEY_RIGHT", 205},
    {"KEY_END", 207},
    {"KEY_DOWN", 208},
    {"KEY_PAGE_DOWN", 209},
    {"KEY_INSERT", 210},
    {"KEY_DELETE", 211},
    {"KEY_LWIN", 219},
    {"KEY_RWIN", 220},
    {"KEY_APP", 221},
};

std::set<uint8_t> Reachable(KeyLayout layout) {
    std::set<uint8_t> codes;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (uint8_t code = dinput::KeyCodeOf(SDL_Scancode(sc), layout)) codes.insert(code);
    return codes;
}

TEST(DinputKeymap, EveryEngineKeyIsReachableUnderAJapaneseLayout) {
    ASSERT_EQ(std::size(kEngineKeys), 108u);
    std::set<uint8_t> reachable = Reachable(KeyLayout::Japanese);
    for (const EngineKey& k : kEngineKeys)
        EXPECT_TRUE(reachable.count(k.code)) << k.name << " (" << int(k.code) << ")";
}

// Under a US layout only @ and : are missing: their keys report [ and ' there (半角/全角 keeps
// the code of its own key).
TEST(DinputKeymap, UnderAUsLayoutOnlyTheJapaneseOnlyKeysAreMissing) {
    std::set<uint8_t> reachable = Reachable(KeyLayout::Us);
    const std::set<uint8_t> japaneseOnly = {145, 146};  // KEY_AT, KEY_COLON
    for (const EngineKey& k : kEngineKeys)
        EXPECT_EQ(reachable.count(k.code) == 1, japaneseOnly.count(k.code) == 0) << k.name;
}

struct ScancodeCase {
    SDL_Scancode scancode;
    const char* key;  // what the key is on the keyboard
    uint8_t us, japanese;
};

// The keys whose place on a Japanese keyboard gives another code, the Japanese keyboard's own
// keys, and keys that SDL reports under a code of the keypad or a second name.
const ScancodeCase kScancodeCases[] = {
    {SDL_SCANCODE_A, "A", dinput::DIK_A, dinput::DIK_A},
    {SDL_SCANCODE_GRAVE, "` / 半角/全角", dinput::DIK_GRAVE, dinput::DIK_KANJI},
    {SDL_SCANCODE_LANG5, "半角/全角 (own code)", dinput::DIK_KANJI, dinput::DIK_KANJI},
    {SDL_SCANCODE_EQUALS, "= / ^", dinput::DIK_EQUALS, dinput::DIK_CIRCUMFLEX},
    {SDL_SCANCODE_LEFTBRACKET, "[ / @", dinput::DIK_LBRACKET, dinput::DIK_AT},
    {SDL_SCANCODE_RIGHTBRACKET, "] / [", dinput::DIK_RBRACKET, dinput::DIK_LBRACKET},
    {SDL_SCANCODE_BACKSLASH, "\\ / ]", dinput::DIK_BACKSLASH, dinput::DIK_RBRACKET},
    {SDL_SCANCODE_APOSTROPHE, "' / :", dinput::DIK_APOSTROPHE, dinput::DIK_COLON},
    {SDL_SCANCODE_INTERNATIONAL1, "ろ", dinput::DIK_ABNT_C1, dinput::DIK_BACKSLASH},
    {SDL_SCANCODE_INTERNATIONAL2, "かな", dinput::DIK_KANA, dinput::DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL3, "￥", dinput::DIK_YEN, dinput::DIK_YEN},
    {SDL_SCANCODE_INTERNATIONAL4, "変換", dinput::DIK_CONVERT, dinput::DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, "無変換", dinput::DIK_NOCONVERT, dinput::DIK_NOCONVERT},
    {SDL_SCANCODE_KP_ENTER, "keypad Enter", dinput::DIK_NUMPADENTER, dinput::DIK_NUMPADENTER},
    {SDL_SCANCODE_KP_DIVIDE, "keypad /", dinput::DIK_DIVIDE, dinput::DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, "Print Screen", dinput::DIK_SYSRQ, dinput::DIK_SYSRQ},
    {SDL_SCANCODE_RALT, "right Alt", dinput::DIK_RMENU, dinput::DIK_RMENU},
    {SDL_SCANCODE_APPLICATION, "menu key", dinput::DIK_APPS, dinput::DIK_APPS},
    {SDL_SCANCODE_UNKNOWN, "no key", 0, 0},
};

TEST(DinputKeymap, LayoutDependentAndJapaneseKeys) {
    for (const ScancodeCase& c : kScancodeCases) {
        EXPECT_EQ(dinput::KeyCodeOf(c.scancode, KeyLayout::Us), c.us) << c.key;
        EXPECT_EQ(dinput::KeyCodeOf(c.scancode, KeyLayout::Japanese), c.japanese) << c.key;
    }
}

// No two keys of one layout report the same code, except the second names SDL has for Enter,
// the menu key, Print Screen, the kana key and the place beside Enter.
TEST(DinputKeymap, CodesAreSharedOnlyByAKeysOtherNames) {
    const std::set<SDL_Scancode> secondNames = {
        SDL_SCANCODE_RETURN2, SDL_SCANCODE_MENU,      SDL_SCANCODE_SYSREQ, SDL_SCANCODE_LANG3,
        SDL_SCANCODE_LANG4,   SDL_SCANCODE_NONUSHASH, SDL_SCANCODE_LANG5};
    for (KeyLayout layout : {KeyLayout::Us, KeyLayout::Japanese}) {
        std::set<uint8_t> seen;
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
            uint8_t code = dinput::KeyCodeOf(SDL_Scancode(sc), layout);
            if (!code || secondNames.count(SDL_Scancode(sc))) continue;
            EXPECT_TRUE(seen.insert(code).second)
                << SDL_GetScancodeName(SDL_Scancode(sc)) << " repeats " << int(code);
        }
    }
}

}  // namespace
