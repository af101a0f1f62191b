// Bars, buttons and tool hints: their per-frame updates and releases. None can be made yet, so
// the tables are empty.
#pragma once

namespace QVBar {
bool Execute();
void ReleaseAll(bool report);
// A layer (flag set) or an animation is being deleted: every picture naming it becomes nothing.
void ClearImage(const void* entry, bool isLayer);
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
