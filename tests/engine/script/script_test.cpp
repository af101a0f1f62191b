// The tokenizer and the table of loaded scripts.
#include "engine/script/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/script/reporters.h"
#include "tests/support/live_heap.h"

namespace {

namespace fs = std::filesystem;

// Checks the tokenizer and the list of loaded scripts by writing small script files into a
// temporary folder and loading them by relative name. Tokens turns a load into one printable
// string, so a test can compare types, texts and grouping at once; other tests read the loaded
// entry or the debug log directly. The script list, the log, the report flags and the working
// directory belong to the whole process, so SetUp and TearDown put them back around a test.
// Opening the log again empties it, which is how a test separates the messages of one step from
// those of the step before.
class ScriptTest : public ::testing::Test {
  protected:
    // The process id in the folder name keeps test processes that run at the same time apart. The
    // old working directory must be saved before the change, since TearDown returns to it.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_script_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        // Leftover lines are dropped once an error has been seen, so a flag left set by an earlier
        // test could silence the report that TableAndLeftovers expects.
        GetReportFlags() = {};
        ASSERT_TRUE(QVDebugLog::Open());
    }
    void TearDown() override {
        QVScriptList::ReleaseAll(false);
        QVDebugLog::Close(false);
        GetReportFlags() = {};
        // The process leaves the folder before it is deleted, so that it does not stay in a
        // directory that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Loads `text` as a script; the groups as "type:text" tokens, groups split by " | ".
    std::string Tokens(const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before Load opens it. Binary mode and the std::string parameter let zero bytes
        // and CR LF reach the file unchanged.
        std::ofstream("t.txt", std::ios::binary) << text;
        // Without this a second call would get the entry of the first one back, because a file
        // already in the list is not tokenized anew. Entry pointers from earlier loads must not be
        // used after it.
        QVScriptList::ReleaseAll(false);
        QVScriptEntry* e = QVScriptList::Load("t.txt");
        if (e == nullptr) return "<fail>";
        std::string out;
        for (const auto& group : e->second.lines) {
            if (!out.empty()) out += " | ";
            for (size_t i = 0; i < group.size(); ++i) {
                if (i) out += ' ';
                // The type is printed as its decimal value: 64 for a word, 8 for a number, 4 for a
                // quoted text, 2 for an operator and 1 for the end token.
                out += std::to_string(group[i].type) + ":" + group[i].text;
            }
        }
        return out;
    }
    fs::path dir_, old_;
};

// A comma closes a group and leaves no token, while ";" stands in a group of its own: "a;;b;"
// gives four groups. A minus sign is an operator apart from its number, neighbouring strings join
// into one token, a quote inside a word belongs to the word, and "10a" splits into a number and a
// word.
TEST_F(ScriptTest, TokenTable) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"text \"a\", 12;", "64:text 4:a | 8:12 | 1:;"},
        {"x==1;", "64:x 2:== 8:1 | 1:;"},
        {"a=-5;", "64:a 2:= 2:- 8:5 | 1:;"},
        {"b <= 2 && c >= 0x1F || d#3;",
         "64:b 2:<= 8:2 2:&& 64:c 2:>= 8:0x1F 2:|| 64:d 2:# 8:3 | 1:;"},
        {"t \"a\" 'b';", "64:t 4:ab | 1:;"},
        {"lbl:\nend;", "20:lbl | 1:; | 64:end | 1:;"},
        {"a@2@3;", "64:a 2:@ 8:2 2:@ 8:3 | 1:;"},
        {"w\"q\";", "64:w\"q\" | 1:;"},
        {"f(1.5)*[2]/{3}%4;", "64:f 2:( 8:1.5 2:) 2:* 2:[ 8:2 2:] 2:/ 2:{ 8:3 2:} 2:% 8:4 | 1:;"},
        {"a;;b;", "64:a | 1:; | 64:b | 1:;"},
        {"10a;", "8:10 64:a | 1:;"},
        {"// only\nend; /* tail */", "64:end | 1:;"},
        // Double-byte characters whose second byte is a stop byte stay whole.
        {"ラーメン　x;", "64:ラーメン　x | 1:;"},
        {"表示 1;", "64:表示 8:1 | 1:;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(ScriptTest, SourceTextAndLines) {
    std::ofstream("t.txt", std::ios::binary) << "/* a\nb */ t 'x'\n \"y\",\r\n 0b11;";
    QVScriptEntry* e = QVScriptList::Load("t.txt");
    ASSERT_NE(e, nullptr);
    const auto& g = e->second.lines;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0][1].source, "'x'\"y\"");
    EXPECT_EQ(g[0][1].line, 2u);
    EXPECT_EQ(g[1][0].number, 3);
    EXPECT_EQ(g[1][0].line, 4u);
    EXPECT_EQ(g[2][0].type, kTypeEnd);
}

