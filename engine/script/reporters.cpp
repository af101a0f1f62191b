// The three reporters, the read-error reporter, leftover reports, banners and the debug log.
#include "engine/script/reporters.h"

#ifndef QV_RELEASE

#include <cstdarg>

#include "shared/qv_file.h"

namespace {

const char kLogName[] = "DebugLog.txt";

QVFile& Log() {
    static QVFile log;
    return log;
}

QVScriptPositionSource& PositionSource() {
    static QVScriptPositionSource source = nullptr;
    return source;
}

// The formatted message goes in as one argument, so the path and the message are never read as
// formats again.
bool Append(const std::string& line) {
    if (!Log().IsOpen()) return false;
    return Log().Write("%s", line.c_str());
}

bool Report(const char* kind, const std::string* path, uint32_t line, const char* format,
            va_list args) {
    std::string message;
    if (!TalmFile::FormatText(format, args, &message)) message = format;
    std::string text = kind;
    text += " : ";
    if (path != nullptr) {
        text += *path;
        text += ' ';
        text += std::to_string(line);
        text += " 行目 ";
    }
    text += message;
    return Append(text);
}

bool ReportCurrent(const char* kind, const char* format, va_list args) {
    std::string path;
    uint32_t line = 0;
    bool current = PositionSource() != nullptr && PositionSource()(&path, &line);
    return Report(kind, current ? &path : nullptr, line, format, args);
}

// The file class reports its close failures and unclosed comments through these.
const bool kFileReporterInstalled = [] {
    QVFileReporter reporter;
    reporter.internal_error = [](const char* message) { ReportInternalError("%s", message); };
    reporter.read_error = [](const TalmFile& file, const char* message) {
        ReportReadError(file, "%s", message);
    };
    SetFileReporter(reporter);
    return true;
}();

}  // namespace

QVReportFlags& GetReportFlags() {
    static QVReportFlags flags;
    return flags;
}

QVScriptPositionSource SetScriptPositionSource(QVScriptPositionSource source) {
    QVScriptPositionSource old = PositionSource();
    PositionSource() = source;
    return old;
}

bool WriteLog(const char* format, ...) {
    if (!Log().IsOpen()) return false;
    va_list args;
    va_start(args, format);
    bool ok = Log().VWrite(format, args, false);
    va_end(args);
    return ok;
}

bool ReportError(const char* format, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    bool ok = ReportCurrent("エラー", format, args);
    va_end(args);
    return ok;
}

bool ReportWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = ReportCurrent("警告", format, args);
    va_end(args);
    return ok;
}

bool ReportInternalError(const char* format, ...) {
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    bool ok = ReportCurrent("内部エラー", format, args);
    va_end(args);
    return ok;
}

bool ReportReadError(const TalmFile& file, const char* format, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    bool ok = Report("エラー", &file.GetName(), file.GetLine(), format, args);
    va_end(args);
    return ok;
}

void WriteLeftover(const char* kind, const std::string& name) {
    if (GetReportFlags().error_seen || (!name.empty() && name[0] == '#')) return;
    WriteLog("解放されずに残った%s \"%s\" を自動解放しました。問題なければ無視してください\n", kind,
             name.c_str());
}

void WriteBanner(const char* words) {
    WriteLog(
        "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n_/  "
        "%s\n_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n",
        words);
}

namespace QVDebugLog {

bool Open() {
    (void)kFileReporterInstalled;
    Log().Reset();
    return Log().Open(kFileWrite | kFileCreate, kLogName);
}

bool Close(bool write) {
    return Log().FileClose(write);
}

bool IsOpen() {
    return Log().IsOpen();
}

const std::string& GetText() {
    return Log().GetContent();
}

}  // namespace QVDebugLog

#endif  // QV_RELEASE
