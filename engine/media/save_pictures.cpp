// The save stream's picture sections: layers with their moves and pixel effects, the layer
// history and switches (3), animations (4), the mouse-pointer image (19), the default text style,
// the text objects and the click-wait images (12), and the text log (13).
#include "engine/display/animation.h"
#include "engine/display/image.h"
#include "engine/display/layer.h"
#include "engine/display/text.h"
#include "engine/display/text_layer.h"
#include "engine/display/text_log.h"
#include "engine/media/save_load.h"
#include "engine/script/system.h"
#include "engine/script/title_path.h"
#include "shared/qv_file.h"

using QVSaveLoad::SaveFailed;
using QVSaveLoad::SaveFont;
using QVSaveLoad::SaveQVImage;
using QVSaveLoad::SaveQVKeyGroup;
using QVSaveLoad::SaveRECT;
using QVSaveLoad::SaveString;
using QVSaveLoad::SaveVESKRECT;

namespace {

// Effect-mask bits of a layer: one per state that exists, each followed by its block.
enum : uint32_t {
    // The bits from 0x800 to 0x2000 are left out here because SaveLayers uses them for the
    // switches common to the layers, so the two masks share no bit.
    kMaskMosaic = 0x1,
    kMaskWave = 0x2,
    kMaskCircle = 0x4,
    kMaskPosition = 0x8,
    kMaskCut = 0x10,
    kMaskAlpha = 0x20,
    kMaskRotate = 0x40,
    kMaskEndlessRotate = 0x80,
    kMaskMapping = 0x100,
    kMaskQuake = 0x200,
    kMaskColorReverse = 0x4000,
    kMaskBlur = 0x8000,
};

// Tests the same pointers that SaveLayer and SaveEffects test before they write a block, so a set
// bit means that the block follows. The conditions have to stay the same in all three, since the
// blocks carry no tag of their own. A layer with a wave and a looping rotation gives 0x2 | 0x40 |
// 0x80 = 0xC2.
uint32_t EffectMask(const QVTexture& t) {
    uint32_t mask = 0;
    if (t.mosaic) mask |= kMaskMosaic;
    if (t.wave) mask |= kMaskWave;
    if (t.circle) mask |= kMaskCircle;
    if (t.positionMove) mask |= kMaskPosition;
    if (t.cutMove) mask |= kMaskCut;
    if (t.alphaMove) mask |= kMaskAlpha;
    // The endless bit announces no block of its own: it only qualifies the rotation. It is set
    // together with kMaskRotate, so a looping rotation gives 0xC0 and a finite one 0x40.
    if (t.rotate) mask |= kMaskRotate | (t.rotate->loop ? uint32_t{kMaskEndlessRotate} : 0u);
    if (t.mapping) mask |= kMaskMapping;
    if (t.quake) mask |= kMaskQuake;
    if (t.colorReverse) mask |= kMaskColorReverse;
    if (t.blur) mask |= kMaskBlur;
    return mask;
}

bool SavePixelRect(QVFile& file, const QVPixelRect& r) {
    return SaveRECT(file, r.left, r.top, r.right, r.bottom);
}

// Shared by the cut move and the position move, so both have the same layout: the step, the
// target, then the frame count.
bool SaveRectMove(QVFile& file, const QVRectMove& move) {
    return SaveVESKRECT(file, move.step) && SaveVESKRECT(file, move.target) &&
           file.Write("%i", move.frames);
}

// The pixel-effect blocks, in the stream's order (mapping before quake).
bool SaveEffects(QVFile& file, const QVTexture& t) {
    // The order of the blocks is circle, wave, colour reverse, mosaic, blur, mapping, quake, which
    // is not the order of the mask bits. Moving a block changes the stream's layout without
    // changing the mask. A missing effect writes nothing here.
    if (const QVCircleEffect* c = t.circle.get()) {
        if (!SavePixelRect(file, c->rect) ||
            !file.Write("%i%i%f%f%f%f%i%i%i", c->centerX, c->centerY, c->radiusX, c->radiusY,
                        c->stepX, c->stepY, c->targetX, c->targetY, c->frames))
            return SaveFailed("QVSaveLoad::Save(3-22) サークルデータのセーブに失敗\n");
    }
    if (const QVWaveEffect* w = t.wave.get()) {
        if (!SavePixelRect(file, w->rect) ||
            !file.Write("%f%f%f%f%f%f%i%i%i%i", w->amplitude, w->length, w->phase, w->step[0],
                        w->step[1], w->step[2], w->target[0], w->target[1], w->target[2],
                        w->frames))
            return SaveFailed("QVSaveLoad::Save(3-24) ウェーブデータのセーブに失敗\n");
    }
    if (const QVColorReverseEffect* r = t.colorReverse.get()) {
        if (!SavePixelRect(file, r->rect) || !file.Write("%i%i", r->frame, r->total))
            return SaveFailed("QVSaveLoad::Save(3-26) 反転色データのセーブに失敗\n");
    }
    if (const QVMosaicEffect* m = t.mosaic.get()) {
        if (!SavePixelRect(file, m->rect) ||
            !file.Write("%f%f%f%f%i%i%i", m->width, m->height, m->stepW, m->stepH, m->targetW,
                        m->targetH, m->frames))
            return SaveFailed("QVSaveLoad::Save(3-28) モザイクデータのセーブに失敗\n");
    }
    if (const QVBlurEffect* b = t.blur.get()) {
        if (!SavePixelRect(file, b->rect) ||
            !file.Write("%f%f%i%i", b->strength, b->step, b->target, b->frames))
            return SaveFailed("QVSaveLoad::Save(3-30) ぼかしデータのセーブに失敗\n");
    }
    if (const QVMappingEffect* m = t.mapping.get()) {
        if (!SavePixelRect(file, m->rect) ||
            !file.Write("%f%f%i%i", m->level, m->levelStep, m->target, m->frames))
            return SaveFailed("QVSaveLoad::Save(3-32) マッピングデータのセーブに失敗\n");
    }
    // Unlike the six blocks above, the quake starts with a VESKRECT taken from its base instead of
    // a pixel rectangle, and it ends with two single bytes, the quadrant and the kind.
    if (const QVQuakeEffect* q = t.quake.get()) {
        if (!SaveVESKRECT(file, q->base) ||
            !file.Write("%f%f%f%f%i%i%i%i%c%c", q->stepX, q->stepY, q->change, q->amplitude,
                        q->half, q->halfMin, q->framesLeft, q->passes, q->quadrant, q->kind))
            return SaveFailed("QVSaveLoad::Save(3-34) 振動データのセーブに失敗\n");
    }
    return true;
}

// Writes the id, the mask and the angle first, so that the mask stands before the blocks it
// announces. The current angle, alpha, cut and position are written for every layer, and the move
// belonging to each value follows it directly, only when there is one. The pixel effects close the
// record.
bool SaveLayer(QVFile& file, QVLayerHandle handle) {
    const QVTexture& t = *handle->second;
    // The format letters are those of QVFile::Write and not of printf: %d goes with a double such
    // as the angle, %i with an integer, %f with a float and %c with a byte. Using %d for an
    // integer would be wrong here.
    if (!file.Write("%i%i%d", QVLayer::GetID(handle), EffectMask(t), t.angle))
        return SaveFailed("QVSaveLoad::Save(3-6) レイヤーデータのセーブに失敗\n");
    if (const QVRotateMove* r = t.rotate.get()) {
        if (!file.Write("%d%d%i", r->step, r->target, r->frames))
            return SaveFailed("QVSaveLoad::Save(3-8) 角度データのセーブに失敗\n");
    }
    if (!file.Write("%d", t.alpha))
        return SaveFailed("QVSaveLoad::Save(3-10) 現在のアルファのセーブに失敗\n");
    if (const QVAlphaMove* a = t.alphaMove.get()) {
        if (!file.Write("%d%d%i", a->step, a->target, a->frames))
            return SaveFailed("QVSaveLoad::Save(3-12) アルファデータのセーブに失敗\n");
    }
    if (!SaveVESKRECT(file, t.cut))
        return SaveFailed("QVSaveLoad::Save(3-14) 切り取り範囲データのセーブに失敗\n");
    // Without a cut move the test ends at the null pointer and nothing is written, not even a
    // flag: bit 0x10 of the mask already tells that the move is absent. The position move below
    // works the same way with bit 0x8.
    if (t.cutMove && !SaveRectMove(file, *t.cutMove))
        return SaveFailed("QVSaveLoad::Save(3-16) 切り取りデータのセーブに失敗\n");
    if (!SaveVESKRECT(file, t.position))
        return SaveFailed("QVSaveLoad::Save(3-18) 貼り付け範囲データのセーブに失敗\n");
    if (t.positionMove && !SaveRectMove(file, *t.positionMove))
        return SaveFailed("QVSaveLoad::Save(3-20) 貼り付けデータのセーブに失敗\n");
    return SaveEffects(file, t);
}

// Reports nothing itself: the chain stops at the first write that fails, and SaveLayers gives one
// message for the whole record. The two rectangles are arrays of four numbers and the values an
// array of five, written with no counts, so their sizes are part of the layout.
bool SaveHistoryRecord(QVFile& file, const QVLayerHistoryRecord& h) {
    const int32_t* a = h.firstRect;
    const int32_t* b = h.secondRect;
    const int32_t* v = h.values;
    // Only the first name goes through ToSaved, which turns it into the form kept in a save. The
    // second name is written as it stands.
    return file.Write("%c", h.kind) && SaveString(file, QVTitlePath::ToSaved(h.firstName)) &&
           file.Write("%i", h.firstId) && SaveString(file, h.secondName) &&
           file.Write("%i", h.secondId) && SaveRECT(file, a[0], a[1], a[2], a[3]) &&
           SaveRECT(file, b[0], b[1], b[2], b[3]) &&
           file.Write("%i%i%i%i%i", v[0], v[1], v[2], v[3], v[4]);
}

}  // namespace