// Every form a token is kept in gives back what was written: strings of one piece and joined
// ones, and words, numbers and strings longer than a short size can say.
TEST_F(ScriptTest, TokensKeepTheirBytes) {
    // The sizes pass what 16 bits can hold, 65535: the number has 70001 digits with the value 7,
    // and 200 pieces of 400 bytes make a text of 80000 bytes and a source of 80400. A piece stays
    // under the 511 bytes that WordLimit allows for one string; the joined text may be longer.
    const std::string piece(400, 'p'), digits = std::string(70000, '0') + "7";
    std::string joined_text, joined_source, joined_script;
    for (int i = 0; i < 200; ++i) {
        joined_text += piece;
        joined_source += "'" + piece + "'";
        joined_script += " '" + piece + "'";
    }
    // The line is that of the second token. Tokens that are not numbers are expected to hold 0 as
    // their number.
    struct Case {
        std::string script;
        uint8_t type;
        std::string text, source;
        double number;
        uint32_t line;
    } cases[] = {
        {"t\n'表示';", kTypeText, "表示", "'表示'", 0, 2},
        {"t \"\";", kTypeText, "", "\"\"", 0, 1},
        {"t \"a\"\n\n 'b' \"\";", kTypeText, "ab", "\"a\"'b'\"\"", 0, 1},
        {"t" + joined_script + ";", kTypeText, joined_text, joined_source, 0, 1},
        {"t\n\n0x1F;", kTypeNumber, "0x1F", "0x1F", 31, 3},
        {"t " + digits + ";", kTypeNumber, digits, digits, 7, 1},
        {"t >=;", kTypeOperator, ">=", ">=", 0, 1},
        {"t ラーメン;", kTypeIdentifier, "ラーメン", "ラーメン", 0, 1},
    };
    for (const auto& c : cases) {
        std::ofstream("t.txt", std::ios::binary) << c.script;
        QVScriptList::ReleaseAll(false);
        QVScriptEntry* e = QVScriptList::Load("t.txt");
        ASSERT_NE(e, nullptr) << c.script.substr(0, 40);
        const auto& g = e->second.lines;
        ASSERT_EQ(g.size(), 2u);
        ASSERT_EQ(g[0].size(), 2u);
        // The word "t" comes first in the group, so the token under test is the second. The group
        // after it holds just the end token.
        QVElement t = g[0][1];
        EXPECT_EQ(t.type, c.type) << c.script.substr(0, 40);
        EXPECT_EQ(t.text, c.text) << c.script.substr(0, 40);
        EXPECT_EQ(t.source, c.source) << c.script.substr(0, 40);
        EXPECT_EQ(t.number, c.number) << c.script.substr(0, 40);
        EXPECT_EQ(t.line, c.line) << c.script.substr(0, 40);
        QVElement end = g[1][0];
        EXPECT_EQ(end.type, kTypeEnd);
        EXPECT_EQ(end.text, ";");
        EXPECT_EQ(end.source, ";");
    }
}

