// Movie commands: definition, play with a count, pause and stop, volume, pan and speed with
// fades, the state, length and position queries, the seek and release.
#include "engine/media/file_ending.h"
#include "engine/media/movie.h"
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

bool CountIs(uint32_t a, uint32_t b, const char* releaseTag) {
    return Count() == a || Count() == b || ReportCountError(releaseTag);
}

bool MovieOf(const char* tag, uint32_t index, QVMovie::Table::iterator& out) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return false;
    return QVMovie::SearchMovie(name, out);
}

bool NumberVariable(const char* tag, uint32_t index, QVVariable*& out) {
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, tag, out, index)) return false;
    if (!out->IsNumber()) {
        ReportErrorAt("MovieNumberVariable(1)",
                      "文字列型変数 \"%s\" に数値を代入しようとしました\n", name.c_str());
        return false;
    }
    return true;
}

// name, value [, time]: the value and the time in ms (0 when left out).
bool ValueAndTime(const char* tag, QVMovie::Table::iterator& it, float& value, int32_t& ms,
                  const char* countTag) {
    if (!CountIs(2, 3, countTag)) return false;
    if (!MovieOf(tag, 0, it)) return false;
    if (!QVFuncSet::GetFloatElement(value, tag, 1)) return false;
    ms = 0;
    return Count() != 3 || QVFuncSet::GetTimeElement(ms, tag, 2);
}

bool MovieCmd(bool (QVMovie::*operation)()) {
    if (!CountIs(1, 1, "MovieCmd(2)")) return false;
    QVMovie::Table::iterator it;
    if (!MovieOf("MovieCmd(1)", 0, it)) return false;
    return (it->second.*operation)();
}

}  // namespace

// movie name, file [, x, y, width, height]: the rectangle defaults to the whole window.
bool ReadCmdMovie() {
    if (!CountIs(2, 6, "ReadCmdMovie(4)")) return false;
    std::string name, file;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdMovie(1)", 0)) return false;
    if (!IsValidName(name.c_str())) {
        ReportErrorAt("ReadCmdMovie(6)", "\"%s\" は名前に使用できません\n", name.c_str());
        return false;
    }
    QVMovie::Table::iterator it;
    if (QVMovie::Find(name, it)) {
        ReportErrorAt("ReadCmdMovie(7)", "ムービー \"%s\" は既に定義されています\n", name.c_str());
        return false;
    }
    if (!QVFuncSet::GetStringElement(file, "ReadCmdMovie(2)", 1)) return false;
    int32_t r[4] = {0, 0, QVSystem::State().width, QVSystem::State().height};
    if (Count() == 6) {
        for (uint32_t k = 0; k < 4; ++k)
            if (!QVFuncSet::GetLongElement(nullptr, r[k], 2 + k, "ReadCmdMovie(3)")) return false;
    }
    std::string full;
    if (!QVFuncSet::GetFullPath(full, file.c_str(), QVSystem::State().moviePath.c_str()))
        return false;
    KeepWrittenEnding(full, file);
    if (!QVMovie::CreateFromFile(full.c_str(), name, r[0], r[1], r[2], r[3])) {
        ReportErrorAt(
            "ReadCmdMovie(8)",
            "\"%s\" "
            "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n%s",
            full.c_str(), CauseLine().c_str());
        return false;
    }
    return true;
}

// movie_play name [, count]: count 0 repeats until stopped; a paused movie resumes.
bool ReadCmdMoviePlay() {
    if (!CountIs(1, 2, "ReadCmdMoviePlay(3)")) return false;
    QVMovie::Table::iterator it;
    if (!MovieOf("ReadCmdMoviePlay(1)", 0, it)) return false;
    uint32_t count = 1;
    if (Count() == 2 && !QVFuncSet::GetULongElement("ReadCmdMoviePlay(2)", 1, count, "再生回数"))
        return false;
    QVMovie& m = it->second;
    m.loopCounter = int32_t(count) - 1;
    m.state = QVMovie::Playing;
    return VeskVMR9::Play(m.movie);
}

// movie_pause name: only a playing movie.
bool ReadCmdMoviePause() {
    return MovieCmd(&QVMovie::Pause);
}

// movie_stop name: only a playing movie.
bool ReadCmdMovieStop() {
    return MovieCmd(&QVMovie::Stop);
}

