// Selection lists: the select manager with every select setting, and the one list that may run.
// A list is made of ordinary objects under generated names: per choice a selected and a
// not-selected picture, a text object and a momentary button, all buttons in one group.
//
// One choice, frame by frame (each choice takes one step a frame; the list waits on the line
// after its command until every choice has reached 9):
//
//   state  name                step                                     next
//   0      appear delay        delay frames count down                  1 at 0
//   1      appear              move to the shown place, fade in         2
//   2      wait for appear     the pictures still move or fade          3 when still
//   3      all shown           every choice in 3: the buttons go valid   4 (all at once)
//   4      choosing            a cancel, or this button on: the result  5 (all at once)
//                              (or on in a frame a call held the list)
//   5      disappear delay     as 0                                     6
//   6      disappear           move to the end place, fade out          7
//   7      wait for disappear  as 2, then the button goes invalid       8
//   8      deliver             the jump, or the variable is written      9
//   9      done                every choice in 9: the list is released  (finished)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/script/key_group.h"
#include "library/core/vesk_texture.h"

// Where one choice stands before it appears, while shown, and after it has gone.
struct QVSelectLayout {
    VESKRECT start{0, 0, 0, 0}, shown{0, 0, 0, 0}, end{0, 0, 0, 0};
};

// One choice's appear or disappear: delay in frames, move and fade times in ms.
struct QVSelectMotion {
    uint32_t delay = 0, move = 0, fade = 0;
};

// The style every new choice text receives.
struct QVSelectSetting {
    std::string face;
    uint32_t size = 1;
    uint8_t bold = 0, italic = 0;
    uint32_t color = 0xFF000000u;
    uint8_t form = 0x80, arrangement = 1, antialias = 1;
    float charaSpace = 0, lineSpace = 0, autoLineSpace = 0;
    uint8_t proportional = 0;
    float lineSize = 640;
    uint32_t shadowColor = 0xFF000000u;
    float shadowX = 0, shadowY = 0;
    int32_t angles[3] = {0, 0, 0};
    uint8_t forceFullWidth = 0;
    uint32_t tabSize = 4;
    std::string rubyFace;
    uint32_t rubySize = 1;
    uint8_t rubyBold = 0, rubyItalic = 0;
    uint32_t rubyColor = 0xFF000000u;
    uint8_t rubyAntialias = 0;
    uint32_t rubyArrangement = 3;
    uint32_t rubyShadowColor = 0xFF000000u;
    float rubyShadowX = 0, rubyShadowY = 0;
    uint8_t rubyOn = 1;
};

// One choice. The button, the text and the two pictures are held by name or by a picture
// reference that deleting the picture resets, so a script that releases one of them leaves
// nothing dangling.
struct QVSelectItem {
    std::string text, label;
    std::string button, textObject;
    QVImage selected, notSelected;
    VESKRECT start{0, 0, 0, 0}, shown{0, 0, 0, 0}, end{0, 0, 0, 0};
    float offsetX = 0, offsetY = 0;
    QVSelectMotion appear, disappear;
};

// Where `var_select` stores its result: the variable's name and the subscripts that were
// given, looked up again when the result is written.
struct QVSelectTarget {
    std::string name;
    std::vector<int32_t> subscripts;

    // The target as a script names it ("v", "v@2@3"), the form a save keeps; and back, false
    // when the text is not such a name.
    std::string Spelled() const;
    static bool FromSpelled(const std::string& text, QVSelectTarget& out);
};

struct QVSelectInputs {
    const std::vector<std::string>* labels = nullptr;  // select: one per text
    const QVSelectTarget* target = nullptr;            // var_select
    const std::vector<std::string>* texts = nullptr;
    QVImage selected, notSelected;
    const QVKeySet* decide = nullptr;
    const QVKeySet* previous = nullptr;
    const QVKeySet* next = nullptr;
    uint8_t loop = 1, mouseMove = 0;
    float offsetX = 0, offsetY = 0;
    const std::vector<QVSelectLayout>* layout = nullptr;  // one per text
    QVSelectSetting style;
};

class QVSelect {
  public:
    std::vector<QVSelectItem> items;
    std::string group;  // the button group's name, empty when none
    QVSelectTarget target;
    bool hasTarget = false;
    uint8_t cancel = 0;
    uint32_t state[10] = {};
    int32_t result = -1;
    bool delivered = false;
    int32_t held = -1;  // the choice whose button went on while a call held the list, or -1

    // Builds the list; false after the failing part's own message.
    bool Set(const QVSelectInputs& in);
    // Every choice at its start place, its button invalid, state 0.
    void Start(const std::vector<QVSelectMotion>& appear,
               const std::vector<QVSelectMotion>& disappear);
    // One frame; `finished` is set when the list has ended and released what it made. False
    // only when the jump to the chosen label cannot start.
    bool Execute(bool& finished);
    // A frame in which a call holds the list: a choice whose button goes on is kept for the
    // list's next step, so that a press made meanwhile is not lost.
    void NotePress();
    // Deletes every object the list made.
    void Release();
    void Clear();
};

namespace QVSelectMgr {

struct Data {
    std::unique_ptr<QVSelect> list;  // the running list, or none
    uint8_t active = 1;              // a list holds the command gate only while set
    uint8_t loop = 1, mouseMove = 0, layoutFixed = 0;
    float offsetX = 0, offsetY = 0;
    std::unique_ptr<QVImage> selected, notSelected;  // absent until first set
    QVKeySet decide, previous, next;
    std::vector<std::vector<QVSelectLayout>> layouts;  // entry n-1: n choices
    std::vector<std::vector<QVSelectMotion>> appear, disappear;
    QVSelectSetting style;
};
Data& Flags();

// Start-up of the selection manager (each start of the main phase).
void Init();
// Per-frame update; `mayRead` is false while a selection holds the script.
bool Execute(bool& mayRead);
// Releases the running selection, the pictures, keys, layouts and motions.
void ReleaseAll();
// A layer (flag set) or an animation is being deleted: a selection picture naming it goes.
void ClearImage(const void* entry, bool isLayer);

bool InitDefaultKeys();
void BuildDefaultLayout();
bool CopyDefaultText();
bool SetSelectedImage(const std::string& name);
bool SetNotSelectedImage(const std::string& name);
// Replaces a running list by a new one built with the current settings.
bool Set(const std::vector<std::string>* labels, const QVSelectTarget* target,
         const std::vector<std::string>& texts);
bool Start();

}  // namespace QVSelectMgr
