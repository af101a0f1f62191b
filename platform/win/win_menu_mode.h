// Whether a menu's modal loop runs now, for the input module: keys that arrive meanwhile belong
// to the menu (GetGUIThreadInfo's GUI_INMENUMODE).
#pragma once

namespace win {

// True while a menu bar, pop-up or system menu is tracked. Any thread may ask.
bool InMenuMode();

}  // namespace win
