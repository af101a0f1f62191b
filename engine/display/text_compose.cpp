// The composition of a text layer in the frame's draw step. Characters the typewriter has
// finished are rendered once into the main and shadow layer textures, incrementally from frame to
// frame; then the shadow layer, the character being revealed with its shadow, the main layer and
// the character being revealed reach the screen, so a page of any length costs two layer draws
// and one character a frame.
#include <algorithm>
#include <cmath>

#include "engine/display/text_layer.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk3d.h"

namespace {

uint32_t Argb(double alpha, uint32_t rgb) {
    double a = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    return (static_cast<uint32_t>(a) << 24) | (rgb & 0xFFFFFFu);
}

void DrawTimes(const QVTexture& t, const VESKRECT& dst, const VESKRECT& src, uint32_t argb,
               int times) {
    if (!t.image || dst.w <= 0 || dst.h <= 0) return;
    Vesk3D::SetDrawRepeat(static_cast<uint32_t>(times));
    VeskTexture::Draw(t.image, &dst, &src, argb);
    Vesk3D::SetDrawRepeat(1);
}

// Clears a layer picture for a new composition. A picture that can be the render target is
// cleared on the device, where the glyphs are then drawn: the device knows what was drawn since
// its last clear and stores only there, where a locked fill would write the whole picture and
// copy it between the texture's two halves. The clear leaves what a fill with 0 leaves.
bool ClearLayer(QVTexture& t) {
    if (!t.Backup(false)) {
        ReportInternalError("QVTexture::FillRect(2) バックアップに失敗\n");
        return false;
    }
    if (!t.image || !Vesk3D::SetRenderTarget(t.image) ||
        !Vesk3D::Clear(d3d::CLEAR_TARGET, 0, 1.0f, 0, nullptr))
        return t.FillRect(0, nullptr, nullptr, nullptr, nullptr);
    t.beyond = 0;
    return true;
}

VESKRECT Offset(const VESKRECT& r, float x, float y, const VESKRECT& size) {
    return VESKRECT{r.x + x, r.y + y, size.w, size.h};
}

// A glyph texture drawn 1:1 from its top: the rows from `ink` down are clear and change no pixel
// of a layer (which keeps alpha), so they are left out.
void DrawInk(const QVTexture& t, const VESKRECT& dst, const VESKRECT& src, uint32_t argb, int times,
             float ink) {
    if (src.y != 0 || dst.h != src.h || !(ink < src.h)) return DrawTimes(t, dst, src, argb, times);
    VESKRECT d = dst, s = src;
    d.h = s.h = ink;
    DrawTimes(t, d, s, argb, times);
}

// Every draw that renders characters [from, to) into the main layer (or, with `shadowPass`, the
// shadow layer), as put(glyph texture, destination, source, colour, times, ink row).
template <class Put>
void VisitComposition(const QVTextLayer& t, uint32_t from, uint32_t to, bool shadowPass, Put put) {
    // The block of each character: blocks hold their character counts in order.
    auto blockOf = [&t](uint32_t k) -> const QVTextBlock* {
        uint32_t first = 0;
        for (const QVTextBlock& b : t.blocks) {
            if (k < first + b.charCount) return &b;
            first += b.charCount;
        }
        return t.blocks.empty() ? nullptr : &t.blocks.back();
    };
    size_t e = 0;
    while (e < t.rubyEntries.size() && t.rubyEntries[e].baseRecord < from) ++e;
    for (uint32_t k = from; k < to; ++k) {
        const QVTextChar& c = t.chars[k];
        const QVTextBlock* b = blockOf(k);
        if (!b || !c.glyph) continue;
        const QVTexture& g = *c.glyph;
        if (!shadowPass) {
            put(g, g.position, g.cut, Argb(g.alpha, b->color), 5, c.ink);
        } else if (c.shadow) {
            put(*c.shadow, Offset(c.shadow->position, g.position.x, g.position.y, g.position),
                g.cut, Argb(c.shadow->alpha, b->shadowColor), 5, c.ink);
        }
        while (e < t.rubyEntries.size() && t.rubyEntries[e].baseRecord < k) ++e;
        if (e < t.rubyEntries.size() && t.rubyEntries[e].baseRecord == k) {
            if (b->rubyOn) {
                for (const QVTextChar& r : t.rubyEntries[e].glyphs) {
                    const QVTexture& rg = *r.glyph;
                    VESKRECT at = Offset(rg.position, g.position.x, g.position.y, rg.position);
                    if (!shadowPass) {
                        put(rg, at, rg.cut, Argb(rg.alpha, b->rubyColor), 7, r.ink);
                    } else if (r.shadow) {
                        VESKRECT s = Offset(r.shadow->position, at.x, at.y, rg.position);
                        put(*r.shadow, s, rg.cut, Argb(r.shadow->alpha, b->rubyShadowColor), 7,
                            r.ink);
                    }
                }
            }
            ++e;
        }
    }
}

// A text layer's two pictures hold only their top-left part, in steps of kGrowStep pixels, as
// far as its characters reach (the rest is transparent): a thousand short texts cost a thousand
// small pictures, not a thousand screens. Their sizes and rectangles stay the whole picture's.
constexpr int32_t kGrowStep = 64;

int32_t Stepped(float needed) {
    const float capped = std::min(std::max(needed, 0.0f), 1.0e8f);
    return (static_cast<int32_t>(std::ceil(capped)) + kGrowStep - 1) / kGrowStep * kGrowStep;
}

uint32_t NextPow2(int32_t v) {
    uint32_t p = 1;
    while (p < static_cast<uint32_t>(v > 0 ? v : 1)) p <<= 1;
    return p;
}

}  // namespace

