// Bars, buttons and tool hints: their per-frame updates and releases, and the hooks that layer
// and animation deletion calls so that no widget keeps a picture that is gone.
#pragma once

class QVSwitch;

namespace QVBar {
bool Execute();
void ReleaseAll(bool report);
// A layer (flag set) or an animation is being deleted: every picture naming it becomes nothing.
void ClearImage(const void* entry, bool isLayer);
// The button is being deleted: a bar whose knob it is has no knob from now on.
void ForgetKnob(const QVSwitch* button);
}  // namespace QVBar

namespace QVButton {
bool Execute();
void ReleaseAll(bool report);
// A layer (flag set) or an animation is being deleted: every picture naming it becomes nothing.
void ClearImage(const void* entry, bool isLayer);
}  // namespace QVButton

namespace QVToolHint {
bool Execute();
void ReleaseAll();
}  // namespace QVToolHint
