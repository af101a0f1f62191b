// Time events: named timers, counted in frames, that call a script function each time their
// interval has passed while the script goes on with its own lines. The table is ordered by name,
// the order of the per-frame update, of saving and of the leftover report.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct QVEvent {
    enum : uint32_t { kRunning = 0, kPaused = 1, kStopped = 2 };

    uint32_t interval = 0;  // frames between two firings
    uint32_t counter = 0;   // frames counted since the last firing
    uint32_t state = kStopped;
    std::string function;  // empty: the event counts but calls nothing

    using Table = std::map<std::string, std::unique_ptr<QVEvent>>;
    using Entry = Table::value_type;

    static Table& GetTable();
    static bool SearchName(const std::string& name, Entry** out);
    // The n-th event in name order (for saving); an internal error past the end.
    static bool Search(uint32_t n, Entry** out);
    // A new stopped event; an existing name is an error.
    static bool Create(Entry** out, const std::string& name);
    // Interval from milliseconds at the frame rate, counter 0, the function; the state stays.
    static void Set(Entry* entry, uint32_t milliseconds, const std::string& function);
    static void Start(Entry* entry);
    // Running and paused swap; a stopped event stays stopped.
    static void Pause(Entry* entry);
    static void Stop(Entry* entry);
    static void StartAll();
    static void PauseAll();
    static void StopAll();
    static void Delete(Entry* entry);
    // Frees every event; with the flag each leftover is reported first.
    static void ReleaseAll(bool report);
    // The per-frame count; false when a due call could not be started (the frame's work stops).
    static bool Execute();
};
