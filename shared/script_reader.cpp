// The text reader of scripts: comment-free text into token groups, the one reader of the
// development engine and the converter.
#include "shared/script_reader.h"

#include <string_view>

#include "shared/qv_file.h"

namespace {

// Longest word or quoted piece: the field holds width - 1 bytes.
constexpr uint32_t kTokenWidth = 512;
// Bytes that end a word (a double-byte character's second byte never does).
constexpr char kWordStopBytes[] = " \t\v\r\n\f+-*/=#@&|%<>{[()}],:;\0";
constexpr std::string_view kWordStops(kWordStopBytes, sizeof kWordStopBytes - 1);

const char kSyntaxError[] = "文法が間違っています\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsOperatorByte(char c) {
    switch (c) {
        case '#':
        case '%':
        case '&':
        case '(':
        case ')':
        case '*':
        case '+':
        case '-':
        case '/':
        case '<':
        case '=':
        case '>':
        case '[':
        case ']':
        case '{':
        case '|':
        case '}':
        case '@':
            return true;
        default:
            return false;
    }
}

bool IsTwoByteOperator(char a, char b) {
    return (b == '=' && (a == '=' || a == '<' || a == '>')) || (a == '&' && b == '&') ||
           (a == '|' && b == '|');
}

}  // namespace

// Tokens by their first byte: operators, numbers, quoted strings (adjacent ones joined), commas
// and semicolons closing groups, and words (a word followed by ":" is a label line). Empty
// commands (";" after ";") are dropped; an empty parameter is a syntax error, since the reader
// has nothing to read from it.
uint8_t ScriptReader(QVFile& file, QVTokenGroups* groups) {
    enum { kNone, kComma, kSemicolon, kOther } last = kNone;
    bool after_comma_in_command = false;
    auto end_group = [&](uint32_t line) {
        groups->CloseGroup();
        groups->AddEnd(line);
        groups->CloseGroup();
        after_comma_in_command = false;
    };
    std::string piece, source, contents;
    // An editor's UTF-8 byte-order mark: the text after it is not Shift-JIS either, and the mark
    // would otherwise begin the first command's name.
    if (std::string_view(file.GetContent()).substr(file.GetPosition()).starts_with(kUtf8Bom)) {
        ReportFileReadError(file,
                            "スクリプトが Shift-JIS ではありません (UTF-8 の BOM があります)\n");
        return kScriptReadError;
    }
    while (file.SkipSpace() == 0) {
        const uint32_t line = file.GetLine();
        const std::string& text = file.GetContent();
        const uint32_t pos = file.GetPosition();
        const char c = text[pos];
        const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';

        if (IsOperatorByte(c)) {
            const uint32_t n = IsTwoByteOperator(c, next) ? 2 : 1;
            groups->AddWord(kTypeOperator, std::string_view(text).substr(pos, n), line);
            file.Seek(n, 1);
            last = kOther;
        } else if (c >= '0' && c <= '9') {
            double number = 0.0;
            if (file.ReadNumberField(&number) <= 0) {
                ReportFileReadError(file, "数値の取得に失敗しました\n");
                return kScriptReadError;
            }
            groups->AddNumber(number, std::string_view(text).substr(pos, file.GetPosition() - pos),
                              line);
            last = kOther;
        } else if (c == '"' || c == '\'') {
            source.clear();
            contents.clear();
            for (;;) {
                char quote;
                file.GetChar(&quote);
                file.ReadTextField(kTokenWidth, std::string_view(&quote, 1), &piece);
                char close;
                if (!file.PeekChar(&close)) {
                    ReportFileReadError(file,
                                        "読み込み中にファイルの終端が見つかりました\n%"
                                        "cもしくは文字列終端(\", ')がない可能性があります\n",
                                        ';');
                    return kScriptReadError;
                }
                if (close != quote) {  // longer than the field: refused rather than cut
                    ReportFileReadError(file, kSyntaxError);
                    return kScriptReadError;
                }
                // A zero byte would end the text wherever it is used; it is refused here as it
                // is outside quotes, on its own line.
                if (size_t zero = piece.find('\0'); zero != std::string::npos) {
                    file.Seek(-static_cast<int64_t>(piece.size() - zero), 1);
                    ReportFileReadError(file, kSyntaxError);
                    return kScriptReadError;
                }
                file.GetChar(&close);
                contents += piece;
                source += quote;
                source += piece;
                source += quote;
                if (file.SkipSpace() != 0) {
                    // A zero byte after the text is refused below, as anywhere outside quotes.
                    if (file.GetPosition() < text.size()) break;
                    ReportFileReadError(file,
                                        "読み込み中にファイルの終端が見つかりました\n%"
                                        "cもしくは文字列終端(\", ')がない可能性があります\n",
                                        ';');
                    return kScriptReadError;
                }
                char after;
                file.PeekChar(&after);
                if (after != '"' && after != '\'') break;
            }
            groups->AddString(source, contents, line);
            last = kOther;
        } else if (c == ',') {
            if (last == kComma || groups->IsGroupOpenEmpty()) {
                ReportFileReadError(file, kSyntaxError);
                return kScriptReadError;
            }
            file.Seek(1, 1);
            groups->CloseGroup();
            after_comma_in_command = true;
            last = kComma;
        } else if (c == ';') {
            if (groups->IsGroupOpenEmpty() && after_comma_in_command) {
                ReportFileReadError(file, kSyntaxError);
                return kScriptReadError;
            }
            file.Seek(1, 1);
            if (!groups->IsGroupOpenEmpty()) end_group(line);
            last = kSemicolon;
        } else {
            if (file.ReadTextField(kTokenWidth, kWordStops, &piece) == 0) {
                ReportFileReadError(file, kSyntaxError);
                return kScriptReadError;
            }
            last = kOther;
            const bool at_end = file.SkipSpace() != 0;
            char colon;
            if (!at_end && file.PeekChar(&colon) && colon == ':') {
                file.Seek(1, 1);
                groups->AddWord(kTypeLabel, piece, line);
                end_group(line);
            } else {
                groups->AddWord(kTypeIdentifier, piece, line);
                if (at_end) groups->CloseGroup();
            }
        }
    }
    if (file.GetPosition() < file.GetContent().size()) {  // a zero byte inside the text
        ReportFileReadError(file, kSyntaxError);
        return kScriptReadError;
    }
    if (last != kSemicolon) {
        ReportFileReadError(
            file,
            "読み込み中にファイルの終端が見つかりました\nスクリプトの最後が%cまたは%"
            "cで終わっていない可能性があります\n",
            ';', ':');
        return kScriptReadNoEnd;
    }
    return kScriptReadOk;
}
