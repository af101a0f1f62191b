// Movie objects: named movies in the movie table, each shown by the library's movie module in a
// video window over a rectangle of the main window, played with a play count, paused, stopped,
// faded and seeked. Once a frame every playing movie is updated, and while one plays the draw
// step leaves the scene undrawn.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "library/core/vesk_vmr9.h"

struct QVMovieFade {
    float value = 0.0f;  // the last set value; the target while fading
    float current = 0.0f;
    float step = 0.0f;
    bool active = false;
};

// The movie kinds, from the file's ending.
enum : int32_t {
    kMovieKindAvi = 0,
    kMovieKindMpg = 1,  // "mpg" and "mpeg"
    kMovieKindMpv = 2,
    kMovieKindDat = 3,
    kMovieKindMov = 4,
    kMovieKindWmv = 5,
};

struct QVMovie {
    enum State : int32_t { Playing = 0, Paused = 1, Stopped = 2, NotOpened = 3 };

    VMOVIE movie = VMOVIE_NONE;
    std::string fileName;
    void* memoryBlock = nullptr;  // the release engine's bytes of the file (Vesk::MemAlloc)
    int32_t loopCounter = 0;      // repeats still to start; -1 endless
    int32_t state = NotOpened;
    int32_t rect[4] = {0, 0, 0, 0};
    QVMovieFade volume{100.0f, 100.0f, 0.0f, false};
    QVMovieFade pan{0.0f, 0.0f, 0.0f, false};
    QVMovieFade speed{100.0f, 100.0f, 0.0f, false};

    using Table = std::map<std::string, QVMovie>;
    static Table& Movies();

    static bool Find(const std::string& name, Table::iterator& out);
    // Find, reporting an unknown name.
    static bool SearchMovie(const std::string& name, Table::iterator& out);
    // The n-th movie in name order; false past the last.
    static bool Search(uint32_t n, Table::iterator& out);
    // A new record under `name`; with a file (movie ending, at least four characters) it is
    // opened too and that is the result. The record stays when the file fails.
    static bool CreateFromFile(const char* file, const std::string& name, int32_t x, int32_t y,
                               int32_t width, int32_t height);
    static void Release(Table::iterator it);
    // Every movie; `warn`: leftovers are written to the debug log.
    static void ReleaseAll(bool warn);
    // Per-frame update of every playing movie; false stops the frame's work.
    static bool Execute();
    // True while a movie plays: the draw step then draws nothing.
    static bool IsPlaying();

    // Opens the movie of `file`, or of `block` (`size` bytes of a file of movie kind `kind`, a
    // Vesk::MemAlloc block) when one is given, shown at the rectangle. The record takes the
    // block only when the movie opens: on failure it stays the caller's.
    bool Open(const char* file, int32_t x, int32_t y, int32_t width, int32_t height,
              void* block = nullptr, uint32_t size = 0, int32_t kind = 0);
    // The library's movie and the block go, the movie first (its threads read the block).
    void ReleaseMovie();
    bool Pause();
    bool Stop();
    bool SetVolume(float target, int32_t ms);
    bool SetPan(float target, int32_t ms);
    bool SetSpeed(float target, int32_t ms);
    bool ApplySpeed(float target, float step);
    void SetPosition(double position);  // 100-nanosecond units
    void RestorePosition(double position);
    bool Update();
};

#ifdef QV_RELEASE
// Opens the movie from the movie pack's entry of `name` (the name's key), or from the file of
// that name when the pack lacks it; false after its report. Defined by the release runtime
// (engine/release), which owns the packs.
bool CreateMovieFromPack(QVMovie& movie, const char* name, int32_t kind, int32_t x, int32_t y,
                         int32_t width, int32_t height);
#endif
