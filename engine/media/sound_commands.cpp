// Sound commands (ids 443-455): defining and loading sounds, playing with loop counts, pause and
// stop, volume, pan and speed over a time, state, length and position, release.
#include "engine/media/file_ending.h"
#include "engine/media/sound.h"
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/text_utils.h"

namespace {

const char kMinimum[] = "%sに指定する数値は %i 以上でなければなりません\n";

uint32_t Count() {
    return QVCommand::GetParamCount();
}

// The defined sound named by parameter `index`.
bool SoundOf(const char* tag, uint32_t index, QVSoundEntry& out) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return false;
    if (!SearchSound(name, out)) {
        ReportErrorAt("SoundOf(1)", "サウンド \"%s\" は未定義です\n", name.c_str());
        return false;
    }
    return true;
}

// The file of parameter `index` under the sound path.
bool SoundFile(const char* tag, uint32_t index, std::string& out) {
    std::string file;
    if (!QVFuncSet::GetStringElement(file, tag, index)) return false;
    if (!QVFuncSet::GetFullPath(out, file.c_str(), QVSystem::State().soundPath.c_str()))
        return false;
    KeepWrittenEnding(out, file);
    return true;
}

// An optional time in milliseconds: 0 when the parameter is not given.
bool OptionalTime(const char* tag, uint32_t index, int32_t& out) {
    out = 0;
    return index >= Count() || QVFuncSet::GetTimeElement(out, tag, index);
}

bool NumberVariable(const char* tag, uint32_t index, QVVariable*& out) {
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, tag, out, index)) return false;
    if (!out->IsNumber()) {
        ReportErrorAt("SoundNumberVariable(1)",
                      "文字列型変数 \"%s\" に数値を代入しようとしました\n", name.c_str());
        return false;
    }
    return true;
}

// A command of one parameter, a sound name, that `apply` acts on.
bool OnSound(const char* tag, void (*apply)(QVSound&), const char* countTag) {
    if (!ParamCountIs(1, countTag)) return false;
    QVSoundEntry e;
    if (!SoundOf(tag, 0, e)) return false;
    apply(e->second);
    return true;
}

// name, target [, time]: the target and the step that reaches it in the time.
bool Move(const char* nameTag, const char* valueTag, const char* timeTag, QVSoundEntry& e,
          float& target, int32_t& ms, const char* countTag) {
    if (Count() != 2 && Count() != 3) return ReportCountError(countTag);
    return SoundOf(nameTag, 0, e) && QVFuncSet::GetFloatElement(target, valueTag, 1) &&
           OptionalTime(timeTag, 2, ms);
}

}  // namespace

// sound name [, file [, x]]: with a third parameter, whatever it is, the sound library gets the
// flag 1.
bool ReadCmdSound() {
    const uint32_t n = Count();
    if (n < 1 || n > 3) return ReportCountError("ReadCmdSound(3)");
    std::string name, full;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdSound(1)", 0)) return false;
    if (!IsValidName(name.c_str())) {
        ReportErrorAt("ReadCmdSound(4)", "\"%s\" は名前に使用できません\n", name.c_str());
        return false;
    }
    QVSoundEntry e;
    if (SearchSound(name, e)) {
        ReportErrorAt("ReadCmdSound(5)", "サウンド \"%s\" は既に定義されています\n", name.c_str());
        return false;
    }
    if (n >= 2 && !SoundFile("ReadCmdSound(2)", 1, full)) return false;
    return QVSound::CreateFromFile(n >= 2 ? full.c_str() : nullptr, name, n == 3 ? 1 : 0);
}

// sound_load name, file [, x]
bool ReadCmdSoundLoad() {
    const uint32_t n = Count();
    if (n != 2 && n != 3) return ReportCountError("ReadCmdSoundLoad(3)");
    QVSoundEntry e;
    std::string full;
    if (!SoundOf("ReadCmdSoundLoad(1)", 0, e)) return false;
    if (!SoundFile("ReadCmdSoundLoad(2)", 1, full)) return false;
    return QVSound::Load(full.c_str(), e, n == 3 ? 1 : 0);
}

// sound_play name [, loops]: 1 once (the default), 0 for ever.
bool ReadCmdSoundPlay() {
    const uint32_t n = Count();
    if (n != 1 && n != 2) return ReportCountError("ReadCmdSoundPlay(3)");
    QVSoundEntry e;
    if (!SoundOf("ReadCmdSoundPlay(1)", 0, e)) return false;
    int32_t loops = 1;
    if (n == 2) {
        if (!QVFuncSet::GetLongElement(nullptr, loops, 1, "ReadCmdSoundPlay(2)")) return false;
        if (loops < 0) {
            ReportErrorAt("ReadCmdSoundPlay(4)", kMinimum, "ループ回数", 0);
            return false;
        }
    }
    e->second.Play(loops);
    return true;
}

