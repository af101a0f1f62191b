// The load's picture sections: the layers rebuilt by running their history again and their
// saved display state put back (3), animations (4), the mouse-pointer image (19), the default
// text style, the text objects laid out again block by block with their glyphs' saved alphas
// and rectangles, and the click-wait images (12), and the text log (13).
//
// Index
//   [SECTION] layers
//   [SECTION] animations and the pointer
//   [SECTION] texts
//   [SECTION] text log
#include <iterator>
#include <optional>
#include <set>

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

using QVSaveLoad::Fields;
using QVSaveLoad::LoadFailed;
using QVSaveLoad::LoadIndex;
using QVSaveLoad::LoadRECT;
using QVSaveLoad::LoadString;
using QVSaveLoad::LoadVESKRECT;
using QVSaveLoad::ReadCount;

// [SECTION] layers

namespace {

// The display state of one saved layer, put back once the history has rebuilt its pixels.
struct LayerRecord {
    // The mask is both state and layout: it says which optional blocks follow in the file for this
    // layer. 0x40 brings the turn (0x80 makes it loop), 0x20 the alpha move, 0x10 the cut move,
    // 0x8 the position move, and 0x200 the quake. A mask of 0x28 thus fills alphaMove and
    // positionMove and leaves the other optionals empty.
    uint32_t mask = 0;
    double angle = 0.0, alpha = 0.0;
    VESKRECT cut{0, 0, 0, 0}, position{0, 0, 0, 0};
    // An empty optional is information too: ApplyLayerRecord clears the layer's move of that kind,
    // so a move started during the replay does not outlive a save in which it was already over.
    std::optional<QVRotateMove> rotate;
    std::optional<QVAlphaMove> alphaMove;
    std::optional<QVRectMove> cutMove, positionMove;
    std::optional<QVQuakeEffect> quake;
};

// Step, target and frame count, in file order. The cut move and the position move share this
// layout, and the caller tests the mask bit before calling, since a block that is not there would
// be taken from the next field's bytes.
bool LoadRectMove(QVFile& file, QVRectMove& move) {
    return LoadVESKRECT(file, move.step) && LoadVESKRECT(file, move.target) &&
           Fields(file, "%i", &move.frames);
}

// The pixel effects' blocks are read and dropped: a running effect goes on only as far as the
// history replay takes it.
bool SkipEffects(QVFile& file, uint32_t mask, LayerRecord& r) {
    // Scratch space that each block overwrites. The blocks carry no length in the stream, so a
    // dropped one still has to be read field by field with its exact types, or everything behind
    // it would be read from the wrong place.
    int32_t rect[4];
    int32_t i[10];
    float f[10];
    // The tests follow the order of the blocks in the file, which is not the order of the bits:
    // 0x4, 0x2, 0x4000, 0x1, 0x8000, 0x100, 0x200. With a mask of 0x5 the 0x4 block is read first
    // and the 0x1 block after it; sorting these tests by bit would misread such a save.
    if ((mask & 0x4) &&
        !(LoadRECT(file, rect) && Fields(file, "%i%i%f%f%f%f%i%i%i", &i[0], &i[1], &f[0], &f[1],
                                         &f[2], &f[3], &i[2], &i[3], &i[4])))
        return LoadFailed("QVSaveLoad::Load(3-2-18) サークルデータのロードに失敗\n");
    if ((mask & 0x2) &&
        !(LoadRECT(file, rect) && Fields(file, "%f%f%f%f%f%f%i%i%i%i", &f[0], &f[1], &f[2], &f[3],
                                         &f[4], &f[5], &i[0], &i[1], &i[2], &i[3])))
        return LoadFailed("QVSaveLoad::Load(3-2-20) ウェーブデータデータのロードに失敗\n");
    if ((mask & 0x4000) && !(LoadRECT(file, rect) && Fields(file, "%i%i", &i[0], &i[1])))
        return LoadFailed("QVSaveLoad::Load(3-2-22) 色反転データデータのロードに失敗\n");
    if ((mask & 0x1) && !(LoadRECT(file, rect) && Fields(file, "%f%f%f%f%i%i%i", &f[0], &f[1],
                                                         &f[2], &f[3], &i[0], &i[1], &i[2])))
        return LoadFailed("QVSaveLoad::Load(3-2-24) モザイクデータのロードに失敗\n");
    if ((mask & 0x8000) &&
        !(LoadRECT(file, rect) && Fields(file, "%f%f%i%i", &f[0], &f[1], &i[0], &i[1])))
        return LoadFailed("QVSaveLoad::Load(3-2-26) ぼかしデータのロードに失敗\n");
    if ((mask & 0x100) &&
        !(LoadRECT(file, rect) && Fields(file, "%f%f%i%i", &f[0], &f[1], &i[0], &i[1])))
        return LoadFailed("QVSaveLoad::Load(3-2-28) マッピングデータのロードに失敗\n");
    // The quake is the one effect kept from here. It goes into the record, and ApplyLayerRecord
    // later hands it to the layer, where it goes on from the saved frames and passes.
    if (mask & 0x200) {
        QVQuakeEffect& q = r.quake.emplace();
        if (!LoadVESKRECT(file, q.base) ||
            !Fields(file, "%f%f%f%f%i%i%i%i%c%c", &q.stepX, &q.stepY, &q.change, &q.amplitude,
                    &q.half, &q.halfMin, &q.framesLeft, &q.passes, &q.quadrant, &q.kind))
            return LoadFailed("QVSaveLoad::Load(3-2-30) 振動データのロードに失敗\n");
    }
    return true;
}

// Reads one layer in file order, where each optional move stands right after the plain value it
// moves: angle, then its turn; alpha, then its move; cut and position likewise; the effects last.
// On a failure the record may be half filled, but LoadLayers then stops before it stores or
// applies it.
bool LoadLayerRecord(QVFile& file, uint32_t& id, LayerRecord& r) {
    // In these format strings %d goes with a double and %i with a 32-bit integer, unlike printf.
    // %f is a float and %c a single byte, so the variable behind each pointer must have exactly
    // that size.
    if (!Fields(file, "%i%i%d", &id, &r.mask, &r.angle))
        return LoadFailed("QVSaveLoad::Load(3-2-2) レイヤーのロードに失敗\n");
    if (r.mask & 0x40) {
        QVRotateMove& m = r.rotate.emplace();
        if (!Fields(file, "%d%d%i", &m.step, &m.target, &m.frames))
            return LoadFailed("QVSaveLoad::Load(3-2-4) 角度データのロードに失敗\n");
        // Looping has no field in the block; it is bit 0x80 of the mask, and it counts only
        // together with 0x40, since without a turn there is nothing to loop.
        m.loop = (r.mask & 0x80) != 0;
    }
    if (!Fields(file, "%d", &r.alpha))
        return LoadFailed("QVSaveLoad::Load(3-2-6) 現在のアルファのロードに失敗\n");
    if (r.mask & 0x20) {
        QVAlphaMove& m = r.alphaMove.emplace();
        if (!Fields(file, "%d%d%i", &m.step, &m.target, &m.frames))
            return LoadFailed("QVSaveLoad::Load(3-2-8) アルファデータのロードに失敗\n");
    }
    if (!LoadVESKRECT(file, r.cut))
        return LoadFailed("QVSaveLoad::Load(3-2-10) 切り取り範囲データのロードに失敗\n");
    if ((r.mask & 0x10) && !LoadRectMove(file, r.cutMove.emplace()))
        return LoadFailed("QVSaveLoad::Load(3-2-12) 切り取りデータのロードに失敗\n");
    if (!LoadVESKRECT(file, r.position))
        return LoadFailed("QVSaveLoad::Load(3-2-14) 貼り付け範囲データのロードに失敗\n");
    if ((r.mask & 0x8) && !LoadRectMove(file, r.positionMove.emplace()))
        return LoadFailed("QVSaveLoad::Load(3-2-16) 貼り付けデータのロードに失敗\n");
    return SkipEffects(file, r.mask, r);
}

// Reads one step of the layer history in full, whatever its kind: two names, two ids, two
// rectangles and five values. What a slot means depends on the kind and is settled in Replay, so
// no field is checked here.
bool LoadHistoryRecord(QVFile& file, QVLayerHistoryRecord& h) {
    uint8_t kind = 0;
    int32_t* v = h.values;
    if (!Fields(file, "%c", &kind) || !LoadString(file, h.firstName) ||
        !Fields(file, "%i", &h.firstId) || !LoadString(file, h.secondName) ||
        !Fields(file, "%i", &h.secondId) || !LoadRECT(file, h.firstRect) ||
        !LoadRECT(file, h.secondRect) ||
        !Fields(file, "%i%i%i%i%i", &v[0], &v[1], &v[2], &v[3], &v[4]))
        return false;
    // The kind takes one byte in the file and is read through a byte variable, as %c fills just
    // that much. It can be any number up to 255 here; Replay and MessagesOf deal with those
    // outside the known range.
    h.kind = kind;
    // The first name is the one Replay passes on as a file (the picture, the mask, the mapping),
    // so it is turned from its saved form into a path. The second name is the layer's own and
    // stays as read.
    h.firstName = QVTitlePath::FromSaved(h.firstName);
    return true;
}

// The invalid-id and failure messages of each history kind.
struct KindMessages {
    // Null for the kinds that look up no layer and so cannot meet a wrong id. Likewise `failed` is
    // null for the release, whose branch in Replay returns true without a test. A branch that
    // gains a new way to fail needs its text here first.
    const char* badId;
    const char* failed;
};
// The table is indexed by the kind's number, so the order of its entries is the order of the
// history kinds and entry 0 is a blank. A new kind needs its entry at its own number and a larger
// array.
const KindMessages& MessagesOf(uint32_t kind) {
    static const KindMessages table[27] = {
        {nullptr, nullptr},
        {nullptr, "QVSaveLoad::Load(3-3-6) レイヤー作成に失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-8) レイヤー作成に失敗\n"},
        {"QVSaveLoad::Load(3-3-16) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-18) 範囲レイヤー作成に失敗\n"},
        {"QVSaveLoad::Load(3-3-10) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-12) コピーレイヤー作成に失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-20) スクリーンコピーレイヤー作成に失敗\n"},
        {"QVSaveLoad::Load(3-3-22) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-24) レイヤーの塗りつぶしに失敗\n"},
        {"QVSaveLoad::Load(3-3-26) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-28) レイヤー深度の変更に失敗\n"},
        {"QVSaveLoad::Load(3-3-30) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-32) レイヤーの色反転に失敗\n"},
        {"QVSaveLoad::Load(3-3-34) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-38) アルファマスクの適用に失敗\n"},
        {"QVSaveLoad::Load(3-3-40) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-42) モザイクの適用に失敗\n"},
        {"QVSaveLoad::Load(3-3-44) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-46) ぼかしの適用に失敗\n"},
        {"QVSaveLoad::Load(3-3-48) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-50) マッピングの適用に失敗\n"},
        {"QVSaveLoad::Load(3-3-52) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-54) レイヤーバックアップの作成に失敗\n"},
        {"QVSaveLoad::Load(3-3-56) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-58) レイヤーの復元に失敗\n"},
        {"QVSaveLoad::Load(3-3-83) 不正なレイヤー ID がファイル中に含まれていた\n", nullptr},
        {nullptr, "QVSaveLoad::Load(3-3-60) スクリーンエフェクト開始に失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-62) スクリーンフェードに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-65) スクリーンサークルインに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-67) スクリーンサークルアウトに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-69) スクリーンウェーブインに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-71) スクリーンウェーブアウトに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-73) スクリーンモザイクインに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-75) スクリーンモザイクアウトに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-77) スクリーンぼかしインに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-79) スクリーンぼかしアウトに失敗\n"},
        {nullptr, "QVSaveLoad::Load(3-3-81) スクリーンマッピングに失敗\n"},
    };
    // The kind comes from the file: one past the table is an unknown record, skipped by Replay.
    static const KindMessages none = {nullptr, nullptr};
    // Without the bound, a kind of 200 from the file would index far behind the 27 entries.
    return kind < std::size(table) ? table[kind] : none;
}

// One history record run again through the operation that recorded it, with the rebuilt layers
// for its saved ids. The pixel effects and the screen transitions run at once to their end, as
// they had or would have by themselves (a transition played at its own pace again would hold the
// line after the save back while time events and moves run on); their records keep the saved
// times, so a save after the load writes the history it was loaded from.
bool Replay(const QVLayerHistoryRecord& h, LoadIndex& index) {
    // A kind that no operation records (0, or past the last) does nothing.
    if (h.kind < kHistEmpty || h.kind > kHistScreenMapping) return true;
    const KindMessages& m = MessagesOf(h.kind);
    const int32_t* r1 = h.firstRect;
    const int32_t* r2 = h.secondRect;
    const int32_t* p = h.values;
    // Leaves `out` as it was when the id is not there. The alpha mask branch builds on the End()
    // that `source` starts with, to tell a mask from a layer from one named by a file.
    auto find = [&index](uint32_t id, QVLayerHandle& out) {
        auto it = index.layers.find(id);
        if (it == index.layers.end()) return false;
        out = it->second;
        return true;
    };
    // A layer made small for a text's picture that a record works on is no text's.
    for (uint32_t id : {h.firstId, h.secondId})
        if (!QVSaveLoad::WholePicture(index, id)) return false;
    // The screen is drawn with every layer as the history made it.
    auto draw = [&index] {
        // Drawing changes nothing about which layers are texts' pictures, but it needs their full
        // pixels, so all small pictures grow first. A failure there makes the calling record fail
        // too.
        if (!QVSaveLoad::WholePictures(index)) return false;
        QVLayer::Draw();
        return true;
    };
    // End() stands for "no layer" in all three. After the switch, `made` tells the two groups of
    // records apart: those that create a layer are finished there, the others go on with `layer`.
    QVLayerHandle made = QVLayer::End(), layer = QVLayer::End(), source = QVLayer::End();
    bool ok = true;
    // The creating kinds come first in the numbering, up to the screen copy. Each new layer takes
    // the id it had when saved, because later records, the layer records, animations and texts all
    // refer to it by that number.
    if (h.kind <= kHistScreen) QVLayer::SetNextId(h.secondId);
    switch (h.kind) {
        case kHistEmpty: {
            // A text's pictures are recorded at their whole size and hold a small part of it: an
            // empty layer of that size holds the small part until it is known to be no text's.
            int32_t w = r2[2], h2 = r2[3], fullW, fullH;
            // Suppose the full size is 1280x720 and the initial one 1280x64. A record of 1280x720
            // then creates 1280x64 and is marked small, while one of 300x200 matches no text
            // picture and is created at its own size.
            QVTextLayer::FullPictureSize(&fullW, &fullH);
            const bool small = w == fullW && h2 == fullH;
            if (small) QVTextLayer::InitialPictureSize(&w, &h2);
            ok = QVLayer::CreateFromFileEx(made, h.secondName, nullptr, uint32_t(p[2]), p[0] != 0,
                                           uint32_t(p[1]), w, h2, nullptr);
            // Where the initial size is already the full size there is nothing to hold back, and
            // the layer gets no mark.
            if (ok && small && (w != fullW || h2 != fullH)) {
                made->second->HoldPartOf(fullW, fullH, 0xFF000000u);
                // The creation has just recorded itself with the small size. Its record is
                // corrected to the full one, so that a save made later writes the size this record
                // had and its load recognizes the picture again. This must stay directly behind
                // the creation, while back() is still that record.
                QVLayerHistoryRecord& again = QVLayer::State().history.back();
                again.secondRect[2] = fullW;
                again.secondRect[3] = fullH;
                index.smallPictures.insert(h.secondId);
            }
            break;
        }
        case kHistFile:
            // The rectangle counts only where the fourth value is 1; otherwise null goes in its
            // place and the saved numbers in it are ignored.
            ok = QVLayer::CreateFromFileEx(made, h.secondName, h.firstName.c_str(), uint32_t(p[2]),
                                           p[0] != 0, uint32_t(p[1]), 0, 0,
                                           p[3] == 1 ? r2 : nullptr);
            break;
        case kHistRect:
        case kHistCopy:
            // The source must be alive at this point of the history: a layer that an earlier
            // release record deleted has left the index, and a copy of it is refused as a bad id.
            if (!find(h.firstId, source)) return LoadFailed(m.badId);
            // The same slots mean different things for the two kinds. A rectangle layer has its
            // last argument in the first value, while a copy uses the first value as the switch
            // for its rectangle and takes the argument from the second.
            ok = h.kind == kHistRect
                     ? QVLayer::CreateFromLayerRect(made, h.secondName, source, nullptr,
                                                    uint32_t(p[0]))
                     : QVLayer::CreateFromLayer(made, h.secondName, source, uint32_t(p[1]),
                                                p[0] == 1 ? r1 : nullptr);
            break;
        case kHistScreen:
            // The order matters: the screen is drawn from the layers as they stand at this step,
            // and what is copied is that picture. If drawing fails, nothing is created.
            ok = draw() && QVLayer::CreateFromScreen(made, h.secondName, uint32_t(p[0]));
            break;
        default:
            // What is left here falls into two groups. The screen transitions are finished inside
            // this block, and the operations on an existing layer just look it up by their second
            // id and go on below the switch.
            if (h.kind >= kHistScreenStart) {
                // The start record is where the screen gets drawn. The transition records after it
                // go straight to ReplayEffect, so a start has to be replayed before the
                // transitions that followed it.
                if (h.kind == kHistScreenStart) {
                    // A transition that was not held had ended by itself, in a frame before
                    // this capture that the replay does not run: its pictures go before the
                    // screen is drawn, as they went then.
                    if (!QVLayer::State().holdScreenEffect) QVLayer::DropScreenPictures();
                    if (!draw()) return LoadFailed(m.failed);
                }
                bool& atOnce = QVSystem::State().effectsOff;
                const bool before = atOnce;
                // The switch is on just for this call, so that the transition runs to its end at
                // once. It is put back before the result is looked at, so that a failure does not
                // leave it on either.
                atOnce = true;
                const bool replayed = QVLayer::ReplayEffect(h);
                atOnce = before;
                if (!replayed) return LoadFailed(m.failed);
                return true;
            }
            if (!find(h.secondId, layer)) return LoadFailed(m.badId);
            break;
    }
    if (!ok) return LoadFailed(m.failed);
    // The new layer is entered under its saved id, which is how the following records and sections
    // find it. An entry with the same id is replaced, so the id means the layer made last.
    if (made != QVLayer::End()) {
        index.layers[h.secondId] = made;
        return true;
    }
    QVTexture& t = *layer->second;
    // Remembered to see afterwards whether the operation added a history record of its own.
    size_t before = QVLayer::State().history.size();
    switch (h.kind) {
        case kHistFill:
            ok = QVLayer::ColorFill(layer, p[0] == 1 ? r2 : nullptr, uint32_t(p[1]), true);
            break;
        case kHistDepth:
            ok = QVLayer::SetDepth(layer, uint32_t(p[0]));
            break;
        case kHistColorReverse:
            // Started with a time of 0, then executed and ended by hand in the same step, as for
            // mosaic, blur and mapping below. The comma expression runs the ending only if the
            // execution succeeded and makes its outcome true.
            ok = QVLayer::ColorReverse(layer, p[0] == 1 ? r2 : nullptr, 0) && t.ExeColorReverse() &&
                 (t.EndColorReverse(), true);
            break;
        case kHistAlphaMask:
            // A mask comes either from a layer or from a file. With kNoLayerId as the first id,
            // `source` stays End() and the first name is passed; with a layer, the name is passed
            // empty. An id that is given but not found is an error, not a reason to fall back on
            // the file.
            if (h.firstId != kNoLayerId && !find(h.firstId, source))
                return LoadFailed(
                    "QVSaveLoad::Load(3-3-36) 不正なレイヤー ID がファイル中に含まれていた\n");
            ok = QVLayer::SetAlphaMask(layer, source,
                                       source != QVLayer::End() ? std::string() : h.firstName);
            break;
        case kHistMosaic:
            // Here and for the blur, the first rectangle is the area, while the second is not a
            // rectangle at all: its first slots carry the effect's plain parameters.
            ok = QVLayer::StartMosaic(layer, r1, r2[0], r2[1], 0) && t.ExeMosaic() &&
                 (t.EndMosaic(), true);
            break;
        case kHistBlur:
            ok = QVLayer::StartBlur(layer, r1, r2[0], 0) && t.ExeBlur() && (t.EndBlur(), true);
            break;
        case kHistMapping:
            ok = QVLayer::StartMappingSub(layer, h.firstName, r1, 0, 0) && t.ExeMapping() &&
                 (t.EndMapping(), true);
            break;
        case kHistBackup:
            ok = QVLayer::Backup(layer, p[0] != 0);
            break;
        case kHistRestore:
            ok = QVLayer::Restore(layer);
            break;
        case kHistRelease:
            // The handle was copied out of the index, so the layer can be deleted first and its
            // entry dropped after. Leaving the entry would hand a dead handle to the next record
            // that names this id.
            QVLayer::Delete(layer, true, true);
            index.layers.erase(h.secondId);
            return true;
    }
    if (!ok) return LoadFailed(m.failed);
    auto& history = QVLayer::State().history;
    // These operations ran with a time of 0 and recorded that, so the saved rectangles and values
    // are copied over the new record. The size test guards the case where an operation recorded
    // nothing: back() would then be an older, unrelated record, and this would overwrite it.
    if (h.kind >= kHistColorReverse && h.kind <= kHistMapping && history.size() > before) {
        QVLayerHistoryRecord& again = history.back();
        std::copy(std::begin(h.firstRect), std::end(h.firstRect), again.firstRect);
        std::copy(std::begin(h.secondRect), std::end(h.secondRect), again.secondRect);
        std::copy(std::begin(h.values), std::end(h.values), again.values);
    }
    return true;
}

// Puts the saved display state over whatever the replay left. It must run after the whole history,
// since later records could still change these fields or delete the layer.
void ApplyLayerRecord(QVTexture& t, const LayerRecord& r) {
    t.angle = r.angle;
    t.alpha = r.alpha;
    t.cut = r.cut;
    t.position = r.position;
    // Makes the layer's pointer agree with the saved optional in both directions: a value becomes
    // a new object owned by the layer, and an empty one frees what the replay may have left. The
    // type is taken from the pointer, so the same lines serve all five.
    auto put = [](auto& target, const auto& saved) {
        using T = typename std::decay_t<decltype(target)>::element_type;
        if (saved)
            target = std::make_unique<T>(*saved);
        else
            target.reset();
    };
    put(t.rotate, r.rotate);
    put(t.alphaMove, r.alphaMove);
    put(t.cutMove, r.cutMove);
    put(t.positionMove, r.positionMove);
    put(t.quake, r.quake);
}

}  // namespace