// Each list is preceded by its length: the layers, then the history. The colour key and the common
// switches come last and are written even when both lists are empty.
bool QVSaveLoad::SaveLayers(QVFile& file) {
    QVLayerState& s = QVLayer::State();
    if (!file.Write("%i", static_cast<int32_t>(s.layers.size())))
        return SaveFailed("QVSaveLoad::Save(3-2) レイヤー数のセーブに失敗\n");
    // The loop hands over the iterator itself, because SaveLayer needs the handle to ask for the
    // layer's id as well as the texture it leads to. SaveLayer has already reported its own
    // failure, so no second message is given.
    for (auto it = s.layers.begin(); it != s.layers.end(); ++it)
        if (!SaveLayer(file, it)) return false;
    if (!file.Write("%i", static_cast<int32_t>(s.history.size())))
        return SaveFailed("QVSaveLoad::Save(3-36) レイヤーヒストリ数のセーブに失敗\n");
    for (const QVLayerHistoryRecord& h : s.history)
        if (!SaveHistoryRecord(file, h))
            return SaveFailed("QVSaveLoad::Save(3-40) レイヤーヒストリのセーブに失敗\n");
    // The first switch comes from the system state and the other two from the layer state. With
    // effects off and the colour key in use, the mask is 0x800 | 0x1000 = 0x1800.
    uint32_t mask = (QVSystem::State().effectsOff ? 0x800 : 0) | (s.useColorKey ? 0x1000 : 0) |
                    (s.holdScreenEffect ? 0x2000 : 0);
    if (!file.Write("%i%i", s.colorKey, mask))
        return SaveFailed("QVSaveLoad::Save(3-42) レイヤー共通データのセーブに失敗\n");
    return true;
}

