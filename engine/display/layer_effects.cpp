// Pixel effects on layers and the screen transitions: times in ms turned into per-frame steps,
// the texture effects started on a layer's picture or on the two screen pictures, each change
// recorded in the layer history, and the replay of those records.
//
// Index
//   [SECTION] helpers
//   [SECTION] layer effects
//   [SECTION] screen pictures
//   [SECTION] transitions
//   [SECTION] replay
#include <cmath>
#include <cstring>

#include "engine/display/layer.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "shared/path_resolver.h"

namespace {

// [SECTION] helpers

// The last %s is the line that says why, when the loader knew (CauseLine).
const char kBadName[] =
    "\"%s\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n%s";

bool IsFullPath(const std::string& name) {
    return !name.empty() && (name[0] == '\\' || name[0] == '/');
}

// The image file of a mapping: a name as a command gives it is taken under the image path, a
// full path (what the history keeps, see MappingSource) as it is.
bool MappingFile(const std::string& name, std::string& full) {
    return QVFuncSet::GetFullPath(full, name.c_str(),
                                  IsFullPath(name) ? "" : QVSystem::GetImagePath().c_str());
}

// What a mapping's history record names: its layer, or its image file by the full path, so that
// a replay after the image path has moved (a load) maps from the same file.
std::string MappingSource(const std::string& name) {
    QVLayerHandle layer;
    std::string full;
    if (QVLayer::Search(name, layer) || IsFullPath(name) ||
        !QVPath::FullPath(QVSystem::GetImagePath() + name, &full))
        return name;
    return full;
}

double TimeFrames(int32_t time) {
    return static_cast<double>(time) / 1000.0 * static_cast<double>(QVSystem::State().frameRate);
}

// A time that gives no whole frame, or the effect-off switch: the change in one step.
bool AtOnce(int32_t time) {
    return QVSystem::State().effectsOff || !(TimeFrames(time) >= 1.0);
}

// The per-frame step of `change` over `time`.
float Step(double change, int32_t time) {
    return static_cast<float>(AtOnce(time) ? change : change / TimeFrames(time));
}

uint32_t IdOf(QVLayerHandle h) {
    return QVLayer::GetID(h);
}

void Record(uint32_t kind, const std::string& firstName, uint32_t firstId, QVLayerHandle layer,
            const int32_t* firstRect, const int32_t* secondRect, const int32_t* values) {
    if (layer == QVLayer::End())
        QVLayer::AddHistory(kind, firstName, firstId, "", kNoLayerId, firstRect, secondRect,
                            values);
    else
        QVLayer::AddHistory(kind, firstName, firstId, layer->first, IdOf(layer), firstRect,
                            secondRect, values);
}

void RecordScreen(uint32_t kind, const int32_t* firstRect, const int32_t* secondRect,
                  const int32_t* values, const std::string& firstName = "") {
    Record(kind, firstName, kNoLayerId, QVLayer::End(), firstRect, secondRect, values);
}

void DeleteTexture(QVTexture*& t) {
    if (!t) return;
    t->Release();
    delete t;
    t = nullptr;
}

// Half the diagonal of the render texture (the power-of-two size over the window): a radius
// that leaves no part of the screen outside the circle.
int32_t CoveringRadius() {
    const auto& s = QVSystem::State();
    auto pow2 = [](int32_t v) {
        uint32_t p = 1;
        while (p < static_cast<uint32_t>(v > 0 ? v : 1) && p < 0x80000000u) p <<= 1;
        return static_cast<double>(p);
    };
    double w = pow2(s.width), h = pow2(s.height);
    return static_cast<int32_t>(std::sqrt(w * w + h * h) * 0.5);
}

// The effect-off switch, or a time shorter than a frame, runs a transition in one frame.
int32_t TransitionTime(int32_t time) {
    return AtOnce(time) ? 0 : time;
}

// The alpha step of a fade over `time` (the whole 255 for 0).
float FadeStep(int32_t time) {
    return time == 0 ? 255.0f : static_cast<float>(255.0 / TimeFrames(time));
}

// Every transition shows its pictures from now on and, but the fade, ends by itself.
void BeginTransition(bool keepHold) {
    if (!keepHold) QVLayer::State().holdScreenEffect = false;
    QVSystem::State().present = true;
}

}  // namespace

