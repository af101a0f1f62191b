// The menus' text until a font is at hand: fixed cells, half-width bytes 7 pixels wide.
#include "platform/win/win_menu_text.h"

namespace win::MenuText {

int Width(const std::string& text) {
    return int(text.size()) * 7;
}

void Draw(uint32_t*, int, int, int, int, int, const std::string&, uint32_t) {}

}  // namespace win::MenuText
