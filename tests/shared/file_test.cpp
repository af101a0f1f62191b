// The file class: open modes, text and binary round trips, readers, truncation, the scrambled
// layout and the path resolver.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "shared/qv_file.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qv_file_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::string Slurp(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    fs::path dir_, old_;
};

TEST_F(FileTest, ModesAndOpenFailures) {
    QVFile f;
    EXPECT_FALSE(f.Open(1, nullptr));
    for (uint32_t bad : {0u, 4u, 17u, 33u, 256u, 289u}) EXPECT_FALSE(f.Open(bad, "x.txt")) << bad;
    EXPECT_FALSE(f.Open(1, "missing.txt"));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Open(34, "new.txt"));  // create: nothing read, nothing on disk yet
    EXPECT_FALSE(fs::exists("new.txt"));
    EXPECT_TRUE(f.FileClose(true));  // unchanged: nothing to write
    EXPECT_FALSE(fs::exists("new.txt"));
}

// Only regular files are read: a device never ends and a pipe without a writer would block the
// open; both fail like a missing file, in every reading mode, instead of hanging or filling
// memory. A link to a regular file reads the file.
TEST_F(FileTest, OnlyRegularFilesAreRead) {
    Put("plain.txt", "abc\r\n");
    fs::create_symlink("plain.txt", "link.txt");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {
        {"plain.txt", true},  {"link.txt", true}, {"/dev/zero", false},
        {"/dev/null", false}, {"pipe", false},    {"folder", false},
    };
    for (const auto& c : cases) {
        for (uint32_t mode : {1u, 3u, 19u, 257u, 275u}) {
            QVFile f;
            EXPECT_EQ(f.Open(mode, c.name), c.opens) << c.name << " mode " << mode;
            if (c.opens) {
                EXPECT_EQ(f.GetContent(), mode & kFileBinary ? "abc\r\n" : "abc\n");
            }
        }
    }
}

TEST_F(FileTest, TextWriteReachesDiskAsCrLfAndReadsBack) {
    QVFile f;
    ASSERT_TRUE(f.Open(34, "t.txt"));
    ASSERT_TRUE(f.Write("a%i b%d %s%c%%\n", 12, 2.5, "表x\n", 'Z'));
    EXPECT_EQ(f.GetLine(), 3u);
    ASSERT_TRUE(f.FileClose(true));
    EXPECT_EQ(Slurp("t.txt"), "a12 b2.5000000000 表x\r\nZ%\r\n");

    ASSERT_TRUE(f.Open(1, "t.txt"));
    EXPECT_EQ(f.GetContent(), "a12 b2.5000000000 表x\nZ%\n");
    EXPECT_EQ(f.GetLineCount(), 3u);
    int32_t i = 0;
    double d = 0;
    std::string word;
    EXPECT_EQ(f.Read("a%i b%d %s", &i, &d, &word), 25);
    EXPECT_EQ(i, 12);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_EQ(word, "表x\nZ%\n");
    EXPECT_EQ(f.GetLine(), 3u);
}

TEST_F(FileTest, FormatterFailuresWriteNothing) {
    QVFile f;
    ASSERT_TRUE(f.Open(34, "t.txt"));
    EXPECT_FALSE(f.Write("x%q", 1));
    EXPECT_FALSE(f.Write("x%"));
    EXPECT_TRUE(f.GetContent().empty());
    EXPECT_FALSE(f.IsChanged());
    EXPECT_TRUE(f.Write("%C", 'k'));  // letters are case-insensitive
    EXPECT_EQ(f.GetContent(), "k");
    QVFile r;
    Put("r.txt", "abc");
    ASSERT_TRUE(r.Open(1, "r.txt"));
    EXPECT_FALSE(r.Write("x"));  // no write bit
}

