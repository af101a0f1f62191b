// Layers: the three tables, the history, creation, changes, moves, deletion and the per-frame
// update and draw.
//
// Index
//   [SECTION] lookups and history
//   [SECTION] creation
//   [SECTION] changes and moves
//   [SECTION] deletion
//   [SECTION] frame
#include "engine/display/layer.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/display/animation.h"
#include "engine/display/text.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/select.h"
#include "engine/widgets/widgets.h"
#include "library/core/vesk3d.h"

namespace {

QVLayerState g_state;

double FramesPerSecond() {
    return static_cast<double>(QVSystem::State().frameRate);
}

// The number of frames a time in ms spans at the engine frame rate.
double TimeFrames(int32_t time) {
    return static_cast<double>(time) / 1000.0 * FramesPerSecond();
}

// True when a change over `time` ms is to be applied at once.
bool AtOnce(int32_t time) {
    return QVSystem::State().effectsOff || !(TimeFrames(time) >= 1.0);
}

// Inserts the new texture under its name at its depth and gives it the next id.
bool Insert(QVLayerHandle& out, const std::string& name, QVTexture* texture, uint32_t depth) {
    auto [it, inserted] = g_state.layers.emplace(name, texture);
    if (!inserted) {
        ReportInternalError("Insert(2) レイヤーリストへの挿入に失敗\n");
        return false;
    }
    g_state.depths.emplace(depth, it);
    g_state.ids.emplace(g_state.idCounter, it);
    if (g_state.idCounter == 0xFFFFFFFEu) {
        ReportWarning(
            "レイヤー作成数が限界に達しました\nこれ以上レイヤーを作成するとデータロード時に正しく"
            "ロードできなくなる可能性があります\n");
    } else {
        ++g_state.idCounter;
    }
    out = it;
    return true;
}

// Forgets a layer being released: records about it go, back to its creation, unless another
// layer was made from it, which keeps them and gains a release record instead.
void HistoryDeleteForRelease(QVLayerHandle handle) {
    uint32_t id = QVLayer::GetID(handle);
    if (id == kNoLayerId) {
        ReportInternalError("HistoryDeleteForRelease(2) ID が未登録のレイヤーを指定した\n");
        return;
    }
    auto& h = g_state.history;
    for (size_t n = h.size(); n-- > 0;) {
        if (h[n].firstId == id) {
            QVLayer::AddHistory(kHistRelease, "", kNoLayerId, handle->first, id, nullptr, nullptr,
                                nullptr);
            return;
        }
        if (h[n].secondId == id) {
            uint32_t kind = h[n].kind;
            h.erase(h.begin() + static_cast<ptrdiff_t>(n));
            if (kind >= kHistEmpty && kind <= kHistCopy) return;
        }
    }
}

}  // namespace

// [SECTION] lookups and history

QVLayerState& QVLayer::State() {
    return g_state;
}

QVLayerHandle QVLayer::End() {
    return g_state.layers.end();
}

bool QVLayer::Search(const std::string& name, QVLayerHandle& out) {
    out = g_state.layers.find(name);
    return out != g_state.layers.end();
}

bool QVLayer::GetAt(size_t n, QVLayerHandle& out) {
    if (n >= g_state.layers.size()) return false;
    out = std::next(g_state.layers.begin(), static_cast<ptrdiff_t>(n));
    return true;
}

uint32_t QVLayer::GetID(QVLayerHandle handle) {
    for (const auto& [id, h] : g_state.ids)
        if (h == handle) return id;
    return kNoLayerId;
}

QVLayerDepthMap::iterator QVLayer::SearchDepth(QVLayerHandle handle) {
    for (auto it = g_state.depths.begin(); it != g_state.depths.end(); ++it)
        if (it->second == handle) return it;
    return g_state.depths.end();
}

bool QVLayer::EraseID(QVLayerHandle handle) {
    for (auto it = g_state.ids.begin(); it != g_state.ids.end(); ++it) {
        if (it->second == handle) {
            g_state.ids.erase(it);
            return true;
        }
    }
    return false;
}

void QVLayer::SetNextId(uint32_t id) {
    g_state.idCounter = NextFreeId(g_state.ids, id, kNoLayerId);
}

bool QVLayer::GetHistory(size_t n, QVLayerHistoryRecord& out) {
    if (n >= g_state.history.size()) {
        ReportInternalError("QVLayer::GetHistory(2) 最大数以上の番号を指定した\n");
        return false;
    }
    out = g_state.history[n];
    return true;
}

VESKRECT QVLayer::GetPosition(QVLayerHandle handle) {
    return handle->second->position;
}

