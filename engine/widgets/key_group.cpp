// Key names, the key-group state machine and key sets.
#include "engine/widgets/key_group.h"

#include <algorithm>

#include "engine/script/reporters.h"

// Turns one frame's key-down flags into a state for each key group, and finds which binding of a
// key set currently applies. Update works from the group's sorted key list and its previous state,
// and it counts the double-push and lock intervals in calls, so it has to run once per frame. Key
// sets pair raw group pointers with a wanted state and read what Update left behind. Live sets are
// chained through g_sets so that ForgetGroup can take a group out of them all. The table ties key
// names to the codes that index the down array.
const QVKeyName kKeyNameTable[kKeyNameCount] = {
    {"KEY_ESC", 1},
    {"KEY_1", 2},
    {"KEY_2", 3},
    {"KEY_3", 4},
    {"KEY_4", 5},
    {"KEY_5", 6},
    {"KEY_6", 7},
    {"KEY_7", 8},
    {"KEY_8", 9},
    {"KEY_9", 10},
    {"KEY_0", 11},
    {"KEY_MINUS", 12},
    {"KEY_BACK_SPACE", 14},
    {"KEY_TAB", 15},
    {"KEY_Q", 16},
    {"KEY_W", 17},
    {"KEY_E", 18},
    {"KEY_R", 19},
    {"KEY_T", 20},
    {"KEY_Y", 21},
    {"KEY_U", 22},
    {"KEY_I", 23},
    {"KEY_O", 24},
    {"KEY_P", 25},
    {"KEY_LBRACKET", 26},
    {"KEY_RBRACKET", 27},
    {"KEY_ENTER", 28},
    {"KEY_LCTRL", 29},
    {"KEY_A", 30},
    {"KEY_S", 31},
    {"KEY_D", 32},
    {"KEY_F", 33},
    {"KEY_G", 34},
    {"KEY_H", 35},
    {"KEY_J", 36},
    {"KEY_K", 37},
    {"KEY_L", 38},
    {"KEY_SEMICOLON", 39},
    {"KEY_LSHIFT", 42},
    {"KEY_BACKSLASH", 43},
    {"KEY_Z", 44},
    {"KEY_X", 45},
    {"KEY_C", 46},
    {"KEY_V", 47},
    {"KEY_B", 48},
    {"KEY_N", 49},
    {"KEY_M", 50},
    {"KEY_COMMA", 51},
    {"KEY_PERIOD", 52},
    {"KEY_SLASH", 53},
    {"KEY_RSHIFT", 54},
    {"KEY_NUM_MULTI", 55},
    {"KEY_LALT", 56},
    {"KEY_SPACE", 57},
    {"KEY_CAPS_LOCK", 58},
    {"KEY_F1", 59},
    {"KEY_F2", 60},
    {"KEY_F3", 61},
    {"KEY_F4", 62},
    {"KEY_F5", 63},
    {"KEY_F6", 64},
    {"KEY_F7", 65},
    {"KEY_F8", 66},
    {"KEY_F9", 67},
    {"KEY_F10", 68},
    {"KEY_NUMLOCK", 69},
    {"KEY_SCROLL_LOCK", 70},
    {"KEY_NUM7", 71},
    {"KEY_NUM8", 72},
    {"KEY_NUM9", 73},
    {"KEY_NUM_MINUS", 74},
    {"KEY_NUM4", 75},
    {"KEY_NUM5", 76},
    {"KEY_NUM6", 77},
    {"KEY_NUM_PLUS", 78},
    {"KEY_NUM1", 79},
    {"KEY_NUM2", 80},
    {"KEY_NUM3", 81},
    {"KEY_NUM0", 82},
    {"KEY_NUM_DEC", 83},
    {"KEY_F11", 87},
    {"KEY_F12", 88},
    {"KEY_KANA", 112},
    {"KEY_CONVERT", 121},
    {"KEY_NOCONVERT", 123},
    {"KEY_YEN", 125},
    {"KEY_AT", 145},
    {"KEY_COLON", 146},
    {"KEY_HAN_ZEN", 148},
    {"KEY_NUM_ENTER", 156},
    {"KEY_RCTRL", 157},
    {"KEY_NUM_DEV", 181},
    {"KEY_PRINT_SCREEN", 183},
    {"KEY_RALT", 184},
    {"KEY_PAUSE", 197},
    {"KEY_HOME", 199},
    {"KEY_UP", 200},
    {"KEY_PAGE_UP", 201},
    {"KEY_LEFT", 203},
    {"KEY_RIGHT", 205},
    {"KEY_END", 207},
    {"KEY_DOWN", 208},
    {"KEY_PAGE_DOWN", 209},
    {"KEY_INSERT", 210},
    {"KEY_DELETE", 211},
    {"KEY_LWIN", 219},
    {"KEY_RWIN", 220},
    {"KEY_APP", 221},
    {"MOUSE_LEFT", 240},
    {"MOUSE_WHEEL", 241},
    {"MOUSE_RIGHT", 242},
    {"MOUSE_SCROLL_FRONT", 243},
    {"MOUSE_SCROLL_BACK", 244},
    {"TASKTRAY_LEFT", 252},
    {"TASKTRAY_RIGHT", 253},
    {"WIN_MINIMIZE", 254},
    {"WIN_CLOSE", 255},
};