// Called whenever something other than a text is about to use the layer. An id without a mark
// needs nothing and succeeds at once, which makes it cheap to ask for any id, kNoLayerId included.
bool QVSaveLoad::WholePicture(LoadIndex& index, uint32_t id) {
    auto small = index.smallPictures.find(id);
    if (small == index.smallPictures.end()) return true;
    // The mark goes before the picture grows, so a second call for the same id does no work and
    // the loop in WholePictures gets shorter with each call.
    index.smallPictures.erase(small);
    auto layer = index.layers.find(id);
    // The layer may have been released by the history after it was marked. Then dropping the mark
    // is all there is to do.
    if (layer == index.layers.end()) return true;
    if (!layer->second->second->MakeWhole()) return LoadFailed(MessagesOf(kHistEmpty).failed);
    return true;
}

bool QVSaveLoad::WholePictures(LoadIndex& index) {
    // Takes the first id again on each turn instead of iterating, because WholePicture erases from
    // this set and would invalidate an iterator. The id is passed by value and outlives its erased
    // element.
    while (!index.smallPictures.empty())
        if (!WholePicture(index, *index.smallPictures.begin())) return false;
    return true;
}

// Works in three steps that cannot change places: all layer records are read and kept back, the
// history is replayed to create the layers, and then the records are applied. The file holds the
// records before the history, so they have to wait in memory.
bool QVSaveLoad::LoadLayers(QVFile& file, LoadIndex& index) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 53))
        return LoadFailed("QVSaveLoad::Load(3-1-2) レイヤー数のロードに失敗\n");
    // Keyed by the saved id; should an id appear twice, the later record replaces the earlier.
    std::map<uint32_t, LayerRecord> records;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t id = 0;
        LayerRecord r;
        if (!LoadLayerRecord(file, id, r)) return false;
        records[id] = std::move(r);
    }
    if (!ReadCount(file, count, 65))
        return LoadFailed("QVSaveLoad::Load(3-3-2) レイヤーヒストリ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        QVLayerHistoryRecord h;
        if (!LoadHistoryRecord(file, h))
            return LoadFailed("QVSaveLoad::Load(3-3-4) レイヤーヒストリのロードに失敗\n");
        if (!Replay(h, index)) return false;
    }
    // Layers made from here on take ids no rebuilt layer holds.
    QVLayer::SetNextId(kNoLayerId);
    // Each saved layer must have been rebuilt and still exist, or the load fails. A rebuilt layer
    // that has no record here is not an error; it keeps the state the replay gave it.
    for (const auto& [id, r] : records) {
        auto it = index.layers.find(id);
        if (it == index.layers.end())
            return LoadFailed(
                "QVSaveLoad::Load(3-4-2) 不正なレイヤー ID がファイル中に含まれていた\n");
        ApplyLayerRecord(*it->second->second, r);
    }
    uint32_t key = 0, flags = 0;
    if (!Fields(file, "%i%i", &key, &flags))
        return LoadFailed("QVSaveLoad::Load(3-4-4) QVLayer 用データのロードに失敗\n");
    // Set after the replay on purpose of order: Replay reads holdScreenEffect at each transition
    // start and switches effectsOff itself, so the saved values must not be in force before it is
    // done.
    QVLayerState& s = QVLayer::State();
    s.colorKey = key;
    QVSystem::State().effectsOff = flags & 0x800;
    s.useColorKey = flags & 0x1000;
    s.holdScreenEffect = flags & 0x2000;
    return true;
}

