// The release engine's reporters and error log: every error and internal error ends the run
// after the current frame and leaves one line in an in-memory log, the tag of the failing place
// ("GetScript(1)"). At the end of a run in which anything was reported, the log is written
// scrambled under its name ("Error.dmp") while the system log is on, and the error box is shown.
// The log stands in for the development engine's debug log (QVDebugLog): it is opened at every
// start-up and closed on every way out, where the development engine closes its log.
#include "engine/release/release_report.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "shared/qv_file.h"
#include "shared/talm_file.h"

namespace {

struct ErrorLog {
    bool open = false;
    bool reported = false;  // an error or an internal error since the start-up
    std::string text;
};
ErrorLog& Log() {
    static ErrorLog log;
    return log;
}

// Taken around each change of the log, which another thread may write out while the main thread
// reports (EndAfterDisplayLoss). Never destroyed, so that it holds while the process ends.
std::recursive_mutex& LogLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::string& Written() {
    static std::string name;
    return name;
}

// The line a message leaves: the tag it opens with, "Name(n)" or "Name(a-b)". A development
// engine's message, a tag with an even number and a text after it, gives the release engine's
// tag of that place, the number before it ("QVSystem::ExeScript(2) ..." gives
// "QVSystem::ExeScript(1)"); a message without a tag leaves its first line.
std::string TagLine(const std::string& message) {
    size_t i = 0;
    while (i < message.size() && (std::isalnum(static_cast<unsigned char>(message[i])) ||
                                  message[i] == '_' || message[i] == ':'))
        ++i;
    const size_t open = i;
    if (open > 0 && i < message.size() && message[i] == '(') {
        size_t j = i + 1, digits = j;
        while (j < message.size() &&
               (std::isdigit(static_cast<unsigned char>(message[j])) || message[j] == '-')) {
            if (message[j] == '-') digits = j + 1;
            ++j;
        }
        if (j < message.size() && message[j] == ')' && j > digits) {
            long n = std::strtol(message.c_str() + digits, nullptr, 10);
            const bool text = j + 1 < message.size() && message[j + 1] == ' ';
            if (text && n % 2 == 0 && n > 0) --n;
            return message.substr(0, digits) + std::to_string(n) + ")\n";
        }
    }
    const size_t end = message.find('\n');
    return message.substr(0, end) + "\n";
}

void Append(const char* format, va_list args) {
    std::string message;
    if (!TalmFile::FormatText(format, args, &message)) message = format;
    std::lock_guard<std::recursive_mutex> hold(LogLock());
    ErrorLog& log = Log();
    log.reported = true;
    if (log.open) log.text += TagLine(message);
    QVSystem::State().running = false;
}

// The line of a place that has a tag of its own.
void AppendTag(const char* tag) {
    std::lock_guard<std::recursive_mutex> hold(LogLock());
    ErrorLog& log = Log();
    log.reported = true;
    if (log.open) {
        log.text += tag;
        if (log.text.empty() || log.text.back() != '\n') log.text += '\n';
    }
    QVSystem::State().running = false;
}

}  // namespace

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

bool ReportError(const char* format, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    Append(format, args);
    va_end(args);
    return Log().open;
}

bool ReportErrorAt(const char* releaseTag, const char*, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    AppendTag(releaseTag);
    return Log().open;
}

bool ReportInternalErrorAt(const char* releaseTag, const char*, ...) {
    GetReportFlags().error_seen = true;
    AppendTag(releaseTag);
    return Log().open;
}

// Warnings are the development engine's alone.
bool ReportWarning(const char*, ...) {
    return false;
}

// An internal error ends the run like an error and is reported like one: a run that ends
// for an internal reason alone must not end without a trace.
bool ReportInternalError(const char* format, ...) {
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    Append(format, args);
    va_end(args);
    return Log().open;
}

bool ReportReadError(const TalmFile&, const char* format, ...) {
    GetReportFlags().script_error = true;
    GetReportFlags().error_seen = true;
    va_list args;
    va_start(args, format);
    Append(format, args);
    va_end(args);
    return Log().open;
}

void WriteLeftover(const char*, const std::string&) {}
void WriteBanner(const char*) {}

namespace QVDebugLog {

// A second start-up (after reset) forgets what was reported before it. The file class's
// failures (a save that cannot be written, a file closed twice) leave their tags here too,
// before those of the places that called it.
bool Open() {
    QVFileReporter reporter;
    reporter.internal_error = [](const char* message) { ReportInternalError("%s", message); };
    reporter.read_error = [](const TalmFile&, const char* message) { ReportError("%s", message); };
    SetFileReporter(reporter);
    std::lock_guard<std::recursive_mutex> hold(LogLock());
    ErrorLog& log = Log();
    log.open = true;
    log.reported = false;
    log.text.clear();
    return true;
}

// The end-of-run report: the scrambled log while the system log is on, then the box unless its
// caption and text are both empty. A log that cannot be written is not reported.
bool Close(bool write) {
    const QVSystemState& s = QVSystem::State();
    {
        std::lock_guard<std::recursive_mutex> hold(LogLock());
        ErrorLog& log = Log();
        if (!log.open) return true;
        log.open = false;
        Written().clear();
        if (!log.reported) return true;
        if (write) {
            QVFile file;
            if (file.Open(kFileWrite | kFileCreate, s.releaseLogName.c_str())) {
                file.Write("%s", log.text.c_str());
                if (file.EncryptionFileClose()) Written() = s.releaseLogName;
            }
        }
    }
    if (!s.releaseErrorTitle.empty() || !s.releaseErrorMessage.empty())
        Vesk::MsgBox(win::MB_ICONERROR, s.releaseErrorTitle.c_str(), "%s",
                     s.releaseErrorMessage.c_str());
    return true;
}

void SetSizeLimit(uint64_t) {}

bool IsOpen() {
    return Log().open;
}

std::string GetText() {
    return Log().text;
}

std::string WrittenName() {
    return Written();
}

}  // namespace QVDebugLog

namespace QVReleaseLog {

Mark Now() {
    return {Log().reported, Log().text.size(), QVSystem::State().running, GetReportFlags()};
}

void Rewind(const Mark& mark) {
    ErrorLog& log = Log();
    log.reported = mark.reported;
    if (log.text.size() > mark.length) log.text.resize(mark.length);
    QVSystem::State().running = mark.running;
    GetReportFlags() = mark.flags;
}

}  // namespace QVReleaseLog