// [SECTION] layer effects

bool QVLayer::ColorReverse(QVLayerHandle handle, const int32_t* rect, int32_t time) {
    uint32_t total = AtOnce(time) ? 0 : static_cast<uint32_t>(TimeFrames(time));
    if (!handle->second->ColorReverse(nullptr, rect, total)) {
        ReportInternalError("QVLayer::ColorReverse(2) 色反転に失敗\n");
        return false;
    }
    int32_t values[5] = {rect ? 1 : 0, time, 0, 0, 0};
    Record(kHistColorReverse, "", kNoLayerId, handle, nullptr, rect, values);
    return true;
}

bool QVLayer::SetAlphaMask(QVLayerHandle handle, QVLayerHandle mask, const std::string& name) {
    QVTexture& t = *handle->second;
    // The name given: empty with a mask layer, the file's path otherwise.
    t.maskName = name;
    bool ok;
    if (mask != End()) {
        ok = mask->second->MakeWhole() && t.SetAlphaMask(mask->second->image);
    } else {
#ifdef QV_RELEASE
        VTEXTURE file = CreateTextureFromPack(name.c_str(), kEngineFormat, 0);
        if (!file) {
            ReportInternalError("QVLayer::SetAlphaMask(1)\n");
            return false;
        }
#else
        VTEXTURE file = VeskTexture::CreateFromFile(name.c_str(), kEngineFormat, 0);
        if (!file) return false;
#endif
        ok = t.SetAlphaMask(file);
        VeskTexture::Release(file);
    }
    if (!ok) {
        ReportInternalError("QVLayer::SetAlphaMask(2) アルファマスク設定に失敗\n");
        return false;
    }
    if (mask != End())
        Record(kHistAlphaMask, mask->first, IdOf(mask), handle, nullptr, nullptr, nullptr);
    else
        Record(kHistAlphaMask, name, kNoLayerId, handle, nullptr, nullptr, nullptr);
    return true;
}

bool QVLayer::StartMosaic(QVLayerHandle handle, const int32_t rect[4], int32_t blockW,
                          int32_t blockH, int32_t time) {
    // From single pixels up to the block size.
    if (!handle->second->StartMosaic(1, 1, Step(blockW, time), Step(blockH, time), blockW, blockH,
                                     rect[0], rect[1], rect[2], rect[3])) {
        ReportInternalError("QVLayer::StartMosaic(2) モザイク開始に失敗\n");
        return false;
    }
    int32_t second[4] = {blockW, blockH, time, 0};
    Record(kHistMosaic, "", kNoLayerId, handle, rect, second, nullptr);
    return true;
}

bool QVLayer::StartBlur(QVLayerHandle handle, const int32_t rect[4], int32_t strength,
                        int32_t time) {
    if (!handle->second->StartBlur(1, Step(strength, time), strength, rect[0], rect[1], rect[2],
                                   rect[3])) {
        ReportInternalError("QVLayer::StartBlur(2) ぼかし開始に失敗\n");
        return false;
    }
    int32_t second[4] = {strength, time, 0, 0};
    Record(kHistBlur, "", kNoLayerId, handle, rect, second, nullptr);
    return true;
}

