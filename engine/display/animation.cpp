// Animations: the tables, creation, playing, moving, the per-frame update and deletion.
//
// Index
//   [SECTION] tables
//   [SECTION] creation
//   [SECTION] playing and moving
//   [SECTION] frame
//   [SECTION] deletion
#include "engine/display/animation.h"

#include <cmath>

#include "engine/display/text_layer.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/select.h"
#include "engine/widgets/widgets.h"

namespace {

// Erasing or adding one std::map entry leaves the iterators of the others valid, so the id table
// and callers can keep handles into this map.
QVAnimationMap g_table;
QVAnimationIdMap g_ids;
// The id the next Insert hands out; SetNextId moves it before an insertion that needs a particular
// id.
uint32_t g_idCounter = 0;

// Enters a finished record under its name and the next id.
bool Insert(const std::string& name, std::unique_ptr<QVAnimationRecord>& record,
            QVAnimationHandle& out, const char* failure) {
    // The entry goes in with a null record first, so on a duplicate name the caller's record has
    // not been moved from.
    auto [it, inserted] = g_table.emplace(name, nullptr);
    if (!inserted) {
        ReportInternalError(failure);
        return false;
    }
    it->second = std::move(record);
    // The counter stops here, which keeps the increment from ever reaching kNoAnimationId. If this
    // id is already held, emplace changes nothing and the new animation has no entry in the id
    // table.
    if (g_idCounter == 0xFFFFFFFEu) {
        ReportWarning(
            "アニメーション作成数が限界に達しました\nこれ以上アニメーションを作成するとデータロード"
            "時に正しくロードできなくなる可能性があります\n");
        g_ids.emplace(g_idCounter, it);
    } else {
        g_ids.emplace(g_idCounter++, it);
    }
    out = it;
    return true;
}

}  // namespace

bool QVAnimationRecord::HasLayer() const {
    return layer != QVLayer::End();
}

// [SECTION] tables

QVAnimationMap& QVAnimation::Table() {
    return g_table;
}

QVAnimationIdMap& QVAnimation::Ids() {
    return g_ids;
}

QVAnimationHandle QVAnimation::End() {
    return g_table.end();
}

bool QVAnimation::Search(const std::string& name, QVAnimationHandle& out) {
    out = g_table.find(name);
    return out != g_table.end();
}

// Counts in name order and walks the map from its start, so the cost grows with n.
bool QVAnimation::GetAt(size_t n, QVAnimationHandle& out) {
    if (n >= g_table.size()) return false;
    out = std::next(g_table.begin(), static_cast<ptrdiff_t>(n));
    return true;
}

uint32_t QVAnimation::GetID(QVAnimationHandle handle) {
    // The table is keyed by id, so the way back from a handle is a linear scan.
    for (const auto& [id, h] : g_ids)
        if (h == handle) return id;
    return kNoAnimationId;
}

// [SECTION] creation

void QVAnimation::SetFrames(QVAnimationRecord& record, QVLayerHandle layer,
                            const QVAnimationFrames& frames) {
    record.layer = layer;
    record.frames = frames;
    // The layer and lists are stored even when nothing can be shown; this test guards the
    // dereference of the layer and the access to entry 0.
    if (!record.HasLayer() || record.Count() == 0) return;
    QVLayer::SetPositionRect(layer, frames.positions[0]);
    QVLayer::MovePosition(layer, 0, frames.positions[0]);
    layer->second->cut = frames.cuts[0];
}

bool QVAnimation::Create(const std::string& name, QVAnimationHandle& out, QVLayerHandle layer,
                         const char* file, uint32_t depth, const QVAnimationFrames& frames) {
    auto record = std::make_unique<QVAnimationRecord>();
    // HasLayer compares with QVLayer::End(), so a record without a layer must hold that value and
    // not a default-constructed iterator.
    record->layer = QVLayer::End();
    // Tested before any layer is made, so a duplicate name does not leave a new layer behind
    // without an animation.
    if (g_table.count(name)) {
        ReportInternalError("QVAnimation::Create(8) アニメの挿入に失敗\n");
        return false;
    }
    if (file) {
        std::string internal;
        if (!QVSystem::GetOriginalString(internal)) {
            ReportInternalError("QVAnimation::Create(4) オリジナル名の取得に失敗\n");
            return false;
        }
        if (!QVLayer::CreateFromFile(layer, internal, file, depth, nullptr, 0, 0)) {
            ReportInternalError("QVAnimation::Create(6) レイヤー作成に失敗\n");
            return false;
        }
        record->ownsLayer = true;
    }
    SetFrames(*record, layer, frames);
    return Insert(name, record, out, "QVAnimation::Create(8) アニメの挿入に失敗\n");
}

