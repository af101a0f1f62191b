// QVFile: the engine's file class over TalmFile, with the plain and scrambled closes, the
// unscrambling of a file read whole, and the comment remover of script texts.
#pragma once
#include "shared/talm_file.h"

// Where QVFile sends its messages. The engine's reporters install theirs, the converter its own;
// with none installed the messages are dropped.
struct QVFileReporter {
    // An internal error with its function tag ("QVFile::FileClose(2) ...").
    void (*internal_error)(const char* message) = nullptr;
    // An error met while reading `file` (its name and current line).
    void (*read_error)(const TalmFile& file, const char* message) = nullptr;
};
void SetFileReporter(const QVFileReporter& reporter);
// A read error about `file`, formatted by the file class's text formatter, through the installed
// reporter.
void ReportFileReadError(const TalmFile& file, const char* format, ...);

// The development engine's log, which it writes into its own folder (the title's folder): a
// text file that is never one of the title's scripts.
inline constexpr char kDebugLogName[] = "DebugLog.txt";

class QVFile : public TalmFile {
  public:
    // Closes; with `write`, writes the content back first. A failed write is reported and
    // false, and leaves the file open.
    bool FileClose(bool write);
    // Scrambles the content and always writes it, then closes. A failed write is reported and
    // false, and leaves the file open with its plain content.
    bool EncryptionFileClose();
    // Scrambles the content in place (position 0, line 1).
    void Encryption();
    // Unscrambles a content read whole; false (content unchanged) when it is not in the
    // scrambled layout, so a damaged file is never taken for good data.
    bool Decryption();
    // Removes "//" comments up to the line end and "/* */" blocks (keeping their LF bytes);
    // an unclosed block is reported and false, and the content then ends before that block.
    // Position 0, line 1 afterwards.
    bool DeleteComment();
};
