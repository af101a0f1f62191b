// Key names, key groups and key sets. Scripts never see raw keys: they see named groups of keys
// whose combined state is worked out once a frame, and widgets and waits hold key sets, lists of
// {group, wanted state}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/key_names.h"

// State values and bits of a key group. The five keyword values (pull, now_pull, push, now_push,
// dpush) are what scripts name; the other bits ride on top of them.
enum : uint8_t {
    kKeyPull = 1,
    kKeyPush = 2,
    kKeyDPush = 4,      // this press came within the double-push time
    kKeyChanged = 8,    // the state changed in this frame
    kKeyHeld = 0x10,    // frozen by input_key
    kKeyLocked = 0x20,  // the lock counter was started by this push, or a push is locked out
    kKeyNowPull = kKeyPull | kKeyChanged,
    kKeyNowPush = kKeyPush | kKeyChanged,
};

// Codes of the mouse keys and the pseudo-keys that window messages feed.
enum : uint8_t {
    kKeyMouseLeft = 240,
    kKeyMouseWheel = 241,  // the middle button (the wheel pressed)
    kKeyMouseRight = 242,
    kKeyScrollFront = 243,
    kKeyScrollBack = 244,
    kKeyTrayLeft = 252,
    kKeyTrayRight = 253,
    kKeyWinMinimize = 254,
    kKeyWinClose = 255,
};

// The code of a key name (exact, case-sensitive), 0 when it is none.
uint8_t GetKeyCode(const std::string& name);
// The name of a code, or null.
const char* GetKeyName(uint8_t code);
// The Windows virtual-key code of a keyboard key name, for menu shortcuts: fifteen keys by a
// fixed table, the others through the layout's scan-code table (MapVirtualKeyA). 0 for mouse
// keys, pseudo-keys, text that is no key name and keys the layout has no code for.
uint32_t GetVirtualKey(const std::string& name);

// The function slot of a state (0 pull, 1 now_pull, 2 push, 3 now_push, 4 dpush), or -1. The
// held and lock bits do not count; a double push (now_push with the dpush bit) is a dpush.
int KeyStateSlot(uint8_t state);
// A binding waiting for `wanted` matches a group in `state`: both fall in the same slot.
inline bool KeyStateMatches(uint8_t state, uint8_t wanted) {
    int slot = KeyStateSlot(state);
    return slot >= 0 && slot == KeyStateSlot(wanted);
}

// One key group. The state machine, one update a frame (L: lock interval, D: double-push
// interval, both in frames; "pending" is the double-push flag):
//
//   frame  keys   state before   state after   notes
//   0      up     1 pull         1 pull
//   1      down   1              10 now_push   (+4 when pending: 14, a double push; pending off)
//   2      down   10             2 push
//   3      down   2              2 push
//   4      up     2              9 now_pull    pending on, its counter := D
//   5      up     9              1 pull        pending off once its counter has run out
//   6      down   1              10 or 14      14 while pending (within about D frames)
//
//   a tap (keys down in one frame only):  10 now_push, then 2 push with the keys already up,
//   then 9 now_pull, as a press held for two frames reads; a wheel notch reads 10, then 9.
//   with L > 0, key held:  0x2a (now_push + lock) in its first frame, then 0x21 (pull + lock,
//   pushes locked out) until L frames have passed, then 0x2a again, and so on.
//   released at any time:  9 now_pull at once, lock counter := 0.
//   held (input_key):      the state is frozen; counters still run.
struct QVKeyGroup {
    std::vector<uint8_t> keys;  // ascending, each once
    uint8_t state = kKeyPull;
    uint8_t pressedByMouse = 0;  // the press behind the current state came from a mouse button
    uint8_t pressedByWheel = 0;  // the current press is a wheel notch alone
    uint32_t lockInterval = 0, lockCounter = 0;
    uint8_t dpushPending = 0;
    uint32_t dpushInterval = 0, dpushCounter = 0;
    uint8_t allKeys = 0;       // 1: down only while every key is down (set_and_key)
    std::string functions[5];  // by slot: pull, now_pull, push, now_push, dpush

    // Adds a code; false when it is there already.
    bool AddKey(uint8_t code);
    // Removes a code; false when the group does not hold it.
    bool DeleteKey(uint8_t code);
    bool HasKey(uint8_t code) const;
    bool HasFunction() const;
    // One frame: `down` is the key-state table, 256 bytes by code (1 down).
    void Update(const uint8_t* down);
    // The function of a keyword state (1, 9, 2, 10 or 4); an empty name clears it.
    void SetFunction(uint8_t keywordState, const std::string& name);
    // Freezes the group in a state; false after an internal error for a state with bit 0x20 or
    // 0x40.
    bool SetHold(uint8_t keywordState);
    void ReleaseHold() { state &= static_cast<uint8_t>(~kKeyHeld); }
};

// One entry of a key set.
struct QVKeyBinding {
    QVKeyGroup* group = nullptr;
    uint8_t state = 0;
};

// An ordered list of bindings, a group at most once. Every key set is known to the key-group
// table, so a group that is released is taken out of each of them and no set keeps a pointer
// to it.
class QVKeySet {
  public:
    QVKeySet();
    QVKeySet(std::initializer_list<QVKeyBinding> list);
    QVKeySet(const QVKeySet& other);
    QVKeySet& operator=(const QVKeySet& other);
    QVKeySet& operator=(std::initializer_list<QVKeyBinding> list);
    ~QVKeySet();

    using const_iterator = std::vector<QVKeyBinding>::const_iterator;
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const QVKeyBinding& operator[](size_t i) const { return list_[i]; }
    void clear() { list_.clear(); }

    // Appends a binding. A group already in the set gives the warning "キーグループに既に含まれて
    // いるキーを指定しました..." and succeeds without adding; a state other than 1, 2, 4, 9 or
    // 10 gives an internal error and fails.
    bool Add(QVKeyGroup* group, uint8_t state);
    // Removes the binding of a group; false when there is none.
    bool Remove(const QVKeyGroup* group);
    // The first binding whose group is in its wanted state, or -1.
    int Match() const;

    // Every live key set drops the bindings of `group` (its release).
    static void ForgetGroup(const QVKeyGroup* group);

  private:
    void Link();
    void Unlink();
    std::vector<QVKeyBinding> list_;
    QVKeySet* prev_ = nullptr;
    QVKeySet* next_ = nullptr;
};