// A loaded script keeps a few bytes of memory for each byte of its file, so that large titles
// load: a mix of the lines titles are made of, about 250 KB.
TEST_F(ScriptTest, LoadedScriptStaysCompact) {
    const char* const kMix[] = {
        "text \"今日はいい天気ですね。\\n散歩に行きましょう\", 12;",
        "layer bg, \"image\\\\bg_room.png\", 0, 0, 640, 480; // background",
        "count = count + 1;",
        "if count >= 10 && flag == 0;",
        "value score@3@4, total;",
        "label_a:",
        "/* a block\n   comment */ sound_play voice, 100;",
        "text_layer_font_color msg, 255, 128, 0x40;",
    };
    std::string script;
    for (int i = 0; i < 6000; ++i) script += std::string(kMix[i % 8]) + "\n";
    script += "end;\n";
    std::ofstream("big.txt", std::ios::binary) << script;
    // Taken when the script text already exists and the file stream is gone, so the difference
    // counts what Load leaves allocated and not the test's own strings.
    const size_t before = LiveHeapBytes();
    ASSERT_NE(QVScriptList::Load("big.txt"), nullptr);
    const size_t kept = LiveHeapBytes() - before;
    EXPECT_LE(kept, 8 * script.size()) << kept / double(script.size()) << " bytes a byte";
}

TEST_F(ScriptTest, WordLimit) {
    // A word that is too long is cut, and the rest becomes a second word in the same group: 512
    // letters give 511 and 1. A string that is too long makes the load fail instead.
    std::string w511(511, 'w'), w512(512, 'w');
    EXPECT_EQ(Tokens(w511 + ";"), "64:" + w511 + " | 1:;");
    EXPECT_EQ(Tokens(w512 + ";"), "64:" + w511 + " 64:w | 1:;");
    // A string of 511 bytes fits, a longer one is refused.
    EXPECT_EQ(Tokens("t '" + w511 + "';"), "64:t 4:" + w511 + " | 1:;");
    EXPECT_EQ(Tokens("t '" + w512 + "';"), "<fail>");
}

// A command of more elements than the limit is refused at its end, with its count; one at the
// limit is read.
TEST_F(ScriptTest, ACommandPastTheElementLimitIsRefused) {
    // The name and then brackets, the quickest elements to read.
    const auto command = [](uint32_t elements) {
        // The name counts as one element, so one bracket fewer than the wanted count is added. The
        // closing ";" is not part of the count.
        return "text " + std::string(elements - 1, '(') + ";\n";
    };
    EXPECT_EQ(Tokens(command(kMaxCommandElements) + command(kMaxCommandElements + 1)), "<fail>");
    const std::string tail = "\\t.txt 2 行目 コマンドの要素が多すぎます (要素数 " +
                             std::to_string(kMaxCommandElements + 1) + ", 最大 " +
                             std::to_string(kMaxCommandElements) + ")\r\n";
    const std::string& log = QVDebugLog::GetText();
    // The first line end being the last two bytes proves that one line was logged and that the
    // command at the limit caused no message.
    EXPECT_TRUE(log.starts_with("エラー : ") && log.ends_with(tail) &&
                log.find("\r\n") == log.size() - 2)
        << log;
}

// The syntax errors are a comma with nothing before it, a comma right before ";" and a colon
// without a label. A closed string at the end of the file gives the same message as an open one,
// and an empty file is refused like one without its last ";".
TEST_F(ScriptTest, ErrorsAreReportedWithFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"a,,b;", "文法が間違っています\r\n"},
        {"a,;", "文法が間違っています\r\n"},
        {",a;", "文法が間違っています\r\n"},
        {"a;\n:", "文法が間違っています\r\n"},
        {"text \"abc",
         "読み込み中にファイルの終端が見つかりました\r\n;もしくは文字列終端(\", "
         "')がない可能性があります\r\n"},
        {"text \"abc\"",
         "読み込み中にファイルの終端が見つかりました\r\n;もしくは文字列終端(\", "
         "')がない可能性があります\r\n"},
        {"end",
         "読み込み中にファイルの終端が見つかりました\r\nスクリプトの最後が;または:"
         "で終わっていない可能性があります\r\n"},
        {"end;\nlbl:",
         "読み込み中にファイルの終端が見つかりました\r\nスクリプトの最後が;または:"
         "で終わっていない可能性があります\r\n"},
        {"",
         "読み込み中にファイルの終端が見つかりました\r\nスクリプトの最後が;または:"
         "で終わっていない可能性があります\r\n"},
        {"a /* x\n", "コメントの終端が見つかりませんでした"},
    };
    for (const auto& c : cases) {
        // Opening again empties the log, so the check at position 0 sees the report of this case.
        ASSERT_TRUE(QVDebugLog::Open());
        EXPECT_EQ(Tokens(c.text), "<fail>") << c.text;
        const std::string& log = QVDebugLog::GetText();
        std::string head = "エラー : ";
        EXPECT_EQ(log.compare(0, head.size(), head), 0) << log;
        EXPECT_NE(log.find("t.txt "), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.text << " -> " << log;
    }
}