bool QVLayer::ExeMapping(QVTexture& texture, const std::string& name, const int32_t rect[4],
                         int32_t total, int32_t fade) {
    float levelStep = 255.0f;
    uint32_t alphaStep = 255;
    if (!QVSystem::State().effectsOff) {
        // A fade longer than the whole time leaves no time for the level: it rises at once.
        double rise = TimeFrames(total - fade);
        if (total > fade && rise > 0.0) levelStep = static_cast<float>(255.0 / rise);
        double fading = TimeFrames(fade);
        if (fade > 0 && fading > 0.0) {
            double a = 255.0 / fading;
            alphaStep = a >= 1.0 ? static_cast<uint32_t>(a < 255.0 ? a : 255.0) : 1;
        }
    }
    QVLayerHandle source;
    bool ok;
    if (Search(name, source)) {
        ok = source->second->MakeWhole() &&
             texture.StartMapping(source->second->image, levelStep, alphaStep, rect[0], rect[1],
                                  rect[2], rect[3]);
    } else {
        std::string full;
        if (!MappingFile(name, full)) return false;
        QVTexture map;
        if (!map.Create(full.c_str(), false, 0, 0, 0)) {
            ReportErrorAt("QVLayer::ExeMapping(1)", kBadName, name.c_str(), CauseLine().c_str());
            return false;
        }
        ok = texture.StartMapping(map.image, levelStep, alphaStep, rect[0], rect[1], rect[2],
                                  rect[3]);
    }
    if (!ok) {
        ReportInternalError("QVLayer::ExeMapping(4) マッピング開始に失敗\n");
        return false;
    }
    // All at once: the next frame takes every pixel and ends.
    if (levelStep == 255.0f && alphaStep == 255) texture.mapping->frames = 0;
    return true;
}

bool QVLayer::StartMappingSub(QVLayerHandle handle, const std::string& name, const int32_t rect[4],
                              int32_t total, int32_t fade) {
    if (!ExeMapping(*handle->second, name, rect, total, fade)) {
        ReportInternalError("QVLayer::StartMappingSub(2) マッピング実行に失敗\n");
        ReportInternalError("QVLayer::StartMapping(2) マッピング実行に失敗\n");
        return false;
    }
    // A source layer is recorded by id too: released later, it keeps the records that make it,
    // so a replay of the history still finds the picture this mapping was made from.
    QVLayerHandle source;
    uint32_t sourceId = Search(name, source) ? IdOf(source) : kNoLayerId;
    int32_t values[5] = {total, fade, 0, 0, 0};
    Record(kHistMapping, MappingSource(name), sourceId, handle, rect, nullptr, values);
    return true;
}

bool QVLayer::StopMosaic(QVLayerHandle handle) {
    if (!handle->second->EndMosaic())
        ReportWarning("停止しようとしたレイヤーでモザイク処理は実行していません\n");
    return true;
}

bool QVLayer::StopBlur(QVLayerHandle handle) {
    if (!handle->second->EndBlur())
        ReportWarning("停止しようとしたレイヤーでぼかし処理は実行していません\n");
    return true;
}

bool QVLayer::StopMapping(QVLayerHandle handle) {
    if (!handle->second->EndMapping())
        ReportWarning("停止しようとしたレイヤーでマッピング処理は実行していません\n");
    return true;
}

void QVLayer::StopQuake(QVLayerHandle handle) {
    handle->second->EndQuake();
}

// [SECTION] screen pictures

bool QVLayer::StartScreenEffectSub() {
    auto& st = State();
    DeleteTexture(st.beforeScreen);
    auto* t = new QVTexture;
    if (!t->CopyBackBuffer()) {
        t->Release();
        delete t;
        ReportInternalError("QVLayer::StartScreenEffectSub(2) バックバッファのコピーに失敗\n");
        return false;
    }
    st.beforeScreen = t;
    // From now on frames are drawn but not shown: the window keeps the old screen.
    QVSystem::State().present = false;
    return true;
}

bool QVLayer::StartScreenEffect() {
    if (!StartScreenEffectSub()) return false;
    RecordScreen(kHistScreenStart, nullptr, nullptr, nullptr);
    State().holdScreenEffect = true;
    return true;
}

bool QVLayer::SetAftScreen() {
    auto& st = State();
    DeleteTexture(st.afterScreen);
    auto* t = new QVTexture;
    if (!t->CopyBackBuffer()) {
        t->Release();
        delete t;
        ReportInternalError("SetAftScreen(2) バックバッファコピーに失敗\n");
        return false;
    }
    st.afterScreen = t;
    return true;
}

