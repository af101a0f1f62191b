// The three reporters, the read-error reporter, leftover reports, banners and the debug log.
#include "engine/script/reporters.h"

#ifndef QV_RELEASE

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/text_cp932.h"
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

// The file class counts positions in 32 bits, so the log stops growing before 4 GiB: one notice
// says so and what was written before stays.
constexpr uint64_t kLogLimit = UINT32_MAX;
const char kLogFullNotice[] =
    "内部エラー : デバッグログが大きさの上限に達したため、これより後のメッセージは書き込みません\n";

struct LogLimitState {
    uint64_t limit = kLogLimit;
    bool full = false;
};
LogLimitState& Limit() {
    static LogLimitState state;
    return state;
}

// The bytes a text takes in the log: each LF is written as CR LF.
uint64_t SizeInLog(const std::string& text) {
    uint64_t n = text.size();
    for (char c : text) n += (c == '\n');
    return n;
}

// The formatted message goes in as one argument, so the path and the message are never read as
// formats again. Room for the notice is always kept below the limit.
bool Append(const std::string& line) {
    if (!Log().IsOpen() || Limit().full) return false;
    static const uint64_t notice = SizeInLog(kLogFullNotice);
    const uint64_t room = Limit().limit > notice ? Limit().limit - notice : 0;
    if (Log().GetContent().size() + SizeInLog(line) > room) {
        Limit().full = true;
        Log().Write("%s", kLogFullNotice);
        return false;
    }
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
    std::string text;
    bool ok = TalmFile::FormatText(format, args, &text);
    va_end(args);
    return ok && Append(text);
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
    Limit().full = false;
    return Log().Open(kFileWrite | kFileCreate, kLogName);
}

// A log that cannot reach the disk is said on standard error, the one place left to say it;
// the log is closed all the same.
bool Close(bool write) {
    if (Log().FileClose(write)) return true;
    if (write) {
        std::string message;
        PlatformText::Cp932ToUtf8("デバッグログを書き込めませんでした", &message);
        std::string path = Log().GetWritePath().empty() ? kLogName : Log().GetWritePath();
        std::fprintf(stderr, "QuorvelD: %s: %s (%s)\n", message.c_str(), path.c_str(),
                     std::strerror(Log().GetWriteError()));
    }
    Log().Reset();
    return false;
}

void SetSizeLimit(uint64_t bytes) {
    Limit().limit = bytes;
}

bool IsOpen() {
    return Log().IsOpen();
}

const std::string& GetText() {
    return Log().GetContent();
}

}  // namespace QVDebugLog

#endif  // QV_RELEASE
