// The tokenizer and the table of loaded scripts.
#include "engine/script/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/script/reporters.h"

namespace {

namespace fs = std::filesystem;

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_script_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        GetReportFlags() = {};
        ASSERT_TRUE(QVDebugLog::Open());
    }
    void TearDown() override {
        QVScriptList::ReleaseAll(false);
        QVDebugLog::Close(false);
        GetReportFlags() = {};
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Loads `text` as a script; the groups as "type:text" tokens, groups split by " | ".
    std::string Tokens(const std::string& text) {
        std::ofstream("t.txt", std::ios::binary) << text;
        QVScriptList::ReleaseAll(false);
        QVScriptEntry* e = QVScriptList::Load("t.txt");
        if (e == nullptr) return "<fail>";
        std::string out;
        for (const auto& group : e->second.lines) {
            if (!out.empty()) out += " | ";
            for (size_t i = 0; i < group.size(); ++i) {
                if (i) out += ' ';
                out += std::to_string(group[i].type) + ":" + group[i].text;
            }
        }
        return out;
    }
    fs::path dir_, old_;
};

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

TEST_F(ScriptTest, WordLimit) {
    std::string w511(511, 'w'), w512(512, 'w');
    EXPECT_EQ(Tokens(w511 + ";"), "64:" + w511 + " | 1:;");
    EXPECT_EQ(Tokens(w512 + ";"), "64:" + w511 + " 64:w | 1:;");
    // A string of 511 bytes fits, a longer one is refused.
    EXPECT_EQ(Tokens("t '" + w511 + "';"), "64:t 4:" + w511 + " | 1:;");
    EXPECT_EQ(Tokens("t '" + w512 + "';"), "<fail>");
}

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
        EXPECT_TRUE(log.size() >= tail.size() && log.substr(log.size() - tail.size()) == tail)
            << c.text << " -> " << log;
    }
}

TEST_F(ScriptTest, LoadOnceAndMissingFiles) {
    EXPECT_EQ(QVScriptList::Load("none.txt"), nullptr);
    EXPECT_EQ(QVDebugLog::GetText(), "エラー : ファイル \"none.txt\" が見つかりませんでした\r\n");
    std::ofstream("m.txt") << "end;";
    QVScriptEntry* a = QVScriptList::Load("m.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->first[0], '\\');  // the full path in engine form
    QVDebugLog::Open();
    EXPECT_EQ(QVScriptList::Load("m.txt"), a);
    EXPECT_NE(
        QVDebugLog::GetText().find("警告 : ファイル \"" + a->first + "\" は既に読み込まれています"),
        std::string::npos);
}

// A name that exists but cannot be read as a file (a folder here) fails at the open.
TEST_F(ScriptTest, UnreadableFile) {
    fs::create_directories("d.txt");
    EXPECT_EQ(QVScriptList::Load("d.txt"), nullptr);
    std::string full = (fs::current_path() / "d.txt").string();
    for (char& c : full) c = c == '/' ? '\\' : c;
    EXPECT_EQ(
        QVDebugLog::GetText(),
        "エラー : \"" + full +
            "\" "
            "指定した名前が間違っている可能性があります\r\n間違っていない場合は内部エラーです\r\n");
    EXPECT_EQ(QVScriptList::GetCount(), 0u);
}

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
    EXPECT_EQ(found, b);
    EXPECT_FALSE(QVScriptList::SearchNth(2, &found));
    EXPECT_EQ(QVScriptList::SearchOrLoad(a->first), a);
    QVScriptList::SetCurrent(a);
    std::string b_path = b->first;
    QVDebugLog::Open();
    QVScriptList::ReleaseAll(true);
    EXPECT_EQ(QVDebugLog::GetText(), "解放されずに残ったスクリプト \"" + b_path +
                                         "\" を自動解放しました。問題なければ無視してください\r\n");
    EXPECT_EQ(QVScriptList::GetCurrent(), nullptr);
    EXPECT_EQ(QVScriptList::GetCount(), 0u);
}

}  // namespace
