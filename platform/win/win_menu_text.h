// The menus' and tooltips' text: widths and drawing of Shift-JIS captions in the menu font.
#pragma once
#include <cstdint>
#include <string>

namespace win::MenuText {

int Width(const std::string& text);
// The height of one line of the font (its cell).
int LineHeight();
// Draws the text with its cell centred in a row `rowHeight` high starting at picture row `top`.
void Draw(uint32_t* argb, int width, int height, int x, int top, int rowHeight,
          const std::string& text, uint32_t colour);

}  // namespace win::MenuText
