// Input and key groups: the key-state table that the input update fills from the library once a
// frame, the table of key groups with their per-frame update and function starts, the
// pseudo-keys of the task-tray icon and of the window's close and minimise commands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/script/key_group.h"

// Key groups by name, ordered byte by byte; the table owns them and their addresses stay put
// while they live.
using QVKeyGroupTable = std::map<std::string, std::unique_ptr<QVKeyGroup>>;

namespace QVInput {

// The key-state table (all up) and one key group per key name.
void Init();
// The per-frame input update: library poll copied, pseudo-keys, keyboard, mouse and wheel (the
// last three only while the window is shown and in front), then every key group. Never false.
bool Execute();
// Starts the script function of every key group whose state has one; false when a start
// failed, which stops the frame's work.
bool ExeFunction();
// WM_CLOSE: false (the close is swallowed) when a key group holding WIN_CLOSE has a function;
// that group then reads the key down in the next update.
bool CheckCloseKey();
// True while such a group would swallow a close; changes nothing.
bool CloseKeptByScript();
// SC_MINIMIZE: the same for WIN_MINIMIZE.
bool CheckMinimizeKey();
// Releases every key group (each taken out of every key set first); with `final` the key-state
// table too.
void ReleaseAll(bool final);

// The group of that name, or null. Reports nothing.
QVKeyGroup* SearchKeyGroup(const std::string& name);
// The n-th group in name order, or null.
QVKeyGroup* Search(uint32_t n, const std::string** name = nullptr);
// Makes a group with the creation values; null after an internal error when the name is taken.
QVKeyGroup* CreateKeyGroup(const std::string& name);
// Takes the group out of every key set and destroys it; false when there is no such group.
bool ReleaseKeyGroup(const std::string& name);
const QVKeyGroupTable& Groups();

// The command-side adder: the keys named by command parameters 1 onward go into the group; a
// name that is no key stops with its error, keys added before it staying in.
bool SetKey(QVKeyGroup* group);

// The engine's copy of the library's mouse record for this frame, beside its x and y (which
// the script core reads as mouseX and mouseY).
struct Mouse {
    int32_t wheel = 0, dx = 0, dy = 0;
    uint8_t left = 0, right = 0, middle = 0;
};

// State that the script core, the commands and the widgets read or write.
struct Data {
    int32_t mouseX = 0, mouseY = 0;  // back-buffer pixels (the mouse record's x and y)
    Mouse mouse;
    int32_t wheel = 0;  // wheel accumulator: WM_MOUSEWHEEL deltas not yet turned into keys
    bool trayLeft = false, trayRight = false, minimize = false, close = false;  // pending
    bool keyValid = true;                     // keyboard keys count only while set
    bool clickValid[3] = {true, true, true};  // left, right, wheel (middle) button
    uint8_t down[256] = {};                   // key-state table by code, 1 down
    bool updated = false;  // the key groups were updated in this frame (edges are fresh)
};
Data& State();

}  // namespace QVInput
