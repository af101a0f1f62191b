// Selection lists. None can be started yet: nothing runs and nothing holds the script.
#pragma once

namespace QVSelectMgr {

struct Data {
    bool running = false;  // a selection list runs until a choice ends it
    bool active = false;   // its update works only while set (a called function suspends it)
};
Data& Flags();

// Start-up of the selection manager.
void Init();
// Per-frame update; `mayRead` is false while a selection holds the script.
bool Execute(bool& mayRead);
// Releases the running selection and the selection pictures.
void ReleaseAll();
// A layer (flag set) or an animation is being deleted: a selection picture naming it goes.
void ClearImage(const void* entry, bool isLayer);

}  // namespace QVSelectMgr