// The comparison is case-sensitive. No entry uses code 0, so 0 can stand for an unknown name.
uint8_t GetKeyCode(const std::string& name) {
    for (const QVKeyName& k : kKeyNameTable)
        if (name == k.name) return k.code;
    return 0;
}

// A code in a gap of the table, such as 13 between 12 and 14, gives null.
const char* GetKeyName(uint8_t code) {
    for (const QVKeyName& k : kKeyNameTable)
        if (k.code == code) return k.name;
    return nullptr;
}

// Held and locked are flags laid over the real state, so they are masked off first: now_push with
// the locked bit comes down to 10 and gives slot 3. A value without a slot, such as the initial 0,
// gives -1.
int KeyStateSlot(uint8_t state) {
    uint8_t s = state & static_cast<uint8_t>(~(kKeyHeld | kKeyLocked));
    // Update sets dpush on top of push and changed, 2 + 8 + 4 = 14, so the bit is tested before
    // the exact values below.
    if (s & kKeyDPush) return 4;
    switch (s) {
        case kKeyPull:
            return 0;
        case kKeyNowPull:
            return 1;
        case kKeyPush:
            return 2;
        case kKeyNowPush:
            return 3;
        default:
            return -1;
    }
}

namespace {

bool IsMouseButton(uint8_t code) {
    return code == kKeyMouseLeft || code == kKeyMouseWheel || code == kKeyMouseRight;
}

// Exact values only: a live state such as 14, or one with the held or locked bit, is refused.
bool IsKeywordState(uint8_t state) {
    return state == kKeyPull || state == kKeyNowPull || state == kKeyPush || state == kKeyNowPush ||
           state == kKeyDPush;
}

}  // namespace

// [SECTION] key groups

bool QVKeyGroup::AddKey(uint8_t code) {
    // Inserting at the lower bound keeps the list sorted and free of duplicates, which DeleteKey
    // and HasKey rely on for their binary searches.
    auto at = std::lower_bound(keys.begin(), keys.end(), code);
    if (at != keys.end() && *at == code) return false;
    keys.insert(at, code);
    return true;
}

bool QVKeyGroup::DeleteKey(uint8_t code) {
    auto at = std::lower_bound(keys.begin(), keys.end(), code);
    if (at == keys.end() || *at != code) return false;
    keys.erase(at);
    return true;
}

bool QVKeyGroup::HasKey(uint8_t code) const {
    return std::binary_search(keys.begin(), keys.end(), code);
}

bool QVKeyGroup::HasFunction() const {
    for (const std::string& f : functions)
        if (!f.empty()) return true;
    return false;
}

// See the table at the declaration. The counters run even while the state is held, so a hold
// released later finds them where they would have been.
void QVKeyGroup::Update(const uint8_t* down) {
    if (dpushCounter > 0) --dpushCounter;
    if (lockCounter > 0) --lockCounter;
    pressedByMouse = 0;
    // A held state is frozen whole, changed bit included: a held now_push reads as now_push on
    // every frame.
    if (state & kKeyHeld) return;

    bool isDown = false;
    uint8_t byMouse = 0;
    if (!keys.empty()) {
        if (allKeys) {
            isDown = true;
            for (uint8_t code : keys) {
                if (!down[code]) {
                    isDown = false;
                    break;
                }
                if (IsMouseButton(code)) byMouse = 1;
            }
            if (!isDown) byMouse = 0;
        } else {
            for (uint8_t code : keys) {
                // The lowest code that is down decides the mouse flag: with 57 and 240 both down,
                // 57 is the one tested.
                if (down[code]) {
                    isDown = true;
                    byMouse = IsMouseButton(code) ? 1 : 0;
                    break;
                }
            }
        }
    }

    uint8_t before = state;
    if (isDown) {
        // While the lock runs, a key that stays down reads as pull. With lockInterval 3, a press
        // on frame 1 is blocked on frames 2 and 3 and pushes again on frame 4, as now_push,
        // because the state before it had no push bit.
        if (lockCounter != 0) {
            state = kKeyPull | kKeyLocked;
            return;
        }
        state = kKeyPush;
        if (!(before & kKeyPush)) state |= kKeyChanged;
        pressedByMouse = byMouse;
        // The pending flag is used up here, so dpush lasts one frame even if the key stays down.
        if (dpushPending) {
            state |= kKeyDPush;
            dpushPending = 0;
        }
        if (lockInterval != 0) {
            state |= kKeyLocked;
            lockCounter = lockInterval;
        }
        return;
    }
    // A double push counts as down too: a group freed from a hold in dpush (state 4 alone) is
    // released like any other push instead of reading dpush for ever.
    if (before & (kKeyPush | kKeyDPush | kKeyLocked)) {
        // The locked bit counts as down as well, so letting go in the middle of a lock still gives
        // one now_pull frame.
        state = kKeyNowPull;
        dpushPending = 1;
        dpushCounter = dpushInterval;
    } else if (before & kKeyPull) {
        // With dpushInterval 2, a press on the first or second update after the release still
        // finds the flag; the second update without a press clears it.
        state = kKeyPull;
        if (dpushPending && dpushCounter == 0) dpushPending = 0;
    }
    // Releasing the keys ends the lock early, so the next press is not blocked by the old one.
    lockCounter = 0;
}

