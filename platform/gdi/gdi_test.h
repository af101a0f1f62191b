// TEST HOST ONLY: the glyph-source seam of the GDI fonts (never called by the programs). With the
// fake source switched on, fonts created afterwards never touch FreeType or the installed fonts:
// every face name is accepted and every glyph is a predictable box, so layout, typewriter and
// composition tests give the same pixels on every machine.
//
// A fake font of cell height h has:
//   text metrics   tmHeight = h, tmAscent = h - h / 8, tmDescent = h / 8, no leading;
//   advance        what the test's advance function says for (h, code); by default h / 2 for a
//                  single-byte code and h for a double-byte one;
//   empty glyphs   codes below 0x21 (space and control codes) and 0x8140 (the full-width space):
//                  no bitmap, a 1 x 1 black box at the pen, ABC = (0, 1, advance - 1);
//   other glyphs   a box filled to the brim (every bit set, every grey level 64) that starts one
//                  pixel right of the pen and ends one pixel before the advance (A = 1, B =
//                  advance - 2, C = 1; for an advance below 3, A = C = 0 and B = advance) and
//                  runs from the top of the cell to the baseline (origin y = black-box height =
//                  tmAscent), so a glyph drawn at (x, y + ascent - origin y) fills rows y to
//                  y + ascent - 1.
// Fonts keep the source they were created with; the switch affects fonts created later.
#pragma once
#include <cstdint>
#include <functional>

namespace gdi::test {

// The advance width of a code in a fake font of cell height `height`.
using FakeAdvance = std::function<int32_t(int32_t height, uint32_t code)>;

// Fonts created from now on use the fake source; a null function gives the default advances.
void UseFakeGlyphs(FakeAdvance advance = nullptr);
// Fonts created from now on use FreeType again (the start-up state).
void UseRealGlyphs();
bool UsingFakeGlyphs();

// Glyph bitmaps rasterised (by either source) since the last reset; a glyph asked for again in
// the same form right after is served without rasterising it again.
uint64_t RasterisedGlyphs();
void ResetRasterisedGlyphs();

}  // namespace gdi::test
