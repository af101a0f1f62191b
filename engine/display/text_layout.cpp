// The horizontal text layout: places every character of one output in a cell or by its own
// width, breaks lines at the line size with the kinsoku rules (push-out, hanging), expands tabs,
// aligns each finished line, renders every character once into a glyph texture of its own and
// sets the ruby of each group over its base. Nothing is visible yet: every glyph starts with zero
// width and the typewriter widens it.
#include <algorithm>
#include <cmath>

#include "engine/display/text_glyphs.h"
#include "engine/display/text_layer.h"
#include "engine/script/reporters.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"

namespace {

const QVGlyphTags kTags = {"QVTextLayer::SetTextSubH(3) フォントスプライトの作成に失敗\n",
                           "QVTextLayer::SetTextSubH(5) フォントスプライトの作成に失敗\n",
                           "QVTextLayer::SetTextSubH(7) 描画の開始に失敗\n",
                           {"QVTextLayer::SetTextSubH(10) テクスチャの作成に失敗\n",
                            "QVTextLayer::SetTextSubH(16) テクスチャの作成に失敗\n",
                            "QVTextLayer::SetTextSubH(22) テクスチャの作成に失敗\n",
                            "QVTextLayer::SetTextSubH(28) テクスチャの作成に失敗\n"},
                           {"QVTextLayer::SetTextSubH(12) レイヤーの塗りつぶしに失敗\n",
                            "QVTextLayer::SetTextSubH(18) レイヤーの塗りつぶしに失敗\n",
                            "QVTextLayer::SetTextSubH(24) レイヤーの塗りつぶしに失敗\n",
                            "QVTextLayer::SetTextSubH(30) レイヤーの塗りつぶしに失敗\n"},
                           {"QVTextLayer::SetTextSubH(14) 文字描画に失敗\n",
                            "QVTextLayer::SetTextSubH(20) 文字描画に失敗\n",
                            "QVTextLayer::SetTextSubH(26) 文字描画に失敗\n",
                            "QVTextLayer::SetTextSubH(32) 文字描画に失敗\n"},
                           "QVTextLayer::SetTextSubH(1)"};

// A glyph texture's side: twice the smallest power of two not below v.
int32_t GlyphSide(float v) {
    return 2 * GlyphPowerOfTwo(v);
}

void StartWipe(QVTexture& t, float x, float y, int32_t side, uint32_t argb) {
    t.cut = VESKRECT{0, 0, 0, static_cast<float>(side)};
    t.position = VESKRECT{std::trunc(x), std::trunc(y), 0, static_cast<float>(side)};
    t.alpha = static_cast<double>(argb >> 24);
}

}  // namespace

bool QVTextLayer::SetCharSubComEnd(VFONTSPRITE sprite, QVTexture& texture, bool isTarget) {
    VeskFontSprite2D::End(sprite);
    if (!isTarget && !Vesk3D::SetRenderTarget(texture.image)) {
        ReportInternalError(
            "QVTextLayer::SetCharSubComEnd(2) レンダリングターゲットの変更に失敗\n");
        return false;
    }
    // Seven blended passes thicken the grey levels; the device takes them in one walk.
    Vesk3D::SetDrawRepeat(7);
    VeskFontSprite2D::Rendering(sprite);
    Vesk3D::SetDrawRepeat(1);
    return true;
}

