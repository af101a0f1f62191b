// The typewriter: once a frame each text reveals its characters one after the other as a wipe
// that widens the glyph (heightens it in vertical text), puts up the click-wait icon after an
// output that waits, and holds script reading until a wait key has been pressed and the icon has
// faded out.
//
// One character at reveal step s, interval i (frames), advance a, not shown whole:
//   frame   what happens
//   1..n    the glyph widens by s (n = floor(a / s))
//   n+1     complete: full width, frame counter := max(i, 1)
//   ...     the counter runs down; when it reaches 0 the character is finished
//   next    the next character starts
// A character shown whole (show-all, or a space with skip space) is finished in its first frame.
#include <cmath>

#include "engine/display/text.h"
#include "engine/script/system.h"

// [SECTION] click-wait slots

QVClickWait& QVClickWait::Slot(uint32_t index) {
    // The two slots are shared by every text layer, which picks one by its clickWaitType. An index
    // above 1 falls back to slot 1, so a stray value cannot reach past the array.
    static QVClickWait slots[2];
    return slots[index > 1 ? 1 : index];
}

void QVClickWait::ResetAll() {
    for (uint32_t i = 0; i < 2; ++i) {
        QVClickWait& s = Slot(i);
        // The slot holds a raw pointer, so the image must be deleted before the default value
        // overwrites it.
        delete s.image;
        s = QVClickWait{};
    }
}

void QVClickWait::ClearImage(const void* entry, bool isLayer) {
    for (uint32_t i = 0; i < 2; ++i)
        if (QVImage* image = Slot(i).image) QVImage::Detach(*image, entry, isLayer);
}

bool QVClickWait::SetImage(uint32_t index, const std::string& name) {
    QVClickWait& s = Slot(index);
    // The object is made on first use and refilled after that. A null image therefore means that
    // no icon was ever set, which the functions below test for.
    if (!s.image) s.image = new QVImage;
    return QVImage::Create(name, *s.image);
}

namespace {

// The picture whose alpha the icon fades: the layer's, or the layer an animation shows on.
QVTexture* IconTexture(const QVImage& image) {
    QVLayerHandle layer = QVImage::LayerOf(image);
    if (layer == QVLayer::End()) {
        QVAnimationHandle a = QVImage::AnimationOf(image);
        if (a != QVAnimation::End()) layer = a->second->layer;
    }
    return layer == QVLayer::End() ? nullptr : layer->second;
}

// Puts up the icon of the layer's slot at the end of what was typed.
void ShowClickWait(const QVTextLayer& t, const QVTextBlock& b) {
    QVClickWait& s = QVClickWait::Slot(t.clickWaitType);
    if (!s.image || !QVImage::IsValid(*s.image)) return;
    float rect[4];
    QVImage::GetRect(*s.image, rect);
    float w = rect[2], h = rect[3];
    // x and y are added to the text end for the two offset types. In the default case they are the
    // position itself.
    bool offset = s.positionType == kWaitTextEndOffset || s.positionType == kWaitTextExtendOffset;
    float dx = offset ? s.x : 0, dy = offset ? s.y : 0;
    bool horizontal = (b.form & kFormHorizontal) != 0;
    float x = 0, y = 0;
    switch (s.positionType) {
        case kWaitTextEnd:
        case kWaitTextEndOffset:
            // In vertical text endX is the right edge of the column, so the icon is aligned to it:
            // with endX 124 and an icon 20 wide, x is 104.
            x = (horizontal ? t.endX : t.endX - w) + dx;
            y = t.endY + dy;
            break;
        case kWaitTextExtend:
        case kWaitTextExtendOffset:
            if (horizontal) {
                x = b.lineSize - w + dx;
                y = t.endY + dy;
            } else {
                x = t.endX - w + dx;
                y = b.lineSize - h + dy;
            }
            break;
        default:
            x = s.x;
            y = s.y;
            break;
    }
    float target[4] = {x, y, w, h};
    QVAnimationHandle a = QVImage::AnimationOf(*s.image);
    if (a != QVAnimation::End()) {
        QVAnimation::MovePositionSub(*a->second, 0, VESKRECT{x, y, w, h});
        QVAnimation::Play(*a->second, s.playNumber, 0);
    } else {
        QVImage::SetRect(*s.image, target);
    }
    QVTexture* tex = IconTexture(*s.image);
    if (!tex) return;
    // Milliseconds to frames: 500 ms at 60 frames a second gives 30.
    double frames = s.fadeInTime / 1000.0 * QVSystem::State().frameRate;
    if (!QVSystem::State().effectsOff && s.fadeInTime != 0) {
        double diff = s.shownAlpha - s.hiddenAlpha;
        double step = frames == 0.0 ? diff : diff / frames;
        tex->alpha = s.hiddenAlpha;
        // Equal alphas give a step of 0, which must not be divided by. From 0 to 255 in 30 frames
        // the step is 8.5 and the count 30.
        auto count = step == 0.0 ? 0u : static_cast<uint32_t>(std::fabs(diff / step));
        if (count != 0) {
            tex->StartMoveAlpha(step, s.shownAlpha);
            // StartMoveAlpha works out its own frame count and may start no move at all, hence the
            // test before the count is set.
            if (tex->alphaMove) tex->alphaMove->frames = count;
        }
    } else {
        tex->alpha = s.shownAlpha;
    }
}

bool IconFading(const QVTextLayer& t) {
    QVClickWait& s = QVClickWait::Slot(t.clickWaitType);
    if (!s.image) return false;
    QVTexture* tex = IconTexture(*s.image);
    return tex && tex->alphaMove;
}

// The glyph opens to its full texture, which may be larger than the advance, so that parts of the
// character beyond the advance show too.
void Complete(QVTexture* g, bool horizontal) {
    if (!g) return;
    if (horizontal) {
        g->position.w = g->cut.w = static_cast<float>(g->textureWidth);
    } else {
        g->position.h = g->cut.h = static_cast<float>(g->textureHeight);
    }
}

// Position and cut grow by the same amount, so the part revealed is drawn unscaled.
void Grow(QVTexture* g, bool horizontal, float step) {
    if (!g) return;
    if (horizontal) {
        g->position.w += step;
        g->cut.w += step;
    } else {
        g->position.h += step;
        g->cut.h += step;
    }
}

}  // namespace

