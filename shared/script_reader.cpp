// The text reader of scripts: comment-free text into token groups, the one reader of the
// development engine and the converter.
#include "shared/script_reader.h"

#include <cstdio>
#include <string_view>

#include "shared/qv_file.h"

namespace {

// Longest word or quoted piece: the field holds width - 1 bytes.
constexpr uint32_t kTokenWidth = 512;
// Bytes that end a word (a double-byte character's second byte never does).
constexpr char kWordStopBytes[] = " \t\v\r\n\f+-*/=#@&|%<>{[()}],:;\0";
constexpr std::string_view kWordStops(kWordStopBytes, sizeof kWordStopBytes - 1);

const char kSyntaxError[] = "文法が間違っています\n";
const char kEndInString[] =
    "読み込み中にファイルの終端が見つかりました\n;もしくは文字列終端(\", "
    "')がない可能性があります\n";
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

// The token groups of the command being read, with its elements counted. Past the limit the
// command's tokens are dropped and the rest of it is only counted, so that a command too long to
// run costs no memory before it is refused at its end.
class CommandGroups {
  public:
    explicit CommandGroups(QVTokenGroups* groups) : groups_(groups) {}

    void AddWord(uint8_t type, std::string_view bytes, uint32_t line) {
        if (Kept()) groups_->AddWord(type, bytes, line);
    }
    void AddNumber(double value, std::string_view bytes, uint32_t line) {
        if (Kept()) groups_->AddNumber(value, bytes, line);
    }
    void AddString(std::string_view source, std::string_view text, uint32_t line) {
        if (Kept()) groups_->AddString(source, text, line);
    }
    bool IsGroupOpenEmpty() const { return open_ == 0; }
    void CloseGroup() {
        open_ = 0;
        if (!TooLong()) groups_->CloseGroup();
    }
    // Closes the command with its end group; the next command begins after it.
    void EndCommand(uint32_t line) {
        groups_->CloseGroup();
        groups_->AddEnd(line);
        groups_->CloseGroup();
        Restart();
    }
    // The command read so far is dropped and a failed token stands for it.
    void Fail(const char* message, uint32_t line) {
        groups_->DropFrom(start_);
        Restart();
        groups_->AddWord(kTypeFailed, message, line);
    }
    bool TooLong() const { return elements_ > kMaxCommandElements; }
    uint64_t Elements() const { return elements_; }

  private:
    bool Kept() {
        ++open_;
        if (++elements_ <= kMaxCommandElements) return true;
        if (elements_ == kMaxCommandElements + 1) groups_->DropFrom(start_);
        return false;
    }
    void Restart() {
        elements_ = open_ = 0;
        start_ = groups_->size();
    }

    QVTokenGroups* groups_;
    size_t start_ = 0;  // the group where the command began
    uint64_t elements_ = 0, open_ = 0;
};

// The converter's message for a text that ends inside a command or a quoted string.
const char kConverterEndOfText[] =
    "読み込み中にファイルの終端が見つかりました\n"
    "コマンドの最後に;がないか、endコマンドがない可能性があります\n"
    "; もしくは文字列終端(\", ')がない可能性があります\n";

}  // namespace