void QVLayer::SetPosition(QVLayerHandle handle, float x, float y, float w, float h) {
    handle->second->position = VESKRECT{x, y, w, h};
}

void QVLayer::SetPositionRect(QVLayerHandle handle, const VESKRECT& rect) {
    handle->second->position = rect;
}

void QVLayer::AddHistory(uint32_t kind, const std::string& firstName, uint32_t firstId,
                         const std::string& secondName, uint32_t secondId, const int32_t* firstRect,
                         const int32_t* secondRect, const int32_t* values) {
    QVLayerHistoryRecord r;
    r.kind = kind;
    r.firstName = firstName;
    r.firstId = firstId;
    r.secondName = secondName;
    r.secondId = secondId;
    if (firstRect) std::memcpy(r.firstRect, firstRect, sizeof r.firstRect);
    if (secondRect) std::memcpy(r.secondRect, secondRect, sizeof r.secondRect);
    if (values) std::memcpy(r.values, values, sizeof r.values);
    g_state.history.push_back(std::move(r));
}

// [SECTION] creation

bool QVLayer::CreateFromFileEx(QVLayerHandle& out, const std::string& name, const char* file,
                               uint32_t depth, bool useKey, uint32_t key, int32_t width,
                               int32_t height, const int32_t* source) {
    auto* texture = new QVTexture;
    if (!texture->Create(file, useKey, key, width, height, source)) {
        delete texture;
        return false;
    }
    if (!Insert(out, name, texture, depth)) {
        ReportInternalError("QVLayer::CreateFromFileEx(3) レイヤーの挿入に失敗\n");
        delete texture;
        return false;
    }
    uint32_t id = GetID(out);
    int32_t values[5] = {useKey ? 1 : 0, static_cast<int32_t>(key), static_cast<int32_t>(depth), 0,
                         0};
    if (file) {
        values[3] = source ? 1 : 0;
        AddHistory(kHistFile, file, kNoLayerId, name, id, nullptr, source, values);
    } else {
        int32_t size[4] = {0, 0, width, height};
        AddHistory(kHistEmpty, "", kNoLayerId, name, id, nullptr, size, values);
    }
    return true;
}

bool QVLayer::CreateFromFile(QVLayerHandle& out, const std::string& name, const char* file,
                             uint32_t depth, const int32_t* source, int32_t width, int32_t height) {
    if (!CreateFromFileEx(out, name, file, depth, g_state.useColorKey, g_state.colorKey, width,
                          height, source)) {
        if (!CauseKnown()) ReportInternalError("QVLayer::CreateFromFile(2) レイヤー作成に失敗\n");
        return false;
    }
    return true;
}

bool QVLayer::CreateFromLayerRect(QVLayerHandle& out, const std::string& name, QVLayerHandle source,
                                  const VESKRECT* rect, uint32_t depth) {
    // The picture is shared: one held in part (a text's, which grows its own) is made whole, so
    // that both go on drawing the same one. Should that fail, the share still draws the part.
    source->second->MakeWhole();
    auto* texture = new QVTexture;
    texture->CopyGeometry(*source->second, rect);
    if (!Insert(out, name, texture, depth)) {
        ReportInternalError("QVLayer::CreateFromLayerRect(2) レイヤーの挿入に失敗\n");
        texture->Release();
        delete texture;
        return false;
    }
    int32_t values[5] = {static_cast<int32_t>(depth), 0, 0, 0, 0};
    AddHistory(kHistRect, source->first, GetID(source), name, GetID(out), nullptr, nullptr, values);
    return true;
}

bool QVLayer::CreateFromLayer(QVLayerHandle& out, const std::string& name, QVLayerHandle source,
                              uint32_t depth, const int32_t* rect) {
    auto* texture = new QVTexture;
    const int32_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
    if (rect)
        for (int k = 0; k < 4; ++k) p[k] = rect + k;
    if (!source->second->MakeWhole() ||
        !texture->CopyFromTexture(*source->second, p[0], p[1], p[2], p[3])) {
        ReportInternalError("QVLayer::CreateFromLayerSub(2) レイヤーのコピーに失敗\n");
        ReportInternalError("QVLayer::CreateFromLayer(2) レイヤーのコピーに失敗\n");
        delete texture;
        return false;
    }
    if (!Insert(out, name, texture, depth)) {
        ReportInternalError("QVLayer::CreateFromLayer(4) レイヤーの挿入に失敗\n");
        delete texture;
        return false;
    }
    int32_t values[5] = {rect ? 1 : 0, static_cast<int32_t>(depth), 0, 0, 0};
    AddHistory(kHistCopy, source->first, GetID(source), name, GetID(out), rect, nullptr, values);
    return true;
}

