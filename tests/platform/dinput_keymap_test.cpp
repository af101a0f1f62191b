// The SDL keyboard table: every keyboard key name the engine knows is reachable from a key of a
// real PC keyboard under a Japanese layout, and the keys whose code depends on the layout report
// the right one under each.
#include <gtest/gtest.h>

#include <set>

#include "platform/dinput/sdl/dinput_sdl.h"
#include "shared/key_names.h"

namespace {

using dinput::KeyLayout;

// The engine's keyboard key names with their codes, in the engine's table order.
const QVKeyName* const kEngineKeysBegin = kKeyNameTable;
const QVKeyName* const kEngineKeysEnd = kKeyNameTable + kKeyboardKeyCount;

std::set<uint8_t> Reachable(KeyLayout layout) {
    std::set<uint8_t> codes;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (uint8_t code = dinput::KeyCodeOf(SDL_Scancode(sc), layout)) codes.insert(code);
    return codes;
}

TEST(DinputKeymap, EveryEngineKeyIsReachableUnderAJapaneseLayout) {
    std::set<uint8_t> reachable = Reachable(KeyLayout::Japanese);
    for (const QVKeyName* k = kEngineKeysBegin; k != kEngineKeysEnd; ++k)
        EXPECT_TRUE(reachable.count(k->code)) << k->name << " (" << int(k->code) << ")";
}

// Under a US layout only @ and : are missing: their keys report [ and ' there (半角/全角 keeps
// the code of its own key).
TEST(DinputKeymap, UnderAUsLayoutOnlyTheJapaneseOnlyKeysAreMissing) {
    std::set<uint8_t> reachable = Reachable(KeyLayout::Us);
    const std::set<uint8_t> japaneseOnly = {145, 146};  // KEY_AT, KEY_COLON
    for (const QVKeyName* k = kEngineKeysBegin; k != kEngineKeysEnd; ++k)
        EXPECT_EQ(reachable.count(k->code) == 1, japaneseOnly.count(k->code) == 0) << k->name;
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