// An animation whose layer was deleted shows nothing; it is written with the layer id of no
// layer, so that one deleted layer does not make every later save fail.
bool QVSaveLoad::SaveAnimations(QVFile& file) {
    // For each animation the record holds the name, the ids and the number of cuts, then one group
    // per cut, then the state of playback and of the move. The table is walked by iterator because
    // GetID takes the iterator and not the record.
    QVAnimationMap& table = QVAnimation::Table();
    if (!file.Write("%i", static_cast<int32_t>(table.size())))
        return SaveFailed("QVSaveLoad::Save(4-2) アニメーション数のセーブに失敗\n");
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QVAnimationRecord& a = *it->second;
        const QVAnimationFrames& f = a.frames;
        uint32_t layerId = a.HasLayer() ? QVLayer::GetID(a.layer) : kNoLayerId;
        // The cut list alone decides how many frames are written. The position, duration and
        // move-time lists are fitted to that length: missing entries become zero and surplus ones
        // are not written.
        size_t n = f.cuts.size();
        if (!SaveString(file, it->first) ||
            !file.Write("%i%i%i", QVAnimation::GetID(it), layerId, static_cast<int32_t>(n)))
            return SaveFailed("QVSaveLoad::Save(4-8) アニメーションデータ 1 のセーブに失敗\n");
        for (size_t k = 0; k < n; ++k) {
            // Keeps the index inside lists that may be shorter than the cut list. With three cuts
            // and two durations, k = 2 is past the end of the durations, so the third frame gets a
            // duration of 0.
            auto at = [k](const std::vector<uint32_t>& list) {
                return k < list.size() ? list[k] : 0u;
            };
            VESKRECT position = k < f.positions.size() ? f.positions[k] : VESKRECT{0, 0, 0, 0};
            if (!SaveVESKRECT(file, f.cuts[k]) || !SaveVESKRECT(file, position) ||
                !file.Write("%i%i", at(f.durations), at(f.moveTimes)))
                return SaveFailed(
                    "QVSaveLoad::Save(4-10) アニメーションレイヤーの各リストセーブに失敗\n");
        }
        // Bit 1 is playing and bit 2 is stop at end, so an animation that is running and will stop
        // at its end is written as 3.
        uint8_t flags = (a.playing ? 1 : 0) | (a.stopAtEnd ? 2 : 0);
        if (!SaveVESKRECT(file, a.moveDelta) || !SaveVESKRECT(file, a.moveTarget) ||
            !file.Write("%i%i%i%i%c", a.timer, a.moveFrames, a.current, a.plays, flags))
            return SaveFailed("QVSaveLoad::Save(4-12) アニメーションデータ 2 のセーブに失敗\n");
    }
    return true;
}

