// Switches (the engine's buttons), the button table and button groups.
//
// A switch has up to five pictures (layers or animations), a hit rectangle, a key set, seven
// script functions and a state byte that one check a frame moves on. Class tree:
//
//   QVSwitch              the record; CheckState does nothing
//   +- QVMomentButton     on only while pressed
//   +- QVLatchButton      toggles at each press (latched while that press lasts)
//
// State values: 1 off, 3 off_point, 4 on, 6 on_point, 0x21 now_off, 0x24 now_on (the one-frame
// states of a change); bits 2 pointed, 0x20 changed, 8 invalid, 0x10 locked (for one check).
// State 0 is a new switch before its first check.
//
// One check, frame by frame (h: hit code of this frame, 1 outside, 2 inside, 4 pressed):
//
//   momentary   before       h     after       function slot started
//               0 / 1 off    1     1 off        off
//               1 off        2     3 off_point  off_point
//               3            4     0x24 now_on  now_on
//               0x24         4     4 on         on            (every frame while held)
//               4 on         2     0x21 now_off now_off
//               0x21         2     3 off_point  off_point
//               4 on         1     0x21 now_off now_off       (released or left outside)
//   latch       1 off        4     0x24 now_on  now_on        latched := 1
//               0x24         4     4 on         on            (held: no second toggle)
//               4 on         2     6 on_point   on_point      latched := 0
//               6            4     0x21 now_off now_off       latched := 1
//               0x21         4     1 off        off           (held)
//               1            2     3 off_point  off_point
//   any         invalid      -     unchanged    none; the invalid picture is shown
//   any         locked       -     the state without the lock bit; no function
//
// A keyboard key of the key set presses only a switch that is already pointed or on (or a latch
// that this key's press toggled off and still holds); a mouse key presses it in the first frame
// the mouse is over it. The stay byte keeps a state put on a switch from outside (the group
// cursor, button_set_stay): while the check computes the stay value the switch keeps its
// current state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/script/key_group.h"
#include "library/core/vesk_texture.h"

inline constexpr uint8_t kSwOff = 1, kSwPointed = 2, kSwOffPoint = 3, kSwOn = 4, kSwOnPoint = 6,
                         kSwInvalid = 8, kSwLocked = 0x10, kSwChanged = 0x20, kSwNowOff = 0x21,
                         kSwNowOn = 0x24;

// Picture slots, in the order the records keep them.
enum : int { kImgOn = 0, kImgOnPoint = 1, kImgOff = 2, kImgOffPoint = 3, kImgInvalid = 4 };

enum : uint32_t { kSwitchMoment = 0, kSwitchLatch = 1, kSwitchNone = 2 };

class QVSwitch {
  public:
    virtual ~QVSwitch() = default;

    QVImage images[5];
    int shown = -1;  // the slot last faded in, or -1
    uint32_t type = kSwitchNone;
    std::unique_ptr<VESKRECT> rect;
    QVKeySet keys;
    uint32_t fadeTime = 0;
    double onAlpha = 255.0, offAlpha = 0.0;
    uint8_t state = 0;
    uint8_t stay = 0;
    // off, now_off, off_point, on, now_on, on_point, invalid
    std::string functions[7];

    // One check of this frame; false when a function or the picture could not be changed.
    virtual bool CheckState(bool grouped);

    // Type and pictures (by slot, null or empty for none); false after an error, the pictures
    // resolved before the failing one staying set.
    bool Create(uint32_t kind, const std::string* const names[5], const VESKRECT* hit);
    // 0 a mouse key went down outside (stay rules), 1 outside, 2 inside, 4 pressed, 8 invalid.
    int CheckHit(bool stayRules) const;
    bool SetTexture(uint8_t state, bool refresh = false);
    bool SetCallFunction(uint32_t slot, const std::string* name);
    // None removes the rectangle, but only from a switch that has a picture.
    bool SetRect(const VESKRECT* hit);
    void MovePosition(const VESKRECT& target, int32_t time);
    // The first picture's position (on, on_point, off, off_point, invalid); false with none.
    bool GetPosition(VESKRECT& out) const;
    void FadeAll(double alpha, int32_t time);
    void ClearImage(const void* entry, bool isLayer);
    void ResetImage();
    bool HasImage() const;

  protected:
    // The lock, the stay rule, the function and the picture, shared by both kinds. `h0`, `h1`:
    // hit codes without and with the stay rules; `next` the state computed from them. On return
    // `keepLatch` says whether a latch stores the flag it computed; `stayOut` is set when a stay
    // met a mouse key going down outside.
    bool Finish(int h0, int h1, uint8_t next, bool& keepLatch, bool& stayOut);
};

class QVMomentButton : public QVSwitch {
  public:
    QVMomentButton() { type = kSwitchMoment; }
    bool CheckState(bool grouped) override;
};

class QVLatchButton : public QVSwitch {
  public:
    QVLatchButton() { type = kSwitchLatch; }
    bool CheckState(bool grouped) override;
    uint8_t latched = 0;
};

// Fades the picture (an animation: its layer) from its current alpha to `alpha` over `time` ms;
// nothing for none.
void FadeImage(const QVImage& image, double alpha, int32_t time);
// Moves the picture to `target` over `time` ms (a layer's or an animation's own move).
void MoveImage(const QVImage& image, const VESKRECT& target, int32_t time);

// The slot of a state's function for a kind, or -1 (on_point starts nothing on a momentary
// button).
int SwitchFunctionSlot(uint8_t state, uint32_t type);

struct QVButtonGroup {
    std::vector<QVSwitch*> members;
    QVKeySet next, previous;
    int32_t pointer = 0;
    uint8_t loop = 1;
    uint8_t mouseMove = 0;
};

using QVButtonTable = std::map<std::string, std::unique_ptr<QVSwitch>>;
using QVButtonGroupTable = std::map<std::string, std::unique_ptr<QVButtonGroup>>;

// Both tables.
namespace QVButton {
const QVButtonTable& Buttons();
const QVButtonGroupTable& ButtonGroups();

// State := value and its picture, unless the button is invalid (its invalid picture then).
bool SetState(QVSwitch& button, uint8_t value);
// The state, or 8 while the invalid bit is set.
uint8_t GetState(const QVSwitch& button);
// A knob-holding widget is told when its button goes.
void Delete(const std::string& name);
bool CreateButtonGroup(const std::string& name, QVButtonGroup** out);
// Before the member at `index`; past the end appends with a warning; a member already in it is
// refused with a warning.
void SetGroupButton(QVButtonGroup& group, uint32_t index, QVSwitch* button);
void RemoveGroupButton(QVButtonGroup& group, QVSwitch* button);
void DeleteGroup(const std::string& name);
bool IsGrouped(const QVSwitch* button);
void SetLock(bool lock);
void UpdateGroup(QVButtonGroup& group);
}  // namespace QVButton

// A new switch of kind 1 latch or 0 momentary, inserted under `name` (the caller tests that the
// name is free); null after an error.
QVSwitch* CreateButton(const std::string& name, const std::string* const names[5],
                       const VESKRECT* hit, uint32_t kind);
QVSwitch* SearchButton(const std::string& name);
QVButtonGroup* SearchButtonGroup(const std::string& name);