// A lead byte takes the byte after it along unread, even a "%"; a lead byte before the end of
// the format is one byte.
TEST_F(FileTest, FormattersCopyDoubleBytePairsWhole) {
    for (uint32_t mode : {34u, 290u}) {
        QVFile f;
        ASSERT_TRUE(f.Open(mode, "t.bin"));
        ASSERT_TRUE(f.Write("\x81%i|\x81", 5)) << mode;
        EXPECT_EQ(f.GetContent(), "\x81%i|\x81") << mode;
    }
}

TEST_F(FileTest, WritingInTheMiddleInserts) {
    QVFile f;
    ASSERT_TRUE(f.Open(34, "t.txt"));
    ASSERT_TRUE(f.Write("ad"));
    ASSERT_TRUE(f.Seek(1, 0));
    ASSERT_TRUE(f.Write("bc"));
    EXPECT_EQ(f.GetContent(), "abcd");
    EXPECT_EQ(f.GetPosition(), 3u);
}

TEST_F(FileTest, TextReaderFields) {
    Put("r.txt", "abcdefg 0x1F 0b101 -2.25 12x");
    QVFile f;
    ASSERT_TRUE(f.Open(1, "r.txt"));
    std::string s;
    EXPECT_EQ(f.Read("%5s", &s), 4);  // a width of 5 holds four bytes
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ(f.Read("%8 s", &s), 3);
    EXPECT_EQ(s, "efg");
    double hex = 0, bin = 0, dec = 0;
    int32_t i = 0;
    EXPECT_GT(f.Read(" %d %d %d %i", &hex, &bin, &dec, &i), 0);
    EXPECT_DOUBLE_EQ(hex, 31);
    EXPECT_DOUBLE_EQ(bin, 5);
    EXPECT_DOUBLE_EQ(dec, -2.25);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(f.Read("y"), TalmFile::kMismatch);
    EXPECT_EQ(f.Read("x%d", &dec), 0);  // no number at the end
    EXPECT_EQ(f.Read("%c", &s), TalmFile::kEndInField);
    EXPECT_EQ(f.Read("%5"), TalmFile::kMismatch);  // a format that ends before its "s"
}

// A string field keeps a double-byte character whole, even when its second byte is a stop byte
// or the width would split it.
TEST_F(FileTest, TextFieldKeepsDoubleByteCharacters) {
    Put("r.txt", "ラーメン[x");
    QVFile f;
    ASSERT_TRUE(f.Open(1, "r.txt"));
    std::string s;
    f.Read("%[s", &s);
    EXPECT_EQ(s, "ラーメン");
    ASSERT_TRUE(f.Seek(0, 0));
    f.Read("%4[s", &s);  // three bytes allowed: one character only
    EXPECT_EQ(s, "ラ");
}

TEST_F(FileTest, BinaryRoundTripAndTruncation) {
    QVFile f;
    ASSERT_TRUE(f.Open(290, "b.bin"));
    ASSERT_TRUE(f.Write("%c%i%f%d%i%s", 'Q', -5, 1.5, 2.25, 3, "ab\n"));
    ASSERT_TRUE(f.FileClose(true));
    std::string disk = Slurp("b.bin");
    ASSERT_EQ(disk.size(), 1u + 4 + 4 + 8 + 4 + 3);
    EXPECT_EQ(disk.substr(1, 4), std::string("\xFB\xFF\xFF\xFF", 4));
    EXPECT_EQ(disk.back(), '\n');  // binary: no CR added

    ASSERT_TRUE(f.Open(257, "b.bin"));
    char c = 0;
    int32_t i = 0, len = 0;
    float fl = 0;
    double d = 0;
    std::string s;
    EXPECT_EQ(f.Read("%c%i%f%d%i", &c, &i, &fl, &d, &len), 21);
    EXPECT_EQ(c, 'Q');
    EXPECT_EQ(i, -5);
    EXPECT_FLOAT_EQ(fl, 1.5f);
    EXPECT_DOUBLE_EQ(d, 2.25);
    EXPECT_EQ(f.ReadBytes(static_cast<uint32_t>(len), &s), 3);
    EXPECT_EQ(s, "ab\n");
    EXPECT_EQ(f.Read("%c", &c), TalmFile::kEndInField);

    // Every cut of the record fails somewhere instead of reading as good data.
    for (size_t cut = 0; cut < disk.size(); ++cut) {
        Put("cut.bin", disk.substr(0, cut));
        QVFile t;
        ASSERT_TRUE(t.Open(257, "cut.bin"));
        int32_t a = t.Read("%c%i%f%d%i", &c, &i, &fl, &d, &len);
        int32_t b = a < 0 ? a : t.Read("%4s", &s);
        EXPECT_LT(b, 0) << cut;
    }
}

