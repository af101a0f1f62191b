// What the media and movie tables share: entries with a used flag, a reference count and the
// name they were created from, shared by name and otherwise taken from the first free entry; the
// table's making and its release at the end, with the log lines of each module.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>

#include "library/core/critical_section.h"
#include "library/core/log.h"

namespace VeskMediaTable {

// ASCII letters compared without case, byte for byte, as the Windows run-time compares names.
inline bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// An entry of the same name gets one more reference (`shared` set) when `share` allows it (an
// entry made from a block in memory is never shared, whatever name it has);
// else the first free entry is cleared and taken with one reference. `size` when the table is
// full. Logs as the create lines expect.
template <class Entry>
uint32_t ShareOrTake(Entry* table, uint32_t size, const char* fileName, bool& shared,
                     bool share = true) {
    shared = false;
    for (uint32_t i = 0; share && i < size; ++i) {
        if (table[i].used && !table[i].fromMemory && SameName(table[i].path, fileName)) {
            ++table[i].refs;
            Vesk::Log("[ No.%u ] : Already Existed : ", i);
            Vesk::LogGreen("Success!");
            Vesk::LogLineBreak();
            shared = true;
            return i;
        }
    }
    uint32_t index = 0;
    while (index < size && table[index].used) ++index;
    if (index == size) {
        Vesk::LogRed("空きオブジェクトが見つかりませんでした");
        Vesk::LogLineBreak();
        return size;
    }
    Entry& e = table[index];
    std::memset(&e, 0, sizeof e);
    e.used = true;
    e.refs = 1;
    Vesk::Log("[ No.%u ] : ", index);
    return index;
}

// The entry of that index when it is in use; null for none.
template <class Entry>
Entry* Used(Entry* table, uint32_t size, uint32_t index) {
    if (!table || index >= size || !table[index].used) return nullptr;
    return &table[index];
}

// Gives back one reference; true when it was the last, so that the entry is to be freed.
template <class Entry>
bool DropReference(Entry& e) {
    if (e.refs > 0) --e.refs;
    return e.refs == 0;
}

// The log line of a release by the program.
inline void LogRelease(const char* function, uint32_t index) {
    Vesk::LogRed("%s", function);
    Vesk::Log(" : [ No.%u ]", index);
    Vesk::LogLineBreak();
}

// The log lines of a module's table.
struct Texts {
    const char* start;         // the title of the start
    const char* memory;        // the allocation
    const char* memoryFailed;  // its failure
    const char* end;           // the title of the release
};

// Makes the table of `size` cleared entries; true when it exists.
template <class Entry>
bool Create(Entry*& table, uint32_t size, const Texts& texts) {
    if (table) return true;
    Vesk::LogTitle("%s", texts.start);
    Vesk::LogLineBreak();
    Vesk::LogBold("%s", texts.memory);
    Vesk::LogLineBreak();
    table = new (std::nothrow) Entry[size]();
    if (!table) {
        Vesk::LogRed("%s", texts.memoryFailed);
        Vesk::LogLineBreak();
        return false;
    }
    return true;
}

// Frees every used entry whatever its count (`release` frees the last reference), then the
// table; `lock` is taken once the release has been logged.
template <class Entry, class Release>
void Destroy(Entry*& table, uint32_t size, const Texts& texts, CCriticalSection& lock,
             Release release) {
    if (!table) return;
    Vesk::LogTitle("%s", texts.end);
    Vesk::LogLineBreak();
    CCriticalSectionLock guard(lock);
    for (uint32_t i = 0; i < size; ++i) {
        if (!table[i].used) continue;
        table[i].refs = 1;
        release(table[i]);
    }
    delete[] table;
    table = nullptr;
}

}  // namespace VeskMediaTable