bool QVSaveLoad::SaveMousePointer(QVFile& file) {
    if (!SaveQVImage(file, QVSystem::GetMousePointer()))
        return SaveFailed("QVSaveLoad::Save(19-2) システム 2 のセーブに失敗\n");
    return true;
}

namespace {

// Text mask bits of a text object and of a text block.
enum : uint32_t {
    // One set of bits serves two masks, so a setting that a text and a block share has the same
    // bit in both. The kBlock bits are set only by BlockMask, while 0x1, 0x40 and 0x20000 are set
    // only by TextMask. A new bit has to be free in both.
    kTextWaitKeyOn = 0x1,
    kTextForceViewOn = 0x2,
    kTextForceNewLine = 0x4,
    kTextForceFullWidth = 0x8,
    kTextAutoLineResize = 0x10,
    kTextForceViewPending = 0x20,
    kTextNext = 0x40,
    kTextSkipSpace = 0x80,
    kTextProportional = 0x100,
    kBlockWait = 0x200,
    kBlockTyping = 0x400,
    kBlockAtOnce = 0x800,
    kBlockForceViewSpeed = 0x1000,
    kBlockWaitKeys = 0x2000,
    kTextAntialias = 0x4000,
    kTextRubyOn = 0x8000,
    kTextRubyAntialias = 0x10000,
    kTextKeyWaitFading = 0x20000,
};

uint32_t Bit(bool on, uint32_t bit) {
    return on ? bit : 0;
}

// Some fields go under a bit of another name: waiting sets kTextForceViewPending (0x20), lastNext
// sets kTextNext (0x40) and keyWait sets kTextKeyWaitFading (0x20000). A proportional, antialiased
// text with no other switch on gives 0x100 | 0x4000 = 0x4100.
uint32_t TextMask(const QVTextLayer& t) {
    return Bit(t.waitKeyOn, kTextWaitKeyOn) | Bit(t.forceViewKeyOn, kTextForceViewOn) |
           Bit(t.forceNewLine, kTextForceNewLine) | Bit(t.forceFullWidth, kTextForceFullWidth) |
           Bit(t.autoLineResize, kTextAutoLineResize) | Bit(t.waiting, kTextForceViewPending) |
           Bit(t.lastNext, kTextNext) | Bit(t.skipSpace, kTextSkipSpace) |
           Bit(t.proportional, kTextProportional) | Bit(t.antialias, kTextAntialias) |
           Bit(t.rubyOn, kTextRubyOn) | Bit(t.rubyAntialias, kTextRubyAntialias) |
           Bit(t.keyWait, kTextKeyWaitFading);
}

// The block's force-view keys count as active (0x2) when the switch was on and keys were
// given when it was made; 0x20 is a force view carried over and not yet applied.
uint32_t BlockMask(const QVTextBlock& b) {
    // The literal 0x2 is the same bit as kTextForceViewOn in the text's mask. A block that is
    // typing and has its wait set adds 0x400 | 0x200 = 0x600 to the bits of its settings.
    return Bit(b.forceViewArmed, 0x2) | Bit(b.forceNewLine, kTextForceNewLine) |
           Bit(b.forceFullWidth, kTextForceFullWidth) | Bit(b.autoLineResize, kTextAutoLineResize) |
           Bit(b.forceViewInherited, kTextForceViewPending) | Bit(b.skipSpace, kTextSkipSpace) |
           Bit(b.proportional, kTextProportional) | Bit(b.wait, kBlockWait) |
           Bit(b.typing, kBlockTyping) | Bit(b.showAtOnce, kBlockAtOnce) |
           Bit(b.forceViewUsed, kBlockForceViewSpeed) | Bit(b.keyWaitArmed, kBlockWaitKeys) |
           Bit(b.antialias, kTextAntialias) | Bit(b.rubyOn, kTextRubyOn) |
           Bit(b.rubyAntialias, kTextRubyAntialias);
}

bool SaveFontOf(QVFile& file, const QVFont& font, uint32_t color) {
    return SaveFont(file, font.face, font.size, font.bold, font.italic, color);
}

// The flags have a layout of their own, not that of TextMask: proportional is 0x4 here and 0x100
// there. They are written as a single byte, so 0x80 is the highest bit that fits. SaveTexts gives
// the message when this fails.
bool SaveDefaultStyle(QVFile& file) {
    const QVTextStyle& d = QVText::DefaultStyle();
    uint32_t flags = Bit(d.proportional, 0x4) | Bit(d.antialias, 0x8) |
                     Bit(d.forceFullWidth, 0x10) | Bit(d.autoLineResize, 0x20) |
                     Bit(d.forceNewLine, 0x40) | Bit(d.skipSpace, 0x80);
    return SaveFontOf(file, d.font, d.color) && SaveFontOf(file, d.rubyFont, d.rubyColor) &&
           file.Write("%c%c%f%c%i%f%f%i%f%f%i%i%i%f%f%f%i%i%f%i%f%f%c", d.form, d.arrangement,
                      d.rubyOffset, d.rubyArrangement, d.rubyShadowColor, d.rubyShadowX,
                      d.rubyShadowY, d.shadowColor, d.shadowX, d.shadowY, d.angles[0], d.angles[1],
                      d.angles[2], d.charaSpace, d.lineSpace, d.autoLineSpace, d.speed, d.interval,
                      d.lineSize, d.tabSize, d.topIndent, d.nextIndent, flags);
}

// Writes the three line-break character lists in a fixed order, the same for a text and for each
// of its blocks.
bool SaveKinsoku(QVFile& file, const std::string& begin, const std::string& end,
                 const std::string& hanging) {
    return SaveString(file, begin) && SaveString(file, end) && SaveString(file, hanging);
}

// The number n is the one that SaveTexts has just put into the index for this text, so a later
// section can name the text by it. The pen position and the extent are not a rectangle: they only
// borrow the four fields of a VESKRECT to be written in one call.
bool SaveTextHead(QVFile& file, const QVTextLayer& t, int32_t n, const QVSaveLoad::SaveIndex& in) {
    // The layer handles are used only when the text has layers. Otherwise both ids are written as
    // kNoLayerId, so the record keeps its length.
    uint32_t mainId = t.hasLayers ? QVLayer::GetID(t.mainLayer) : kNoLayerId;
    uint32_t shadowId = t.hasLayers ? QVLayer::GetID(t.shadowLayer) : kNoLayerId;
    // The spare float after the speed belongs to no operation; it is written as 0.0.
    return SaveFontOf(file, t.font, t.color) && SaveFontOf(file, t.rubyFont, t.rubyColor) &&
           file.Write("%i%i%i%f%f%c%c%f%c%i%f%f%f%f%f%f%i%f%f%i%i%i%c%i%i%i%i%f%f%i%f%i%i%i%c%i", n,
                      mainId, shadowId, t.textX, t.textY, t.form, t.arrangement, t.rubyOffset,
                      t.rubyArrangement, t.rubyShadowColor, t.rubyShadowX, t.rubyShadowY,
                      t.charaSpace, t.lineSpace, t.autoLineSpace, t.lineSize, t.shadowColor,
                      t.shadowX, t.shadowY, t.angles[0], t.angles[1], t.angles[2], t.hyphenMode,
                      t.oidashiLimit, t.oikomiLimit, t.hangingLimit, t.tabSize, t.topIndent,
                      t.nextIndent, t.speed, 0.0, t.interval, t.forceViewSpeed, t.forceViewInterval,
                      t.clickWaitType, TextMask(t)) &&
           SaveVESKRECT(file, VESKRECT{t.penX, t.penY, t.extentX, t.extentY}) &&
           SaveKinsoku(file, t.beginLine, t.endLine, t.hanging) &&
           SaveQVKeyGroup(file, t.forceViewKeys, in) && SaveQVKeyGroup(file, t.waitKeys, in);
}

// The block's two counters before its character counts have no field of their own here: the
// line count and 0. Its click-wait byte is 2, which keeps the text's own click-wait type.
bool SaveBlock(QVFile& file, const QVTextBlock& b, const QVSaveLoad::SaveIndex& in) {
    // The block's body, fonts and layout come first under one message. The speeds, the counters of
    // the running display, the mask and the key groups follow under another.
    if (!SaveString(file, b.body) || !SaveFontOf(file, b.font, b.color) ||
        !SaveFontOf(file, b.rubyFont, b.rubyColor) ||
        !file.Write("%c%f%f%f%f%c%i%f%f%i%i%f%f%i%i%i%i%i%i%i%c%i%i%i%c", b.form, b.charaSpace,
                    b.lineSpace, b.lineSize, b.rubyOffset, b.rubyArrangement, b.rubyShadowColor,
                    b.rubyShadowX, b.rubyShadowY, b.tabSize, b.shadowColor, b.shadowX, b.shadowY,
                    b.lineCount, 0, b.charCount, b.shownCount, b.angles[0], b.angles[1],
                    b.angles[2], b.hyphenMode, b.oidashiLimit, b.oikomiLimit, b.hangingLimit,
                    kClickWaitKeep) ||
        !SaveKinsoku(file, b.beginLine, b.endLine, b.hanging))
        return SaveFailed(
            "QVSaveLoad::Save(12-12) テキストレイヤーの設定データ 1 のセーブに失敗\n");
    // The progress of the reveal (revealStep and frameCounter) is stored among the speeds it works
    // with, and the mask comes before the two key groups. Both groups are written whether or not
    // the mask says that they are armed.
    if (!file.Write("%i%f%i%i%i%i%i", b.speed, b.revealStep, b.interval, b.frameCounter,
                    b.forceViewSpeed, b.forceViewInterval, BlockMask(b)) ||
        !SaveQVKeyGroup(file, b.forceViewKeys, in) || !SaveQVKeyGroup(file, b.waitKeys, in))
        return SaveFailed("QVSaveLoad::Save(12-14) テキストレイヤーのデータ 3 のセーブに失敗\n");
    return true;
}

// A glyph's texture, then its shadow's when it has one. A character without a texture is
// written as an invisible one.
bool SaveGlyph(QVFile& file, const QVTextChar& c, const char* glyphMessage,
               const char* shadowMessage, const char* noShadowMessage) {
    // Stands in for the cut and the position of a character without a texture. With an alpha of
    // 0.0 it fills the same fields as a real glyph, so the number of records still matches the
    // count that SaveText wrote before them.
    const VESKRECT none{0, 0, 0, 0};
    const QVTexture* g = c.glyph;
    if (!file.Write("%d", g ? g->alpha : 0.0) || !SaveVESKRECT(file, g ? g->cut : none) ||
        !SaveVESKRECT(file, g ? g->position : none))
        return SaveFailed(glyphMessage);
    // One byte tells whether shadow data follows: 0 ends the record here, 1 is followed by the
    // shadow's alpha, cut and position. The shadow is tested apart from the glyph, so it is
    // written even for a character whose own texture is missing.
    if (!c.shadow) {
        if (!file.Write("%c", 0)) return SaveFailed(noShadowMessage);
        return true;
    }
    const QVTexture& s = *c.shadow;
    if (!file.Write("%c%d", 1, s.alpha) || !SaveVESKRECT(file, s.cut) ||
        !SaveVESKRECT(file, s.position))
        return SaveFailed(shadowMessage);
    return true;
}

// Writes the head, then three counted lists (blocks, characters, ruby entries), and last the
// position the display has reached. Each count goes out before its list.
bool SaveText(QVFile& file, const std::string& name, const QVTextLayer& t, int32_t n,
              const QVSaveLoad::SaveIndex& in) {
    if (!SaveString(file, name) || !SaveTextHead(file, t, n, in))
        return SaveFailed(
            "QVSaveLoad::Save(12-8) テキストレイヤーのデフォルト設定のセーブに失敗\n");
    if (!file.Write("%i", static_cast<int32_t>(t.blocks.size())))
        return SaveFailed("QVSaveLoad::Save(12-10) テキストレイヤーの設定数のセーブに失敗\n");
    for (const QVTextBlock& b : t.blocks)
        if (!SaveBlock(file, b, in)) return false;
    if (!file.Write("%i", static_cast<int32_t>(t.chars.size())))
        return SaveFailed(
            "QVSaveLoad::Save(12-16) テキストレイヤーの切り取り・貼り付け範囲数のセーブに失敗\n");
    // The three messages are passed in because characters and ruby glyphs share SaveGlyph but
    // report different places in the stream.
    for (const QVTextChar& c : t.chars)
        if (!SaveGlyph(
                file, c,
                "QVSaveLoad::Save(12-18) "
                "テキストレイヤーの切り取り・貼り付け範囲のセーブに失敗\n",
                "QVSaveLoad::Save(12-20) "
                "テキストレイヤーの切り取り・貼り付け範囲のセーブに失敗\n",
                "QVSaveLoad::Save(12-22) テキストレイヤーの影レイヤー無効フラグのセーブに失敗\n"))
            return false;
    if (!file.Write("%i", static_cast<int32_t>(t.rubyEntries.size())))
        return SaveFailed("QVSaveLoad::Save(12-24) テキストレイヤーのルビセット数のセーブに失敗\n");
    // A list of lists: every ruby entry has its own glyph count before its glyphs. An entry
    // without glyphs is written as a count of 0, so the number of entries stays right.
    for (const QVRubyEntry& r : t.rubyEntries) {
        if (!file.Write("%i", static_cast<int32_t>(r.glyphs.size())))
            return SaveFailed(
                "QVSaveLoad::Save(12-26) テキストレイヤーのルビ文字セット数のセーブに失敗\n");
        for (const QVTextChar& c : r.glyphs)
            if (!SaveGlyph(file, c,
                           "QVSaveLoad::Save(12-28) "
                           "テキストレイヤーのルビの切り取り・貼り付け範囲のセーブに失敗\n",
                           "QVSaveLoad::Save(12-30) "
                           "テキストレイヤーのルビの切り取り・貼り付け範囲のセーブに失敗\n",
                           "QVSaveLoad::Save(12-32) "
                           "テキストレイヤーの影レイヤー無効フラグのセーブに失敗\n"))
                return false;
    }
    if (!file.Write("%i%i%i%f%f", t.currentBlock, t.lineStart, t.shownCount, t.endX, t.endY))
        return SaveFailed("QVSaveLoad::Save(12-34) テキストレイヤーのデータ 4 のセーブに失敗\n");
    return true;
}

bool SaveClickWait(QVFile& file, const QVClickWait& slot) {
    // The flag byte is 1 with the image behind it, or 0 with none. The position, alphas and fade
    // times below are written in both cases, so a slot keeps its settings without an image.
    if (slot.image) {
        if (!file.Write("%c", 1) || !SaveQVImage(file, *slot.image))
            return SaveFailed("QVSaveLoad::Save(12-36) クリック待ちイメージのセーブに失敗\n");
    } else if (!file.Write("%c", 0)) {
        return SaveFailed("QVSaveLoad::Save(12-38) クリック待ちイメージなしフラグのセーブに失敗\n");
    }
    if (!file.Write("%c%i%f%f%d%d%i%i", slot.positionType, slot.playNumber, slot.x, slot.y,
                    slot.shownAlpha, slot.hiddenAlpha, slot.fadeInTime, slot.fadeOutTime))
        return SaveFailed("QVSaveLoad::Save(12-40) クリック待ち情報のセーブに失敗\n");
    return true;
}

}  // namespace

