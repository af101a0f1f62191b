// What the line and column layouts share for each glyph: its widths, the size the font sprite
// reports, the glyph texture made from one of the layer's pools with the queued glyph rendered
// into it, and the working state of one layout run that a failure unwinds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/text_layer.h"

class CFont;

struct QVGlyphWidths {
    float a = 0, b = 0, c = 0;
    float Total() const { return a + b + c; }
};

// The ABC widths of a character (1 or 2 bytes) on a font; all 0 without a font.
QVGlyphWidths MeasureGlyph(CFont* font, const std::string& chara);
// The font size the sprite reports, 0 when it reports none.
float GlyphSpriteSize(VFONTSPRITE sprite);
// The smallest power of two (at least 1) not below v.
int32_t GlyphPowerOfTwo(float v);

// The row of a glyph texture from which it stays clear when the sprite's glyph of `chara` is
// drawn at (x, y) with those turns: below the glyph's cell when it is not turned, otherwise
// QVTextChar::kInkUnknown.
float GlyphInk(VFONTSPRITE sprite, const std::string& chara, float x, float y, uint32_t angleX,
               uint32_t angleY, uint32_t angleZ);

enum QVGlyphKind { kMainGlyph = 0, kShadowGlyph = 1, kRubyGlyph = 2, kRubyShadowGlyph = 3 };

// A layout's report texts: its font sprites and its scene that cannot be made or begun, and, by
// kind, a glyph texture that cannot be made, cleared or drawn into; last the release engine's tag
// of malformed ruby markup.
struct QVGlyphTags {
    const char* mainSprite;
    const char* rubySprite;
    const char* scene;
    const char* create[4];
    const char* fill[4];
    const char* draw[4];
    const char* markup;
};

// The next texture of a pool, made (again) at side x side when it has none or another size,
// cleared, with the sprite's queued glyph rendered into it; null (reported) on failure. Every
// character of a page holds a texture of its own, so the page's glyphs are held to
// kMaxPageGlyphPixels in all (`pagePixels` counts them, each at least kMinGlyphPixels for the
// records besides its pixels): a text past it is refused, not laid out until memory runs out.
QVTexture* MakeGlyph(const QVGlyphTags& tags, std::vector<QVTexture*>& pool, uint32_t& use,
                     uint64_t& pagePixels, int32_t side, VFONTSPRITE sprite, QVGlyphKind kind);
inline constexpr uint64_t kMaxPageGlyphPixels = uint64_t(16) << 20;
inline constexpr uint64_t kMinGlyphPixels = 1024;

// One run of a layout: its two font sprites and whether its scene has begun.
struct QVLayoutRun {
    VFONTSPRITE mainSprite = nullptr, rubySprite = nullptr;
    size_t recordBase = 0;    // first record of this output
    int64_t indexOffset = 0;  // record index within the output minus plain-text index
    uint32_t hangBudget = 0;
    bool sceneBegun = false;

    // Ends the scene where it was begun and releases both sprites; false, for the caller to
    // return.
    bool Fail();
    // A glyph longer than the whole line (a font too large for the text's size): the error with
    // the two lengths that tell it, then Fail.
    bool FailTooWide(const char* tag, float glyph, float line);

    // Reads the markup of an output's text into its plain text and ruby groups, makes the two
    // font sprites (the main one for the plain text's characters, the ruby one for the whole
    // text's) and begins the scene; false (reported, unwound) on failure.
    bool Start(const QVTextLayer& t, const QVTextBlock& b, const QVGlyphTags& tags,
               const std::string& text, std::string& plain, std::vector<QVRubyGroup>& groups);

    // A tab at `p` of `work` becomes as many spaces as reach the next tab stop of the current
    // line, counted in half-width units; false when the byte at `p` is no tab.
    bool ExpandTab(const QVTextLayer& t, const QVTextBlock& b, std::string& work, size_t& p);

    // The kinsoku rules for a character that overflows a line that is not empty: where a
    // push-out starts the next line (npos for none; never for a character laid out again after
    // one), else whether the character hangs past the line's end.
    size_t Overflow(QVTextLayer& t, const QVTextBlock& b, const std::string& chara, bool relaid,
                    bool* hang);

    // Spreads a group's ruby glyphs (`r` long in all) over its base characters' widths by the
    // block's ruby arrangement and files them in the layer's ruby entries under the base
    // character each one starts over; `place` positions a glyph from its offset along the
    // base and that base character's record.
    template <class Place>
    void SpreadRuby(QVTextLayer& t, const QVTextBlock& b, const QVRubyGroup& g,
                    std::vector<QVTextChar>& glyphs, float r, Place place);
};

template <class Place>
void QVLayoutRun::SpreadRuby(QVTextLayer& t, const QVTextBlock& b, const QVRubyGroup& g,
                             std::vector<QVTextChar>& glyphs, float r, Place place) {
    float w = -b.charaSpace;
    for (float bw : g.baseWidths) w += bw;
    size_t cur = 0;
    const size_t last = g.baseWidths.size() - 1;
    QVRubyEntry open;
    open.baseRecord = g.baseRecords[0];
    open.revealStep = w > 0 ? b.revealStep * r / w : b.revealStep;
    auto advanceBase = [&] {
        if (!open.glyphs.empty()) t.rubyEntries.push_back(open);
        open.glyphs.clear();
        ++cur;
        open.baseRecord = g.baseRecords[cur];
    };
    auto put = [&](QVTextChar& rc, float off) {
        place(rc, off, g.baseRecords[cur]);
        open.glyphs.push_back(rc);
    };
    if (b.rubyArrangement == kRubyJustify && r < w) {
        float slot = w / static_cast<float>(glyphs.size());
        float off = 0;
        for (QVTextChar& rc : glyphs) {
            while (cur < last && off + slot / 2 + rc.advance / 2 >= g.baseWidths[cur]) {
                off -= g.baseWidths[cur];
                advanceBase();
            }
            put(rc, slot / 2 - rc.advance / 2 + off);
            off += slot;
        }
    } else {
        float off = b.rubyArrangement == kRubyLeftTop       ? 0
                    : b.rubyArrangement == kRubyRightBottom ? w - r
                                                            : (w - r) / 2;
        for (QVTextChar& rc : glyphs) {
            while (cur < last && g.baseWidths[cur] <= off) {
                off -= g.baseWidths[cur];
                advanceBase();
            }
            if (cur < last && g.baseWidths[cur] <= off + rc.advance) {
                off -= g.baseWidths[cur];
                advanceBase();
            }
            put(rc, off);
            off += rc.advance;
        }
    }
    if (!open.glyphs.empty()) t.rubyEntries.push_back(open);
}
