// Movie objects: the movie table, opening a file into the library's movie module, the fades of
// volume, pan and speed, and the per-frame update that repeats a movie or notices its end.
#include "engine/media/movie.h"

#include <algorithm>
#include <cstring>

#include "engine/media/file_ending.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk_memory.h"
#include "platform/file/failure_cause.h"

namespace {

bool g_moviePlaying = false;

// The movie kind of a file by its ending, compared with as many final characters as each has;
// -1 for none.
int32_t MovieKindOf(const char* file) {
    static const struct {
        const char* text;
        int32_t kind;
    } kEndings[] = {{"avi", kMovieKindAvi}, {"mpg", kMovieKindMpg}, {"mpeg", kMovieKindMpg},
                    {"mpv", kMovieKindMpv}, {"dat", kMovieKindDat}, {"mov", kMovieKindMov},
                    {"wmv", kMovieKindWmv}};
    const size_t n = std::strlen(file);
    for (const auto& e : kEndings) {
        const size_t k = std::strlen(e.text);
        if (n >= k && std::memcmp(file + n - k, e.text, k) == 0) return e.kind;
    }
    return -1;
}

// A name of no movie ending: false, with the ending and the accepted ones as the cause.
bool RefuseEnding(const char* file) {
    PlatformFile::SetFailureCause(EndingRefusal(file, "ムービー", "avi mpg mpeg mpv dat mov wmv"));
    return false;
}

// What a memory reader announces for a movie's block. A WMV file is announced as an AVI, as
// the original engine did; the graph plays it by its bytes all the same.
dshow::SubType SubTypeOf(int32_t kind) {
    switch (kind) {
        case kMovieKindMpg:
            return dshow::SubType::MPEG1System;
        case kMovieKindMpv:
            return dshow::SubType::MPEG1Video;
        case kMovieKindDat:
            return dshow::SubType::MPEG1VideoCD;
        case kMovieKindMov:
            return dshow::SubType::QTMovie;
        default:
            return dshow::SubType::Avi;
    }
}

// The per-frame step of a timed change, as sounds take it; 0 applies the target at once.
float FadeStep(const QVMovieFade& fade, float target, int32_t ms) {
    const float start = fade.active ? fade.current : fade.value;
    const double frames = double(ms) / 1000.0 * double(QVSystem::State().frameRate);
    if (ms == 0 || frames == 0.0) return 0.0f;
    return float(double(target - start) / frames);
}

void StartFade(QVMovieFade& fade, float target, float step) {
    fade.current = fade.active ? fade.current : fade.value;
    fade.step = step;
    fade.value = target;
    fade.active = true;
}

// One frame of a fade; true when it moved (the current value is then to be applied).
bool StepFade(QVMovieFade& fade) {
    if (!fade.active) return false;
    fade.current += fade.step;
    if ((fade.step > 0.0f && fade.current >= fade.value) ||
        (fade.step < 0.0f && fade.current <= fade.value)) {
        fade.current = fade.value;
        fade.active = false;
    }
    return true;
}

}  // namespace

QVMovie::Table& QVMovie::Movies() {
    static Table table;
    return table;
}

bool QVMovie::Find(const std::string& name, Table::iterator& out) {
    out = Movies().find(name);
    return out != Movies().end();
}

bool QVMovie::SearchMovie(const std::string& name, Table::iterator& out) {
    if (Find(name, out)) return true;
    ReportErrorAt("SearchMovie(1)", "ムービー \"%s\" は未定義です\n", name.c_str());
    return false;
}

bool QVMovie::Search(uint32_t n, Table::iterator& out) {
    if (n >= Movies().size()) return false;
    out = std::next(Movies().begin(), n);
    return true;
}

bool QVMovie::CreateFromFile(const char* file, const std::string& name, int32_t x, int32_t y,
                             int32_t width, int32_t height) {
    auto [it, inserted] = Movies().emplace(name, QVMovie{});
    if (!inserted) {
        ReportInternalError("QVMovie::CreateFromFile(2) ムービーの挿入に失敗\n");
        return false;
    }
    if (!file) return true;
#ifdef QV_RELEASE
    if (std::strlen(file) < 4) {
        ReportInternalError("QVMovie::CreateFromFile(3)\n");
        return false;
    }
    const int32_t kind = MovieKindOf(file);
    if (kind < 0) return RefuseEnding(file);
    if (!CreateMovieFromPack(it->second, file, kind, x, y, width, height)) {
        ReportInternalError("QVMovie::CreateFromFile(4)\n");
        return false;
    }
    return true;
#else
    if (std::strlen(file) < 4) return false;
    if (MovieKindOf(file) < 0) return RefuseEnding(file);
    return it->second.Open(file, x, y, width, height);
#endif
}

