// What the input module asks of the menus: whether a menu's modal loop runs now (keys that arrive
// meanwhile belong to the menu, GetGUIThreadInfo's GUI_INMENUMODE) and which key presses the
// menus take from the window's queue.
#pragma once
#include <cstdint>

namespace win {

// True while a menu bar, pop-up or system menu is tracked. Any thread may ask.
bool InMenuMode();

// The key-down message of the key at `place` (the scan code its key messages carry) waits in the
// queue and may open a menu once it is handled: Space, a letter or a digit with Alt, or F10.
// False for place 0.
bool KeyPressMayOpenMenu(uint32_t place);
// Who is told, with the key's place, each time a menu takes a key-down message: the key that
// opened it and the keys typed before its loop began (keys typed inside the loop are known to be
// the menu's by InMenuMode). Null for no one. Main thread.
void SetMenuKeyListener(void (*listener)(uint32_t place));

}  // namespace win