// [SECTION] animations and the pointer

// An animation saved without a layer (its layer was deleted) comes back without one.
bool QVSaveLoad::LoadAnimations(QVFile& file, LoadIndex& index) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 16))
        return LoadFailed("QVSaveLoad::Load(4-2) アニメーション数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        uint32_t id = 0, layerId = 0, frames = 0;
        if (!LoadString(file, name) || !Fields(file, "%i%i", &id, &layerId) ||
            !ReadCount(file, frames, 40))
            return LoadFailed("QVSaveLoad::Load(4-4) アニメーションデータ 1 のロードに失敗\n");
        QVLayerHandle layer = QVLayer::End();
        // Without a layer the handle stays End(), and the steps below that touch a texture are
        // passed over.
        if (layerId != kNoLayerId) {
            auto it = index.layers.find(layerId);
            if (it == index.layers.end())
                return LoadFailed(
                    "QVSaveLoad::Load(4-6) 不正なレイヤー ID がファイル中に含まれていた\n");
            // An animation shows its frames on the layer, so a layer still held small as a
            // possible text picture is given its full size first.
            if (!WholePicture(index, layerId)) return false;
            layer = it->second;
        }
        // Four parallel lists: entry k of each describes frame k. They are filled together, after
        // the whole frame has been read, so they keep equal lengths.
        QVAnimationFrames f;
        for (uint32_t k = 0; k < frames; ++k) {
            VESKRECT cut, position;
            uint32_t duration = 0, moveTime = 0;
            if (!LoadVESKRECT(file, cut) || !LoadVESKRECT(file, position) ||
                !Fields(file, "%i%i", &duration, &moveTime))
                return LoadFailed(
                    "QVSaveLoad::Load(4-8) アニメーションレイヤーの各リストのロードに失敗\n");
            f.cuts.push_back(cut);
            f.positions.push_back(position);
            f.durations.push_back(duration);
            f.moveTimes.push_back(moveTime);
        }
        float delta[4];
        VESKRECT target;
        uint32_t timer = 0, moveFrames = 0, current = 0, plays = 0;
        uint8_t flags = 0;
        if (!LoadVESKRECT(file, delta) || !LoadVESKRECT(file, target) ||
            !Fields(file, "%i%i%i%i%c", &timer, &moveFrames, &current, &plays, &flags))
            return LoadFailed("QVSaveLoad::Load(4-10) アニメーションデータ 2 のロードに失敗\n");
        // Making the animation shows its first frame on the layer: the layer keeps the
        // rectangles and the move in progress that section 3 gave it.
        VESKRECT cut{0, 0, 0, 0}, position{0, 0, 0, 0};
        // The move has a single owner, so it is taken out of the texture while the animation is
        // made and handed back right after. Whatever the creation puts in its place is freed by
        // that assignment.
        std::unique_ptr<QVRectMove> move;
        if (layer != QVLayer::End()) {
            QVTexture& t = *layer->second;
            cut = t.cut, position = t.position, move = std::move(t.positionMove);
        }
        QVAnimationHandle made;
        // The animation takes its saved id, under which other saved data can find it in
        // index.animations.
        QVAnimation::SetNextId(id);
        if (!QVAnimation::Create(name, made, layer, nullptr, 0, f))
            return LoadFailed("QVSaveLoad::Load(4-12) アニメーションの作成に失敗\n");
        if (layer != QVLayer::End()) {
            QVTexture& t = *layer->second;
            t.cut = cut, t.position = position, t.positionMove = std::move(move);
        }
        index.animations[id] = made;
        QVAnimationRecord& a = *made->second;
        // Written after the creation, which starts an animation from its beginning. With a saved
        // `current` of 2, for example, it goes on from that entry with the saved timer and the
        // rest of its move.
        a.timer = timer;
        std::copy(delta, delta + 4, a.moveDelta);
        a.moveTarget = target;
        a.moveFrames = moveFrames;
        a.current = current;
        a.plays = plays;
        a.playing = flags & 0x1;
        a.stopAtEnd = flags & 0x2;
    }
    // The save does not say which animations have a layer of their own (made from a file, or a
    // copy): such a layer has an internal "#" name, which no script can give. It goes with its
    // animation again, one owner a layer: the first by id, the one made first.
    std::set<const void*> owned;
    // The index runs by ascending id, and insert().second is true for the first sight of a layer
    // only. If animations 3 and 7 share a "#" layer, 3 becomes its owner and 7 does not, so the
    // layer has one owner to delete it. HasLayer() comes first because End() must not be
    // dereferenced.
    for (auto& [id, handle] : index.animations) {
        QVAnimationRecord& a = *handle->second;
        if (a.HasLayer() && a.layer->first.starts_with('#') && owned.insert(&*a.layer).second)
            a.ownsLayer = true;
    }
    QVAnimation::SetNextId(kNoAnimationId);
    return true;
}

