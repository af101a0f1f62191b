// What the media and movie tables share: entries with a used flag, a reference count and the
// name they were created from, shared by name and otherwise taken from the first free entry.
#pragma once
#include <cstdint>
#include <cstring>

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

// An entry of the same name gets one more reference (`shared` set) when `share` allows it;
// else the first free entry is cleared and taken with one reference. `size` when the table is
// full. Logs as the create lines expect.
template <class Entry>
uint32_t ShareOrTake(Entry* table, uint32_t size, const char* fileName, bool& shared,
                     bool share = true) {
    shared = false;
    for (uint32_t i = 0; share && i < size; ++i) {
        if (table[i].used && SameName(table[i].path, fileName)) {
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

}  // namespace VeskMediaTable
