// The keyboard layout's scan-code table: which virtual key each key of a Japanese 106/109-key
// keyboard gives, as the menu shortcuts need it.
#include "platform/win/win.h"

namespace win {
namespace {

struct ScanEntry {
    uint8_t scan;  // set 1, without the E0 prefix
    uint8_t vk;
};

// The keys of the Japanese layout by scan code. The numeric keypad gives the keys it stands for
// with Num Lock off (7 is Home), as the layout lists them; the left and right Shift, Ctrl and Alt
// give the same key. Scan codes of keys that only an E0 prefix tells apart (the arrows, keypad
// Enter and /, right Ctrl and Alt, the Windows keys) are not in the table.
constexpr ScanEntry kScanTable[] = {
    {0x01, VK_ESCAPE},
    {0x02, '1'},
    {0x03, '2'},
    {0x04, '3'},
    {0x05, '4'},
    {0x06, '5'},
    {0x07, '6'},
    {0x08, '7'},
    {0x09, '8'},
    {0x0A, '9'},
    {0x0B, '0'},
    {0x0C, VK_OEM_MINUS},  // - =
    {0x0D, VK_OEM_7},      // ^ ~
    {0x0E, VK_BACK},
    {0x0F, VK_TAB},
    {0x10, 'Q'},
    {0x11, 'W'},
    {0x12, 'E'},
    {0x13, 'R'},
    {0x14, 'T'},
    {0x15, 'Y'},
    {0x16, 'U'},
    {0x17, 'I'},
    {0x18, 'O'},
    {0x19, 'P'},
    {0x1A, VK_OEM_3},  // @ `
    {0x1B, VK_OEM_4},  // [ {
    {0x1C, VK_RETURN},
    {0x1D, VK_CONTROL},  // left Ctrl
    {0x1E, 'A'},
    {0x1F, 'S'},
    {0x20, 'D'},
    {0x21, 'F'},
    {0x22, 'G'},
    {0x23, 'H'},
    {0x24, 'J'},
    {0x25, 'K'},
    {0x26, 'L'},
    {0x27, VK_OEM_PLUS},      // ; +
    {0x28, VK_OEM_1},         // : *
    {0x29, VK_DBE_SBCSCHAR},  // 半角/全角
    {0x2A, VK_SHIFT},         // left Shift
    {0x2B, VK_OEM_6},         // ] }
    {0x2C, 'Z'},
    {0x2D, 'X'},
    {0x2E, 'C'},
    {0x2F, 'V'},
    {0x30, 'B'},
    {0x31, 'N'},
    {0x32, 'M'},
    {0x33, VK_OEM_COMMA},
    {0x34, VK_OEM_PERIOD},
    {0x35, VK_OEM_2},     // / ?
    {0x36, VK_SHIFT},     // right Shift
    {0x37, VK_MULTIPLY},  // keypad *
    {0x38, VK_MENU},      // left Alt
    {0x39, VK_SPACE},
    {0x3A, VK_DBE_ALPHANUMERIC},  // 英数 (Caps Lock)
    {0x3B, VK_F1},
    {0x3C, VK_F1 + 1},
    {0x3D, VK_F1 + 2},
    {0x3E, VK_F1 + 3},
    {0x3F, VK_F1 + 4},
    {0x40, VK_F1 + 5},
    {0x41, VK_F1 + 6},
    {0x42, VK_F1 + 7},
    {0x43, VK_F1 + 8},
    {0x44, VK_F1 + 9},  // F10
    {0x45, VK_NUMLOCK},
    {0x46, VK_SCROLL},
    {0x47, VK_HOME},          // keypad 7
    {0x48, VK_UP},            // keypad 8
    {0x49, VK_PRIOR},         // keypad 9
    {0x4A, VK_SUBTRACT},      // keypad -
    {0x4B, VK_LEFT},          // keypad 4
    {0x4C, VK_CLEAR},         // keypad 5
    {0x4D, VK_RIGHT},         // keypad 6
    {0x4E, VK_ADD},           // keypad +
    {0x4F, VK_END},           // keypad 1
    {0x50, VK_DOWN},          // keypad 2
    {0x51, VK_NEXT},          // keypad 3
    {0x52, VK_INSERT},        // keypad 0
    {0x53, VK_DELETE},        // keypad .
    {0x57, VK_F1 + 10},       // F11
    {0x58, VK_F1 + 11},       // F12
    {0x70, VK_DBE_HIRAGANA},  // カタカナ/ひらがな
    {0x73, VK_OEM_102},       // ろ (\ _)
    {0x79, VK_CONVERT},       // 変換
    {0x7B, VK_NONCONVERT},    // 無変換
    {0x7D, VK_OEM_5},         // ￥ |
};

}  // namespace

uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) {
    if (mapType != MAPVK_VSC_TO_VK) return 0;
    for (const ScanEntry& e : kScanTable)
        if (e.scan == code) return e.vk;
    return 0;
}

}  // namespace win