void QVLayer::SetScreenAlpha(double before, double after) {
    const auto& s = QVSystem::State();
    VESKRECT whole{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    auto& st = State();
    if (st.beforeScreen) {
        st.beforeScreen->position = whole;
        st.beforeScreen->alpha = before;
    }
    if (st.afterScreen) {
        st.afterScreen->position = whole;
        st.afterScreen->alpha = after;
    }
}

void QVLayer::DropScreenPictures() {
    auto& st = State();
    DeleteTexture(st.beforeScreen);
    DeleteTexture(st.afterScreen);
}

bool QVLayer::StopScreenEffect() {
    DropScreenPictures();
    auto& h = State().history;
    for (size_t n = h.size(); n-- > 0;) {
        if (h[n].kind == kHistScreenStart) {
            h.erase(h.begin() + static_cast<ptrdiff_t>(n));
            break;
        }
    }
    return true;
}

// [SECTION] transitions

bool QVLayer::ScreenFade(int32_t time) {
    BeginTransition(true);
    const int32_t given = time;
    time = TransitionTime(time);
    SetScreenAlpha(255.0, 0.0);
    if (QVTexture* t = State().beforeScreen) {
        if (time == 0)
            t->alpha = 0.0;
        else
            t->StartMoveAlpha(-255.0 / TimeFrames(time), 0.0);
    }
    int32_t values[5] = {given, 0, 0, 0, 0};
    RecordScreen(kHistScreenFade, nullptr, nullptr, values);
    return true;
}

namespace {

// The alphas of a circle or wave: both pictures shown, or with the fade flag the new screen
// fading in over the old (in) or the old fading out over the new (out); at once for a time of 0.
void SetFadeAlphas(bool in, int32_t time, bool fade) {
    auto& st = QVLayer::State();
    if (!fade) {
        QVLayer::SetScreenAlpha(255.0, 255.0);
    } else if (in) {
        QVLayer::SetScreenAlpha(255.0, time == 0 ? 255.0 : 0.0);
        if (st.afterScreen && time != 0) st.afterScreen->StartMoveAlpha(FadeStep(time), 255.0);
    } else {
        QVLayer::SetScreenAlpha(time == 0 ? 0.0 : 255.0, 255.0);
        if (st.beforeScreen && time != 0) st.beforeScreen->StartMoveAlpha(-FadeStep(time), 0.0);
    }
}

// The circle on one picture: kind 18 closes a hole on the after-screen, 19 opens one in the
// before-screen; a radius of 0 where the hole is widest means one that covers the screen.
bool ScreenCircleSub(QVTexture* picture, uint32_t kind, int32_t cx, int32_t cy, int32_t srx,
                     int32_t sry, int32_t erx, int32_t ery, int32_t time, bool fade) {
    if (kind == kHistCircleIn && (srx == 0 || sry == 0)) srx = sry = CoveringRadius();
    if (kind == kHistCircleOut && (erx == 0 || ery == 0)) erx = ery = CoveringRadius();
    double f = time == 0 ? 1.0 : TimeFrames(time);
    float sx = static_cast<float>((erx - srx) / f), sy = static_cast<float>((ery - sry) / f);
    if (picture && !picture->StartCircle(cx, cy, srx, sry, sx, sy, erx, ery, 0, 0, 0, 0)) {
        ReportInternalError("QVLayer::ScreenCircleSub(2) サークル開始に失敗\n");
        return false;
    }
    if (picture && time == 0) picture->circle->frames = 0;
    SetFadeAlphas(kind == kHistCircleIn, time, fade);
    return true;
}

bool ScreenWave(QVTexture* picture, uint32_t kind, const int32_t start[3], const int32_t end[3],
                int32_t time, bool fade) {
    double f = time == 0 ? 1.0 : TimeFrames(time);
    float step[3];
    for (int k = 0; k < 3; ++k) step[k] = static_cast<float>((end[k] - start[k]) / f);
    if (picture && !picture->StartWave(start[0], start[1], start[2], step, end, 0, 0, 0, 0)) {
        ReportInternalError("QVLayer::ScreenWave(2) ウェーブ開始に失敗\n");
        return false;
    }
    if (picture && time == 0) picture->wave->frames = 0;
    SetFadeAlphas(kind == kHistWaveIn, time, fade);
    return true;
}

bool ScreenMosaic(QVTexture* picture, int32_t fromW, int32_t fromH, int32_t toW, int32_t toH,
                  int32_t time) {
    double f = time == 0 ? 1.0 : TimeFrames(time);
    if (picture &&
        !picture->StartMosaic(fromW, fromH, static_cast<float>((toW - fromW) / f),
                              static_cast<float>((toH - fromH) / f), toW, toH, 0, 0, 0, 0)) {
        ReportInternalError("QVLayer::ScreenMosaic(2) モザイク開始に失敗\n");
        return false;
    }
    if (picture && time == 0) picture->mosaic->frames = 0;
    QVLayer::SetScreenAlpha(255.0, 255.0);
    return true;
}

bool ScreenBlur(QVTexture* picture, int32_t from, int32_t to, float step, int32_t time) {
    if (picture && !picture->StartBlur(from, step, to, 0, 0, 0, 0)) {
        ReportInternalError("QVLayer::ScreenBlur(2) ぼかし開始に失敗\n");
        return false;
    }
    if (picture && time == 0) picture->blur->frames = 0;
    QVLayer::SetScreenAlpha(255.0, 255.0);
    return true;
}

}  // namespace

bool QVLayer::ScreenCircleIn(int32_t centerX, int32_t centerY, int32_t startRX, int32_t startRY,
                             int32_t endRX, int32_t endRY, int32_t time, bool fade) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    if (!SetAftScreen()) return false;
    if (!ScreenCircleSub(State().afterScreen, kHistCircleIn, centerX, centerY, startRX, startRY,
                         endRX, endRY, time, fade))
        return false;
    int32_t radii[4] = {startRX, startRY, endRX, endRY};
    int32_t values[5] = {centerX, centerY, given, fade ? 1 : 0, 0};
    RecordScreen(kHistCircleIn, nullptr, radii, values);
    return true;
}