// The line box runs from the line origin to the line size; CENTER and RIGHT_BOTTOM move the
// line by the room left in it, measured from the pen where the first character was set to the
// pen where the last one that stays on the line ended (a push-out's characters are not part of
// it). A line continued by a later output of the page is aligned again as a whole.
void QVTextLayer::EndLine(QVTextBlock& b, size_t recordBase, bool automatic, size_t breakIndex,
                          bool atEnd) {
    const bool vertical = (b.form & kFormHorizontal) == 0;
    float& along = vertical ? penY : penX;
    auto alongOf = [vertical](VESKRECT& r) -> float& { return vertical ? r.y : r.x; };
    auto acrossOf = [vertical](VESKRECT& r) -> float& { return vertical ? r.x : r.y; };
    const size_t end = breakIndex == std::string::npos ? chars.size() : breakIndex;
    float offset = 0;
    if (end > lineStart &&
        (b.arrangement == kArrangeCenter || b.arrangement == kArrangeRightBottom)) {
        const float first = chars[lineStart].pen;
        const float last = end < chars.size() ? chars[end].pen : along;
        const float room = b.lineSize - lineOrigin - (last - first);
        offset = lineOrigin + (b.arrangement == kArrangeCenter ? room * 0.5f : room) - first;
        composedCount = composed = 0;
    }
    float lineHeight = 0;
    for (size_t i = lineStart; i < end; ++i) {
        VESKRECT& p = chars[i].glyph->position;
        alongOf(p) = std::trunc(alongOf(p) + offset);
        acrossOf(p) = std::trunc(acrossOf(p));
        p.w = std::trunc(p.w);
        p.h = std::trunc(p.h);
        chars[i].pen += offset;
        lineHeight = std::max(lineHeight, chars[i].height);
    }
    b.charCount = static_cast<uint32_t>(chars.size() - recordBase);
    if (atEnd) {
        along += offset;
        return;
    }
    const float step =
        (lineHeight != 0 && b.autoLineResize ? lineHeight : static_cast<float>(font.size)) +
        (automatic ? b.autoLineSpace : b.lineSpace);
    const float next = vertical ? penX - step : penY + step;
    const float origin = (vertical ? textY : textX) + (automatic ? b.nextIndent : b.topIndent);
    if (breakIndex != std::string::npos) {
        const float d = chars[breakIndex].pen - origin;
        for (size_t i = breakIndex; i < chars.size(); ++i) {
            VESKRECT& p = chars[i].glyph->position;
            alongOf(p) = std::trunc(alongOf(p) - d);
            acrossOf(p) = std::trunc(next);
            chars[i].pen -= d;
        }
        along -= d;
        lineStart = static_cast<uint32_t>(breakIndex);
        composedCount = composed = 0;
    } else {
        along = origin;
        lineStart = static_cast<uint32_t>(chars.size());
    }
    lineOrigin = origin;
    (vertical ? penX : penY) = next;
    ++b.lineCount;
}

// The push-out for a character that overflows its line or column (the last one laid out): where
// the next line starts, or npos. Lines and columns break alike. A break found for a character
// that may not begin a line is checked again against the characters that may not end one, so
// that 「 is never left at the end of the line it was pushed from.
size_t QVTextLayer::PushOutStart(const QVTextBlock& b, const std::string& overflow) {
    const size_t i = chars.size() - 1;
    auto warn = [] {
        ReportWarning(
            "テキストの追い出し処理をしようとしましたが、行内に 1 "
            "文字しかなかったため処理しませんでした\n");
    };
    if (QVTextLayer::IsHyphenChar(b.endLine, chars[i].chara.c_str())) {
        if (i == lineStart) return warn(), std::string::npos;
        size_t j = i - 1;
        for (uint32_t count = 1;; ++count, --j) {
            if (b.oidashiLimit != 0 && count >= b.oidashiLimit) return j + 1;
            if (j == lineStart) return std::string::npos;
            if (!QVTextLayer::IsHyphenChar(b.endLine, chars[j].chara.c_str())) return j + 1;
        }
    }
    if (QVTextLayer::IsHyphenChar(b.beginLine, overflow.c_str())) {
        if (i == lineStart) return warn(), std::string::npos;
        size_t j = i;
        uint32_t count = 1;
        for (;; ++count, --j) {
            if (b.oidashiLimit != 0 && count >= b.oidashiLimit) return j;
            if (j == lineStart) return std::string::npos;
            if (!QVTextLayer::IsHyphenChar(b.beginLine, chars[j].chara.c_str())) break;
        }
        // Characters j.. move; those before j that may not end a line follow them, within the
        // limit and never emptying the line.
        for (++count; j - 1 > lineStart; ++count, --j) {
            if (b.oidashiLimit != 0 && count > b.oidashiLimit) break;
            if (!QVTextLayer::IsHyphenChar(b.endLine, chars[j - 1].chara.c_str())) break;
        }
        return j;
    }
    return std::string::npos;
}