void QVMovie::Release(Table::iterator it) {
    it->second.ReleaseMovie();
    Movies().erase(it);
}

void QVMovie::ReleaseAll(bool warn) {
    for (auto it = Movies().begin(); it != Movies().end();) {
        auto next = std::next(it);
        if (warn) WriteLeftover("ムービー", it->first);
        Release(it);
        it = next;
    }
    g_moviePlaying = false;
}

void QVMovie::ReleaseMovie() {
    VeskVMR9::Release(movie);
    movie = VMOVIE_NONE;
    Vesk::MemFree(memoryBlock);
    memoryBlock = nullptr;
}

bool QVMovie::Open(const char* file, int32_t x, int32_t y, int32_t width, int32_t height,
                   void* block, uint32_t size, int32_t kind) {
    fileName.clear();
    loopCounter = 0;
    state = NotOpened;
    ReleaseMovie();
    fileName = file;
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    movie = block ? VeskVMR9::CreateFromMemory(block, size, x, y, width, height,
                                               dshow::MajorType::Stream, SubTypeOf(kind))
                  : VeskVMR9::CreateFromFile(file, x, y, width, height);
    if (movie == VMOVIE_NONE) return false;
    memoryBlock = block;
    Vesk::SetActive(true);
    state = Stopped;
    return true;
}

bool QVMovie::Pause() {
    if (state != Playing) return false;
    state = Paused;
    return VeskVMR9::Pause(movie);
}

bool QVMovie::Stop() {
    if (state != Playing) return false;
    state = Stopped;
    loopCounter = 0;
    return VeskVMR9::Stop(movie);
}

bool QVMovie::SetVolume(float target, int32_t ms) {
    const float step = FadeStep(volume, target, ms);
    if (step == 0.0f) {
        VeskVMR9::SetVolume(movie, target);
        volume.value = target;
        volume.active = false;
    } else {
        StartFade(volume, target, step);
    }
    return true;
}

bool QVMovie::SetPan(float target, int32_t ms) {
    const float step = FadeStep(pan, target, ms);
    if (step == 0.0f) {
        VeskVMR9::SetPan(movie, target);
        pan.value = target;
        pan.active = false;
    } else {
        StartFade(pan, target, step);
    }
    return true;
}

bool QVMovie::SetSpeed(float target, int32_t ms) {
    return ApplySpeed(target, FadeStep(speed, target, ms));
}

bool QVMovie::ApplySpeed(float target, float step) {
    if (step == 0.0f) {
        VeskVMR9::SetSpeed(movie, target);
        speed.value = target;
        speed.active = false;
    } else {
        StartFade(speed, target, step);
    }
    return true;
}

void QVMovie::SetPosition(double position) {
    const double total = double(std::max<int64_t>(VeskVMR9::GetTotalTime(movie), 0));
    VeskVMR9::SetPlayPosition(movie, int64_t(std::clamp(position, 0.0, total)));
}

void QVMovie::RestorePosition(double position) {
    SetPosition(position);
}

// A playing movie that has reached its end starts again while repeats are left (for ever with
// -1) or stops; then the fades move on.
bool QVMovie::Update() {
    bool ok = true;
    if (!VeskVMR9::IsPlay(movie)) {
        if (loopCounter == -1) {
            ok = VeskVMR9::Play(movie);
        } else if (loopCounter > 0) {
            --loopCounter;
            ok = VeskVMR9::Play(movie);
        } else {
            state = Stopped;
        }
    }
    if (StepFade(volume)) VeskVMR9::SetVolume(movie, volume.current);
    if (StepFade(pan)) VeskVMR9::SetPan(movie, pan.current);
    if (StepFade(speed)) VeskVMR9::SetSpeed(movie, speed.current);
    return ok;
}

bool QVMovie::Execute() {
    g_moviePlaying = false;
    for (auto& [name, m] : Movies()) {
        const bool wasPlaying = m.state == Playing;
        if (wasPlaying && !m.Update()) return false;
        if (wasPlaying) g_moviePlaying = true;  // one that ended now still counts this frame
    }
    return true;
}

bool QVMovie::IsPlaying() {
    return g_moviePlaying;
}