bool QVLayer::ScreenCircleOut(int32_t centerX, int32_t centerY, int32_t startRX, int32_t startRY,
                              int32_t endRX, int32_t endRY, int32_t time, bool fade) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    if (!ScreenCircleSub(State().beforeScreen, kHistCircleOut, centerX, centerY, startRX, startRY,
                         endRX, endRY, time, fade))
        return false;
    int32_t radii[4] = {startRX, startRY, endRX, endRY};
    int32_t values[5] = {centerX, centerY, given, fade ? 1 : 0, 0};
    RecordScreen(kHistCircleOut, nullptr, radii, values);
    return true;
}

namespace {

bool WaveTransition(bool in, const int32_t start[3], const int32_t end[3], int32_t time,
                    bool fade) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    if (in && !QVLayer::SetAftScreen()) return false;
    auto& st = QVLayer::State();
    uint32_t kind = in ? kHistWaveIn : kHistWaveOut;
    if (!ScreenWave(in ? st.afterScreen : st.beforeScreen, kind, start, end, time, fade))
        return false;
    int32_t first[4] = {end[0], end[1], end[2], 0};
    int32_t second[4] = {start[0], start[1], start[2], 0};
    int32_t values[5] = {given, fade ? 1 : 0, 0, 0, 0};
    RecordScreen(kind, first, second, values);
    return true;
}

}  // namespace

bool QVLayer::ScreenWaveIn(const int32_t start[3], const int32_t end[3], int32_t time, bool fade) {
    return WaveTransition(true, start, end, time, fade);
}

bool QVLayer::ScreenWaveOut(const int32_t start[3], const int32_t end[3], int32_t time, bool fade) {
    return WaveTransition(false, start, end, time, fade);
}

bool QVLayer::ScreenMosaicIn(int32_t blockW, int32_t blockH, int32_t time) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    if (!SetAftScreen()) return false;
    if (!ScreenMosaic(State().afterScreen, blockW, blockH, 1, 1, time)) return false;
    int32_t second[4] = {blockW, blockH, 0, 0};
    int32_t values[5] = {given, 0, 0, 0, 0};
    RecordScreen(kHistMosaicIn, nullptr, second, values);
    return true;
}