// Tokens by their first byte: operators, numbers, quoted strings (adjacent ones joined), commas
// and semicolons closing groups, and words (a word followed by ":" is a label line). Empty
// commands (";" after ";") are dropped; an empty parameter is a syntax error, since the reader
// has nothing to read from it.
//
// A syntax error inside the text refuses the whole script, unless the caller reads on: then the
// broken command's tokens give way to one group holding a failed token, whose text is the
// message and whose line is the error's, and reading goes on from where the error was found, so
// that every error of the file can be reported in its place; so is a text that ends inside a
// command, which the engine refuses.
uint8_t ScriptReader(QVFile& file, QVTokenGroups* token_groups, bool read_on) {
    enum { kNone, kComma, kSemicolon, kOther } last = kNone;
    bool after_comma_in_command = false;
    CommandGroups command(token_groups);
    CommandGroups* groups = &command;
    // False when the script is refused; otherwise the broken command is marked and skipped.
    auto broken = [&](const char* message) {
        if (!read_on) {
            ReportFileReadError(file, "%s", message);
            return false;
        }
        const uint32_t line = file.GetLine();
        groups->Fail(message, line);
        groups->EndCommand(line);
        after_comma_in_command = false;
        last = kSemicolon;
        return true;
    };
    // The end of a command; false when the script is refused for its length.
    auto end_group = [&](uint32_t line) {
        if (groups->TooLong()) {
            char message[160];
            std::snprintf(message, sizeof message,
                          "コマンドの要素が多すぎます (要素数 %llu, 最大 %u)\n",
                          static_cast<unsigned long long>(groups->Elements()), kMaxCommandElements);
            return broken(message);
        }
        groups->EndCommand(line);
        after_comma_in_command = false;
        return true;
    };
    // A text that ends inside a command or a quoted string. The engine refuses the script; the
    // converter marks the unfinished command as broken at the text's last line, so that the error
    // is reported in its place, after the file's other errors, and the next file is compiled.
    auto end_of_text = [&](const char* own_message, uint8_t refused) -> uint8_t {
        if (read_on) {
            broken(kConverterEndOfText);
            return kScriptReadOk;
        }
        ReportFileReadError(file, "%s", own_message);
        return refused;
    };
    std::string piece, source, contents;
    // An editor's UTF-8 byte-order mark: the text after it is not Shift-JIS either, and the mark
    // would otherwise begin the first command's name. The converter reports it as the file's one
    // error and goes on with the next file.
    if (std::string_view(file.GetContent()).substr(file.GetPosition()).starts_with(kUtf8Bom)) {
        const char message[] = "スクリプトが Shift-JIS ではありません (UTF-8 の BOM があります)\n";
        if (read_on) {
            broken(message);
            return kScriptReadOk;
        }
        ReportFileReadError(file, "%s", message);
        return kScriptReadError;
    }
    for (;;) {
        if (file.SkipSpace() != 0) {
            if (file.GetPosition() >= file.GetContent().size()) break;
            // A zero byte outside quotes would end the text wherever it is used.
            if (!broken(kSyntaxError)) return kScriptReadError;
            file.Seek(1, 1);
            continue;
        }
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
                if (!broken("数値の取得に失敗しました\n")) return kScriptReadError;
                if (file.GetPosition() == pos) file.Seek(1, 1);
                continue;
            }
            groups->AddNumber(number, std::string_view(text).substr(pos, file.GetPosition() - pos),
                              line);
            last = kOther;
        } else if (c == '"' || c == '\'') {
            source.clear();
            contents.clear();
            bool complete = true;
            for (;;) {
                char quote;
                file.GetChar(&quote);
                file.ReadTextField(kTokenWidth, std::string_view(&quote, 1), &piece);
                char close;
                if (!file.PeekChar(&close)) return end_of_text(kEndInString, kScriptReadError);
                // Longer than the field: refused rather than cut. A zero byte would end the
                // text wherever it is used; it is refused here as it is outside quotes, on its
                // own line.
                const size_t zero = close != quote ? std::string::npos : piece.find('\0');
                if (close != quote || zero != std::string::npos) {
                    if (zero != std::string::npos)
                        file.Seek(-static_cast<int64_t>(piece.size() - zero), 1);
                    if (!broken(kSyntaxError)) return kScriptReadError;
                    // The rest of the string is passed over, so that its bytes are not read as
                    // commands.
                    file.ReadTextField(UINT32_MAX, std::string_view(&quote, 1), &piece);
                    if (!file.GetChar(&close)) return end_of_text(kEndInString, kScriptReadError);
                    complete = false;
                    break;
                }
                file.GetChar(&close);
                contents += piece;
                source += quote;
                source += piece;
                source += quote;
                if (file.SkipSpace() != 0) {
                    // A zero byte after the text is refused below, as anywhere outside quotes.
                    if (file.GetPosition() < text.size()) break;
                    return end_of_text(kEndInString, kScriptReadError);
                }
                char after;
                file.PeekChar(&after);
                if (after != '"' && after != '\'') break;
            }
            if (!complete) continue;
            groups->AddString(source, contents, line);
            last = kOther;
        } else if (c == ',') {
            if (last == kComma || groups->IsGroupOpenEmpty()) {
                if (!broken(kSyntaxError)) return kScriptReadError;
                file.Seek(1, 1);
                continue;
            }
            file.Seek(1, 1);
            groups->CloseGroup();
            after_comma_in_command = true;
            last = kComma;
        } else if (c == ';') {
            if (groups->IsGroupOpenEmpty() && after_comma_in_command) {
                if (!broken(kSyntaxError)) return kScriptReadError;
                file.Seek(1, 1);
                continue;
            }
            file.Seek(1, 1);
            if (!groups->IsGroupOpenEmpty() && !end_group(line)) return kScriptReadError;
            last = kSemicolon;
        } else {
            if (file.ReadTextField(kTokenWidth, kWordStops, &piece) == 0) {
                if (!broken(kSyntaxError)) return kScriptReadError;
                file.Seek(1, 1);
                continue;
            }
            last = kOther;
            const bool at_end = file.SkipSpace() != 0;
            char colon;
            if (!at_end && file.PeekChar(&colon) && colon == ':') {
                file.Seek(1, 1);
                groups->AddWord(kTypeLabel, piece, line);
                if (!end_group(line)) return kScriptReadError;
            } else {
                groups->AddWord(kTypeIdentifier, piece, line);
                if (at_end) groups->CloseGroup();
            }
        }
    }
    if (last != kSemicolon) {
        return end_of_text(
            "読み込み中にファイルの終端が見つかりました\nスクリプトの最"
            "後が;または:で終わっていない可能性があります\n",
            kScriptReadNoEnd);
    }
    return kScriptReadOk;
}
