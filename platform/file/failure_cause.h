// Why the last load of this thread failed, kept where the reason is known (a decoder's own
// message, the limit that was passed) for the error that the engine reports further up, which
// otherwise could only say that the name may be wrong.
#pragma once
#include <string>

namespace PlatformFile {

// Records the cause (Shift-JIS text, no LF) unless one is already kept: the first one set is
// the deepest, and the layers above it only add their own when nothing below knew better.
void SetFailureCause(const std::string& cause);
// The cause kept (empty when none), forgotten by the call.
std::string TakeFailureCause();
// Forgets the cause kept, if any (cheaper than taking it, before each command).
void ForgetFailureCause();
// Whether a cause is kept.
bool HasFailureCause();

// Why a write failed, for an errno value or kOutsideWriteRoot (file_replace.h).
std::string WriteFailureCause(int error);

}  // namespace PlatformFile
