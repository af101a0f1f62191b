// Animation commands: creation in two forms, play, pause, stop, the frame rectangles, the move,
// the state query and release.
//
// Index
//   [SECTION] helpers
//   [SECTION] creation
//   [SECTION] control
#include "engine/display/animation.h"
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/text_utils.h"

namespace {

// [SECTION] helpers

const char kUndefined[] = "アニメーション \"%s\" は未定義です\n";

uint32_t Count() {
    return QVCommand::GetParamCount();
}

// The existing animation named by parameter `index`.
bool AnimationOf(const char* tag, uint32_t index, QVAnimationHandle& out) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return false;
    if (!QVAnimation::Search(name, out)) {
        ReportErrorAt("AnimationOf(1)", kUndefined, name.c_str());
        return false;
    }
    return true;
}

bool FloatRect(const char* tag, uint32_t first, VESKRECT& out) {
    float v[4];
    for (uint32_t k = 0; k < 4; ++k)
        if (!QVFuncSet::GetFloatElement(v[k], tag, first + k)) return false;
    out = VESKRECT{v[0], v[1], v[2], v[3]};
    return true;
}

bool Time(const char* tag, uint32_t index, uint32_t& out) {
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, tag, index)) return false;
    out = static_cast<uint32_t>(ms);
    return true;
}

// A frame's duration in ms as updates at the engine frame rate.
uint32_t DurationFrames(uint32_t ms) {
    return static_cast<uint32_t>(static_cast<double>(QVSystem::State().frameRate) / 1000.0 *
                                 static_cast<double>(ms));
}

// The head shared by animation and animation_ex: the name, then the layer form (layer name) or
// the file form (file, depth), told apart by the count. `base` is the layer form's count
// without frames, `frame` the parameters of one frame; the frames start at `first`.
struct Head {
    std::string name;
    bool fromFile = false;
    std::string layerName, file;
    uint32_t depth = 0;
    uint32_t first = 0;
};

bool ReadHead(uint32_t base, uint32_t frame, Head& head) {
    if (!QVFuncSet::GetStringElement(head.name, "ReadCommonAnimation(1)", 0)) return false;
    if (!IsValidName(head.name.c_str())) {
        ReportErrorAt("ReadCommonAnimation(6)", "\"%s\" は名前に使用できません\n",
                      head.name.c_str());
        return false;
    }
    uint32_t n = Count();
    if (n >= base && (n - base) % frame == 0) {
        if (!QVFuncSet::GetStringElement(head.layerName, "ReadCommonAnimation(3)", 1)) return false;
        head.first = 2;
        return true;
    }
    if (n >= base + 1 && (n - base - 1) % frame == 0) {
        head.fromFile = true;
        std::string file;
        if (!QVFuncSet::GetStringElement(file, "ReadCommonAnimation(4)", 1)) return false;
        head.file = QVSystem::GetImagePath() + file;
        if (!QVFuncSet::GetULongElement("ReadCommonAnimation(5)", 2, head.depth, "深さ"))
            return false;
        head.first = 3;
        return true;
    }
    return ReportCountError("ReadCommonAnimation(2)");
}

// Makes the animation once every parameter was read.
bool MakeAnimation(const Head& head, const QVAnimationFrames& frames) {
    QVAnimationHandle out;
    if (QVAnimation::Search(head.name, out)) {
        ReportErrorAt("MakeAnimation(1)", "アニメーション \"%s\" は既に定義されています\n",
                      head.name.c_str());
        return false;
    }
    QVLayerHandle layer = QVLayer::End();
    if (!head.fromFile && !QVLayer::Search(head.layerName, layer)) {
        ReportErrorAt("MakeAnimation(2)", "レイヤー \"%s\" は未定義です\n", head.layerName.c_str());
        return false;
    }
    if (!QVAnimation::Create(head.name, out, layer, head.fromFile ? head.file.c_str() : nullptr,
                             head.depth, frames)) {
        ReportErrorAt(
            "MakeAnimation(3)",
            "\"%s\" "
            "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n%s",
            head.name.c_str(), CauseLine().c_str());
        return false;
    }
    return true;
}

}  // namespace

// [SECTION] creation

// animation name, layer | file, depth, x, y, w, h, then per frame: source x, source y, ms
bool ReadCmdAnimation() {
    Head head;
    if (!ReadHead(6, 3, head)) return false;
    VESKRECT display;
    if (!FloatRect("ReadCmdAnimation(1)", head.first, display)) return false;
    QVAnimationFrames frames;
    uint32_t i = head.first + 4;
    do {
        float x, y;
        uint32_t ms;
        if (!QVFuncSet::GetFloatElement(x, "ReadCmdAnimation(2)", i)) return false;
        if (!QVFuncSet::GetFloatElement(y, "ReadCmdAnimation(3)", i + 1)) return false;
        if (!Time("ReadCmdAnimation(4)", i + 2, ms)) return false;
        frames.positions.push_back(display);
        frames.cuts.push_back(VESKRECT{x, y, display.w, display.h});
        frames.moveTimes.push_back(0);
        frames.durations.push_back(DurationFrames(ms));
        i += 3;
    } while (i < Count());
    return MakeAnimation(head, frames);
}