// Fills index.texts while writing, which is why the index is not const here. SaveSelect later
// looks up the texts of a waiting list in it, so this has to run before SaveSelect and with the
// same index.
bool QVSaveLoad::SaveTexts(QVFile& file, SaveIndex& index) {
    if (!SaveDefaultStyle(file))
        return SaveFailed("QVSaveLoad::Save(12-2) デフォルトテキスト設定データのセーブに失敗\n");
    const QVTextMap& texts = QVText::Table();
    if (!file.Write("%i", static_cast<int32_t>(texts.size())))
        return SaveFailed("QVSaveLoad::Save(12-4) テキスト数のセーブに失敗\n");
    int32_t n = 0;
    for (const auto& [name, text] : texts) {
        // The key is the address of the text object, and the number is its place in the table:
        // three texts get 0, 1 and 2. The same number is written in the text's own record.
        index.texts[text.get()] = n;
        if (!SaveText(file, name, *text, n, index)) return false;
        ++n;
    }
    // There are two fixed slots, first the one for a new page and then the one for continuing, so
    // no count is written. SaveClickWait gives its own messages.
    return SaveClickWait(file, QVClickWait::Slot(kClickWaitNew)) &&
           SaveClickWait(file, QVClickWait::Slot(kClickWaitContinue));
}

// The switch and the size limit are written first, then the entries with their count. The entries
// are saved even while the log is switched off.
bool QVSaveLoad::SaveTextLog(QVFile& file) {
    const QVTextLog::State& log = QVTextLog::Data();
    if (!file.Write("%c%i", log.on ? 1 : 0, log.maxSize))
        return SaveFailed("QVSaveLoad::Save(13-2) テキストログの共通設定データのセーブに失敗\n");
    if (!file.Write("%i", static_cast<int32_t>(log.entries.size())))
        return SaveFailed("QVSaveLoad::Save(13-4) テキストログ数のセーブに失敗\n");
    for (const QVTextLogEntry& e : log.entries) {
        // The text goes before the voice, although the numbers in the messages (13-8, then 13-6)
        // suggest the opposite order.
        if (!SaveString(file, e.text))
            return SaveFailed("QVSaveLoad::Save(13-8) テキストログのテキストのセーブに失敗\n");
        if (!SaveString(file, e.voice))
            return SaveFailed("QVSaveLoad::Save(13-6) テキストログデータのセーブに失敗\n");
    }
    return true;
}