void QVKeyGroup::SetFunction(uint8_t keywordState, const std::string& name) {
    // A state without a slot is ignored silently. An empty name clears the slot as far as
    // HasFunction is concerned.
    int slot = KeyStateSlot(keywordState);
    if (slot >= 0) functions[slot] = name;
}

bool QVKeyGroup::SetHold(uint8_t keywordState) {
    if (keywordState & 0x60) {
        ReportInternalError("QVKeyGroup::SetHold(2) 指定不可の状態を指定した\n");
        return false;
    }
    // Replaces the whole state; Update then leaves it alone while the held bit is set.
    state = keywordState | kKeyHeld;
    return true;
}

// [SECTION] key sets

namespace {
// Every live key set, linked through the sets themselves (no allocation, no order of start-up).
QVKeySet* g_sets = nullptr;
}  // namespace

void QVKeySet::Link() {
    next_ = g_sets;
    prev_ = nullptr;
    if (g_sets) g_sets->prev_ = this;
    g_sets = this;
}

// With no predecessor the set is either the head or not linked at all; the head moves only in the
// first case.
void QVKeySet::Unlink() {
    if (prev_)
        prev_->next_ = next_;
    else if (g_sets == this)
        g_sets = next_;
    if (next_) next_->prev_ = prev_;
    prev_ = next_ = nullptr;
}

QVKeySet::QVKeySet() {
    Link();
}
QVKeySet::QVKeySet(std::initializer_list<QVKeyBinding> list) : list_(list) {
    Link();
}
QVKeySet::QVKeySet(const QVKeySet& other) : list_(other.list_) {
    Link();
}
// Copies the bindings and leaves the links alone. Taking over the other set's next_ and prev_
// would break the chain.
QVKeySet& QVKeySet::operator=(const QVKeySet& other) {
    list_ = other.list_;
    return *this;
}
QVKeySet& QVKeySet::operator=(std::initializer_list<QVKeyBinding> list) {
    list_ = list;
    return *this;
}
QVKeySet::~QVKeySet() {
    Unlink();
}

bool QVKeySet::Add(QVKeyGroup* group, uint8_t state) {
    // Tested before the state is validated: a group already present counts as success and keeps
    // its old state.
    for (const QVKeyBinding& b : list_) {
        if (b.group == group) {
            ReportWarning(
                "キーグループに既に含まれているキーを指定しました\nこのキーは追加しませんでした\n");
            return true;
        }
    }
    if (!IsKeywordState(state)) {
        ReportInternalError("QVSwitch::SetKey(2) 指定できないキー状態\n");
        return false;
    }
    list_.push_back({group, state});
    return true;
}

bool QVKeySet::Remove(const QVKeyGroup* group) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->group == group) {
            list_.erase(it);
            return true;
        }
    }
    return false;
}

// The first matching binding wins, so list order is priority. Bindings without a group are
// skipped.
int QVKeySet::Match() const {
    for (size_t i = 0; i < list_.size(); ++i) {
        const QVKeyBinding& b = list_[i];
        if (b.group && KeyStateMatches(b.group->state, b.state)) return static_cast<int>(i);
    }
    return -1;
}

void QVKeySet::ForgetGroup(const QVKeyGroup* group) {
    // Bindings are raw pointers, so one left behind would dangle once its group is destroyed.
    // Later bindings move down, which changes the indexes Match returns.
    for (QVKeySet* s = g_sets; s; s = s->next_) {
        auto& l = s->list_;
        l.erase(std::remove_if(l.begin(), l.end(),
                               [group](const QVKeyBinding& b) { return b.group == group; }),
                l.end());
    }
}
