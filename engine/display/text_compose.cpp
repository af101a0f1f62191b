// The composition of a text layer in the frame's draw step. Characters the typewriter has
// finished are rendered once into the main and shadow layer textures, incrementally from frame to
// frame; then the shadow layer, the character being revealed with its shadow, the main layer and
// the character being revealed reach the screen, so a page of any length costs two layer draws
// and one character a frame.
#include <algorithm>

#include "engine/display/text_layer.h"
#include "engine/script/reporters.h"
#include "library/core/vesk3d.h"

namespace {

uint32_t Argb(double alpha, uint32_t rgb) {
    double a = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    return (static_cast<uint32_t>(a) << 24) | (rgb & 0xFFFFFFu);
}

void DrawTimes(const QVTexture& t, const VESKRECT& dst, const VESKRECT& src, uint32_t argb,
               int times) {
    if (!t.image || dst.w <= 0 || dst.h <= 0) return;
    for (int i = 0; i < times; ++i) VeskTexture::Draw(t.image, &dst, &src, argb);
}

VESKRECT Offset(const VESKRECT& r, float x, float y, const VESKRECT& size) {
    return VESKRECT{r.x + x, r.y + y, size.w, size.h};
}

}  // namespace

void QVTextLayer::Draw() {
    if (!hasLayers) return;
    QVTexture& mainTex = *mainLayer->second;
    QVTexture& shadowTex = *shadowLayer->second;
    if (!composed) {
        if (!mainTex.FillRect(0, nullptr, nullptr, nullptr, nullptr) ||
            !shadowTex.FillRect(0, nullptr, nullptr, nullptr, nullptr)) {
            ReportInternalError("QVLayer::ColorFill(2) 塗りつぶしに失敗\n");
            ReportInternalError("QVTextLayer::Draw(2) レイヤーの塗りつぶしに失敗\n");
            return;
        }
        composed = 1;
        composedCount = 0;
    }
    const uint32_t shown = std::min<uint32_t>(shownCount, static_cast<uint32_t>(chars.size()));

    // The block of each character: blocks hold their character counts in order.
    auto blockOf = [this](uint32_t k) -> const QVTextBlock* {
        uint32_t first = 0;
        for (const QVTextBlock& b : blocks) {
            if (k < first + b.charCount) return &b;
            first += b.charCount;
        }
        return blocks.empty() ? nullptr : &blocks.back();
    };
    auto firstEntry = [this](uint32_t from) {
        size_t e = 0;
        while (e < rubyEntries.size() && rubyEntries[e].baseRecord < from) ++e;
        return e;
    };

    if (composedCount < shown) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool shadowPass = pass == 1;
            if (!Vesk3D::SetRenderTarget((shadowPass ? shadowTex : mainTex).image)) break;
            size_t e = firstEntry(composedCount);
            for (uint32_t k = composedCount; k < shown; ++k) {
                const QVTextChar& c = chars[k];
                const QVTextBlock* b = blockOf(k);
                if (!b || !c.glyph) continue;
                const QVTexture& g = *c.glyph;
                if (!shadowPass) {
                    DrawTimes(g, g.position, g.cut, Argb(g.alpha, b->color), 5);
                } else if (c.shadow) {
                    DrawTimes(*c.shadow,
                              Offset(c.shadow->position, g.position.x, g.position.y, g.position),
                              g.cut, Argb(c.shadow->alpha, b->shadowColor), 5);
                }
                while (e < rubyEntries.size() && rubyEntries[e].baseRecord < k) ++e;
                if (e < rubyEntries.size() && rubyEntries[e].baseRecord == k) {
                    if (b->rubyOn) {
                        for (const QVTextChar& r : rubyEntries[e].glyphs) {
                            const QVTexture& rg = *r.glyph;
                            VESKRECT at =
                                Offset(rg.position, g.position.x, g.position.y, rg.position);
                            if (!shadowPass) {
                                DrawTimes(rg, at, rg.cut, Argb(rg.alpha, b->rubyColor), 7);
                            } else if (r.shadow) {
                                VESKRECT s = Offset(r.shadow->position, at.x, at.y, rg.position);
                                DrawTimes(*r.shadow, s, rg.cut,
                                          Argb(r.shadow->alpha, b->rubyShadowColor), 7);
                            }
                        }
                    }
                    ++e;
                }
            }
        }
    }
    composedCount = shown;
    if (!Vesk3D::ResetRenderTarget()) {
        ReportInternalError("QVTextLayer::Draw(4) レンダーターゲットのリセットに失敗\n");
        return;
    }

    // To the screen: shadow layer, revealing character's shadow, main layer, revealing character.
    const QVTextChar* c = shownCount < chars.size() ? &chars[shownCount] : nullptr;
    const QVTextBlock* b = currentBlock < blocks.size() ? &blocks[currentBlock] : nullptr;
    const QVRubyEntry* entry = nullptr;
    if (c)
        for (const QVRubyEntry& e : rubyEntries)
            if (e.baseRecord == shownCount) entry = &e;
    const VESKRECT mainPos = mainTex.position, mainCut = mainTex.cut;
    if (shadowTex.image)
        VeskTexture::Draw(shadowTex.image, &shadowTex.position, &shadowTex.cut,
                          Argb(shadowTex.alpha, 0xFFFFFF));
    if (c && b && c->glyph) {
        const QVTexture& g = *c->glyph;
        if (c->shadow) {
            VESKRECT at = Offset(c->shadow->position, g.position.x, g.position.y, g.position);
            DrawTimes(*c->shadow, at, g.cut,
                      Argb(shadowTex.alpha / 255.0 * c->shadow->alpha, b->shadowColor), 1);
        }
        if (entry && b->rubyOn && (b->rubyShadowX != 0 || b->rubyShadowY != 0)) {
            for (const QVTextChar& r : entry->glyphs) {
                if (!r.shadow) continue;
                const QVTexture& rg = *r.glyph;
                VESKRECT s = Offset(r.shadow->position, rg.position.x + g.position.x,
                                    rg.position.y + g.position.y, rg.position);
                DrawTimes(*r.shadow, s, rg.cut,
                          Argb(shadowTex.alpha / 255.0 * r.shadow->alpha, b->rubyShadowColor), 1);
            }
        }
    }
    if (mainTex.image)
        VeskTexture::Draw(mainTex.image, &mainPos, &mainCut, Argb(mainTex.alpha, 0xFFFFFF));
    if (c && b && c->glyph) {
        const QVTexture& g = *c->glyph;
        DrawTimes(g, g.position, g.cut, Argb(mainTex.alpha / 255.0 * g.alpha, b->color), 1);
        if (entry && b->rubyOn) {
            for (const QVTextChar& r : entry->glyphs) {
                const QVTexture& rg = *r.glyph;
                VESKRECT at = Offset(rg.position, g.position.x, g.position.y, rg.position);
                DrawTimes(rg, at, rg.cut, Argb(mainTex.alpha / 255.0 * rg.alpha, b->rubyColor), 1);
            }
        }
    }
}
