// The release engine's error log, as far as a test host needs it beyond QVDebugLog.
#pragma once
#include <cstddef>

#include "engine/script/reporters.h"

namespace QVReleaseLog {

// Any error the release engine reports ends the run. A test that calls parts of the engine
// itself between two frames (a load of a file it damaged) marks the log before and rewinds it
// after, so that its own calls neither end the title's run nor leave lines in its report.
struct Mark {
    bool reported = false;
    size_t length = 0;
    bool running = true;
    QVReportFlags flags;
};
Mark Now();
void Rewind(const Mark& mark);

}  // namespace QVReleaseLog