bool QVTextLayer::SetTextSubH(const std::string& text, uint8_t next, QVTextBlock& block) {
    QVLayoutRun run;
    const float fontSize = static_cast<float>(font.size), half = fontSize * 0.5f;

    lastNext = next;
    if (next != 0 || blocks.empty()) {
        penX = textX + block.topIndent;
        penY = textY;
        extentX = 0;
        extentY = fontSize;
        lineOrigin = penX;
        glyphPoolUse = rubyPoolUse = 0;
        pagePixels = 0;
        chars.clear();
        rubyEntries.clear();
        blocks.clear();
        lineStart = shownCount = composedCount = currentBlock = 0;
        composed = waiting = 0;
    }
    endX = penX;
    endY = penY;
    run.recordBase = chars.size();
    run.hangBudget = block.hangingLimit;

    std::string plain;
    std::vector<QVRubyGroup> groups;
    if (!run.Start(*this, block, kTags, text, plain, groups)) return false;

    const bool shadow = block.shadowX != 0 || block.shadowY != 0;
    std::string work = plain;
    size_t p = 0;
    bool endedOnBreak = false;
    bool relaid = false;  // the character is laid out again after a push-out
    while (p < work.size()) {
        auto b0 = static_cast<uint8_t>(work[p]);
        if (run.ExpandTab(*this, block, work, p)) continue;
        if (b0 == 0x0A) {
            ++p;
            --run.indexOffset;
            EndLine(block, run.recordBase, false, std::string::npos, false);
            run.hangBudget = block.hangingLimit;
            endedOnBreak = true;
            continue;
        }
        endedOnBreak = false;
        size_t len = TextCharLength(work.c_str() + p);
        std::string chara = work.substr(p, len);
        float cell = len == 2 || block.forceFullWidth ? fontSize : half;
        QVGlyphWidths m = MeasureGlyph(font.handle, chara);
        float aPrime = std::max(m.a, 0.0f);
        float spriteSize = GlyphSpriteSize(run.mainSprite);

        if (block.forceNewLine && penX + cell > block.lineSize) {
            bool lineEmpty = chars.size() <= lineStart;
            if (lineEmpty) {
                // Breaking again would never end: a character that cannot fit an empty line
                // is placed on it, unless it is wider than the line itself.
                if (m.b > block.lineSize) {
                    return run.FailTooWide("QVTextLayer::SetTextSubH(2)", m.b, block.lineSize);
                }
            } else {
                bool hang = false;
                const size_t breakIndex = run.Overflow(*this, block, chara, relaid, &hang);
                if (!hang) {
                    if (breakIndex == std::string::npos && m.b > block.lineSize) {
                        return run.FailTooWide("QVTextLayer::SetTextSubH(2)", m.b, block.lineSize);
                    }
                    EndLine(block, run.recordBase, true, breakIndex, false);
                    run.hangBudget = block.hangingLimit;
                    relaid = breakIndex != std::string::npos;
                    continue;
                }
            }
        } else {
            run.hangBudget = block.hangingLimit;
        }
        relaid = false;

        // A glyph wider than its fixed cell is centred on it; the pen stays where it is.
        float shift = 0;
        if (!block.proportional && cell < aPrime + m.b) shift = (aPrime + m.b - cell) * 0.5f;

        VeskFontSprite2D::Begin(run.mainSprite, 0);
        VeskFontSprite2D::DrawString(run.mainSprite, chara.c_str(), 0, 0, 32767.0f, 0xFFFFFFFFu,
                                     block.angles[0], block.angles[1], block.angles[2]);
        int32_t side = GlyphSide(std::max(m.Total(), spriteSize));
        QVTexture* glyph =
            MakeGlyph(kTags, glyphPool, glyphPoolUse, pagePixels, side, run.mainSprite, kMainGlyph);
        if (!glyph) return run.Fail();
        StartWipe(*glyph, penX - shift, penY, side, color);
        QVTexture* shadowGlyph = nullptr;
        if (shadow) {
            shadowGlyph = MakeGlyph(kTags, glyphPool, glyphPoolUse, pagePixels, side,
                                    run.mainSprite, kShadowGlyph);
            if (!shadowGlyph) return run.Fail();
            StartWipe(*shadowGlyph, block.shadowX, block.shadowY, side, shadowColor);
        }

        // Proportional text advances by the glyph's advance width, so spaces keep theirs and
        // glyphs keep the side bearings their font gives them.
        float advance = block.proportional ? m.Total() : m.b <= cell ? cell : (m.b + cell) * 0.5f;
        chars.push_back(QVTextChar{glyph, shadowGlyph, chara,
                                   IsSpaceLike(chara) ? uint8_t{1} : uint8_t{0}, m.Total(),
                                   spriteSize, penX});
        chars.back().ink = GlyphInk(run.mainSprite, chara, 0, 0, block.angles[0], block.angles[1],
                                    block.angles[2]);
        penX += advance + block.charaSpace;

        auto k = static_cast<int64_t>(chars.size() - 1 - run.recordBase);
        for (QVRubyGroup& g : groups) {
            int64_t from = g.start + run.indexOffset;
            if (from <= k && k < from + g.baseLength) {
                g.baseWidths.push_back(penX - chars.back().pen);
                g.baseRecords.push_back(static_cast<uint32_t>(chars.size() - 1));
                break;
            }
        }
        p += len;
    }
    if (!plain.empty() && !endedOnBreak)
        EndLine(block, run.recordBase, false, std::string::npos, true);
    block.charCount = static_cast<uint32_t>(chars.size() - run.recordBase);
    blocks.push_back(block);

    // Ruby, group by group, over the base characters' widths measured above.
    const bool rubyShadow = block.rubyShadowX != 0 || block.rubyShadowY != 0;
    for (QVRubyGroup& g : groups) {
        if (g.baseRecords.empty() || g.ruby.empty()) continue;
        std::vector<QVTextChar> glyphs;
        float r = 0;
        for (const std::string& rc : g.ruby) {
            QVGlyphWidths m = MeasureGlyph(rubyFont.handle, rc);
            float size = GlyphSpriteSize(run.rubySprite);
            VeskFontSprite2D::Begin(run.rubySprite, 0);
            VeskFontSprite2D::DrawString(run.rubySprite, rc.c_str(), 0, 0, 32767.0f, 0xFFFFFFFFu, 0,
                                         0, 0);
            int32_t side = GlyphSide(std::max(m.Total(), size));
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
            glyphs.push_back(QVTextChar{rg, rs, rc, 0, m.Total(), size});
            glyphs.back().ink = GlyphInk(run.rubySprite, rc, 0, 0, 0, 0, 0);
            r += m.Total();
        }
        // Over the base, by its own height and the ruby offset.
        run.SpreadRuby(*this, block, g, glyphs, r, [&](QVTextChar& rc, float x, uint32_t) {
            rc.glyph->position.x = std::trunc(x);
            rc.glyph->position.y = std::trunc(-(block.rubyOffset + rc.height));
        });
    }

    Vesk3D::EndScene();
    bool reset = Vesk3D::ResetRenderTarget();
    VeskFontSprite2D::Release(run.mainSprite);
    VeskFontSprite2D::Release(run.rubySprite);
    if (!reset) {
        ReportInternalError("QVTextLayer::SetTextSubH(34) レンダーターゲットのリセットに失敗\n");
        return false;
    }
    return true;
}