bool QVAnimation::CreateFromAnimationRect(const std::string& name, QVAnimationHandle source,
                                          QVAnimationHandle& out, const VESKRECT* rect) {
    const QVAnimationRecord& from = *source->second;
    if (g_table.count(name)) {
        ReportInternalError("QVAnimation::CreateFromAnimationRect(8) アニメの挿入に失敗\n");
        return false;
    }
    std::string internal;
    if (!QVSystem::GetOriginalString(internal)) {
        ReportInternalError("QVAnimation::CreateFromAnimationRect(4) オリジナル名の取得に失敗\n");
        return false;
    }
    QVLayerHandle layer;
    // A source without a layer gives the same end value as a failed depth search, so the one test
    // below covers both and runs before depth->first is read.
    auto depth = from.HasLayer() ? QVLayer::SearchDepth(from.layer) : QVLayer::State().depths.end();
    if (depth == QVLayer::State().depths.end() ||
        !QVLayer::CreateFromLayerRect(layer, internal, from.layer, rect, depth->first)) {
        ReportInternalError(
            "QVAnimation::CreateFromAnimationRect(6) アニメレイヤーのコピーに失敗\n");
        return false;
    }
    // The copy also takes the frame lists, current frame, passes left, running move and playing
    // flag. With the timer at 0, a copy of a source playing frame 2 of 5 steps to frame 3 on its
    // first update, however long the source still has to wait.
    auto record = std::make_unique<QVAnimationRecord>(from);
    record->layer = layer;
    record->ownsLayer = true;
    record->timer = 0;
    return Insert(name, record, out,
                  "QVAnimation::CreateFromAnimationRect(8) アニメの挿入に失敗\n");
}

// [SECTION] playing and moving

void QVAnimation::Play(QVAnimationRecord& record, uint32_t plays, int32_t fadeTime) {
    if (!record.HasLayer() || record.Count() == 0) return;
    QVTexture& t = *record.layer->second;
    t.position = record.frames.positions[0];
    t.cut = record.frames.cuts[0];
    record.timer = 0;
    record.current = 0;
    record.plays = plays;
    record.stopAtEnd = false;
    record.playing = true;
    QVLayer::MoveAlpha(t, fadeTime, 0.0, 255.0);
}

void QVAnimation::MovePosition(QVAnimationHandle handle, int32_t time, const VESKRECT& target) {
    MovePositionSub(*handle->second, time, target);
}

// Works out a step per update for each side of the rectangle and leaves the stepping to
// ExecuteOne. From x 100 to 400 in 500 ms at 60 updates a second, the step is 10 and the length
// 30: 29 updates reach 390 and the last sets 400.
void QVAnimation::MovePositionSub(QVAnimationRecord& record, int32_t time, const VESKRECT& target) {
    if (record.Count() == 0) return;
    const VESKRECT& c = record.frames.positions[record.current];
    const float from[4] = {c.x, c.y, c.w, c.h};
    const float to[4] = {target.x, target.y, target.w, target.h};
    const double frames =
        static_cast<double>(time) / 1000.0 * static_cast<double>(QVSystem::State().frameRate);
    float delta[4];
    uint32_t length = 0;
    bool found = false;
    for (int k = 0; k < 4; ++k) {
        float diff = to[k] - from[k];
        if (diff == 0.0f) {
            delta[k] = 0.0f;
            continue;
        }
        // Time 0 would make the divisor 0; using the whole difference gives a length of 1, so the
        // next update lands on the target.
        delta[k] = time == 0 ? diff : static_cast<float>(diff / frames);
        // Each differing side takes the same time, so the first one found sets the length for all
        // four.
        if (!found) {
            found = true;
            double n = std::fabs(static_cast<double>(diff) / static_cast<double>(delta[k]));
            // A double too large for uint32_t has no defined conversion, hence the cap; the
            // fraction is dropped.
            length = n < 4294967295.0 ? static_cast<uint32_t>(n) : 0xFFFFFFFFu;
        }
    }
    // Leaves before the record is touched, so a move already under way goes on. At 60 updates a
    // second, 10 ms is 0.6 of an update and ends here.
    if (!found || length == 0) return;
    for (int k = 0; k < 4; ++k) record.moveDelta[k] = delta[k];
    record.moveTarget = target;
    record.moveFrames = length;
}