bool QVLayer::CreateFromScreen(QVLayerHandle& out, const std::string& name, uint32_t depth) {
    auto* texture = new QVTexture;
    if (!texture->CopyBackBuffer()) {
        delete texture;
        return false;
    }
    if (!Insert(out, name, texture, depth)) {
        ReportInternalError("QVLayer::CreateFromScreen(2) レイヤーの挿入に失敗\n");
        delete texture;
        return false;
    }
    int32_t values[5] = {static_cast<int32_t>(depth), 0, 0, 0, 0};
    AddHistory(kHistScreen, "", kNoLayerId, name, GetID(out), nullptr, nullptr, values);
    return true;
}

// [SECTION] changes and moves

bool QVLayer::SetDepth(QVLayerHandle handle, uint32_t depth) {
    auto it = SearchDepth(handle);
    if (it == g_state.depths.end()) {
        ReportInternalError("QVLayer::SetDepth(2) 深度リストからの削除に失敗\n");
        return false;
    }
    g_state.depths.erase(it);
    g_state.depths.emplace(depth, handle);
    int32_t values[5] = {static_cast<int32_t>(depth), 0, 0, 0, 0};
    AddHistory(kHistDepth, "", kNoLayerId, handle->first, GetID(handle), nullptr, nullptr, values);
    return true;
}

bool QVLayer::ColorFill(QVLayerHandle handle, const int32_t* rect, uint32_t argb, bool record) {
    QVTexture& t = *handle->second;
    bool ok = rect ? t.FillRect(argb, rect, rect + 1, rect + 2, rect + 3)
                   : t.FillRect(argb, nullptr, nullptr, nullptr, nullptr);
    if (!ok) {
        ReportInternalError("QVLayer::ColorFill(2) 塗りつぶしに失敗\n");
        return false;
    }
    if (record) {
        int32_t values[5] = {rect ? 1 : 0, static_cast<int32_t>(argb), 0, 0, 0};
        AddHistory(kHistFill, "", kNoLayerId, handle->first, GetID(handle), nullptr, rect, values);
    }
    return true;
}

bool QVLayer::Backup(QVLayerHandle handle, bool replace) {
    int32_t values[5] = {replace ? 1 : 0, 0, 0, 0, 0};
    AddHistory(kHistBackup, "", kNoLayerId, handle->first, GetID(handle), nullptr, nullptr, values);
    return handle->second->Backup(replace);
}

bool QVLayer::Restore(QVLayerHandle handle) {
    AddHistory(kHistRestore, "", kNoLayerId, handle->first, GetID(handle), nullptr, nullptr,
               nullptr);
    return handle->second->Restore();
}

void QVLayer::Rotate(QVLayerHandle handle, int32_t degrees, int32_t time, bool loop) {
    QVTexture& t = *handle->second;
    // 65535 / 360 units a degree, as the angle read-back divides by the same.
    // Reduced in 64 bits: a large turn is more units than 32 bits hold.
    const auto units = static_cast<int64_t>(static_cast<double>(degrees) * 182.04166666666666);
    const auto amount = static_cast<int32_t>(units % 65536);
    auto move = std::make_unique<QVRotateMove>();
    if (AtOnce(time)) {
        move->step = amount;
        move->frames = 1;
    } else {
        move->step = amount / TimeFrames(time);
        move->frames = static_cast<uint32_t>(TimeFrames(time));
    }
    move->target = t.angle + amount;
    move->loop = loop;
    t.rotate = std::move(move);
}

void QVLayer::MoveAlpha(QVTexture& texture, int32_t time, double from, double to) {
    if (AtOnce(time)) {
        texture.alphaMove.reset();
        texture.alpha = to;
        return;
    }
    texture.alpha = from;
    texture.StartMoveAlpha((to - from) / TimeFrames(time), to);
}

namespace {

// Per-frame steps from `current` to `target` over `time`; 0 where a component stays.
void RectSteps(const VESKRECT& current, const VESKRECT& target, int32_t time, float step[4]) {
    const float from[4] = {current.x, current.y, current.w, current.h};
    const float to[4] = {target.x, target.y, target.w, target.h};
    for (int k = 0; k < 4; ++k)
        step[k] =
            from[k] == to[k] ? 0.0f : static_cast<float>((to[k] - from[k]) / TimeFrames(time));
}

}  // namespace