bool QVSaveLoad::LoadMousePointer(QVFile& file, const LoadIndex& index) {
    QVImage image;
    uint8_t kind = 0;
    if (!LoadQVImage(file, index, image, &kind))
        return LoadFailed("QVSaveLoad::Load(19-2) システム 2 データのロードに失敗\n");
    // Kind 0 means that the save holds no pointer image, so the pointer is reset instead of being
    // given the empty image.
    if (kind == 0) {
        QVSystem::ResetMousePointer(nullptr, true);
        return true;
    }
    QVSystem::SetMousePointerImage(image);
    return true;
}

// [SECTION] texts

namespace {

// Gives 1 or 0, not the masked bit itself: 0x10000 cut down to a byte would be 0, and the
// rubyAntialias switch would be lost.
uint8_t Bit(uint32_t mask, uint32_t bit) {
    return (mask & bit) ? 1 : 0;
}

bool LoadKinsoku(QVFile& file, std::string& begin, std::string& end, std::string& hanging) {
    return LoadString(file, begin) && LoadString(file, end) && LoadString(file, hanging);
}

// Reads straight into the live default style, except for what has to pass through a setter or is
// stored in one byte in the file. Those wait in locals and are put in once the whole record has
// been read.
bool LoadDefaultStyle(QVFile& file) {
    QVTextStyle& d = QVText::DefaultStyle();
    QVSaveLoad::FontRecord main, ruby;
    uint8_t form = 0, rubyArrangement = 0, flags = 0;
    if (!QVSaveLoad::LoadFont(file, main) || !QVSaveLoad::LoadFont(file, ruby) ||
        !Fields(file, "%c%c%f%c%i%f%f%i%f%f%i%i%i%f%f%f%i%i%f%i%f%f%c", &form, &d.arrangement,
                &d.rubyOffset, &rubyArrangement, &d.rubyShadowColor, &d.rubyShadowX, &d.rubyShadowY,
                &d.shadowColor, &d.shadowX, &d.shadowY, &d.angles[0], &d.angles[1], &d.angles[2],
                &d.charaSpace, &d.lineSpace, &d.autoLineSpace, &d.speed, &d.interval, &d.lineSize,
                &d.tabSize, &d.topIndent, &d.nextIndent, &flags))
        return false;
    d.font.SetFace(main.face, false);
    d.font.size = main.size;
    d.font.bold = main.bold;
    d.font.italic = main.italic;
    d.color = main.color;
    QVText::SetDefaultForm(form);
    d.rubyFont.SetFace(ruby.face, false);
    d.rubyFont.size = ruby.size;
    d.rubyFont.bold = ruby.bold;
    d.rubyFont.italic = ruby.italic;
    d.rubyColor = ruby.color;
    d.rubyArrangement = rubyArrangement;
    // This byte has its own bit layout, unlike the masks of texts and blocks: proportional is 0x4
    // here but 0x100 there, and 0x8 is antialias here but forceFullWidth there. The two must not
    // be mixed.
    d.proportional = Bit(flags, 0x4);
    d.antialias = Bit(flags, 0x8);
    d.forceFullWidth = Bit(flags, 0x10);
    d.autoLineResize = Bit(flags, 0x20);
    d.forceNewLine = Bit(flags, 0x40);
    d.skipSpace = Bit(flags, 0x80);
    return true;
}

// The part of a text's style that each of its blocks was laid out with; a block's record sets
// it on the text before its layout, and the text's own comes back afterwards.
struct BlockStyle {
    uint8_t form = kFormHorizontal;
    float charaSpace = 0, lineSpace = 0, lineSize = 0, rubyOffset = 0;
    uint32_t rubyArrangement = 0, rubyShadowColor = 0;
    float rubyShadowX = 0, rubyShadowY = 0;
    uint32_t tabSize = 0, shadowColor = 0;
    float shadowX = 0, shadowY = 0;
    uint32_t angles[3] = {0, 0, 0};
    uint8_t hyphenMode = 0;
    uint32_t oidashiLimit = 0, oikomiLimit = 0, hangingLimit = 0;
    std::string beginLine, endLine, hanging;
    uint32_t mask = 0;  // the switches, by the text mask's bits