// movie_volume name, volume [, time]
bool ReadCmdMovieVolume() {
    QVMovie::Table::iterator it;
    float value;
    int32_t ms;
    if (!ValueAndTime("ReadCmdMovieVolume(1)", it, value, ms, "ReadCmdMovieVolume(2)"))
        return false;
    return it->second.SetVolume(value, ms);
}

// movie_pan name, pan [, time]
bool ReadCmdMoviePan() {
    QVMovie::Table::iterator it;
    float value;
    int32_t ms;
    if (!ValueAndTime("ReadCmdMoviePan(1)", it, value, ms, "ReadCmdMoviePan(2)")) return false;
    return it->second.SetPan(value, ms);
}

// movie_speed name, speed [, time]: speed in percent, not below 0.
bool ReadCmdMovieSpeed() {
    QVMovie::Table::iterator it;
    float value;
    int32_t ms;
    if (!ValueAndTime("ReadCmdMovieSpeed(1)", it, value, ms, "ReadCmdMovieSpeed(2)")) return false;
    if (value < 0.0f) {
        ReportErrorAt("ReadCmdMovieSpeed(3)", kMinimum, "再生スピード", 0);
        return false;
    }
    return it->second.SetSpeed(value, ms);
}

// movie_state variable, name: "play" 1, "pause" 2, "stop" 0, else "other" -1.
bool ReadCmdStopMovie() {
    if (!CountIs(2, 2, "ReadCmdStopMovie(3)")) return false;
    QVVariable* v;
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdStopMovie(1)", v, 0)) return false;
    QVMovie::Table::iterator it;
    if (!MovieOf("ReadCmdStopMovie(2)", 1, it)) return false;
    switch (it->second.state) {
        case QVMovie::Playing:
            QVVariable::SetValue(v, "play", 1);
            break;
        case QVMovie::Paused:
            QVVariable::SetValue(v, "pause", 2);
            break;
        case QVMovie::Stopped:
            QVVariable::SetValue(v, "stop", 0);
            break;
        default:
            QVVariable::SetValue(v, "other", -1);
            break;
    }
    return true;
}

// movie_length name, variable: in ms.
bool ReadCmdMovieLength() {
    if (!CountIs(2, 2, "ReadCmdMovieLength(3)")) return false;
    QVMovie::Table::iterator it;
    QVVariable* v;
    if (!MovieOf("ReadCmdMovieLength(1)", 0, it)) return false;
    if (!NumberVariable("ReadCmdMovieLength(2)", 1, v)) return false;
    QVVariable::SetValue(v, "", double(VeskVMR9::GetTotalTime(it->second.movie)) / 10000.0);
    return true;
}

// movie_set_position name, position: in ms.
bool ReadCmdMovieSetPosition() {
    if (!CountIs(2, 2, "ReadCmdMovieSetPosition(3)")) return false;
    QVMovie::Table::iterator it;
    double ms;
    if (!MovieOf("ReadCmdMovieSetPosition(1)", 0, it)) return false;
    if (!QVFuncSet::GetDoubleElement(ms, "ReadCmdMovieSetPosition(2)", 1)) return false;
    it->second.SetPosition(ms * 10000.0);
    return true;
}

// movie_get_position name, variable: in ms.
bool ReadCmdMovieGetPosition() {
    if (!CountIs(2, 2, "ReadCmdMovieGetPosition(3)")) return false;
    QVMovie::Table::iterator it;
    QVVariable* v;
    if (!MovieOf("ReadCmdMovieGetPosition(1)", 0, it)) return false;
    if (!NumberVariable("ReadCmdMovieGetPosition(2)", 1, v)) return false;
    QVVariable::SetValue(v, "", double(VeskVMR9::GetPlayPosition(it->second.movie)) / 10000.0);
    return true;
}

// movie_release name, ...: in order; the first name that is not a movie ends the command
// (the development engine without a message of its own).
bool ReadCmdMovieRelease() {
    if (Count() < 1) {
        ReportCountError("ReadCmdMovieRelease(2)");
        return false;
    }
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdMovieRelease(1)", i)) return false;
        QVMovie::Table::iterator it;
        if (!QVMovie::Find(name, it)) {
#ifdef QV_RELEASE
            ReportError("ReadCmdMovieRelease(3)\n");
#endif
            return false;
        }
        QVMovie::Release(it);
    }
    return true;
}
