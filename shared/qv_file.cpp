// QVFile closes, scrambling and comment removal.
#include "shared/qv_file.h"

#include <cstdarg>
#include <string>

#include "platform/file/failure_cause.h"
#include "shared/encryption_file.h"

namespace {

QVFileReporter& Reporter() {
    static QVFileReporter reporter;
    return reporter;
}

void InternalError(const char* message) {
    if (Reporter().internal_error) Reporter().internal_error(message);
}

// A failed write's message and, on the line below, why it failed.
void WriteError(const char* message, int error) {
    std::string cause = PlatformFile::TakeFailureCause();
    if (cause.empty()) cause = PlatformFile::WriteFailureCause(error);
    InternalError((message + ("原因 : " + cause) + "\n").c_str());
}

}  // namespace

void SetFileReporter(const QVFileReporter& reporter) {
    Reporter() = reporter;
}

void ReportFileReadError(const TalmFile& file, const char* format, ...) {
    if (!Reporter().read_error) return;
    va_list args;
    va_start(args, format);
    std::string message;
    const bool ok = TalmFile::FormatText(format, args, &message);
    va_end(args);
    if (ok) Reporter().read_error(file, message.c_str());
}

bool QVFile::FileClose(bool write) {
    if (!open_) {
        InternalError("QVFile::FileClose(2) 閉じられたファイルをさらに閉じようとした\n");
        return true;
    }
    if (write && !WriteOut()) {
        WriteError("QVFile::FileClose(4) ファイルへの書き込みに失敗\n", GetWriteError());
        return false;
    }
    Reset();
    return true;
}

bool QVFile::EncryptionFileClose() {
    if (!open_) {
        InternalError("QVFile::EncryptionFileClose(2) 閉じられたファイルをさらに閉じようとした\n");
        return true;
    }
    if (!WriteFile(EncryptionFile::Scramble(content_))) {
        WriteError("QVFile::EncryptionFileClose(4) ファイルへの書き込みに失敗\n", GetWriteError());
        return false;
    }
    Reset();
    return true;
}

void QVFile::Encryption() {
    SetContent(EncryptionFile::Scramble(content_));
}

bool QVFile::Decryption() {
    std::string data;
    if (!EncryptionFile::Unscramble(content_, &data)) return false;
    SetContent(std::move(data));
    return true;
}

// One pass over the content, quotes not regarded: a line comment keeps its LF, a block comment
// keeps only the LF bytes inside it so that line numbers after it keep their meaning.
// The text only gets shorter, so it is rewritten in place (`w` never passes `i`): loading a
// script needs no second copy of it.
bool QVFile::DeleteComment() {
    std::string& text = content_;
    const size_t n = text.size();
    size_t w = 0;
    uint32_t line = 1;
    for (size_t i = 0; i < n;) {
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '/') {
            i += 2;
            while (i < n && text[i] != '\n') ++i;
        } else if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
            const uint32_t open_line = line;
            const size_t open_at = w;
            i += 2;
            bool closed = false;
            while (i < n) {
                if (text[i] == '*' && i + 1 < n && text[i + 1] == '/') {
                    i += 2;
                    closed = true;
                    break;
                }
                if (text[i] == '\n') {
                    text[w++] = '\n';
                    ++line;
                }
                ++i;
            }
            if (!closed) {
                // Reported at the line where the block began, which the text before the block
                // (kept, without its comments) still numbers the same.
                text.resize(open_at);
                SetContent(std::move(text));
                size_t at = 0;
                for (uint32_t l = 1; l < open_line; ++l) at = content_.find('\n', at) + 1;
                Seek(static_cast<int64_t>(at), 0);
                ReportFileReadError(*this, "コメントの終端が見つかりませんでした");
                Seek(0, 0);
                return false;
            }
        } else {
            if (text[i] == '\n') ++line;
            text[w++] = text[i++];
        }
    }
    text.resize(w);
    SetContent(std::move(text));
    return true;
}