TEST_F(FileTest, AppendKeepsTheOldContent) {
    Put("log.txt", "old\r\nx\n");
    QVFile f;
    ASSERT_TRUE(f.Open(18, "log.txt"));
    ASSERT_TRUE(f.Write("new\n"));
    ASSERT_TRUE(f.FileClose(true));
    EXPECT_EQ(Slurp("log.txt"), "old\r\nx\nnew\r\n");  // the old bytes stay as they were
    ASSERT_TRUE(f.Open(19, "fresh.txt"));              // "a+" creates a missing file
    ASSERT_TRUE(f.Write("x"));
    ASSERT_TRUE(f.FileClose(true));
    EXPECT_EQ(Slurp("fresh.txt"), "x");
}

TEST_F(FileTest, FailedWriteKeepsTheOldFile) {
    Put("keep.txt", "old");
    QVFile f;
    ASSERT_TRUE(f.Open(35, "nodir\\keep.txt"));
    ASSERT_TRUE(f.Write("x"));
    EXPECT_FALSE(f.FileClose(true));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(Slurp("keep.txt"), "old");
    // A replacement leaves no temporary file behind.
    ASSERT_TRUE(f.Open(34, "keep.txt"));
    ASSERT_TRUE(f.Write("new"));
    ASSERT_TRUE(f.FileClose(true));
    EXPECT_EQ(Slurp("keep.txt"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// Only a regular file is replaced: a link, a pipe or a folder under the name is refused with
// its reason and stays as it was (a link would otherwise lead the write out of the folder).
TEST_F(FileTest, WriteReplacesOnlyARegularFile) {
    Put("victim", "precious");
    fs::create_symlink(dir_ / "victim", "link.sav");
    ASSERT_EQ(::mkfifo("pipe.sav", 0600), 0);
    fs::create_directory("dir.sav");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"link.sav", ELOOP}, {"pipe.sav", EINVAL}, {"dir.sav", EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVFile f;
        ASSERT_TRUE(f.Open(34, c.name));
        ASSERT_TRUE(f.Write("new"));
        EXPECT_FALSE(f.FileClose(true));
        EXPECT_EQ(f.GetWriteError(), c.error);
        EXPECT_EQ(f.GetWritePath(), c.name);
    }
    EXPECT_TRUE(fs::is_symlink("link.sav"));
    EXPECT_TRUE(fs::is_fifo("pipe.sav"));
    EXPECT_TRUE(fs::is_directory("dir.sav"));
    EXPECT_EQ(Slurp("victim"), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);
}

TEST_F(FileTest, SeekAndLines) {
    Put("s.txt", "a\nb\nc");
    QVFile f;
    ASSERT_TRUE(f.Open(1, "s.txt"));
    EXPECT_EQ(f.GetLineCount(), 3u);
    f.Seek(0, 2);
    EXPECT_EQ(f.GetLine(), 3u);
    f.Seek(-3, 1);
    EXPECT_EQ(f.GetPosition(), 2u);
    EXPECT_EQ(f.GetLine(), 2u);
    f.Seek(-100, 1);
    EXPECT_EQ(f.GetPosition(), 0u);
    EXPECT_EQ(f.GetLine(), 1u);
    f.Seek(100, 0);
    EXPECT_EQ(f.GetPosition(), 5u);
    EXPECT_EQ(f.GetLine(), 3u);
    f.Seek(0, 0);
    EXPECT_EQ(f.SkipSpace(), 0);
    char c;
    ASSERT_TRUE(f.GetChar(&c));
    EXPECT_EQ(f.SkipSpace(), 0);
    EXPECT_EQ(f.GetLine(), 2u);
}

TEST_F(FileTest, CommentsRemovedKeepingLines) {
    Put("c.txt", "a // x \"y\"\nb /* 1\n2 */ c\n\"//q\"\nd");
    QVFile f;
    ASSERT_TRUE(f.Open(1, "c.txt"));
    ASSERT_TRUE(f.DeleteComment());
    EXPECT_EQ(f.GetContent(), "a \nb \n c\n\"\nd");
    EXPECT_EQ(f.GetLineCount(), 5u);
}

TEST_F(FileTest, UnclosedCommentIsReportedAtItsLine) {
    static std::string seen;
    static uint32_t seen_line;
    QVFileReporter rep;
    rep.read_error = [](const TalmFile& file, const char* message) {
        seen = message;
        seen_line = file.GetLine();
    };
    SetFileReporter(rep);
    Put("c.txt", "a\nb /* x\ny");
    QVFile f;
    ASSERT_TRUE(f.Open(1, "c.txt"));
    EXPECT_FALSE(f.DeleteComment());
    EXPECT_EQ(seen, "コメントの終端が見つかりませんでした");
    EXPECT_EQ(seen_line, 2u);
    EXPECT_EQ(f.GetContent(), "a\nb ");  // the text before the block
    SetFileReporter({});
}

TEST_F(FileTest, CloseMessages) {
    static std::string seen;
    QVFileReporter rep;
    rep.internal_error = [](const char* message) { seen = message; };
    SetFileReporter(rep);
    QVFile f;
    EXPECT_TRUE(f.FileClose(false));
    EXPECT_EQ(seen, "QVFile::FileClose(2) 閉じられたファイルをさらに閉じようとした\n");
    EXPECT_TRUE(f.EncryptionFileClose());
    EXPECT_EQ(seen, "QVFile::EncryptionFileClose(2) 閉じられたファイルをさらに閉じようとした\n");
    ASSERT_TRUE(f.Open(290, "nodir/x.bin"));
    ASSERT_TRUE(f.Write("a"));
    EXPECT_FALSE(f.EncryptionFileClose());
    // The line below the message says why.
    EXPECT_EQ(seen,
              "QVFile::EncryptionFileClose(4) ファイルへの書き込みに失敗\n"
              "原因 : 書き込み先のフォルダがありません\n");
    EXPECT_EQ(f.GetContent(), "a");
    SetFileReporter({});
}

TEST_F(FileTest, ScrambledRoundTrip) {
    for (size_t n : {0u, 1u, 2u, 3u, 33u, 34u, 35u, 300u}) {
        std::string data;
        for (size_t k = 0; k < n; ++k) data.push_back(static_cast<char>(k * 7));
        QVFile f;
        ASSERT_TRUE(f.Open(290, "s.bin"));
        ASSERT_TRUE(f.Write("%s", data.c_str()));
        if (data.find('\0') != std::string::npos) {  // %s stops at a zero byte: write raw
            f.Reset();
            ASSERT_TRUE(f.Open(290, "s.bin"));
            for (char c : data) ASSERT_TRUE(f.Write("%c", c));
        }
        ASSERT_TRUE(f.EncryptionFileClose());
        std::string stored = Slurp("s.bin");
        ASSERT_EQ(stored.size(), n + 2);
        ASSERT_TRUE(f.Open(257, "s.bin"));
        ASSERT_TRUE(f.Decryption());
        EXPECT_EQ(f.GetContent(), data) << n;
    }
}

TEST(EncryptionLayout, KeyPlacementAndRollingKey) {
    EXPECT_EQ(EncryptionFile::KeyPosition(0), 0u);
    EXPECT_EQ(EncryptionFile::KeyPosition(1), 0u);
    EXPECT_EQ(EncryptionFile::KeyPosition(5), 3u);
    EXPECT_EQ(EncryptionFile::KeyPosition(33), 31u);
    EXPECT_EQ(EncryptionFile::KeyPosition(34), 32u);
    EXPECT_EQ(EncryptionFile::KeyAt(255, 1, 0), 255);
    EXPECT_EQ(EncryptionFile::KeyAt(255, 1, 1), 1);  // wraps back into 1..255
    EXPECT_EQ(EncryptionFile::KeyAt(250, 15, 1), 10);

    std::string data(40, 'a');
    std::string s = EncryptionFile::Scramble(data, 200, 3);
    EXPECT_EQ(static_cast<uint8_t>(s[32]), 200);
    EXPECT_EQ(static_cast<uint8_t>(s[33]), 3);
    for (size_t i = 0; i < data.size(); ++i) {
        size_t at = i < 32 ? i : i + 2;
        EXPECT_EQ(static_cast<uint8_t>(s[at]), 'a' ^ EncryptionFile::KeyAt(200, 3, i)) << i;
    }
    // A range decoded from its own offset gives the same bytes as the whole.
    std::string tail = s.substr(34 + 3);
    EncryptionFile::Apply(200, 3, 35, reinterpret_cast<uint8_t*>(tail.data()), tail.size());
    EXPECT_EQ(tail, std::string(5, 'a'));
}

// Every byte of a range takes the rolling key of its own offset, however long the range and
// wherever it starts within the key's 255-byte period (decoding is the same XOR, so a wrong key
// would still survive a round trip).
TEST(EncryptionLayout, EveryByteTakesTheKeyOfItsOffset) {
    struct Case {
        uint8_t key, step;
        uint64_t offset;
        size_t size;
    };
    const Case cases[] = {
        {1, 1, 0, 0},
        {255, 15, 0, 1},
        {200, 3, 35, 7},
        {77, 5, 254, 9},
        {9, 2, 255, 255},
        {1, 15, 1, 4079},
        {128, 7, 4079, 4080},
        {255, 1, 4080, 4081},
        {31, 11, 1000003, 10000},
        {200, 3, (uint64_t(1) << 33) + 5, 8200},
    };
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
        const std::string data = bytes;
        EncryptionFile::Apply(c.key, c.step, c.offset, reinterpret_cast<uint8_t*>(bytes.data()),
                              bytes.size());
        size_t wrong = 0;
        for (size_t i = 0; i < c.size; ++i) {
            const uint8_t want =
                static_cast<uint8_t>(data[i]) ^ EncryptionFile::KeyAt(c.key, c.step, c.offset + i);
            if (static_cast<uint8_t>(bytes[i]) != want && wrong++ == 0)
                ADD_FAILURE() << "byte " << i << " of " << c.size << " from " << c.offset;
        }
        EXPECT_EQ(wrong, 0u) << "key " << int(c.key) << " step " << int(c.step);
    }
}

// Written piece by piece, a content comes out as Scramble makes it whole, wherever the pieces
// meet the key pair's place; a piece past the announced size is refused.
TEST(EncryptionLayout, ScramblingPieceByPieceGivesTheWholeScramble) {
    for (size_t n : {0u, 1u, 2u, 3u, 33u, 34u, 35u, 100u}) {
        std::string data;
        for (size_t k = 0; k < n; ++k) data.push_back(static_cast<char>(k * 13 + 1));
        const std::string whole = EncryptionFile::Scramble(data, 77, 5);
        for (size_t piece : {1u, 2u, 7u, 32u, 33u, 200u}) {
            EncryptionFile::Scrambler scrambler(n, 77, 5);
            std::string out;
            auto write = [&out](std::string_view bytes) {
                out.append(bytes);
                return true;
            };
            std::string copy = data;
            auto* bytes = reinterpret_cast<uint8_t*>(copy.data());
            if (n == 0) {
                ASSERT_TRUE(scrambler.Put(bytes, 0, write));
            }
            for (size_t at = 0; at < n; at += piece)
                ASSERT_TRUE(scrambler.Put(bytes + at, std::min(piece, n - at), write));
            EXPECT_TRUE(scrambler.Complete());
            EXPECT_EQ(out, whole) << n << " in pieces of " << piece;
            uint8_t extra = 0;
            EXPECT_FALSE(scrambler.Put(&extra, 1, write));
        }
    }
}

TEST(EncryptionLayout, TwoScramblesDifferAndBadLayoutsFail) {
    std::string data = "the same content";
    // Any two draws may meet one time in 3825 (255 keys, 15 steps): ask several to differ.
    std::set<std::string> scrambles;
    for (int k = 0; k < 8; ++k) scrambles.insert(EncryptionFile::Scramble(data));
    EXPECT_GT(scrambles.size(), 1u);
    std::string out;
    EXPECT_FALSE(EncryptionFile::Unscramble("", &out));
    EXPECT_FALSE(EncryptionFile::Unscramble("x", &out));
    EXPECT_FALSE(EncryptionFile::Unscramble(std::string("\0\1", 2), &out));   // key 0
    EXPECT_FALSE(EncryptionFile::Unscramble(std::string("\1\20", 2), &out));  // step 16
    EXPECT_TRUE(EncryptionFile::Unscramble(std::string("\1\1", 2), &out));
    EXPECT_TRUE(out.empty());

    EncryptionFile::SetKeySource([](uint8_t* k, uint8_t* s) { *k = 9, *s = 2; });
    EXPECT_EQ(EncryptionFile::Scramble(data), EncryptionFile::Scramble(data, 9, 2));
    EncryptionFile::SetKeySource({});
}

TEST_F(FileTest, PathResolver) {
    fs::create_directories("Sub/Dir");
    Put("Sub/Dir/File.TXT", "x");
    Put(reinterpret_cast<const char*>(u8"Sub/表.txt"), "y");
    std::string os;
    ASSERT_TRUE(QVPath::ToOsPath("sub\\dir\\file.txt", &os));
    EXPECT_EQ(os, "Sub/Dir/File.TXT");
    ASSERT_TRUE(QVPath::ToOsPath("SUB\\表.TXT", &os));  // 表 is 95 5C: its 5C stays
    EXPECT_EQ(os, reinterpret_cast<const char*>(u8"Sub/表.txt"));
    ASSERT_TRUE(QVPath::ToOsPath("sub\\new\\x.txt", &os));
    EXPECT_EQ(os, "Sub/new/x.txt");
    EXPECT_TRUE(QVPath::Exists("SUB\\DIR"));
    EXPECT_FALSE(QVPath::Exists("nothing"));

    Put("dup.txt", "1");
    Put("DUP.txt", "2");
    ASSERT_TRUE(QVPath::ToOsPath("Dup.txt", &os));
    EXPECT_EQ(os, "DUP.txt");  // ties go to the smallest name in byte order

    std::string cwd, full;
    ASSERT_TRUE(QVPath::CurrentDirectory(&cwd));
    EXPECT_EQ(cwd[0], '\\');
    ASSERT_TRUE(QVPath::FullPath("sub\\.\\dir\\..\\表.txt", &full));
    EXPECT_EQ(full, cwd + "\\sub\\表.txt");
    // An engine-form path opens through the resolver.
    QVFile f;
    ASSERT_TRUE(f.Open(1, "SUB\\表.TXT"));
    EXPECT_EQ(f.GetContent(), "y");
}

}  // namespace