// [SECTION] update

void QVTextLayer::HideClickWait() {
    QVClickWait& s = QVClickWait::Slot(clickWaitType);
    if (!s.image) return;
    QVTexture* tex = IconTexture(*s.image);
    if (!tex) return;
    int32_t time = QVSystem::State().effectsOff ? 0 : static_cast<int32_t>(s.fadeOutTime);
    QVLayer::MoveAlpha(*tex, time, s.shownAlpha, s.hiddenAlpha);
}

bool QVTextLayer::Update() {
    bool moving = false;
    for (QVTextChar& c : chars)
        if (c.glyph && c.glyph->Execute()) moving = true;
    if (moving) composedCount = composed = 0;
    if (blocks.empty()) return true;

    const double rate = QVSystem::State().frameRate;
    bool showAll = false;
    // Without showAll the loop makes one step and leaves. With it, output after output is finished
    // in the same frame, until one that waits clears the flag.
    while (currentBlock < blocks.size()) {
        QVTextBlock& b = blocks[currentBlock];
        const bool horizontal = (b.form & kFormHorizontal) != 0;
        const auto size = static_cast<float>(b.font.size);
        showAll = showAll || b.showAtOnce;
        // The previous output was hurried by a key and had no wait, so this one on the same page
        // (lastNext 0) takes over the hurried speed without a new key press.
        if (waiting && lastNext == 0) {
            b.forceViewInherited = 1;
            waiting = 0;
        }
        if (b.forceViewInherited ||
            (!b.forceViewUsed && b.forceViewArmed && b.forceViewKeys.Match() >= 0)) {
            // At 60 frames a second an interval of 50 ms becomes 3 frames. A speed of 100 ms a
            // character is 6 frames, so a size of 24 gives a step of 4.
            auto newInterval = static_cast<uint32_t>(rate / 1000.0 * b.forceViewInterval);
            double perChar = rate * b.forceViewSpeed / 1000.0;
            float newStep = b.forceViewSpeed == 0 ? size : static_cast<float>(size / perChar);
            if (b.frameCounter != 0) {
                // Despite its name this is the number of frames already waited. With interval 10
                // and counter 4 it is 6: a new interval of 8 leaves 2 frames, one of 3 leaves 1.
                // With interval 0 the counter is 1 and the subtraction wraps, which the comparison
                // below catches.
                uint32_t left = b.interval - b.frameCounter;
                b.frameCounter =
                    b.interval >= b.frameCounter && left < newInterval ? newInterval - left : 1;
            }
            b.interval = newInterval;
            b.revealStep = newStep;
            if (newInterval == 0 && newStep == size) showAll = true;
            b.forceViewUsed = 1;
            b.forceViewInherited = 0;
        }

        bool finish = false;
        if (b.shownCount >= b.charCount || shownCount >= chars.size()) {
            // Nothing (more) to reveal in this output: it ends now.
            finish = true;
        } else if (showAll || b.frameCounter == 0) {
            const uint32_t k = shownCount;
            QVTextChar& r = chars[k];
            QVTexture* g = r.glyph;
            bool whole = showAll || (b.skipSpace && r.spaceLike);
            float extent = g ? (horizontal ? g->position.w : g->position.h) : 0;
            // The comparison is strict: with advance 24 and step 8 the glyph grows to 8, 16 and
            // 24, and is completed in the fourth frame.
            if (whole || r.advance < b.revealStep + extent) {
                Complete(g, horizontal);
                for (QVRubyEntry& e : rubyEntries)
                    if (e.baseRecord == k)
                        for (QVTextChar& rg : e.glyphs) Complete(rg.glyph, horizontal);
                // The end is taken afresh from the glyph's position, which drops the sum of steps
                // added while it grew. A character without a glyph goes on from the current end.
                float gx = g ? g->position.x : endX, gy = g ? g->position.y : endY;
                endX = horizontal ? gx + r.advance : gx + size;
                endY = horizontal ? gy : gy + r.advance;
                // At least 1, because a counter of 0 means that the character is still being
                // revealed and would complete it again each frame.
                b.frameCounter = b.interval == 0 ? 1 : b.interval;
                finish = whole;
            } else {
                Grow(g, horizontal, b.revealStep);
                (horizontal ? endX : endY) += b.revealStep;
                // Ruby glyphs open one after the other. One that reaches its advance is completed
                // and the next starts in the same frame; the first that does not ends the loop. A
                // missing glyph counts as full.
                for (QVRubyEntry& e : rubyEntries) {
                    if (e.baseRecord != k) continue;
                    for (QVTextChar& rg : e.glyphs) {
                        float w = rg.glyph
                                      ? (horizontal ? rg.glyph->position.w : rg.glyph->position.h)
                                      : rg.advance;
                        if (w + e.revealStep >= rg.advance) {
                            Complete(rg.glyph, horizontal);
                            continue;
                        }
                        Grow(rg.glyph, horizontal, e.revealStep);
                        break;
                    }
                }
            }
        } else if (--b.frameCounter == 0) {
            finish = true;
        }

        if (finish) {
            if (b.shownCount < b.charCount && shownCount < chars.size()) {
                // b.shownCount counts within this output, while shownCount runs over the page and
                // indexes chars. Both must move together.
                ++b.shownCount;
                ++shownCount;
            }
            b.frameCounter = 0;
            if (b.shownCount >= b.charCount || shownCount >= chars.size()) {
                b.typing = 0;
                ++currentBlock;
                if (!b.wait) {
                    // Hands the hurried speed on to the next output. An output that waits clears
                    // the flag instead.
                    if (b.forceViewUsed) waiting = 1;
                } else {
                    waiting = 0;
                    ShowClickWait(*this, b);
                    iconUnattended = b.keyWaitArmed ? 0 : 1;
                    // Keeps the loop from running past the wait into the next output within this
                    // frame.
                    showAll = false;
                }
            }
        }
        if (!showAll) break;
    }

    QVTextBlock& last = blocks.back();
    if (currentBlock >= blocks.size() && last.keyWaitArmed) {
        // keyWait 0 waits for the key, 1 for the icon's fade to end. The wait is disarmed after
        // both, so the script stays held while the icon fades.
        if (keyWait == 0) {
            if (last.waitKeys.Match() >= 0) {
                HideClickWait();
                keyWait = 1;
            }
        } else if (!IconFading(*this)) {
            QVClickWait& s = QVClickWait::Slot(clickWaitType);
            if (s.image) {
                QVAnimationHandle a = QVImage::AnimationOf(*s.image);
                if (a != QVAnimation::End()) a->second->stopAtEnd = true;
            }
            last.keyWaitArmed = 0;
            keyWait = 0;
        }
    }
    // Tells whether a key wait is pending, not whether typing has ended: with no wait armed the
    // result is true while characters still appear.
    return last.keyWaitArmed == 0;
}