void QVLayer::MovePosition(QVLayerHandle handle, int32_t time, const VESKRECT& target) {
    QVTexture& t = *handle->second;
    if (AtOnce(time)) {
        t.positionMove.reset();
        t.position = target;
        return;
    }
    float step[4];
    RectSteps(t.position, target, time, step);
    t.StartMovePosition(step, target);
}

void QVLayer::MoveCut(QVLayerHandle handle, int32_t time, const VESKRECT& target) {
    QVTexture& t = *handle->second;
    if (AtOnce(time)) {
        t.cutMove.reset();
        t.cut = target;
        return;
    }
    float step[4];
    RectSteps(t.cut, target, time, step);
    t.StartMoveCut(step, target);
}

// [SECTION] deletion

void QVLayer::Delete(QVLayerHandle handle, bool textLayer, bool record) {
    // A text object's layers go only with the text itself.
    if (!textLayer && QVText::SearchByLayer(handle) != 0) return;
    if (record) HistoryDeleteForRelease(handle);
    // Nothing may go on naming the layer: animations over it stop, pictures naming it go.
    const void* entry = &*handle;
    QVAnimation::DetachLayer(handle);
    QVBar::ClearImage(entry, true);
    QVButton::ClearImage(entry, true);
    QVSelectMgr::ClearImage(entry, true);
    QVSystem::ResetMousePointer(entry, true);
    QVClickWait::ClearImage(entry, true);
    auto depth = SearchDepth(handle);
    if (depth == g_state.depths.end())
        ReportInternalError("QVLayer::Delete(2) 削除に失敗\n");
    else
        g_state.depths.erase(depth);
    EraseID(handle);
    // A picture shared with rectangle layers is counted, so it goes with its last user.
    QVTexture* texture = handle->second;
    texture->Release();
    delete texture;
    g_state.layers.erase(handle);
}

// [SECTION] frame

bool QVLayer::Execute(bool& mayRead) {
    for (auto& [name, texture] : g_state.layers) texture->Execute();
    mayRead = true;
    QVTexture* screens[2] = {g_state.beforeScreen, g_state.afterScreen};
    if (!screens[0] && !screens[1]) return true;
    for (QVTexture* t : screens) {
        if (!t) continue;
        t->Execute();
        if (t->IsMoving()) mayRead = false;
    }
    // A finished transition ends unless screen_start_effect holds its pictures.
    if (!g_state.holdScreenEffect && mayRead && !StopScreenEffect()) {
        ReportInternalError("QVLayer::Execute(2) スクリーンエフェクトの終了に失敗\n");
        return false;
    }
    return true;
}

void QVLayer::Draw() {
    if (!Vesk3D::BeginScene()) return;
    // A text is composed into its main layer at that layer's depth; its shadow layer is drawn
    // by the text, never on its own.
    for (auto& [depth, handle] : g_state.depths) {
        QVTextLayer* text = nullptr;
        switch (QVText::SearchByLayer(handle, &text)) {
            case 1:
                text->Draw();
                break;
            case 2:
                break;
            default:
                handle->second->Draw();
                break;
        }
    }
    if (g_state.beforeScreen) g_state.beforeScreen->Draw();
    if (g_state.afterScreen) g_state.afterScreen->Draw();
    Vesk3D::EndScene();
}

void QVLayer::ReleaseAll(bool report) {
    for (auto it = g_state.layers.begin(); it != g_state.layers.end();) {
        auto next = std::next(it);
        if (report) WriteLeftover("レイヤー", it->first);
        // A text's layers are its own: they go with the text, which still draws them.
        Delete(it, false, false);
        it = next;
    }
    for (QVTexture** t : {&g_state.beforeScreen, &g_state.afterScreen}) {
        if (!*t) continue;
        (*t)->Release();
        delete *t;
        *t = nullptr;
    }
    g_state.history.clear();
    // The layers of texts still there keep their depths and ids, and no new layer takes one.
    if (g_state.layers.empty()) {
        g_state.depths.clear();
        g_state.ids.clear();
        g_state.idCounter = 0;
    }
#ifdef QV_RELEASE
    if (report) CloseImagePack();  // the end of the run: no picture is made any more
#endif
}

void QVLayer::ResetForBegin() {
    g_state.idCounter = 0;
    g_state.useColorKey = false;
    g_state.holdScreenEffect = false;
    g_state.beforeScreen = nullptr;
    g_state.afterScreen = nullptr;
}

bool ClearLayer() {
    for (auto it = g_state.layers.begin(); it != g_state.layers.end();) {
        auto next = std::next(it);
        QVLayer::Delete(it, false, true);
        it = next;
    }
    return true;
}