    // Sets what the layout depends on, for a block before its SetText and, through TextHead::Put,
    // for the text itself. Bits such as 0x20 are left out, as they mean different things in a
    // text's mask and in a block's.
    void Put(QVTextLayer& t) const {
        t.form = form;
        t.charaSpace = charaSpace, t.lineSpace = lineSpace, t.lineSize = lineSize;
        t.rubyOffset = rubyOffset;
        t.rubyArrangement = rubyArrangement, t.rubyShadowColor = rubyShadowColor;
        t.rubyShadowX = rubyShadowX, t.rubyShadowY = rubyShadowY;
        t.tabSize = tabSize, t.shadowColor = shadowColor;
        t.shadowX = shadowX, t.shadowY = shadowY;
        std::copy(angles, angles + 3, t.angles);
        t.hyphenMode = hyphenMode;
        t.oidashiLimit = oidashiLimit, t.oikomiLimit = oikomiLimit, t.hangingLimit = hangingLimit;
        t.beginLine = beginLine, t.endLine = endLine, t.hanging = hanging;
        t.forceNewLine = Bit(mask, 0x4);
        t.forceFullWidth = Bit(mask, 0x8);
        t.autoLineResize = Bit(mask, 0x10);
        t.skipSpace = Bit(mask, 0x80);
        t.proportional = Bit(mask, 0x100);
        t.antialias = Bit(mask, 0x4000);
        t.rubyOn = Bit(mask, 0x8000);
        t.rubyAntialias = Bit(mask, 0x10000);
    }
};

// The text-level fields, read into the text at once and put back after the blocks' layout,
// which moves its pen, extent and page state.
struct TextHead {
    QVSaveLoad::FontRecord font, rubyFont;
    BlockStyle style;
    float textX = 0, textY = 0;
    uint8_t arrangement = 0;
    float autoLineSpace = 0, topIndent = 0, nextIndent = 0;
    uint32_t speed = 0, interval = 0, forceViewSpeed = 0, forceViewInterval = 0;
    uint8_t clickWaitType = 0;
    // Four numbers rather than a rectangle: x and y are the pen, w and h the extent. A saved {120,
    // 40, 300, 80} puts the pen at 120, 40 and the extent at 300, 80.
    VESKRECT pen{0, 0, 0, 0};
    QVKeySet forceViewKeys, waitKeys;

