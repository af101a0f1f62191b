// The release engine's side of the reporters: it keeps no debug log, only the flags that decide
// whether a failed command stops the script. Its error file is written by the release runtime.
#include "engine/script/reporters.h"

QVReportFlags& GetReportFlags() {
    static QVReportFlags flags;
    return flags;
}

QVScriptPositionSource SetScriptPositionSource(QVScriptPositionSource) {
    return nullptr;
}

bool WriteLog(const char*, ...) {
    return false;
}

bool ReportError(const char*, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    return false;
}

bool ReportWarning(const char*, ...) {
    return false;
}

bool ReportInternalError(const char*, ...) {
    GetReportFlags().error_seen = true;
    return false;
}

bool ReportReadError(const TalmFile&, const char*, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    return false;
}

void WriteLeftover(const char*, const std::string&) {}
void WriteBanner(const char*) {}

namespace QVDebugLog {
bool Open() {
    return true;
}
bool Close(bool) {
    return true;
}
bool IsOpen() {
    return false;
}
std::string GetText() {
    return {};
}
}  // namespace QVDebugLog