bool QVLayer::ScreenMosaicOut(int32_t blockW, int32_t blockH, int32_t time) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    if (!ScreenMosaic(State().beforeScreen, 1, 1, blockW, blockH, time)) return false;
    int32_t second[4] = {blockW, blockH, 0, 0};
    int32_t values[5] = {given, 0, 0, 0, 0};
    RecordScreen(kHistMosaicOut, nullptr, second, values);
    return true;
}

bool QVLayer::ScreenBlurIn(int32_t strength, int32_t time) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    if (!SetAftScreen()) return false;
    float step = static_cast<float>(time == 0 ? -strength : -strength / TimeFrames(time));
    if (!ScreenBlur(State().afterScreen, strength, 1, step, time)) return false;
    int32_t second[4] = {strength, 0, 0, 0};
    int32_t values[5] = {given, 0, 0, 0, 0};
    RecordScreen(kHistBlurIn, nullptr, second, values);
    return true;
}

bool QVLayer::ScreenBlurOut(int32_t strength, int32_t time) {
    int32_t given = time;
    time = TransitionTime(time);
    BeginTransition(false);
    float step = static_cast<float>(time == 0 ? strength : strength / TimeFrames(time));
    if (!ScreenBlur(State().beforeScreen, 1, strength, step, time)) return false;
    int32_t second[4] = {strength, 0, 0, 0};
    int32_t values[5] = {given, 0, 0, 0, 0};
    RecordScreen(kHistBlurOut, nullptr, second, values);
    return true;
}

bool QVLayer::ScreenMapping(const std::string& name, int32_t total, int32_t fade) {
    int32_t values[5] = {total, fade, 0, 0, 0};
    RecordScreen(kHistScreenMapping, nullptr, nullptr, values, MappingSource(name));
    BeginTransition(false);
    if (QVTexture* t = State().beforeScreen) {
        static const int32_t kWhole[4] = {0, 0, 0, 0};
        if (!ExeMapping(*t, name, kWhole, total, fade)) return false;
    }
    SetScreenAlpha(255.0, 0.0);
    return true;
}

// [SECTION] replay

bool QVLayer::ReplayEffect(const QVLayerHistoryRecord& r) {
    const int32_t* first = r.firstRect;
    const int32_t* second = r.secondRect;
    const int32_t* v = r.values;
    if (r.kind >= kHistColorReverse && r.kind <= kHistMapping) {
        QVLayerHandle h;
        if (!Search(r.secondName, h)) return false;
        switch (r.kind) {
            case kHistColorReverse:
                return ColorReverse(h, v[0] ? second : nullptr, v[1]);
            case kHistAlphaMask: {
                QVLayerHandle mask = End();
                if (r.firstId != kNoLayerId && !Search(r.firstName, mask)) return false;
                return SetAlphaMask(h, mask, mask != End() ? std::string() : r.firstName);
            }
            case kHistMosaic:
                return StartMosaic(h, first, second[0], second[1], second[2]);
            case kHistBlur:
                return StartBlur(h, first, second[0], second[1]);
            default:
                return StartMappingSub(h, r.firstName, first, v[0], v[1]);
        }
    }
    switch (r.kind) {
        case kHistScreenStart:
            return StartScreenEffect();
        case kHistScreenFade:
            return ScreenFade(v[0]);
        case kHistCircleIn:
            return ScreenCircleIn(v[0], v[1], second[0], second[1], second[2], second[3], v[2],
                                  v[3] != 0);
        case kHistCircleOut:
            return ScreenCircleOut(v[0], v[1], second[0], second[1], second[2], second[3], v[2],
                                   v[3] != 0);
        case kHistWaveIn:
            return ScreenWaveIn(second, first, v[0], v[1] != 0);
        case kHistWaveOut:
            return ScreenWaveOut(second, first, v[0], v[1] != 0);
        case kHistMosaicIn:
            return ScreenMosaicIn(second[0], second[1], v[0]);
        case kHistMosaicOut:
            return ScreenMosaicOut(second[0], second[1], v[0]);
        case kHistBlurIn:
            return ScreenBlurIn(second[0], v[0]);
        case kHistBlurOut:
            return ScreenBlurOut(second[0], v[0]);
        case kHistScreenMapping:
            return ScreenMapping(r.firstName, v[0], v[1]);
        default:
            return false;
    }
}