    void Put(QVTextLayer& t) const {
        style.Put(t);
        t.textX = textX, t.textY = textY;
        t.arrangement = arrangement;
        t.autoLineSpace = autoLineSpace, t.topIndent = topIndent, t.nextIndent = nextIndent;
        t.speed = speed, t.interval = interval;
        t.forceViewSpeed = forceViewSpeed, t.forceViewInterval = forceViewInterval;
        t.clickWaitType = clickWaitType;
        t.penX = pen.x, t.penY = pen.y, t.extentX = pen.w, t.extentY = pen.h;
        // At text level 0x1, 0x2, 0x20, 0x40 and 0x20000 are the text's own waiting and key
        // states. In a block's mask 0x2 and 0x20 stand for other switches, see PutBlock.
        uint32_t m = style.mask;
        t.waitKeyOn = Bit(m, 0x1);
        t.forceViewKeyOn = Bit(m, 0x2);
        t.waiting = Bit(m, 0x20);
        t.lastNext = Bit(m, 0x40);
        t.keyWait = Bit(m, 0x20000);
        t.forceViewKeys = forceViewKeys;
        t.waitKeys = waitKeys;
    }
};

bool LoadTextHead(QVFile& file, const LoadIndex& index, TextHead& h, uint32_t& id, uint32_t& mainId,
                  uint32_t& shadowId) {
    // One chain that stops at the first field that fails. The comma expression in its middle moves
    // the single-byte fields into their wider places once they have been read, before the pen, the
    // kinsoku strings and the key groups.
    BlockStyle& s = h.style;
    uint8_t form = 0, rubyArrangement = 0, hyphenMode = 0;
    // Takes a float that stands between the speed and the interval and is not used. It has to be
    // read all the same to keep the following fields in place.
    float spare = 0;
    return QVSaveLoad::LoadFont(file, h.font) && QVSaveLoad::LoadFont(file, h.rubyFont) &&
           Fields(file, "%i%i%i%f%f%c%c%f%c%i%f%f%f%f%f%f%i%f%f%i%i%i%c%i%i%i%i%f%f%i%f%i%i%i%c%i",
                  &id, &mainId, &shadowId, &h.textX, &h.textY, &form, &h.arrangement, &s.rubyOffset,
                  &rubyArrangement, &s.rubyShadowColor, &s.rubyShadowX, &s.rubyShadowY,
                  &s.charaSpace, &s.lineSpace, &h.autoLineSpace, &s.lineSize, &s.shadowColor,
                  &s.shadowX, &s.shadowY, &s.angles[0], &s.angles[1], &s.angles[2], &hyphenMode,
                  &s.oidashiLimit, &s.oikomiLimit, &s.hangingLimit, &s.tabSize, &h.topIndent,
                  &h.nextIndent, &h.speed, &spare, &h.interval, &h.forceViewSpeed,
                  &h.forceViewInterval, &h.clickWaitType, &s.mask) &&
           (s.form = form, s.rubyArrangement = rubyArrangement, s.hyphenMode = hyphenMode,
            LoadVESKRECT(file, h.pen)) &&
           LoadKinsoku(file, s.beginLine, s.endLine, s.hanging) &&
           QVSaveLoad::LoadQVKeyGroupSet(file, index, h.forceViewKeys) &&
           QVSaveLoad::LoadQVKeyGroupSet(file, index, h.waitKeys);
}

// A block's body, fonts, style record and kinsoku sets.
bool LoadBlockHead(QVFile& file, QVTextBlock& b, BlockStyle& s, QVSaveLoad::FontRecord& font,
                   QVSaveLoad::FontRecord& ruby) {
    // `clickWait` and `spare` are read to keep the stream in step and then dropped. The switches
    // are not part of this stretch: style.mask is still 0 on return and is filled by LoadText's
    // next read, so Put must not be called before that.
    uint8_t rubyArrangement = 0, clickWait = 0;
    uint32_t spare = 0;
    if (!LoadString(file, b.body) || !QVSaveLoad::LoadFont(file, font) ||
        !QVSaveLoad::LoadFont(file, ruby) ||
        !Fields(file, "%c%f%f%f%f%c%i%f%f%i%i%f%f%i%i%i%i%i%i%i%c%i%i%i%c", &s.form, &s.charaSpace,
                &s.lineSpace, &s.lineSize, &s.rubyOffset, &rubyArrangement, &s.rubyShadowColor,
                &s.rubyShadowX, &s.rubyShadowY, &s.tabSize, &s.shadowColor, &s.shadowX, &s.shadowY,
                &b.lineCount, &spare, &b.charCount, &b.shownCount, &s.angles[0], &s.angles[1],
                &s.angles[2], &s.hyphenMode, &s.oidashiLimit, &s.oikomiLimit, &s.hangingLimit,
                &clickWait) ||
        !LoadKinsoku(file, s.beginLine, s.endLine, s.hanging))
        return false;
    s.rubyArrangement = rubyArrangement;
    return true;
}

// The block's own record over what its layout made of it.
void PutBlock(QVTextBlock& b, const BlockStyle& s, const QVSaveLoad::FontRecord& font,
              const QVSaveLoad::FontRecord& ruby) {
    // The fields repeat those of BlockStyle::Put, but on the block instead of the text. A style
    // field added to the one usually needs its line in the other, or the block would differ from
    // the style it was laid out with.
    b.form = s.form;
    b.charaSpace = s.charaSpace, b.lineSpace = s.lineSpace, b.lineSize = s.lineSize;
    b.rubyOffset = s.rubyOffset, b.rubyArrangement = s.rubyArrangement;
    b.rubyShadowColor = s.rubyShadowColor, b.rubyShadowX = s.rubyShadowX;
    b.rubyShadowY = s.rubyShadowY;
    b.tabSize = s.tabSize, b.shadowColor = s.shadowColor;
    b.shadowX = s.shadowX, b.shadowY = s.shadowY;
    std::copy(s.angles, s.angles + 3, b.angles);
    b.hyphenMode = s.hyphenMode;
    b.oidashiLimit = s.oidashiLimit, b.oikomiLimit = s.oikomiLimit;
    b.hangingLimit = s.hangingLimit;
    b.beginLine = s.beginLine, b.endLine = s.endLine, b.hanging = s.hanging;
    // The pairs hold pointers so that the assignments reach the block itself. A block just notes
    // its font's description here; the fonts for drawing are made on the text by MakeFonts.
    for (auto [to, from] : {std::pair{&b.font, &font}, std::pair{&b.rubyFont, &ruby}}) {
        to->face = from->face;
        to->size = from->size;
        to->bold = from->bold;
        to->italic = from->italic;
    }
    b.color = font.color;
    b.rubyColor = ruby.color;
    // The block's reading of the mask. It shares the layout switches with the text's mask, but has
    // 0x2, 0x20, 0x200 to 0x1000 and 0x2000 for its own reveal and wait states.
    uint32_t m = s.mask;
    b.forceViewArmed = Bit(m, 0x2);
    b.forceNewLine = Bit(m, 0x4);
    b.forceFullWidth = Bit(m, 0x8);
    b.autoLineResize = Bit(m, 0x10);
    b.forceViewInherited = Bit(m, 0x20);
    b.skipSpace = Bit(m, 0x80);
    b.proportional = Bit(m, 0x100);
    b.wait = Bit(m, 0x200);
    b.typing = Bit(m, 0x400);
    b.showAtOnce = Bit(m, 0x800);
    b.forceViewUsed = Bit(m, 0x1000);
    b.keyWaitArmed = Bit(m, 0x2000);
    b.antialias = Bit(m, 0x4000);
    b.rubyOn = Bit(m, 0x8000);
    b.rubyAntialias = Bit(m, 0x10000);
}

// Gives the text a pair of fonts and their colours. It runs before each block's layout with the
// block's fonts and once more at the end with the text's own, since each call replaces the pair
// before it.
bool MakeFonts(QVTextLayer& t, const QVSaveLoad::FontRecord& font,
               const QVSaveLoad::FontRecord& ruby) {
    if (!t.font.CreateFont(font.face, font.size, font.bold, font.italic))
        return LoadFailed("QVSaveLoad::Load(12-20) テキストレイヤーのフォント作成に失敗\n");
    t.color = font.color;
    if (!t.rubyFont.CreateFont(ruby.face, ruby.size, ruby.bold, ruby.italic))
        return LoadFailed("QVSaveLoad::Load(12-22) テキストレイヤーのルビフォント作成に失敗\n");
    t.rubyColor = ruby.color;
    return true;
}

// One glyph's saved alpha and rectangles, and its shadow's; a glyph the layout did not make (or
// a shadow it did not make) takes nothing, so a stream that names more cannot write past them.
bool LoadGlyph(QVFile& file, QVTextChar* c, const char* glyphMessage, const char* flagMessage,
               const char* shadowMessage) {
    // The values are read into locals first and handed over only if there is a glyph to take them.
    // Reading does not depend on `c`, so a null one still moves the stream past the record.
    double alpha = 0;
    VESKRECT cut, position;
    if (!Fields(file, "%d", &alpha) || !LoadVESKRECT(file, cut) || !LoadVESKRECT(file, position))
        return LoadFailed(glyphMessage);
    if (c && c->glyph) {
        c->glyph->alpha = alpha;
        c->glyph->cut = cut;
        c->glyph->position = position;
    }
    uint8_t shadow = 0;
    if (!Fields(file, "%c", &shadow)) return LoadFailed(flagMessage);
    // The shadow's values are in the file only behind a flag of 1, whether or not the layout made
    // a shadow here. What decides about reading is the flag; what decides about storing is the
    // glyph.
    if (shadow != 1) return true;
    if (!Fields(file, "%d", &alpha) || !LoadVESKRECT(file, cut) || !LoadVESKRECT(file, position))
        return LoadFailed(shadowMessage);
    if (c && c->shadow) {
        c->shadow->alpha = alpha;
        c->shadow->cut = cut;
        c->shadow->position = position;
    }
    return true;
}

// Rebuilds one text by laying its blocks out again rather than reading its pixels. The layout
// creates the glyphs, the saved alphas and rectangles are put on them, and at the end the text's
// own fonts, style and position return. Layers must be loaded before, as the text takes its two
// pictures from the index.
bool LoadText(QVFile& file, LoadIndex& index) {
    std::string name;
    if (!LoadString(file, name))
        return LoadFailed("QVSaveLoad::Load(12-6) テキストレイヤー名のロードに失敗\n");
    QVTextLayer* made = nullptr;
    if (!QVText::Create(name, 0, false, false, &made))
        return LoadFailed("QVSaveLoad::Load(12-8) テキストレイヤーの作成に失敗\n");
    QVTextLayer& t = *made;
    TextHead head;
    uint32_t id = 0, mainId = 0, shadowId = 0;
    if (!LoadTextHead(file, index, head, id, mainId, shadowId))
        return LoadFailed(
            "QVSaveLoad::Load(12-10) テキストレイヤーのデフォルト設定のロードに失敗\n");
    index.texts[id] = name;
    // Put in before the layout so that the first block starts from the saved pen and text
    // settings, and again at the end, because the blocks change them.
    head.Put(t);
    // Without a main layer the shadow's id is not looked at and the text is given no pictures.
    // With one, the shadow must exist too and be a different layer.
    if (mainId != kNoLayerId) {
        // A layer belongs to one text in one role: a damaged save naming it twice would have
        // it deleted twice when the texts are released.
        auto main = index.layers.find(mainId);
        if (main == index.layers.end() || QVText::SearchByLayer(main->second) != 0)
            return LoadFailed(
                "QVSaveLoad::Load(12-12) 不正なレイヤー ID がファイル中に含まれていた\n");
        auto shadow = index.layers.find(shadowId);
        if (shadow == index.layers.end() || shadow->second == main->second ||
            QVText::SearchByLayer(shadow->second) != 0)
            return LoadFailed(
                "QVSaveLoad::Load(12-14) 不正なレイヤー ID がファイル中に含まれていた\n");
        t.mainLayer = main->second;
        t.shadowLayer = shadow->second;
        t.hasLayers = true;
        // Its pictures stay small.
        index.smallPictures.erase(mainId);
        index.smallPictures.erase(shadowId);
    }
    uint32_t blockCount = 0;
    if (!ReadCount(file, blockCount, 100))
        return LoadFailed("QVSaveLoad::Load(12-16) テキストレイヤーの設定数のロードに失敗\n");
    // The finished blocks are gathered apart from t.blocks, because the next SetText still works
    // with the list that the layout has built up.
    std::vector<QVTextBlock> blocks;
    for (uint32_t n = 0; n < blockCount; ++n) {
        QVTextBlock b;
        BlockStyle style;
        QVSaveLoad::FontRecord font, ruby;
        if (!LoadBlockHead(file, b, style, font, ruby))
            return LoadFailed(
                "QVSaveLoad::Load(12-18) テキストレイヤーの設定データ 1 のロードに失敗\n");
        if (!Fields(file, "%i%f%i%i%i%i%i", &b.speed, &b.revealStep, &b.interval, &b.frameCounter,
                    &b.forceViewSpeed, &b.forceViewInterval, &style.mask) ||
            !QVSaveLoad::LoadQVKeyGroupSet(file, index, b.forceViewKeys) ||
            !QVSaveLoad::LoadQVKeyGroupSet(file, index, b.waitKeys))
            return LoadFailed(
                "QVSaveLoad::Load(12-26) テキストレイヤーの設定データ 3 のロードに失敗\n");
        // The block is laid out with its own fonts and switches (antialias, proportional,
        // forced breaks ...), which its whole record holds.
        if (!MakeFonts(t, font, ruby)) return false;
        style.Put(t);
        size_t before = t.blocks.size();
        if (!t.SetText(b.body, kClickWaitKeep, 1, n == 0 ? 1 : 0))
            return LoadFailed("QVSaveLoad::Load(12-24) テキストレイヤーへの文字描画に失敗\n");
        // Finds out whether SetText made a block. Usually the list has grown; for the first block
        // any entry counts, since that call may put its block in place of what was there. If none
        // was made, the saved data alone forms the block, so the number of blocks stays that of
        // the save.
        if (t.blocks.size() > before || (n == 0 && !t.blocks.empty())) {
            // A copy, as the text needs its own entry for the next layout. It keeps what the
            // layout worked out and the file does not hold, and the saved body, counts, speeds and
            // keys go over it.
            QVTextBlock laid = t.blocks.back();
            laid.body = std::move(b.body);
            laid.lineCount = b.lineCount, laid.charCount = b.charCount;
            laid.shownCount = b.shownCount;
            laid.speed = b.speed, laid.revealStep = b.revealStep, laid.interval = b.interval;
            laid.frameCounter = b.frameCounter;
            laid.forceViewSpeed = b.forceViewSpeed, laid.forceViewInterval = b.forceViewInterval;
            laid.forceViewKeys = std::move(b.forceViewKeys);
            laid.waitKeys = std::move(b.waitKeys);
            b = std::move(laid);
        }
        PutBlock(b, style, font, ruby);
        blocks.push_back(std::move(b));
    }
    uint32_t glyphs = 0;
    if (!ReadCount(file, glyphs, 41))
        return LoadFailed(
            "QVSaveLoad::Load(12-28) テキストレイヤーの切り取り・貼り付け範囲数のロードに失敗\n");
    // The saved values have no names, just their order, so the layout must have made exactly as
    // many glyphs. With 20 saved and 19 made, the alphas and rectangles would end up on the wrong
    // characters.
    if (glyphs != t.chars.size())
        return LoadFailed("QVSaveLoad::Load(12-30) テキストレイヤーの作成時に論理矛盾発生\n");
    for (QVTextChar& c : t.chars)
        if (!LoadGlyph(file, &c,
                       "QVSaveLoad::Load(12-32) "
                       "テキストレイヤーの切り取り・貼り付け範囲のロードに失敗\n",
                       "QVSaveLoad::Load(12-34) 影レイヤーフラグのロードに失敗\n",
                       "QVSaveLoad::Load(12-36) "
                       "テキストレイヤーの切り取り・貼り付け範囲のロードに失敗\n"))
            return false;
    uint32_t sets = 0;
    if (!ReadCount(file, sets, 4))
        return LoadFailed("QVSaveLoad::Load(12-38) テキストレイヤーのルビセット数のロードに失敗\n");
    if (sets != t.rubyEntries.size())
        return LoadFailed("QVSaveLoad::Load(12-40) テキストレイヤーの作成時に論理矛盾発生\n");
    for (QVRubyEntry& entry : t.rubyEntries) {
        uint32_t count = 0;
        if (!ReadCount(file, count, 41))
            return LoadFailed(
                "QVSaveLoad::Load(12-42) テキストレイヤーのルビ文字セット数のロードに失敗\n");
        // Unlike the counts above, this one may differ from the layout. With 5 saved and 3 glyphs
        // made, the last two are read and dropped; with 2 saved, the third keeps what the layout
        // gave it.
        for (uint32_t k = 0; k < count; ++k)
            if (!LoadGlyph(file, k < entry.glyphs.size() ? &entry.glyphs[k] : nullptr,
                           "QVSaveLoad::Load(12-44) "
                           "テキストレイヤーのルビの切り取り・貼り付け範囲のロードに失敗\n",
                           "QVSaveLoad::Load(12-46) 影レイヤーフラグのロードに失敗\n",
                           "QVSaveLoad::Load(12-48) "
                           "テキストレイヤーの切り取り・貼り付け範囲のロードに失敗\n"))
                return false;
    }
    // Read after the last SetText, which would otherwise move these progress values on again.
    if (!Fields(file, "%i%i%i%f%f", &t.currentBlock, &t.lineStart, &t.shownCount, &t.endX, &t.endY))
        return LoadFailed(
            "QVSaveLoad::Load(12-50) テキストレイヤーの設定データ 4 のロードに失敗\n");
    // The restored blocks replace those of the layout once no more text is laid out. Then the
    // text's own fonts and style follow, as the last block's are still set.
    t.blocks = std::move(blocks);
    if (!MakeFonts(t, head.font, head.rubyFont)) return false;
    float endX = t.endX, endY = t.endY;
    head.Put(t);
    t.endX = endX, t.endY = endY;
    // The page is composed again from the glyphs as they now are, on small pictures that grow.
    t.composed = 0;
    t.composedCount = 0;
    t.ShrinkPictures();
    return true;
}

// Reads one click-wait slot. The image is in the file only behind a flag of 1, and slot.image is
// written only if its kind is not 0. The placement, alphas and fade times follow in either case.
bool LoadClickWait(QVFile& file, const LoadIndex& index, QVClickWait& slot) {
    uint8_t flag = 0;
    if (!Fields(file, "%c", &flag))
        return LoadFailed("QVSaveLoad::Load(12-52) クリック待ちイメージフラグのロードに失敗\n");
    if (flag == 1) {
        QVImage image;
        uint8_t kind = 0;
        if (!QVSaveLoad::LoadQVImage(file, index, image, &kind))
            return LoadFailed("QVSaveLoad::Load(12-54) クリック待ちイメージのロードに失敗\n");
        if (kind != 0) slot.image = new QVImage(image);
    }
    uint8_t type = 0;
    if (!Fields(file, "%c%i%f%f%d%d%i%i", &type, &slot.playNumber, &slot.x, &slot.y,
                &slot.shownAlpha, &slot.hiddenAlpha, &slot.fadeInTime, &slot.fadeOutTime))
        return LoadFailed("QVSaveLoad::Load(12-56) クリック待ち情報のロードに失敗\n");
    slot.positionType = type;
    return true;
}

}  // namespace

