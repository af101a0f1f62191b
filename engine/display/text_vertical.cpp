// The vertical text layout: characters run down a column and columns follow each other from
// right to left. Punctuation, small kana and brackets are moved or turned inside their cell so
// that they read as in Japanese vertical setting; half-width text can stand upright, be turned,
// or (two symbols in a row, "!?") share one cell side by side. Ruby stands right of its base
// column. As in the horizontal layout, nothing is visible yet: every glyph starts with zero
// height and the typewriter lengthens it.
#include <algorithm>
#include <cmath>

#include "engine/display/text_glyphs.h"
#include "engine/display/text_layer.h"
#include "engine/script/reporters.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "shared/text_utils.h"

namespace {

constexpr uint32_t kTurn = 0xBFFF;  // a quarter circle in 16-bit angle units

bool InList(uint8_t v, std::initializer_list<uint8_t> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

bool InRange(uint8_t v, uint8_t lo, uint8_t hi) {
    return v >= lo && v <= hi;
}

bool IsLead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

// What a double-byte character does in a column.
enum class Kind { kNone, kMark, kTurn };

struct DoubleRule {
    Kind kind = Kind::kNone;
    float dx = 0, dy = 0;  // moves, in parts of the font size (set by the caller)
    int move = 0;          // which move (0 none)
};

}  // namespace

QVVerticalPlacement QVTextLayer::GetVerticalPlacement(uint32_t fontSize, uint8_t form,
                                                      const char* chara) {
    const float h = static_cast<float>(fontSize >> 1), q = static_cast<float>(fontSize >> 2),
                e = static_cast<float>(fontSize >> 3);
    QVVerticalPlacement p;
    const auto c = static_cast<uint8_t>(chara[0]);
    if (!IsLead(c) || chara[1] == 0) {
        const bool symbol = IsHalfWidthSymbol(c);
        if (symbol ? (form & 0x04) : (form & 0x02)) {
            p.angle = kTurn;
            return p;
        }
        if ((form & 0x07) == 0) {
            switch (c) {
                case 0x22:  // " stands right of the cell centre
                    p.dx = 4 * e;
                    return p;
                case 0x28:  // ( )
                case 0x29:
                case 0x3A:  // : ;
                case 0x3B:
                case 0x3C:  // < = >
                case 0x3D:
                case 0x3E:
                case 0x5B:  // [ ]
                case 0x5D:
                case 0x7B:  // { }
                case 0x7D:
                case 0xA2:  // half-width corner brackets
                case 0xA3:
                case 0xB0:  // half-width long vowel mark
                    p.angle = kTurn;
                    return p;
                case 0x2C:  // , and . sit in the upper right
                case 0x2E:
                    p.dx = 6 * e;
                    p.dy = -6 * e;
                    return p;
                case 0x2D:  // - is turned and kept at the column's quarter
                    p.angle = kTurn;
                    p.dx = q;
                    return p;
                case 0x5F:  // _ runs along the right edge
                    p.dx = 3 * e;
                    return p;
                case 0xA1:  // half-width full stop and comma sit in the upper right
                case 0xA4:
                    p.dx = 5 * e;
                    p.dy = -5 * e;
                    return p;
                case 0xDE:  // half-width voicing marks sit low right
                case 0xDF:
                    p.dx = 7 * e;
                    p.dy = 7 * e;
                    return p;
                default:
                    if (InRange(c, 0xA7, 0xAF)) {  // half-width small kana
                        p.dx = h;
                        p.dy = -2 * e;
                        return p;
                    }
            }
        }
        if ((form & 0x01) && symbol) {
            const auto n = static_cast<uint8_t>(chara[1]);
            if (n == 0 || (!IsLead(n) && IsHalfWidthSymbol(n))) return p;
        }
        p.dx = q;
        return p;
    }

    const auto t = static_cast<uint8_t>(chara[1]);
    const uint32_t turnMarks = (form & 0x20) ? kTurn : 0;
    const bool moves = (form & 0x38) == 0 || (form & 0x08);
    auto move = [&](float dx, float dy) {
        if (moves) {
            p.dx = dx;
            p.dy = dy;
        }
    };
    if (c == 0x81) {
        if (InList(t, {0x41, 0x42})) {  // 、 。 sit in the upper right
            p.angle = turnMarks;
            move(e + h, -(e + h));
        } else if (InList(t, {0x43, 0x44})) {  // ， ． sit in the upper right, nearer the centre
            p.angle = turnMarks;
            move(h, -h);
        } else if (InList(t, {0x4A, 0x4B})) {  // ゛ ゜ sit low right
            p.angle = turnMarks;
            move(e + h, e + h);
        } else if (InList(t, {0x65, 0x67})) {  // opening quotes ‘ “ come down
            p.dy = e + h;
            p.angle = turnMarks;
        } else if (InList(t, {0x45, 0x48, 0x49, 0x5A, 0x5E, 0x5F, 0x66, 0x68, 0x7B, 0x7D, 0x7E,
                              0x80, 0xAC, 0xCD, 0xCE, 0xE6, 0xFC}) ||
                   InRange(t, 0x87, 0x8A) || InRange(t, 0x8E, 0xA7) || InRange(t, 0xDA, 0xDE) ||
                   InRange(t, 0xF0, 0xF7)) {
            // ・ ？ ！ marks, closing quotes, + × ÷, units and symbols: turned with the marks
            p.angle = turnMarks;
        } else if (InList(t, {0x46, 0x47, 0x7C, 0xE7, 0xE8}) || InRange(t, 0x4C, 0x51) ||
                   InRange(t, 0x5B, 0x5D) || InRange(t, 0x60, 0x64) || InRange(t, 0x69, 0x7A) ||
                   InRange(t, 0x81, 0x86) || InRange(t, 0x8B, 0x8D) || InRange(t, 0xA8, 0xAB) ||
                   InRange(t, 0xB8, 0xBF) || InRange(t, 0xC8, 0xCC) || InRange(t, 0xDF, 0xE5)) {
            // ： ； ー ― ‐ ～ … brackets, = < > arrows and relations: always turned
            p.angle = kTurn;
        }
    } else if (c == 0x82) {
        if (InRange(t, 0x4F, 0x58)) {  // full-width digits
            p.angle = turnMarks;
        } else if (InList(t, {0x9F, 0xA1, 0xA3, 0xA5, 0xA7, 0xC1, 0xE1, 0xE3, 0xE5, 0xEC})) {
            move(e, -q);  // small hiragana ぁぃぅぇぉっゃゅょゎ
        }
    } else if (c == 0x83) {
        if (InList(t, {0x40, 0x42, 0x44, 0x46, 0x48, 0x62, 0x83, 0x85, 0x87, 0x8E, 0x95, 0x96}))
            move(e, -q);  // small katakana ァィゥェォッャュョヮヵヶ
    } else if (c == 0x84) {
        if (InRange(t, 0x9F, 0xBE)) p.angle = kTurn;  // box-drawing lines
    } else if (c == 0x87) {
        if (InRange(t, 0x40, 0x5D) || InRange(t, 0x6F, 0x75) || InRange(t, 0x82, 0x84) ||
            InRange(t, 0x96, 0x9A)) {
            p.angle = turnMarks;  // circled numbers, Roman numerals, units
        } else if (t == 0x80) {   // 〝 moves down left
            p.angle = turnMarks;
            move(-h, h + e);
        } else if (t == 0x81) {  // 〟 moves up right
            p.angle = turnMarks;
            move(h, -(h + e));
        } else if (InRange(t, 0x90, 0x95) || InList(t, {0x9B, 0x9C})) {
            p.angle = kTurn;  // ≒ ≡ ∫ and the like
        }
    } else if (c == 0xEE) {
        if (InRange(t, 0xEF, 0xF9) || InList(t, {0xFB, 0xFC}))
            p.angle = turnMarks;  // small Roman numerals and symbols
        else if (t == 0xFA)
            p.angle = kTurn;  // ¬
    }
    if (form & 0x08)
        p.angle = 0;
    else if (form & 0x10)
        p.angle = kTurn;
    return p;
}

namespace {

const QVGlyphTags kTags = {"QVTextLayer::SetTextSubV(3) フォントスプライトの作成に失敗\n",
                           "QVTextLayer::SetTextSubV(5) フォントスプライトの作成に失敗\n",
                           "QVTextLayer::SetTextSubV(7) 描画の開始に失敗\n",
                           {"QVTextLayer::SetTextSubV(12) テクスチャの作成に失敗\n",
                            "QVTextLayer::SetTextSubV(18) テクスチャの作成に失敗\n",
                            "QVTextLayer::SetTextSubV(24) テクスチャの作成に失敗\n",
                            "QVTextLayer::SetTextSubV(30) テクスチャの作成に失敗\n"},
                           {"QVTextLayer::SetTextSubV(14) レイヤーの塗りつぶしに失敗\n",
                            "QVTextLayer::SetTextSubV(20) レイヤーの塗りつぶしに失敗\n",
                            "QVTextLayer::SetTextSubV(26) レイヤーの塗りつぶしに失敗\n",
                            "QVTextLayer::SetTextSubV(32) レイヤーの塗りつぶしに失敗\n"},
                           {"QVTextLayer::SetTextSubV(16) 文字描画に失敗\n",
                            "QVTextLayer::SetTextSubV(22) 文字描画に失敗\n",
                            "QVTextLayer::SetTextSubV(28) 文字描画に失敗\n",
                            "QVTextLayer::SetTextSubV(34) 文字描画に失敗\n"},
                           "QVTextLayer::SetTextSubV(1)"};

// A glyph revealed by height, from zero.
void StartWipe(QVTexture& t, float x, float y, int32_t side, uint32_t argb) {
    t.cut = VESKRECT{0, 0, static_cast<float>(side), 0};
    t.position = VESKRECT{std::trunc(x), std::trunc(y), static_cast<float>(side), 0};
    t.alpha = static_cast<double>(argb >> 24);
}

// The texture side for a glyph with its offset inside the texture, turned or not.
int32_t Side(float along, float across, const QVVerticalPlacement& p) {
    float dy = std::max(std::trunc(p.dy), 0.0f), dx = std::max(std::trunc(p.dx), 0.0f);
    return 2 * GlyphPowerOfTwo(std::max(along + dy, across + dx));
}

bool IsHalfSymbolChar(const std::string& c) {
    return c.size() == 1 && IsHalfWidthSymbol(static_cast<uint8_t>(c[0]));
}

}  // namespace

bool QVTextLayer::SetTextSubV(const std::string& text, uint8_t next, QVTextBlock& block) {
    QVLayoutRun run;
    const float fs = static_cast<float>(font.size), half = fs * 0.5f;
    const auto fsu = static_cast<uint32_t>(std::max(font.size, 0));

    lastNext = next;
    if (next != 0 || blocks.empty()) {
        penX = textX - fs;
        penY = textY + block.topIndent;
        lineOrigin = penY;
        extentX = fs;
        extentY = 0;
        glyphPoolUse = rubyPoolUse = 0;
        pagePixels = 0;
        chars.clear();
        rubyEntries.clear();
        blocks.clear();
        lineStart = shownCount = composedCount = currentBlock = 0;
        composed = waiting = 0;
    } else {
        penX -= fs;
    }
    endX = penX + fs;
    endY = penY;
    run.recordBase = chars.size();
    run.hangBudget = block.hangingLimit;

    std::string plain;
    std::vector<QVRubyGroup> groups;
    if (!run.Start(*this, block, kTags, text, plain, groups)) return false;

    const bool shadow = block.shadowX != 0 || block.shadowY != 0;
    std::string work = plain;
    size_t p = 0;
    bool endedOnBreak = false, relaid = false, pairSecond = false;
    while (p < work.size()) {
        auto b0 = static_cast<uint8_t>(work[p]);
        if (run.ExpandTab(*this, block, work, p)) continue;
        if (b0 == 0x0A) {
            ++p;
            --run.indexOffset;
            EndLine(block, run.recordBase, false, std::string::npos, false);
            run.hangBudget = block.hangingLimit;
            endedOnBreak = true;
            pairSecond = false;
            continue;
        }
        endedOnBreak = false;
        size_t len = TextCharLength(work.c_str() + p);
        std::string chara = work.substr(p, len);
        QVVerticalPlacement pl = GetVerticalPlacement(fsu, block.form, work.c_str() + p);
        const bool turned = pl.angle != 0;
        float cell = len == 1 && turned ? half : fs;
        float across = len == 2 || block.forceFullWidth ? fs : half;
        const QVGlyphWidths m = MeasureGlyph(font.handle, chara);
        const float a = m.a, bw = m.b, total = m.Total();
        const float aPrime = std::max(a, 0.0f);
        float spriteSize = GlyphSpriteSize(run.mainSprite);

        if (!pairSecond && block.forceNewLine && penY + cell > block.lineSize) {
            bool columnEmpty = chars.size() <= lineStart;
            if (columnEmpty) {
                // Breaking again would never end: a character that overflows an empty column
                // is placed on it, unless its glyph is longer than the whole column.
                if (bw > block.lineSize) {
                    return run.FailTooWide("QVTextLayer::SetTextSubV(2)", bw, block.lineSize);
                }
            } else {
                bool hang = false;
                const size_t breakIndex = run.Overflow(*this, block, chara, relaid, &hang);
                if (!hang) {
                    if (breakIndex == std::string::npos && bw > block.lineSize) {
                        return run.FailTooWide("QVTextLayer::SetTextSubV(2)", bw, block.lineSize);
                    }
                    EndLine(block, run.recordBase, true, breakIndex, false);
                    run.hangBudget = block.hangingLimit;
                    relaid = breakIndex != std::string::npos;
                    continue;
                }
            }
            // An empty column keeps the character that overflows it, so the layout ends.
        } else {
            run.hangBudget = block.hangingLimit;
        }
        relaid = false;

        // Side by side: two half-width symbols in a row share one cell.
        bool pairFirst = false;
        if (pairSecond) {
            pl.dx = 0;
        } else if ((block.form & 0x01) && IsHalfSymbolChar(chara) && p + len < work.size() &&
                   TextCharLength(work.c_str() + p + len) == 1 &&
                   IsHalfWidthSymbol(static_cast<uint8_t>(work[p + len]))) {
            pairFirst = true;
        }

        float shift = across < bw ? (bw - across) * 0.5f : 0.0f;
        penX -= shift;
        if (turned) {
            float m = aPrime + bw * 0.5f;
            pl.dx += spriteSize * 0.5f - m;
            pl.dy += m - spriteSize * 0.5f;
        }

        VeskFontSprite2D::Begin(run.mainSprite, 0);
        VeskFontSprite2D::DrawString(run.mainSprite, chara.c_str(), std::trunc(pl.dx),
                                     std::trunc(pl.dy), 32767.0f, 0xFFFFFFFFu, block.angles[0],
                                     block.angles[1], (block.angles[2] + pl.angle) & 0xFFFFu);
        int32_t side = turned ? Side(total, spriteSize, pl) : Side(spriteSize, total, pl);
        QVTexture* glyph =
            MakeGlyph(kTags, glyphPool, glyphPoolUse, pagePixels, side, run.mainSprite, kMainGlyph);
        if (!glyph) return run.Fail();
        StartWipe(*glyph, penX, penY, side, color);
        QVTexture* shadowGlyph = nullptr;
        if (shadow) {
            shadowGlyph = MakeGlyph(kTags, glyphPool, glyphPoolUse, pagePixels, side,
                                    run.mainSprite, kShadowGlyph);
            if (!shadowGlyph) return run.Fail();
            StartWipe(*shadowGlyph, block.shadowX, block.shadowY, side, shadowColor);
        }
        penX += shift;

        // Upright glyphs have no advance of their own along a column: proportional columns
        // keep whole cells, as fixed ones do, so that characters never touch.
        const float advance = cell;
        chars.push_back(QVTextChar{glyph, shadowGlyph, chara,
                                   IsSpaceLike(chara) ? uint8_t{1} : uint8_t{0}, cell, fs, penY});
        chars.back().ink =
            GlyphInk(run.mainSprite, chara, std::trunc(pl.dx), std::trunc(pl.dy), block.angles[0],
                     block.angles[1], (block.angles[2] + pl.angle) & 0xFFFFu);
        if (pairFirst) {
            penX += half;
        } else {
            if (pairSecond) penX -= half;
            penY += block.charaSpace + advance;
        }

        auto k = static_cast<int64_t>(chars.size() - 1 - run.recordBase);
        auto groupOf = [&](int64_t index) -> QVRubyGroup* {
            for (QVRubyGroup& g : groups) {
                int64_t from = g.start + run.indexOffset;
                if (from <= index && index < from + g.baseLength) return &g;
            }
            return nullptr;
        };
        // A side-by-side pair advances once, at its second character: the advance is the width
        // of the first, where the pair stands, and the second's is 0.
        const float width = penY - chars.back().pen;
        if (pairSecond)
            if (QVRubyGroup* g = groupOf(k - 1); g && !g->baseWidths.empty())
                g->baseWidths.back() += width;
        if (QVRubyGroup* g = groupOf(k)) {
            g->baseWidths.push_back(pairFirst || pairSecond ? 0.0f : width);
            g->baseRecords.push_back(static_cast<uint32_t>(chars.size() - 1));
        }
        pairSecond = pairFirst;
        p += len;
    }
    if (!plain.empty() && !endedOnBreak)
        EndLine(block, run.recordBase, false, std::string::npos, true);
    penX += fs;
    block.charCount = static_cast<uint32_t>(chars.size() - run.recordBase);
    blocks.push_back(block);

    // Ruby, group by group, right of the base column.
    const bool rubyShadow = block.rubyShadowX != 0 || block.rubyShadowY != 0;
    for (QVRubyGroup& g : groups) {
        if (g.baseRecords.empty() || g.ruby.empty()) continue;
        std::vector<QVTextChar> glyphs;
        float r = 0;
        const float size = GlyphSpriteSize(run.rubySprite);
        const auto sizeu = static_cast<uint32_t>(size);
        for (const std::string& rc : g.ruby) {
            const float total = MeasureGlyph(rubyFont.handle, rc).Total();
            std::string z = rc + std::string(1, '\0');
            QVVerticalPlacement pl = GetVerticalPlacement(sizeu, block.form, z.c_str());
            VeskFontSprite2D::Begin(run.rubySprite, 0);
            VeskFontSprite2D::DrawString(run.rubySprite, rc.c_str(), std::trunc(pl.dx),
                                         std::trunc(pl.dy), 32767.0f, 0xFFFFFFFFu, 0, 0, pl.angle);
            int32_t side = 2 * GlyphPowerOfTwo(std::max(total, size));
            QVTexture* rg = MakeGlyph(kTags, rubyPool, rubyPoolUse, pagePixels, side,
                                      run.rubySprite, kRubyGlyph);
            if (!rg) return run.Fail();
            StartWipe(*rg, 0, 0, side, rubyColor);
            QVTexture* rs = nullptr;
            if (rubyShadow) {
                rs = MakeGlyph(kTags, rubyPool, rubyPoolUse, pagePixels, side, run.rubySprite,
                               kRubyShadowGlyph);
                if (!rs) return run.Fail();
                StartWipe(*rs, block.rubyShadowX, block.rubyShadowY, side, rubyShadowColor);
            }
            glyphs.push_back(QVTextChar{rg, rs, rc, 0, size, size});
            glyphs.back().ink =
                GlyphInk(run.rubySprite, rc, std::trunc(pl.dx), std::trunc(pl.dy), 0, 0, pl.angle);
            r += size;
        }
        // Right of the base column, along it.
        run.SpreadRuby(*this, block, g, glyphs, r, [&](QVTextChar& rc, float y, uint32_t base) {
            rc.glyph->position.x = std::trunc(chars[base].height + block.rubyOffset);
            rc.glyph->position.y = std::trunc(y);
        });
    }

    Vesk3D::EndScene();
    bool reset = Vesk3D::ResetRenderTarget();
    VeskFontSprite2D::Release(run.mainSprite);
    VeskFontSprite2D::Release(run.rubySprite);
    if (!reset) {
        ReportInternalError("QVTextLayer::SetTextSubV(36) レンダーターゲットのリセットに失敗\n");
        return false;
    }
    return true;
}