bool ReadCmdSoundPause() {
    return OnSound(
        "ReadCmdSoundPause(1)", [](QVSound& s) { s.Pause(); }, "ReadCmdSoundPause(2)");
}

bool ReadCmdSoundStop() {
    return OnSound(
        "ReadCmdSoundStop(1)", [](QVSound& s) { s.Stop(); }, "ReadCmdSoundStop(2)");
}

// sound_volume name, volume [, time]
bool ReadCmdSoundVolume() {
    QVSoundEntry e;
    float target;
    int32_t ms;
    if (!Move("ReadCmdSoundVolume(1)", "ReadCmdSoundVolume(2)", "ReadCmdSoundVolume(3)", e, target,
              ms, "ReadCmdSoundVolume(4)"))
        return false;
    QVSound::MoveVolume(e->second, target, ms);
    return true;
}

// sound_pan name, pan [, time]
bool ReadCmdSoundPan() {
    QVSoundEntry e;
    float target;
    int32_t ms;
    if (!Move("ReadCmdSoundPan(1)", "ReadCmdSoundPan(2)", "ReadCmdSoundPan(3)", e, target, ms,
              "ReadCmdSoundPan(4)"))
        return false;
    QVSound::MovePan(e->second, target, ms);
    return true;
}

// sound_speed name, speed [, time]: a sound buffer keeps its rate and the command succeeds.
bool ReadCmdSoundSpeed() {
    QVSoundEntry e;
    float target;
    int32_t ms;
    if (!Move("ReadCmdSoundSpeed(1)", "ReadCmdSoundSpeed(2)", "ReadCmdSoundSpeed(3)", e, target, ms,
              "ReadCmdSoundSpeed(4)"))
        return false;
    if (target < 0.0f) {
        ReportErrorAt("ReadCmdSoundSpeed(5)", kMinimum, "再生スピード", 0);
        return false;
    }
    QVSound::MoveSpeed(e->second, target, ms);
    return true;
}

// sound_state name, variable: "play" 1, "pause" 2, "stop" 0, "other" -1.
bool ReadCmdSoundState() {
    if (!ParamCountIs(2, "ReadCmdSoundState(3)")) return false;
    QVSoundEntry e;
    QVVariable* v;
    if (!SoundOf("ReadCmdSoundState(1)", 0, e)) return false;
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdSoundState(2)", v, 1)) return false;
    switch (e->second.GetState()) {
        case kSoundPlaying:
            QVVariable::SetValue(v, "play", 1);
            break;
        case kSoundPaused:
            QVVariable::SetValue(v, "pause", 2);
            break;
        case kSoundStopped:
            QVVariable::SetValue(v, "stop", 0);
            break;
        default:
            QVVariable::SetValue(v, "other", -1);
            break;
    }
    return true;
}

// sound_length name, variable: milliseconds of a media graph, 0 for any other player.
bool ReadCmdSoundLength() {
    if (!ParamCountIs(2, "ReadCmdSoundLength(3)")) return false;
    QVSoundEntry e;
    QVVariable* v;
    if (!SoundOf("ReadCmdSoundLength(1)", 0, e)) return false;
    if (!NumberVariable("ReadCmdSoundLength(2)", 1, v)) return false;
    QVVariable::SetValue(v, "", static_cast<double>(e->second.GetLength()) / 10000.0);
    return true;
}

// sound_set_position name, milliseconds
bool ReadCmdSoundSetPosition() {
    if (!ParamCountIs(2, "ReadCmdSoundSetPosition(3)")) return false;
    QVSoundEntry e;
    double ms;
    if (!SoundOf("ReadCmdSoundSetPosition(1)", 0, e)) return false;
    if (!QVFuncSet::GetDoubleElement(ms, "ReadCmdSoundSetPosition(2)", 1)) return false;
    e->second.SetPosition(ms * 10000.0);
    return true;
}

// sound_get_position name, variable
bool ReadCmdSoundGetPosition() {
    if (!ParamCountIs(2, "ReadCmdSoundGetPosition(3)")) return false;
    QVSoundEntry e;
    QVVariable* v;
    if (!SoundOf("ReadCmdSoundGetPosition(1)", 0, e)) return false;
    if (!NumberVariable("ReadCmdSoundGetPosition(2)", 1, v)) return false;
    QVVariable::SetValue(v, "", static_cast<double>(e->second.GetPosition()) / 10000.0);
    return true;
}

// sound_release name [, name ...]: in order; the first undefined name stops the command.
bool ReadCmdSoundRelease() {
    if (!ParamCountAtLeast(1, "ReadCmdSoundRelease(2)")) return false;
    for (uint32_t i = 0; i < Count(); ++i) {
        QVSoundEntry e;
        if (!SoundOf("ReadCmdSoundRelease(1)", i, e)) return false;
        QVSound::Delete(e);
    }
    return true;
}