void QVTextLayer::FullPictureSize(int32_t* width, int32_t* height) {
    const auto& sys = QVSystem::State();
    *width = static_cast<int32_t>(NextPow2(sys.width));
    *height = static_cast<int32_t>(NextPow2(sys.height));
}

void QVTextLayer::InitialPictureSize(int32_t* width, int32_t* height) {
    FullPictureSize(width, height);
    *width = std::min(*width, kGrowStep);
    *height = std::min(*height, kGrowStep);
}

// Both pictures hold what characters [0, shown) cover.
void QVTextLayer::GrowPictures(uint32_t shown) {
    float right = 0, bottom = 0;
    auto measure = [&](const QVTexture&, const VESKRECT& dst, const VESKRECT&, uint32_t, int,
                       float) {
        if (dst.w <= 0 || dst.h <= 0) return;
        right = std::max(right, dst.x + dst.w);
        bottom = std::max(bottom, dst.y + dst.h);
    };
    VisitComposition(*this, 0, shown, false, measure);
    VisitComposition(*this, 0, shown, true, measure);
    for (QVTexture* t : {mainLayer->second, shadowLayer->second})
        if (t->Held()) t->Hold(Stepped(right), Stepped(bottom));
}

// After a load the pictures hold a small part again and grow as the page is composed anew. A
// picture the load made whole (something else used the layer first) goes back to a small part;
// one with a running pixel effect stays whole, since the effect works on its pixels.
void QVTextLayer::ShrinkPictures() {
    if (!hasLayers) return;
    int32_t w, h;
    InitialPictureSize(&w, &h);
    for (QVTexture* t : {mainLayer->second, shadowLayer->second}) {
        if (t->Held() || !t->image || (t->textureWidth <= w && t->textureHeight <= h)) continue;
        if (t->circle || t->wave || t->colorReverse || t->mosaic || t->blur || t->mapping) continue;
        VTEXTURE small = VeskTexture::CreateRenderTarget(static_cast<uint32_t>(w),
                                                         static_cast<uint32_t>(h), kEngineFormat);
        if (!small) continue;
        VeskTexture::ColorFill(small, 0);
        VeskTexture::Release(t->image);
        t->image = small;
        t->heldWidth = w;
        t->heldHeight = h;
        t->beyond = 0;
        composed = 0;
    }
}

void QVTextLayer::Draw() {
    if (!hasLayers) return;
    QVTexture& mainTex = *mainLayer->second;
    QVTexture& shadowTex = *shadowLayer->second;
    const uint32_t shown = std::min<uint32_t>(shownCount, static_cast<uint32_t>(chars.size()));
    if (!composed || composedCount < shown) GrowPictures(shown);
    if (!composed) {
        if (!ClearLayer(mainTex) || !ClearLayer(shadowTex)) {
            ReportInternalError("QVLayer::ColorFill(2) 塗りつぶしに失敗\n");
            ReportInternalError("QVTextLayer::Draw(2) レイヤーの塗りつぶしに失敗\n");
            return;
        }
        composed = 1;
        composedCount = 0;
    }

    if (composedCount < shown) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool shadowPass = pass == 1;
            if (!Vesk3D::SetRenderTarget((shadowPass ? shadowTex : mainTex).image)) break;
            VisitComposition(*this, composedCount, shown, shadowPass, DrawInk);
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
    VESKRECT mainPos = mainTex.position, mainCut = mainTex.cut;
    VESKRECT shadowPos = shadowTex.position, shadowCut = shadowTex.cut;
    if (shadowTex.image && shadowTex.ClipToHeld(shadowPos, shadowCut))
        VeskTexture::Draw(shadowTex.image, &shadowPos, &shadowCut, Argb(shadowTex.alpha, 0xFFFFFF));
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
    if (mainTex.image && mainTex.ClipToHeld(mainPos, mainCut))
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