// Needs the layers loaded before it, as texts take their pictures from the index. The small
// pictures may grow only after the last text: until then, a marked layer could still turn out to
// belong to a text that has not been read.
bool QVSaveLoad::LoadTexts(QVFile& file, LoadIndex& index) {
    if (!LoadDefaultStyle(file))
        return LoadFailed("QVSaveLoad::Load(12-2) デフォルトテキストのロードに失敗\n");
    uint32_t count = 0;
    if (!ReadCount(file, count, 200))
        return LoadFailed("QVSaveLoad::Load(12-4) テキスト数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n)
        if (!LoadText(file, index)) return false;
    // The empty layers no text took are whole again.
    return WholePictures(index) && LoadClickWait(file, index, QVClickWait::Slot(kClickWaitNew)) &&
           LoadClickWait(file, index, QVClickWait::Slot(kClickWaitContinue));
}

// [SECTION] text log

// The log is replaced by the saved one: the entries shown up to the save are in the file, and
// keeping those already in the log would show them twice.
bool QVSaveLoad::LoadTextLog(QVFile& file) {
    uint8_t flags = 0;
    uint32_t maxSize = 0, count = 0;
    if (!Fields(file, "%c%i", &flags, &maxSize))
        return LoadFailed("QVSaveLoad::Load(13-2) テキストログの共通設定データのロードに失敗\n");
    QVTextLog::State& log = QVTextLog::Data();
    // Cleared before the saved limit and the entries go in, and the limit is set before the first
    // Add, so the entries are added under the size that the save had.
    QVTextLog::Clear();
    log.on = flags & 0x1;
    QVTextLog::SetMaxSize(maxSize);
    if (!ReadCount(file, count, 8))
        return LoadFailed("QVSaveLoad::Load(13-4) テキストログ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string text, voice;
        if (!LoadString(file, text) || !LoadString(file, voice))
            return LoadFailed("QVSaveLoad::Load(13-6) テキストログデータのロードに失敗\n");
        if (!QVTextLog::Add(text, voice))
            return LoadFailed("QVSaveLoad::Load(13-8) テキストログの追加に失敗\n");
    }
    return true;
}
