// The error reporters and the debug log: every message of the development engine goes into
// "DebugLog.txt": written out beside the old log as it grows, and put in its place at the end
// while the system log is on.
// Messages use the file class's text formatter (%s %i %c %%, %d a double with ten fraction
// digits, %f six) and end in "\n" themselves.
#pragma once
#include <cstdint>
#include <string>

#include "shared/talm_file.h"

// Flags that the reporters set.
struct QVReportFlags {
    bool script_error = false;  // set by errors; read and cleared after each failed command
    bool error_seen = false;    // set by errors and internal errors; never cleared in a run
};
QVReportFlags& GetReportFlags();

// Where the reporters take the current script's path and the line of its last token read. The
// script table installs its own; with none (or when it answers false) lines take the short form.
// Returns the source installed before.
using QVScriptPositionSource = bool (*)(std::string* path, uint32_t* line);
QVScriptPositionSource SetScriptPositionSource(QVScriptPositionSource source);

// Plain text into the log, without prefix; false when the log is not open.
bool WriteLog(const char* format, ...);
// One message with its kind word ("エラー", "警告", "内部エラー") and, while a script is current,
// its path and line: "%s : %s %d 行目 %s", otherwise "%s : %s". False when the log is not open
// (the flags are set all the same).
bool ReportError(const char* format, ...);
bool ReportWarning(const char* format, ...);
bool ReportInternalError(const char* format, ...);
// An error of a place that the release engine names by a tag of its own: the development
// engine reports the message as ReportError does; the release engine writes the tag alone, as
// the line of that place ("SaveLoad(2)").
bool ReportErrorAt(const char* releaseTag, const char* format, ...);
bool ReportInternalErrorAt(const char* releaseTag, const char* format, ...);
// The wrong parameter count of a command ("コマンドパラメータの指定数が間違っています"), with the
// release engine's tag of the place. Always false, the command's result.
bool ReportCountError(const char* releaseTag);
// As ReportError, with the name and current line of the file being read.
bool ReportReadError(const TalmFile& file, const char* format, ...);

// The line that names why the last load or write failed ("原因 : <cause>\n"), or "" when nothing
// said why; the cause is forgotten. Messages that can only say that a name may be wrong end
// with it. Each command starts with no cause.
std::string CauseLine();
// Forgets the cause without making its line: each command starts with no cause.
void ForgetCause();
// Whether a file was refused for a known cause, which the error further up will name: the
// failure is the file's, not the engine's, and the places in between add no internal errors
// of their own. Always false in the release engine, whose reports are their places' tags.
bool CauseKnown();

// "解放されずに残った<kind> "<name>" を自動解放しました..." for an object left at the end,
// unless an error was reported during the run or the name begins with "#".
void WriteLeftover(const char* kind, const std::string& name);
// A banner such as "PreMain Script Begin!!": the words framed by lines of "_/".
void WriteBanner(const char* words);

namespace QVDebugLog {
// Opens the log, dropping any text of an earlier open (a reset).
bool Open();
// Closes the log, writing it to disk only when `write` (the system-log flag) is set. A write
// that fails is said in one line on standard error (the log is closed all the same) and false.
// Any thread may close it: a close under way on another thread is waited for, and a closed log
// is left as it is.
bool Close(bool write);
// The log's largest size on disk (4 GiB less one byte unless set): a message that would pass it
// is refused, and the first refused one leaves a notice instead. Tests set a smaller limit.
void SetSizeLimit(uint64_t bytes);
bool IsOpen();
// The text written so far, as it reaches the disk (read back from the file for a long log).
std::string GetText();
// The name of the file the last Close put on disk ("DebugLog.txt"; in the release engine its
// error log); empty when that close wrote none.
std::string WrittenName();
}  // namespace QVDebugLog