// animation_ex name, layer | file, depth, then per frame: destination x, y, w, h, source x, y,
// w, h, move ms, duration ms
bool ReadCmdAnimationEX() {
    Head head;
    if (!ReadHead(2, 10, head)) return false;
    QVAnimationFrames frames;
    uint32_t i = head.first;
    do {
        VESKRECT position, cut;
        uint32_t move, ms;
        if (!FloatRect("ReadCmdAnimationEX(1)", i, position)) return false;
        if (!FloatRect("ReadCmdAnimationEX(2)", i + 4, cut)) return false;
        if (!Time("ReadCmdAnimationEX(3)", i + 8, move)) return false;
        if (!Time("ReadCmdAnimationEX(4)", i + 9, ms)) return false;
        frames.positions.push_back(position);
        frames.cuts.push_back(cut);
        frames.moveTimes.push_back(move);
        frames.durations.push_back(DurationFrames(ms));
        i += 10;
    } while (i < Count());
    return MakeAnimation(head, frames);
}

// [SECTION] control

// animation_play name, plays [, fade-in ms]
bool ReadCmdAnimationPlay() {
    uint32_t n = Count();
    if (n != 2 && n != 3) return ReportCountError("ReadCmdAnimationPlay(4)");
    uint32_t fade = 0, plays;
    if (n == 3 && !Time("ReadCmdAnimationPlay(1)", 2, fade)) return false;
    QVAnimationHandle h;
    if (!AnimationOf("ReadCmdAnimationPlay(2)", 0, h)) return false;
    if (!QVFuncSet::GetULongElement("ReadCmdAnimationPlay(3)", 1, plays, "再生回数")) return false;
    QVAnimation::Play(*h->second, plays, static_cast<int32_t>(fade));
    return true;
}

// animation_pause name: halts on the current frame, or goes on from it.
bool ReadCmdAnimationPause() {
    if (!ParamCountIs(1, "ReadCmdAnimationPause(2)")) return false;
    QVAnimationHandle h;
    if (!AnimationOf("ReadCmdAnimationPause(1)", 0, h)) return false;
    h->second->playing = !h->second->playing;
    return true;
}

// animation_stop name [, anything]: at the end of the pass, or (two parameters) at once.
bool ReadCmdAnimationStop() {
    uint32_t n = Count();
    if (n != 1 && n != 2) return ReportCountError("ReadCmdAnimationStop(2)");
    QVAnimationHandle h;
    if (!AnimationOf("ReadCmdAnimationStop(1)", 0, h)) return false;
    QVAnimationRecord& r = *h->second;
    if (n == 1) {
        r.stopAtEnd = true;
    } else {
        r.playing = false;
        r.current = 0;
    }
    return true;
}

namespace {

// animation_set_past / animation_set_cut name, then one rectangle per frame.
bool AnimationSetPC(bool positions) {
    uint32_t n = Count();
    if (n < 5 || (n - 1) % 4 != 0) return ReportCountError("AnimationSetPC(1)");
    QVAnimationHandle h;
    if (!AnimationOf("AnimationSetPC(2)", 0, h)) return false;
    std::vector<VESKRECT> rects((n - 1) / 4);
    for (uint32_t k = 0; k < rects.size(); ++k)
        if (!FloatRect("AnimationSetPC(3)", 1 + 4 * k, rects[k])) return false;
    QVAnimationRecord& r = *h->second;
    if (rects.size() != r.Count()) {
        ReportErrorAt("AnimationSetPC(4)",
                      "アニメーション \"%s\" に設定しようとした範囲の数が元の数と異なります\n",
                      h->first.c_str());
        return false;
    }
    (positions ? r.frames.positions : r.frames.cuts) = std::move(rects);
    return true;
}

}  // namespace

bool ReadCmdAnimationSetPast() {
    return AnimationSetPC(true);
}

bool ReadCmdAnimationSetCut() {
    return AnimationSetPC(false);
}

// animation_set_position name, x, y, w, h [, ms]
bool ReadCmdAnimationSetPosition() {
    uint32_t n = Count();
    if (n != 5 && n != 6) return ReportCountError("ReadCmdAnimationSetPosition(4)");
    uint32_t time = 0;
    if (n == 6 && !Time("ReadCmdAnimationSetPosition(1)", 5, time)) return false;
    QVAnimationHandle h;
    VESKRECT rect;
    if (!AnimationOf("ReadCmdAnimationSetPosition(2)", 0, h)) return false;
    if (!FloatRect("ReadCmdAnimationSetPosition(3)", 1, rect)) return false;
    QVAnimation::MovePosition(h, static_cast<int32_t>(time), rect);
    return true;
}

// animation_state name, variable: 1 or "play" while playing, else 0 or "stop".
bool ReadCmdAnimationState() {
    if (!ParamCountIs(2, "ReadCmdAnimationState(3)")) return false;
    QVAnimationHandle h;
    QVVariable* v;
    if (!AnimationOf("ReadCmdAnimationState(1)", 0, h)) return false;
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdAnimationState(2)", v, 1)) return false;
    bool playing = h->second->playing;
    QVVariable::SetValue(v, playing ? "play" : "stop", playing ? 1 : 0);
    return true;
}

// animation_release name, ... : in order; the first unknown name ends the command.
bool ReadCmdAnimationRelease() {
    if (!ParamCountAtLeast(1, "ReadCmdAnimationRelease(1)")) return false;
    for (uint32_t i = 0; i < Count(); ++i) {
        QVAnimationHandle h;
        if (!AnimationOf("ReadCmdAnimationRelease(2)", i, h)) return false;
        QVAnimation::Delete(h);
    }
    return true;
}
