// QVFile closes, scrambling and comment removal.
#include "shared/qv_file.h"

#include <cstdarg>

#include "shared/encryption_file.h"

namespace {

QVFileReporter& Reporter() {
    static QVFileReporter reporter;
    return reporter;
}

void InternalError(const char* message) {
    if (Reporter().internal_error) Reporter().internal_error(message);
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
        InternalError("QVFile::FileClose(4) ファイルへの書き込みに失敗\n");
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
        InternalError("QVFile::EncryptionFileClose(4) ファイルへの書き込みに失敗\n");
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
bool QVFile::DeleteComment() {
    const std::string& in = content_;
    std::string out;
    out.reserve(in.size());
    const size_t n = in.size();
    uint32_t line = 1;
    for (size_t i = 0; i < n;) {
        if (in[i] == '/' && i + 1 < n && in[i + 1] == '/') {
            i += 2;
            while (i < n && in[i] != '\n') ++i;
        } else if (in[i] == '/' && i + 1 < n && in[i + 1] == '*') {
            const uint32_t open_line = line;
            i += 2;
            bool closed = false;
            while (i < n) {
                if (in[i] == '*' && i + 1 < n && in[i + 1] == '/') {
                    i += 2;
                    closed = true;
                    break;
                }
                if (in[i] == '\n') {
                    out.push_back('\n');
                    ++line;
                }
                ++i;
            }
            if (!closed) {
                // Report at the line where the block began.
                size_t at = 0;
                for (uint32_t l = 1; l < open_line; ++l) at = in.find('\n', at) + 1;
                Seek(static_cast<int64_t>(at), 0);
                ReportFileReadError(*this, "コメントの終端が見つかりませんでした");
                Seek(0, 0);
                return false;
            }
        } else {
            if (in[i] == '\n') ++line;
            out.push_back(in[i++]);
        }
    }
    SetContent(std::move(out));
    return true;
}
