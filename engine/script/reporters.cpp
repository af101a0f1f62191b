// The three reporters, the read-error reporter, leftover reports, banners and the debug log.
#include "engine/script/reporters.h"

#include "platform/file/failure_cause.h"

#ifndef QV_RELEASE

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/file/file_replace.h"
#include "platform/text/text_cp932.h"
#include "shared/path_resolver.h"
#include "shared/qv_file.h"

namespace {

// The log leaves memory as it grows: its text goes to a temporary file beside "DebugLog.txt"
// in pieces of this size, and only the close renames that file over the old log (or removes
// it, while the system log is off). A run that writes gigabytes of messages holds one piece.
constexpr size_t kLogPiece = 64 * 1024;

struct DebugLog {
    bool open = false;
    PlatformFile::ReplacingFile file;  // begun with the first piece that leaves memory
    std::string pending;               // the text not yet in the file, as it reaches the disk
    uint64_t size = 0;                 // bytes of the whole log
    int error = 0;                     // the first failure to write out; the rest is dropped
    std::string path;                  // the log's system path once known
};
DebugLog& Log() {
    static DebugLog log;
    return log;
}

// Taken around each change of the log, which the watchdog thread may close while the main
// thread reports (EndAfterOverdueQuit). Never destroyed, so that it holds while the process ends.
std::recursive_mutex& LogLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::string& Written() {
    static std::string name;
    return name;
}

// Puts the pending text into the temporary file.
void WriteOut() {
    DebugLog& log = Log();
    if (log.error == 0 && !log.file.IsOpen()) {
        if (!QVPath::ToOsPath(kDebugLogName, &log.path) || log.path.empty())
            log.error = EINVAL;
        else
            log.error = log.file.Begin(log.path.c_str());
    }
    if (log.error == 0) log.error = log.file.Append(log.pending);
    log.pending.clear();
    if (log.error != 0) log.pending.shrink_to_fit();
}

QVScriptPositionSource& PositionSource() {
    static QVScriptPositionSource source = nullptr;
    return source;
}

// The log stops growing before 4 GiB, which no reader of it expects to pass: one notice says so
// and what was written before stays.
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

// The text as it reaches the disk: each LF is written as CR LF.
std::string Crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

void Put(const std::string& bytes) {
    DebugLog& log = Log();
    log.size += bytes.size();
    if (log.error != 0) return;
    log.pending += bytes;
    if (log.pending.size() >= kLogPiece) WriteOut();
}

// The formatted message goes in as one argument, so the path and the message are never read as
// formats again. Room for the notice is always kept below the limit.
bool Append(const std::string& line) {
    std::lock_guard<std::recursive_mutex> hold(LogLock());
    if (!Log().open || Limit().full) return false;
    static const uint64_t notice = Crlf(kLogFullNotice).size();
    const uint64_t room = Limit().limit > notice ? Limit().limit - notice : 0;
    std::string bytes = Crlf(line);
    if (Log().size + bytes.size() > room) {
        Limit().full = true;
        Put(Crlf(kLogFullNotice));
        return false;
    }
    Put(bytes);
    return true;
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
    if (!Log().open) return false;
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

bool ReportErrorAt(const char*, const char* format, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    bool ok = ReportCurrent("エラー", format, args);
    va_end(args);
    return ok;
}

bool ReportInternalErrorAt(const char*, const char* format, ...) {
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    bool ok = ReportCurrent("内部エラー", format, args);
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
    std::lock_guard<std::recursive_mutex> hold(LogLock());
    (void)kFileReporterInstalled;
    DebugLog& log = Log();
    log.file.Abandon();
    log.pending.clear();
    log.pending.shrink_to_fit();
    log.size = 0;
    log.error = 0;
    log.open = true;
    Limit().full = false;
    return true;
}

// A log that cannot reach the disk is said on standard error, the one place left to say it;
// the log is closed all the same.
bool Close(bool write) {
    std::lock_guard<std::recursive_mutex> hold(LogLock());
    DebugLog& log = Log();
    if (!log.open) return true;
    Written().clear();
    int error = 0;
    if (write && log.size > 0) {
        WriteOut();
        error = log.error != 0 ? log.error : log.file.Commit();
        if (error == 0) Written() = kDebugLogName;
    }
    if (error != 0) {
        std::string message;
        PlatformText::Cp932ToUtf8("デバッグログを書き込めませんでした", &message);
        std::fprintf(stderr, "QuorvelD: %s: %s (%s)\n", message.c_str(),
                     log.path.empty() ? kDebugLogName : log.path.c_str(), std::strerror(error));
    }
    Open();
    log.open = false;
    return error == 0;
}

void SetSizeLimit(uint64_t bytes) {
    Limit().limit = bytes;
}

bool IsOpen() {
    return Log().open;
}

std::string WrittenName() {
    return Written();
}

std::string GetText() {
    DebugLog& log = Log();
    std::string text;
    if (log.file.IsOpen() && log.error == 0) log.file.ReadBack(&text);
    return text + log.pending;
}

}  // namespace QVDebugLog

#endif  // QV_RELEASE

bool ReportCountError(const char* releaseTag) {
    ReportErrorAt(releaseTag, "コマンドパラメータの指定数が間違っています\n");
    return false;
}

void ForgetCause() {
    PlatformFile::ForgetFailureCause();
}

bool CauseKnown() {
#ifdef QV_RELEASE
    return false;
#else
    return PlatformFile::HasFailureCause();
#endif
}

std::string CauseLine() {
    std::string cause = PlatformFile::TakeFailureCause();
    return cause.empty() ? cause : "原因 : " + cause + "\n";
}