// Bytes that no Shift-JIS script holds refuse the whole file with a report, wherever they are: a
// zero byte (inside a quoted text too, where it would cut the text short) and the byte-order
// mark that editors put before UTF-8 text.
TEST_F(ScriptTest, BytesNoScriptHoldsAreReadErrors) {
    const std::string syntax = "文法が間違っています\r\n";
    struct Case {
        std::string text;
        int line;
        std::string message;
    } cases[] = {
        {std::string("a;\n\0b;", 6), 2, syntax},
        {std::string("a;\ntext \"x\0y\";", 14), 2, syntax},
        {std::string("text \"x\n\0\";", 11), 2, syntax},
        {std::string("text 'x' \"\0\";", 13), 1, syntax},
        {std::string("text \"x\"\n\0;", 11), 2, syntax},
        {"\xEF\xBB\xBFvalue a;\nend;", 1,
         "スクリプトが Shift-JIS ではありません (UTF-8 の BOM があります)\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QVDebugLog::Open());
        EXPECT_EQ(Tokens(c.text), "<fail>") << c.text;
        const std::string& log = QVDebugLog::GetText();
        const std::string head = "エラー : ";
        const std::string tail = "\\t.txt " + std::to_string(c.line) + " 行目 " + c.message;
        EXPECT_EQ(log.compare(0, head.size(), head), 0) << c.text << " -> " << log;
        // The end of the log is compared, since the full path before the file name depends on the
        // temporary folder.
        EXPECT_TRUE(log.size() >= tail.size() && log.substr(log.size() - tail.size()) == tail)
            << c.text << " -> " << log;
    }
}

TEST_F(ScriptTest, LoadOnceAndMissingFiles) {
    // A missing file is reported under the name as it was given, not under its full path.
    EXPECT_EQ(QVScriptList::Load("none.txt"), nullptr);
    EXPECT_EQ(QVDebugLog::GetText(), "エラー : ファイル \"none.txt\" が見つかりませんでした\r\n");
    std::ofstream("m.txt") << "end;";
    QVScriptEntry* a = QVScriptList::Load("m.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->first[0], '\\');  // the full path in engine form
    QVDebugLog::Open();
    // Loading the same file again gives the same entry and a warning, not a second copy, so
    // pointers to the entry stay good.
    EXPECT_EQ(QVScriptList::Load("m.txt"), a);
    EXPECT_NE(
        QVDebugLog::GetText().find("警告 : ファイル \"" + a->first + "\" は既に読み込まれています"),
        std::string::npos);
}

// A name that exists but is no regular file (a folder, a pipe nobody writes to, a device that
// never ends) fails at the open, without waiting or reading for ever.
TEST_F(ScriptTest, UnreadableFile) {
    fs::create_directories("d.txt");
    // Opening a pipe for reading normally waits for a writer, so a missing check would show here
    // as a test that hangs.
    ASSERT_EQ(::mkfifo("p.txt", 0600), 0);
    fs::create_symlink("/dev/zero", "z.txt");
    for (const char* name : {"d.txt", "p.txt", "z.txt"}) {
        ASSERT_TRUE(QVDebugLog::Open());
        EXPECT_EQ(QVScriptList::Load(name), nullptr) << name;
        std::string full = (fs::current_path() / name).string();
        // Reports show paths with backslashes, so "/tmp/d.txt" is expected as "\tmp\d.txt".
        for (char& c : full) c = c == '/' ? '\\' : c;
        EXPECT_EQ(QVDebugLog::GetText(),
                  "エラー : \"" + full +
                      "\" "
                      "指定した名前が間違っている可能性があります\r\n間違っていない場合は内部エラー"
                      "です\r\n");
        // A failed load must leave no half-made entry in the list.
        EXPECT_EQ(QVScriptList::GetCount(), 0u);
    }
}

// The script makes five groups: "a 1", "2", ";", "b" and ";". ReadElement returns true when the
// element it gave was the last of its group, so "a" is the one read that returns false.
TEST_F(ScriptTest, ReadPositionAndLineNumbers) {
    std::ofstream("r.txt") << "a 1,\n2;\nb;";
    QVScriptEntry* e = QVScriptList::Load("r.txt");
    ASSERT_NE(e, nullptr);
    QVScriptList::SetCurrent(e);
    EXPECT_EQ(QVScriptList::GetLineNumber(), 1u);
    QVElement el;
    EXPECT_FALSE(QVScriptList::ReadElement(&el));  // a
    EXPECT_TRUE(QVScriptList::ReadElement(&el));   // 1 ends the group
    EXPECT_TRUE(QVScriptList::ReadElement(&el));   // 2
    EXPECT_EQ(QVScriptList::GetLineNumber(), 2u);
    EXPECT_TRUE(QVScriptList::ReadElement(&el));  // ;
    EXPECT_TRUE(QVScriptList::ReadElement(&el));  // b
    EXPECT_EQ(el.text, "b");
    EXPECT_EQ(QVScriptList::GetLineNumber(), 3u);
    for (int k = 0; k < 3; ++k) {  // the final end token again and again
        EXPECT_TRUE(QVScriptList::ReadElement(&el));
        EXPECT_EQ(el.type, kTypeEnd);
    }
    // A position past the end is held at the last group, here index 4, so that reading goes on
    // with the end token.
    QVScriptList::SetPosition(99);
    EXPECT_EQ(e->second.group_index, e->second.lines.size() - 1);
    QVScriptList::SetPosition(0);
    ReportError("x\n");
    EXPECT_NE(QVDebugLog::GetText().find(e->first + " 1 行目 x"), std::string::npos)
        << QVDebugLog::GetText();
}

TEST_F(ScriptTest, TableAndLeftovers) {
    std::ofstream("a.txt") << "end;";
    std::ofstream("b.txt") << "end;";
    QVScriptEntry* a = QVScriptList::Load("a.txt");
    QVScriptEntry* b = QVScriptList::Load("b.txt");
    ASSERT_TRUE(a && b);
    QVScriptEntry* found = nullptr;
    EXPECT_TRUE(QVScriptList::SearchNth(1, &found));
    // The index counts from 0, so with two scripts 1 finds an entry and 2 does not.
    EXPECT_EQ(found, b);
    EXPECT_FALSE(QVScriptList::SearchNth(2, &found));
    EXPECT_EQ(QVScriptList::SearchOrLoad(a->first), a);
    QVScriptList::SetCurrent(a);
    // Copied because ReleaseAll destroys the entry, and the path is still needed for the
    // comparison.
    std::string b_path = b->first;
    QVDebugLog::Open();
    // The current script is released without a line, being in use and not forgotten; "b.txt" is
    // the one reported. The current pointer must be cleared as well, or it would point to a
    // released entry.
    QVScriptList::ReleaseAll(true);
    EXPECT_EQ(QVDebugLog::GetText(), "解放されずに残ったスクリプト \"" + b_path +
                                         "\" を自動解放しました。問題なければ無視してください\r\n");
    EXPECT_EQ(QVScriptList::GetCurrent(), nullptr);
    EXPECT_EQ(QVScriptList::GetCount(), 0u);
}

}  // namespace