// [SECTION] frame

void QVAnimation::ExecuteOne(QVAnimationRecord& r) {
    if (!r.HasLayer() || r.Count() == 0) return;
    auto& positions = r.frames.positions;
    // Runs ahead of the playing test, so a move goes on while the animation is paused or stopped.
    if (r.moveFrames != 0) {
        if (--r.moveFrames == 0) {
            // Until now the frames kept their offsets from each other; the last update gives them
            // all the same rectangle, which also removes rounding error from the added steps.
            for (VESKRECT& p : positions) p = r.moveTarget;
        } else {
            for (VESKRECT& p : positions) {
                p.x += r.moveDelta[0];
                p.y += r.moveDelta[1];
                p.w += r.moveDelta[2];
                p.h += r.moveDelta[3];
            }
        }
        r.layer->second->position = positions[r.current];
    }
    if (!r.playing) return;
    // The update that shows a frame sets the timer, so a duration of 2 keeps it for three updates:
    // the one that shows it and two that count down.
    if (r.timer != 0) {
        --r.timer;
        return;
    }
    if (++r.current == r.Count()) {
        // A requested stop comes before the pass count and leaves it unchanged. Otherwise plays 2
        // becomes 1 after the first pass and 0 after the second, which ends playing, while 0 is
        // never decremented.
        if (r.stopAtEnd) {
            r.playing = false;
        } else if (r.plays != 0 && --r.plays == 0) {
            r.playing = false;
        }
        r.current = 0;
        r.stopAtEnd = false;
    }
    // After the final pass current is already 0, but the layer keeps the last frame's picture
    // because nothing below runs.
    if (!r.playing) return;
    r.timer = r.frames.durations[r.current];
    QVLayer::MovePosition(r.layer, static_cast<int32_t>(r.frames.moveTimes[r.current]),
                          positions[r.current]);
    r.layer->second->cut = r.frames.cuts[r.current];
}

void QVAnimation::Execute() {
    for (auto& [name, record] : g_table) ExecuteOne(*record);
}

// [SECTION] deletion

void QVAnimation::Delete(QVAnimationHandle handle) {
    // The id entry holds this handle, so it must go while the handle is still valid.
    for (auto it = g_ids.begin(); it != g_ids.end(); ++it) {
        if (it->second == handle) {
            g_ids.erase(it);
            break;
        }
    }
    // The address of the map entry is what identifies the animation to the widgets, so they have
    // to drop it before the erase below frees it.
    const void* entry = &*handle;
    QVBar::ClearImage(entry, false);
    QVButton::ClearImage(entry, false);
    QVSelectMgr::ClearImage(entry, false);
    QVSystem::ResetMousePointer(entry, false);
    QVClickWait::ClearImage(entry, false);
    // The layer of an animation made from a file has no other user: it goes too, so that a
    // released animation leaves no picture on the screen.
    QVAnimationRecord& r = *handle->second;
    // Copied out because the record dies with the erase. The layer is deleted last, when this
    // animation is no longer in the table that DetachLayer walks; a layer that is not owned stays.
    QVLayerHandle own = r.ownsLayer ? r.layer : QVLayer::End();
    r.layer = QVLayer::End();
    g_table.erase(handle);
    if (own != QVLayer::End()) QVLayer::Delete(own, false, true);
}

void QVAnimation::ReleaseAll(bool report) {
    for (auto it = g_table.begin(); it != g_table.end();) {
        // Delete invalidates the current iterator, so the following one is taken first.
        auto next = std::next(it);
        if (report) WriteLeftover("アニメーション", it->first);
        Delete(it);
        it = next;
    }
    g_ids.clear();
}

void QVAnimation::ResetIdCounter() {
    g_idCounter = 0;
}

void QVAnimation::SetNextId(uint32_t id) {
    g_idCounter = NextFreeId(g_ids, id, kNoAnimationId);
}

void QVAnimation::DetachLayer(QVLayerHandle layer) {
    for (auto& [name, record] : g_table) {
        if (record->layer != layer) continue;
        record->layer = QVLayer::End();
        // With ownership dropped, a later Delete does not try to delete the layer a second time.
        // The playing flag stays, but ExecuteOne does nothing without a layer.
        record->ownsLayer = false;
    }
}
