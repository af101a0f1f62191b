// The layout's scan-code table behind menu shortcuts: only scan-code-to-key lookups answer, and
// codes without a key give 0.
#include <gtest/gtest.h>

#include "platform/win/win.h"

namespace {

struct MapCase {
    uint32_t code, mapType, vk;
};
const MapCase kMapCases[] = {
    {0x1E, win::MAPVK_VSC_TO_VK, 'A'},
    {0x1E, 0, 0},  // other map types are not kept
    {0x1E, 3, 0},
    {0x00, win::MAPVK_VSC_TO_VK, 0},
    {0x55, win::MAPVK_VSC_TO_VK, 0},   // no key there
    {0x9C, win::MAPVK_VSC_TO_VK, 0},   // keypad Enter's code with the E0 bit, no scan code
    {0x11E, win::MAPVK_VSC_TO_VK, 0},  // bits above the byte are no part of a scan code
};

TEST(WinKeyboard, ScanCodesToVirtualKeys) {
    for (const MapCase& c : kMapCases)
        EXPECT_EQ(win::MapVirtualKeyA(c.code, c.mapType), c.vk)
            << std::hex << c.code << " type " << c.mapType;
}

}  // namespace
