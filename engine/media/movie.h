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

struct QVMovie {
    enum State : int32_t { Playing = 0, Paused = 1, Stopped = 2, NotOpened = 3 };

    VMOVIE movie = VMOVIE_NONE;
    std::string fileName;
    void* memoryBlock = nullptr;  // the release engine's bytes of the file; null here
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

    bool Open(const char* file, int32_t x, int32_t y, int32_t width, int32_t height);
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
