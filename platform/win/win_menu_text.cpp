// The menus' text in the desktop's menu font (a 12-pixel Japanese gothic through the GDI fonts):
// each character's grey glyph blended over the picture in the text colour.
#include "platform/win/win_menu_text.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_font.h"

namespace win::MenuText {
namespace {

struct MenuFont {
    uint32_t pixel = 0;
    gdi::HDC dc = nullptr;
    gdi::HFONT font = nullptr;
    gdi::TEXTMETRICA metrics{};
};

// Made on first need and kept for the run (the face lookup is the slow part).
MenuFont* Font() {
    static MenuFont* f = [] {
        auto* m = new MenuFont;
        m->dc = gdi::CreateMemoryDC(&m->pixel, 1, 1, 4);
        m->font = gdi::CreateFontA(-12, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::SHIFTJIS_CHARSET,
                                   gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::PROOF_QUALITY,
                                   0, "ＭＳ Ｐゴシック");
        if (m->dc && m->font) {
            gdi::SelectObject(m->dc, m->font);
            gdi::GetTextMetricsA(m->dc, &m->metrics);
        }
        return m;
    }();
    return f->dc && f->font ? f : nullptr;
}

bool Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The character codes of a Shift-JIS text (a lead byte at the very end is one byte).
std::vector<uint32_t> Codes(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (Lead(c) && i + 1 < text.size())
            out.push_back(uint32_t(c) << 8 | static_cast<unsigned char>(text[++i]));
        else
            out.push_back(c);
    }
    return out;
}

uint32_t Blend(uint32_t under, uint32_t colour, int level) {
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int(under >> shift & 0xFF), b = int(colour >> shift & 0xFF);
        out |= uint32_t(a + (b - a) * level / 64) << shift;
    }
    return out;
}

}  // namespace

// Without a font, half-width cells of 7 pixels keep the layout usable.
int Width(const std::string& text) {
    MenuFont* f = Font();
    if (!f) return int(text.size()) * 7;
    int w = 0;
    for (uint32_t code : Codes(text)) {
        gdi::GLYPHMETRICS gm{};
        if (gdi::GetGlyphOutlineA(f->dc, code, gdi::GGO_METRICS, &gm, 0, nullptr, nullptr) !=
            gdi::GDI_ERROR)
            w += gm.gmCellIncX;
    }
    return w;
}

int LineHeight() {
    MenuFont* f = Font();
    return f ? int(f->metrics.tmHeight) : 12;
}

void Draw(uint32_t* argb, int width, int height, int x, int top, int rowHeight,
          const std::string& text, uint32_t colour) {
    MenuFont* f = Font();
    if (!f) return;
    int baseline = top + (rowHeight - f->metrics.tmHeight) / 2 + f->metrics.tmAscent;
    std::vector<uint8_t> bits;
    for (uint32_t code : Codes(text)) {
        gdi::GLYPHMETRICS gm{};
        uint32_t size =
            gdi::GetGlyphOutlineA(f->dc, code, gdi::GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr);
        if (size == gdi::GDI_ERROR) continue;
        if (size > 0) {
            bits.assign(size, 0);
            gdi::GetGlyphOutlineA(f->dc, code, gdi::GGO_GRAY8_BITMAP, &gm, size, bits.data(),
                                  nullptr);
            int pitch = int((gm.gmBlackBoxX + 3) & ~3u);
            int left = x + gm.gmptGlyphOrigin.x, up = baseline - gm.gmptGlyphOrigin.y;
            for (int gy = 0; gy < int(gm.gmBlackBoxY); ++gy) {
                int py = up + gy;
                if (py < 0 || py >= height) continue;
                for (int gx = 0; gx < int(gm.gmBlackBoxX); ++gx) {
                    int px = left + gx;
                    int level = std::min<int>(64, bits[size_t(gy * pitch + gx)]);
                    if (px < 0 || px >= width || level == 0) continue;
                    uint32_t& p = argb[size_t(py) * size_t(width) + size_t(px)];
                    p = Blend(p, colour, level);
                }
            }
        }
        x += gm.gmCellIncX;
    }
}

}  // namespace win::MenuText
