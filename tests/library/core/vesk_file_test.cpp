// The library's file layer: the Shift-JIS and path helpers, the LZSS decoder, the search order
// through the path resolver, archives, streamed reads and temporary copies.
#include "library/core/vesk_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/vesk_lzss.h"
#include "library/core/vesk_memory.h"
#include "tests/library/core/file_fixture.h"

namespace {

namespace fs = std::filesystem;

// ---- Shift-JIS and path helpers ------------------------------------------------------------

TEST(SjisChar, ReadsOneOrTwoBytesByTheLibrarysLeadBytes) {
    // Each row gives a text, the code expected from its first character and the number of bytes
    // that character takes. The empty text still has length 1, so a caller stepping by the length
    // moves past the terminator unless it checks the code for 0 first.
    struct Case {
        const char* text;
        uint16_t code;
        int length;
    } cases[] = {
        {"A", 0x41, 1},
        {"\x80\x40", 0x80, 1},    // below the lead bytes
        {"\x81\x40", 0x8140, 2},  // first lead byte
        {"\x9F\xFC", 0x9FFC, 2},  // last of the first range
        {"\xA0\x40", 0xA0, 1},    // half-width katakana
        {"\xDF\x40", 0xDF, 1},
        {"\xE0\x40", 0xE040, 2},
        {"\xFE\x40", 0xFE40, 2},  // the library's range reaches 0xFE
        {"\xFF\x40", 0xFF, 1},
        {"\x81", 0x81, 1},  // a lead byte before the terminator stands alone
        {"", 0, 1},
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a call that leaves the output unwritten fails the
        // comparison below.
        uint16_t code = 0xFFFF;
        EXPECT_EQ(Vesk::ReadSjisChar(c.text, &code), c.length) << c.code;
        EXPECT_EQ(code, c.code);
        // The short form must agree with ReadSjisChar on every row, including a lead byte that
        // stands alone.
        EXPECT_EQ(Vesk::GetSjisCode(c.text), c.code);
    }
}

// Both helpers have to walk by character, not by byte. The second byte of a pair can equal '\',
// '/' or a lower-case letter, and changing it would turn the character into another one and break
// the file name.
TEST(PathHelpers, UpperCaseAndBackslashesLeaveDoubleByteCharactersAlone) {
    struct Case {
        const char* source;
        const char* upper;
    } cases[] = {
        {"data/pic.png", "DATA\\PIC.PNG"},
        {"Mixed\\Case/x", "MIXED\\CASE\\X"},
        {"\x95\x5C/a", "\x95\x5C\\A"},  // 表: its second byte is '\'
        {"\x81\x61z", "\x81\x61Z"},     // a second byte in 'a'-'z'
        {"\x81\x2F", "\x81\x2F"},       // a second byte '/'
        {"ab\x81", "AB\x81"},           // a lead byte at the end stands alone
    };
    for (const Case& c : cases) {
        char out[VeskFile::kPathSize];
        ASSERT_TRUE(Vesk::ToUpperPath(out, c.source));
        EXPECT_STREQ(out, c.upper) << c.source;
    }
    char out[VeskFile::kPathSize];
    // The new character comes before the one it replaces. In this text the '/' after 0x95 is the
    // second half of a pair and stays, while the first and last '/' are replaced.
    ASSERT_TRUE(Vesk::ReplaceChar(out, "a/b\x95/c/", '\\', '/'));
    EXPECT_STREQ(out, "a\\b\x95/c\\");
    // The byte after 0x81 counts as its second half even when it is a '.', so only the two dots
    // after x and y change.
    ASSERT_TRUE(Vesk::ReplaceChar(out, "x.y.\x81.", '_', '.'));
    EXPECT_STREQ(out, "x_y_\x81.");
}

// The buffer size includes the terminator: kPathSize - 1 characters fit and kPathSize do not. A
// refused name leaves the output as it was, so callers must look at the result before they use the
// buffer.
TEST(PathHelpers, ANameLongerThanTheBufferFailsInsteadOfOverflowing) {
    const std::string fits(VeskFile::kPathSize - 1, 'a');
    const std::string tooLong(VeskFile::kPathSize, 'a');
    char out[VeskFile::kPathSize + 8];
    std::memset(out, 'Q', sizeof out);
    EXPECT_TRUE(Vesk::ToUpperPath(out, fits.c_str()));
    EXPECT_EQ(std::strlen(out), fits.size());
    // Filled again because the successful call above overwrote the marker that the last check
    // relies on.
    std::memset(out, 'Q', sizeof out);
    EXPECT_FALSE(Vesk::ToUpperPath(out, tooLong.c_str()));
    EXPECT_FALSE(Vesk::ReplaceChar(out, tooLong.c_str(), 'b', 'a'));
    EXPECT_EQ(out[0], 'Q');  // nothing written
}

// ---- CRC-32 and the archive lookup ----------------------------------------------------------

TEST(ArchiveLookup, Crc32IsZlibs) {
    // This is the well-known check value of the CRC-32 that zlib computes, so another polynomial,
    // start value or final inversion would show here.
    EXPECT_EQ(VeskFile::Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(VeskFile::Crc32("a", 1), 0xE8B7BE43u);
    // A length of zero or less reads nothing and gives 0.
    EXPECT_EQ(VeskFile::Crc32("a", 0), 0u);
    EXPECT_EQ(VeskFile::Crc32("a", -1), 0u);
}

// Builds an archive directory for the given names. Offset, size and extra come from the index in
// the list, so a test can tell which record a lookup returned even after sorting: the third name
// gets extra 1002, offset 20 and size 3.
std::vector<VeskArchiveRecord> Directory(const std::vector<std::string>& names) {
    std::vector<VeskArchiveRecord> records;
    for (size_t i = 0; i < names.size(); ++i) {
        VeskArchiveRecord r{};
        char normalized[VeskFile::kPathSize];
        // The checksum is taken over the upper-case form with backslashes. The lookup can then
        // match any spelling of a name, because the record keeps no text, only this number.
        Vesk::ToUpperPath(normalized, names[i].c_str());
        r.crc = VeskFile::Crc32(normalized, static_cast<int32_t>(std::strlen(normalized)));
        r.extra = uint32_t(1000 + i);
        r.offset = uint32_t(10 * i);
        r.size = uint32_t(i + 1);
        records.push_back(r);
    }
    // Lookups and MountArchive need the records in ascending order of checksum; a directory in
    // another order is refused when it is mounted.
    std::sort(records.begin(), records.end(),
              [](const VeskArchiveRecord& a, const VeskArchiveRecord& b) { return a.crc < b.crc; });
    return records;
}

// Runs one lookup over directories of 1 to 40 records, so that the first, last and middle
// positions are all reached. Each name is tried as stored and in upper case with a backslash, and
// both spellings must lead to the same record.
TEST(ArchiveLookup, FindsEveryMemberOfSmallAndLargeDirectoriesUnderAnySpelling) {
    for (size_t count : {1u, 2u, 5u, 6u, 40u}) {
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) names.push_back("dir/member" + std::to_string(i));
        const std::vector<VeskArchiveRecord> dir = Directory(names);
        for (size_t i = 0; i < count; ++i) {
            for (std::string spelling :
                 {names[i], std::string("DIR\\MEMBER") + std::to_string(i)}) {
                uint32_t offset = 0, size = 0, extra = 0;
                ASSERT_TRUE(VeskFile::FindArchiveEntry(spelling.c_str(), uint32_t(count),
                                                       dir.data(), &offset, &size, &extra))
                    << count << " " << spelling;
                EXPECT_EQ(offset, 10 * i);
                EXPECT_EQ(size, i + 1);
                EXPECT_EQ(extra, 1000 + i);
            }
        }
        // The three outputs are optional. Null for all of them turns the call into a plain test
        // for presence, for a missing name as well as for a stored one.
        EXPECT_FALSE(VeskFile::FindArchiveEntry("dir/other", uint32_t(count), dir.data(), nullptr,
                                                nullptr, nullptr));
        EXPECT_TRUE(VeskFile::FindArchiveEntry(names[0].c_str(), uint32_t(count), dir.data(),
                                               nullptr, nullptr, nullptr));
    }
    // A count of zero ends the lookup before the directory pointer matters, so null is accepted
    // there.
    EXPECT_FALSE(VeskFile::FindArchiveEntry("x", 0, nullptr, nullptr, nullptr, nullptr));
}

// ---- LZSS --------------------------------------------------------------------------------

struct LzssCase {
    // Names the row in failure messages.
    const char* what;
    std::string coded;
    // The number of bytes asked of the decoder, which may be less than the coded stream could
    // give.
    uint32_t size;
    bool ok;
    // Compared only when ok is true; what a failed decode leaves in the output is not fixed by
    // these tests.
    std::string expected;
};

// Built with a count because a string made from the literal alone would stop at the terminator and
// be empty. As a flag byte it announces eight references and no literal.
const std::string kZero(1, '\0');

// A reference's two bytes: a 12-bit ring position and a length of 3 to 18.
std::string Ref(uint32_t position, uint32_t length) {
    // The first byte holds the low eight bits of the position. The second holds the top four bits
    // in its high half and the length minus 3 in its low half. Ref(0xFF0, 5) therefore gives F0
    // F2, and a length of 18 fills the low half with 15.
    return {static_cast<char>(position & 0xFF),
            static_cast<char>(((position >> 4) & 0xF0) | (length - 3))};
}

// Flag bits are used from the lowest up, 1 for a literal and 0 for a reference: 0x05 means
// literal, reference, literal. Output also goes into a 4096-byte ring that starts out zeroed and
// is written from 0xFF0, so references to places not yet written yield zeros. Position 0xFFF with
// length 3 reads 0xFFF, 0 and 1.
const std::vector<LzssCase>& LzssCases() {
    static const std::vector<LzssCase> cases = {
        {"literals", LzssLiterals("ABCDEFGH"), 8, true, "ABCDEFGH"},
        {"literals over two flag bytes", LzssLiterals("ABCDEFGHIJ"), 10, true, "ABCDEFGHIJ"},
        {"a reference into the zero ring", kZero + Ref(0, 3), 3, true, std::string(3, '\0')},
        {"a reference before the start position", kZero + Ref(0xFEE, 5), 5, true,
         std::string(5, '\0')},
        // 'A' lands at 0xFF0; a reference there repeats it byte by byte.
        {"an overlapping run",
         "\x01"
         "A" +
             Ref(0xFF0, 5),
         6, true, "AAAAAA"},
        {"a run of two bytes",
         "\x03"
         "AB" +
             Ref(0xFF0, 6),
         8, true, "ABABABAB"},
        {"literal after reference",
         "\x05"
         "A" +
             Ref(0xFF0, 3) + "B",
         5, true, "AAAAB"},
        {"the size ends inside a reference",
         "\x01"
         "A" +
             Ref(0xFF0, 18),
         4, true, "AAAA"},
        {"the ring wraps at 4096",
         "\x01"
         "Z" +
             Ref(0xFFF, 3),
         4, true, std::string("Z") + std::string(3, '\0')},
        {"trailing input is ignored", LzssLiterals("ABCDEFGH") + "junk", 3, true, "ABC"},
        {"nothing to produce", "", 0, true, ""},
        {"literals run out", LzssLiterals("ABC"), 5, false, ""},
        {"a reference cut after its first byte", std::string("\x00\x00", 2), 3, false, ""},
        {"no flag byte", "", 1, false, ""},
        {"a flag byte and nothing else", kZero, 1, false, ""},
    };
    return cases;
}

TEST(Lzss, DecodesTheCodedStream) {
    for (const LzssCase& c : LzssCases()) {
        // Sixteen marker bytes follow the space the decoder may use. They are checked after
        // failures too, since a broken stream must not push the output past its size either.
        std::string out(c.size + 16, '\x55');
        EXPECT_EQ(
            VeskLzss::DecodeStream(reinterpret_cast<const uint8_t*>(c.coded.data()), c.coded.size(),
                                   reinterpret_cast<uint8_t*>(out.data()), c.size),
            c.ok)
            << c.what;
        if (c.ok) {
            EXPECT_EQ(out.substr(0, c.size), c.expected) << c.what;
        }
        EXPECT_EQ(out.substr(c.size), std::string(16, '\x55')) << c.what << ": wrote past";
    }
}

// The wrapper is eight bytes, the signature and then the unpacked size, with the coded stream
// behind it. LzssGetSize reads the size from it, and the caller provides an output buffer of at
// least that many bytes for LzssDecode.
TEST(Lzss, TheWrapperCarriesSignatureAndSize) {
    const std::string packed = "LZSS" + U32(6) +
                               "\x01"
                               "A" +
                               Ref(0xFF0, 5);
    EXPECT_EQ(LzssGetSize(packed.data(), packed.size()), 6u);
    std::string out(6, '\0');
    EXPECT_TRUE(LzssDecode(packed.data(), packed.size(), out.data()));
    EXPECT_EQ(out, "AAAAAA");
    // 0xFFFFFFFF means that the data is not wrapped, either because the signature differs or
    // because fewer than eight bytes are there. It must be ruled out before the result is used as
    // a size.
    EXPECT_EQ(LzssGetSize("LZSX\6\0\0\0", 8), 0xFFFFFFFFu);
    EXPECT_EQ(LzssGetSize("LZSS\6\0", 6), 0xFFFFFFFFu);
    EXPECT_FALSE(LzssDecode("LZSX\6\0\0\0", 8, out.data()));
}

// Decode takes a Vesk::MemAlloc block and hands back another.
bool DecodeBytes(const std::string& in, std::string* out, uint32_t* size) {
    // The extra byte keeps the request above zero for an empty input. The block has to come from
    // Vesk::MemAlloc because Decode may replace it with another one.
    void* buffer = Vesk::MemAlloc(in.size() + 1);
    std::memcpy(buffer, in.data(), in.size());
    *size = uint32_t(in.size());
    // Both arguments go in and come out. On success they describe the data to use, unpacked or
    // unchanged; on failure the pointer is null and the size 0, so the input block is no longer
    // the caller's to free.
    const bool ok = VeskFile::Decode(&buffer, size);
    if (buffer != nullptr) *out = std::string(static_cast<char*>(buffer), *size);
    if (!ok) {
        EXPECT_EQ(buffer, nullptr);
    }
    Vesk::MemFree(buffer);
    return ok;
}

// Only a complete wrapper is unpacked. Five bytes with the right signature but no full size pass
// through as plain data. In the last row three coded bytes hold one flag byte and one reference,
// which gives 18 bytes at most, so a size of 28 cannot be met.
TEST(Lzss, DecodeUnpacksWrappedDataAndLeavesOtherDataAlone) {
    struct Case {
        const char* what;
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"wrapped", "LZSS" + U32(10) + LzssLiterals("0123456789"), true, "0123456789"},
        {"plain bytes", "PLAIN DATA", true, "PLAIN DATA"},
        {"a signature without its size", "LZSS\1", true, "LZSS\1"},
        {"an empty result", "LZSS" + U32(0), true, ""},
        {"a stream that ends early", "LZSS" + U32(12) + LzssLiterals("0123456789"), false, ""},
        // Sizes the coded bytes cannot produce are refused before anything is allocated.
        {"a lying size", "LZSS" + U32(0xFFFFFFF0u) + LzssLiterals("01234567"), false, ""},
        {"a size past what the bytes can give", "LZSS" + U32(28) + kZero + Ref(0, 18), false, ""},
    };
    for (const Case& c : cases) {
        // The start text also checks the empty result: DecodeBytes stores text only for a non-null
        // buffer, so this row passes only if Decode hands back a real block of size 0.
        std::string out = "unchanged";
        uint32_t size = 0;
        EXPECT_EQ(DecodeBytes(c.in, &out, &size), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.what;
        }
        if (!c.ok) {
            EXPECT_EQ(size, 0u) << c.what;
        }
    }
}

// ---- the search order ----------------------------------------------------------------------

std::string Bytes(void* buffer, uint32_t size) {
    // Takes over the buffer: the bytes are copied with the given size, since they may contain
    // zeros and need no terminator, and the block is then freed.
    std::string out(static_cast<char*>(buffer), size);
    Vesk::MemFree(buffer);
    return out;
}

std::string LoadText(const char* name) {
    void* buffer = nullptr;
    uint32_t size = 0;
    // The marker keeps a failed load apart from an empty file, which loads successfully as an
    // empty text.
    if (!VeskFile::Load(name, &buffer, &size)) return "<none>";
    return Bytes(buffer, size);
}

std::string FilePath(const char* name) {
    char path[VeskFile::kPathSize] = {};
    // Uses the same marker as LoadText, so a name that was not found cannot be taken for an empty
    // path.
    if (!VeskFile::GetFilePath(path, name)) return "<none>";
    return path;
}

// Load, GetFilePath and Open share one name resolution but report differently. GetFilePath gives
// the name in the caller's own spelling, while an open file keeps the upper-case form with
// backslashes. Neither shows how the name is written on disk.
TEST_F(FileTest, NamesResolveThroughCaseAndBackslashes) {
    Write("Data/Sub/Pic.Bin", "picture");
    EXPECT_EQ(LoadText("data\\sub\\pic.bin"), "picture");
    EXPECT_EQ(LoadText("DATA\\SUB\\PIC.BIN"), "picture");
    EXPECT_EQ(LoadText("Data/Sub/Pic.Bin"), "picture");
    EXPECT_EQ(FilePath("data\\SUB\\pic.bin"), "data\\SUB\\pic.bin");  // the name as searched
    VFILE file = VeskFile::Open("DATA\\sub\\PIC.bin", true);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->path, "DATA\\SUB\\PIC.BIN");
    EXPECT_EQ(VeskFile::GetSize(file), 7u);
    VeskFile::Close(file);
    // A whole engine-form path works the same way.
    EXPECT_EQ(LoadText((engine_dir_ + "\\DATA\\sub\\pic.BIN").c_str()), "picture");
    EXPECT_EQ(LoadText("data\\sub\\missing.bin"), "<none>");
    EXPECT_EQ(FilePath("data\\sub\\missing.bin"), "<none>");
    EXPECT_EQ(VeskFile::Open("data\\sub\\missing.bin", true), nullptr);
}

// Needs a file system that tells case apart, because both files exist side by side. The exact
// spelling is tried before a match that ignores case, otherwise one of the two could not be
// reached.
TEST_F(FileTest, TheNameAsWrittenWinsOverOneThatDiffersInCase) {
    Write("a.txt", "lower");
    Write("A.TXT", "upper");
    VFILE file = VeskFile::Open("a.txt", true);
    ASSERT_NE(file, nullptr);
    // Zeroed so that the five bytes read end in a terminator; Read reports a count and adds none
    // itself.
    char text[8] = {};
    EXPECT_EQ(VeskFile::Read(file, 8, text), 5u);
    EXPECT_STREQ(text, "lower");
    VeskFile::Close(file);
    EXPECT_EQ(LoadText("a.txt"), "lower");
    EXPECT_EQ(LoadText("A.TXT"), "upper");
}

TEST_F(FileTest, SearchEntriesAreTriedInOrderThenTheBareName) {
    // Every entry gets a prefix of its own: an empty one would stand for the bare name.
    for (uint32_t i = 0; i < VeskFile::kEntryCount; ++i)
        ASSERT_TRUE(VeskFile::SetDirectory(i, ("e" + std::to_string(i) + "\\").c_str()));
    // Entries 5, 9 and 12 have something on disk and the others are passed over. The text in each
    // file tells which candidate was taken, and entry 12 cannot match until the sub-directory is
    // set.
    Write("e5/x.txt", "five");
    Write("e9/x.txt", "nine");
    Write("e12/sub/x.txt", "twelve with sub");
    Write("x.txt", "bare");
    EXPECT_EQ(LoadText("x.txt"), "five");
    EXPECT_EQ(FilePath("x.txt"), "e5\\x.txt");
    fs::remove(dir_ / "e5/x.txt");
    EXPECT_EQ(LoadText("x.txt"), "nine");
    EXPECT_EQ(FilePath("x.txt"), "e9\\x.txt");
    // The common sub-directory goes between an entry's prefix and the name, not before the bare
    // name.
    ASSERT_TRUE(VeskFile::SetSubDirectory("sub\\"));
    // Entry 9 now looks for e9\sub\x.txt, which does not exist, so its file directly under e9 no
    // longer counts and entry 12 is the first to match.
    EXPECT_EQ(LoadText("x.txt"), "twelve with sub");
    EXPECT_EQ(FilePath("x.txt"), "e12\\sub\\x.txt");
    fs::remove(dir_ / "e12/sub/x.txt");
    EXPECT_EQ(LoadText("x.txt"), "bare");
    EXPECT_EQ(FilePath("x.txt"), "x.txt");
    VFILE file = VeskFile::Open("x.txt", true);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->path, "X.TXT");
    VeskFile::Close(file);
}

TEST_F(FileTest, ADamagedPackedFileIsReportedAndTheSearchGoesOn) {
    // The header promises 20 bytes but the stream carries five literals, so unpacking fails after
    // the file was found and read. The copy of entry 1 has a matching size and must be reached
    // from there.
    Write("broken/pic.bin", "LZSS" + U32(20) + LzssLiterals("short"));
    Write("good/pic.bin", "LZSS" + U32(5) + LzssLiterals("fine!"));
    ASSERT_TRUE(VeskFile::SetDirectory(0, "broken\\"));
    ASSERT_TRUE(VeskFile::SetDirectory(1, "good\\"));
    std::string loaded;
    // The load succeeds as a whole, so the log is the one place where the damaged copy shows.
    const std::string log = CaptureLog([&] { loaded = LoadText("pic.bin"); });
    EXPECT_EQ(loaded, "fine!");
    EXPECT_NE(
        log.find(" {<BR>\n<B><FONT color=\"RED\">　　ファイルのデコードに失敗</FONT></B><BR>\n} "),
        std::string::npos)
        << log;
}

TEST_F(FileTest, OnlyRegularFilesAreRead) {
    fs::create_directory(dir_ / "folder");
    // Opening a pipe for reading normally waits for a writer. The layer has to turn it down
    // without such a wait, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        EXPECT_EQ(LoadText(name), "<none>") << name;
        EXPECT_EQ(FilePath(name), "<none>") << name;
        EXPECT_EQ(VeskFile::Open(name, true), nullptr) << name;
        EXPECT_EQ(VeskFile::Open(name, false), nullptr) << name;
    }
    // An empty regular file is still a file: it loads with size 0 and is not treated as missing.
    Write("empty.bin", "");
    EXPECT_EQ(LoadText("empty.bin"), "");
}

TEST_F(FileTest, ACandidateTooLongForAPathIsPassedOver) {
    Write("x.txt", "bare");
    // The prefix of 251 characters is accepted by itself. With the 7 of the sub-directory and the
    // 5 of the name the candidate comes to 263, and it has to be skipped, not cut short, so that
    // the search still reaches the bare name.
    ASSERT_TRUE(VeskFile::SetDirectory(0, std::string(250, 'd').append("\\").c_str()));
    ASSERT_TRUE(VeskFile::SetSubDirectory("subdir\\"));
    EXPECT_EQ(FilePath("x.txt"), "x.txt");
    // A prefix that fills the buffer without leaving room for the terminator is refused when it is
    // set.
    EXPECT_FALSE(VeskFile::SetDirectory(1, std::string(VeskFile::kPathSize, 'd').c_str()));
}

// ---- streamed reads ----------------------------------------------------------------------

TEST_F(FileTest, SeekAndReadStayInsideTheFile) {
    Write("ten.bin", "0123456789");
    VFILE file = VeskFile::Open("ten.bin", true);
    ASSERT_NE(file, nullptr);
    char buf[16] = {};
    EXPECT_TRUE(VeskFile::Seek(file, 10, 1));  // exactly the end
    EXPECT_EQ(VeskFile::Read(file, 4, buf), 0u);
    EXPECT_FALSE(VeskFile::Seek(file, 11, 1));
    EXPECT_FALSE(VeskFile::Seek(file, -1, 1));
    // Three back from the end is position 7. The unknown origin below succeeds without moving, so
    // the read that asks for 16 bytes gets the last three.
    EXPECT_TRUE(VeskFile::Seek(file, -3, 2));
    EXPECT_TRUE(VeskFile::Seek(file, 5, 5));  // an unknown origin keeps the position
    EXPECT_EQ(VeskFile::Read(file, 16, buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_TRUE(VeskFile::Seek(file, 2, 1));
    // From 2 forward by 3 is position 5. Reading two bytes leaves 7, and a further step of 4 would
    // reach 11, past the size of 10, so it is refused below.
    EXPECT_TRUE(VeskFile::Seek(file, 3, 0));  // from the current position
    EXPECT_EQ(VeskFile::Read(file, 2, buf), 2u);
    EXPECT_EQ(std::string(buf, 2), "56");
    EXPECT_FALSE(VeskFile::Seek(file, 4, 0));
    VeskFile::Close(file);

    // A null handle acts as an empty file, so a caller whose Open failed may still make these
    // calls.
    EXPECT_EQ(VeskFile::Read(nullptr, 4, buf), 0u);
    EXPECT_FALSE(VeskFile::Seek(nullptr, 0, 1));
    EXPECT_EQ(VeskFile::GetSize(nullptr), 0u);
    VeskFile::Close(nullptr);
}

TEST_F(FileTest, CloseLeavesTheFileTimesAsTheyWere) {
    Write("t.bin", "abc");
    // Access time comes first, then modification time. The access time is the older of the two, a
    // state in which a read updates it even on systems that otherwise save such updates, so the
    // check below has something to catch.
    const timespec old[2] = {{1000000, 0}, {2000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "t.bin").c_str(), old, 0), 0);
    VFILE file = VeskFile::Open("t.bin", false);
    ASSERT_NE(file, nullptr);
    char buf[4];
    EXPECT_EQ(VeskFile::Read(file, 3, buf), 3u);
    VeskFile::Close(file);
    struct stat st;
    ASSERT_EQ(::stat((dir_ / "t.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000000);
}

// ---- archives ----------------------------------------------------------------------------

class ArchiveTest : public FileTest {
  protected:
    // The file is 29 bytes: the head at 0 to 3, alpha at 4 to 8, the packed member at 9 to 23 and
    // omega at 24 to 28. The packed one takes 15 bytes, made of the 8-byte wrapper, one flag byte
    // and six literals.
    void SetUp() override {
        FileTest::SetUp();
        // Three members back to back after a 4-byte head.
        Write("pack.arc",
              "HEAD"
              "alpha"
              "LZSS" +
                  U32(6) + LzssLiterals("packed") + "omega");
        // Directory sorts the records and fills in offsets by index, which do not match this file.
        // The Place calls put in the real ones.
        records_ = Directory({"pics/alpha.txt", "pics/packed.txt", "omega.txt"});
        Place("pics/alpha.txt", 4, 5);
        Place("pics/packed.txt", 9, 8 + 1 + 6);
        Place("omega.txt", 24, 5);
    }
    // Finds the record by checksum because sorting has hidden the order of the names. Only offset
    // and size change, so the directory stays sorted. A name without a record changes nothing.
    void Place(const char* name, uint32_t offset, uint32_t size) {
        char normalized[VeskFile::kPathSize];
        Vesk::ToUpperPath(normalized, name);
        const uint32_t crc = VeskFile::Crc32(normalized, int32_t(std::strlen(normalized)));
        for (VeskArchiveRecord& r : records_) {
            if (r.crc != crc) continue;
            r.offset = offset;
            r.size = size;
        }
    }
    std::vector<VeskArchiveRecord> records_;
};

TEST_F(ArchiveTest, MembersAreFoundAfterThePlainCandidateOfTheirEntry) {
    // Entry 3 has no directory set here. An archive belongs to an entry of the search order and is
    // asked when that entry's turn comes.
    ASSERT_TRUE(VeskFile::MountArchive(3, "pack.arc", records_.data(), uint32_t(records_.size())));
    EXPECT_TRUE(VeskFile::ExistsInArchive("pics/alpha.txt"));
    EXPECT_TRUE(VeskFile::ExistsInArchive("PICS\\ALPHA.TXT"));
    EXPECT_FALSE(VeskFile::ExistsInArchive("pics/beta.txt"));
    EXPECT_EQ(LoadText("pics\\alpha.txt"), "alpha");
    EXPECT_EQ(LoadText("Pics/Packed.txt"), "packed");  // unpacked like a plain file
    // A member has no path of its own, so the name comes back as it was given.
    EXPECT_EQ(FilePath("pics/alpha.txt"), "pics/alpha.txt");
    // A plain file of an earlier entry, or of the same entry, comes first.
    Write("pics/alpha.txt", "plain");
    EXPECT_EQ(LoadText("pics\\alpha.txt"), "plain");
    fs::remove(dir_ / "pics/alpha.txt");
    // The common sub-directory is part of the member's name.
    ASSERT_TRUE(VeskFile::SetSubDirectory("pics\\"));
    EXPECT_EQ(LoadText("alpha.txt"), "alpha");
    EXPECT_TRUE(VeskFile::ExistsInArchive("alpha.txt"));
    // Cleared because the common sub-directory would otherwise be put before omega.txt, which lies
    // at the top of the archive.
    ASSERT_TRUE(VeskFile::SetSubDirectory(""));

    uint32_t size = 0;
    // Asks one entry's archive directly, without the search order. Null for the buffer is accepted
    // and the result still tells whether the member is there.
    EXPECT_FALSE(VeskFile::LoadFromArchive("omega.txt", 4, nullptr, &size));  // no archive there
    EXPECT_TRUE(VeskFile::LoadFromArchive("omega.txt", 3, nullptr, &size));
    VeskFile::UnmountArchive(3);
    EXPECT_FALSE(VeskFile::ExistsInArchive("omega.txt"));
    EXPECT_EQ(LoadText("omega.txt"), "<none>");
}

TEST_F(ArchiveTest, AStreamedMemberNeverReadsIntoTheNextOne) {
    ASSERT_TRUE(VeskFile::MountArchive(0, "pack.arc", records_.data(), uint32_t(records_.size())));
    VFILE file = VeskFile::Open("pics/alpha.txt", true);
    ASSERT_NE(file, nullptr);
    // The handle is on the archive itself, so its path is that of the archive. Offset 4 is where
    // the member begins, and every position and size the caller sees counts from there.
    EXPECT_EQ(file->archiveMember, 1u);
    EXPECT_EQ(file->baseOffset, 4u);
    EXPECT_STREQ(file->path, "pack.arc");
    EXPECT_EQ(VeskFile::GetSize(file), 5u);
    char buf[32] = {};
    // Two back from the member's end is position 3, byte 7 of the archive. The read asks for 32
    // bytes, and without the limit it would run on into the packed member.
    EXPECT_TRUE(VeskFile::Seek(file, -2, 2));
    EXPECT_EQ(VeskFile::Read(file, 32, buf), 2u);
    EXPECT_EQ(std::string(buf, 2), "ha");
    EXPECT_TRUE(VeskFile::Seek(file, 0, 1));
    EXPECT_EQ(VeskFile::Read(file, 32, buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "alpha");
    // The bounds are the member's own, 0 to 5, although the archive has bytes on both sides of it.
    EXPECT_TRUE(VeskFile::Seek(file, 5, 1));
    EXPECT_FALSE(VeskFile::Seek(file, 6, 1));
    EXPECT_FALSE(VeskFile::Seek(file, -1, 1));
    VeskFile::Close(file);
}

TEST_F(ArchiveTest, ADirectoryThatDoesNotFitTheFileIsRefused) {
    std::vector<VeskArchiveRecord> beyond = records_;
    // Whichever record sorts first is moved so that it ends at 30, one byte past the archive.
    // Bounds are checked when mounting, not only at the first read.
    beyond[0].offset = 20;
    beyond[0].size = 10;  // 30 > 29 bytes
    EXPECT_FALSE(VeskFile::MountArchive(0, "pack.arc", beyond.data(), uint32_t(beyond.size())));
    std::vector<VeskArchiveRecord> unsorted = records_;
    // Exchanging two neighbours is enough to break the ascending order of checksums.
    std::swap(unsorted[0], unsorted[1]);
    EXPECT_FALSE(VeskFile::MountArchive(0, "pack.arc", unsorted.data(), uint32_t(unsorted.size())));
    EXPECT_FALSE(VeskFile::MountArchive(0, "missing.arc", records_.data(), 3));
    // Refused mounts leave the entry without an archive, so nothing can be found through it.
    EXPECT_FALSE(VeskFile::ExistsInArchive("omega.txt"));
    // A member that the archive no longer holds when it is opened fails cleanly.
    ASSERT_TRUE(VeskFile::MountArchive(0, "pack.arc", records_.data(), uint32_t(records_.size())));
    // The archive shrinks to four bytes after its directory was accepted, and omega.txt would
    // start at 24. The check made at mounting is therefore not enough, and opening and loading
    // have to test the range again.
    Write("pack.arc", "HEAD");
    EXPECT_EQ(VeskFile::Open("omega.txt", true), nullptr);
    EXPECT_EQ(LoadText("omega.txt"), "<none>");
}

// ---- temporary copies --------------------------------------------------------------------

std::vector<fs::path> TempFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    // The iterator promises no order, so the list is sorted to be the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string OsPath(const std::string& engine) {
    // Turns a path in the engine's form into one the system calls accept. A failed conversion is
    // recorded and the test goes on with whatever the text then holds.
    std::string os;
    EXPECT_TRUE(QVPath::ToOsPath(engine, &os));
    return os;
}

// A copy's name is made of quorvel_, a four-digit number, a random part and the source's file
// name, joined by underscores. Two copies of one source must differ, and the directory part of the
// source does not show up in the name.
TEST_F(FileTest, TemporaryCopiesAreNewPrivateFilesInTheTemporaryFolder) {
    Write("sound/clip.ogg", "ogg bytes");
    char first[VeskFile::kPathSize], second[VeskFile::kPathSize];
    ASSERT_TRUE(VeskFile::ExtractToTemp("sound\\clip.ogg", first));
    ASSERT_TRUE(VeskFile::ExtractToTemp("sound\\clip.ogg", second));
    EXPECT_STRNE(first, second);
    for (const char* path : {first, second}) {
        const fs::path os = OsPath(path);
        EXPECT_EQ(os.parent_path(), temp_) << path;
        EXPECT_EQ(ReadFile(os), "ogg bytes");
        const std::string name = os.filename().string();
        EXPECT_EQ(name.rfind("quorvel_", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 9), "_clip.ogg") << name;  // the extension stays
        struct stat st;
        ASSERT_EQ(::stat(os.c_str(), &st), 0);
        // Read and write for the owner and nothing for others, as the copy lies in a folder for
        // temporary files.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The attempt numbers count up by one.
    const int a = std::stoi(fs::path(OsPath(first)).filename().string().substr(8, 4));
    const int b = std::stoi(fs::path(OsPath(second)).filename().string().substr(8, 4));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(ReadFile(dir_ / "sound/clip.ogg"), "ogg bytes");
}

TEST_F(FileTest, TemporaryCopiesAreRemovedWhenGivenBackAndAtTheEnd) {
    Write("clip.wav", "wave");
    Write("keep.txt", "mine");
    char kept[VeskFile::kPathSize], returned[VeskFile::kPathSize];
    ASSERT_TRUE(VeskFile::ExtractToTemp("clip.wav", returned));
    ASSERT_TRUE(VeskFile::ExtractToTemp("clip.wav", kept));
    EXPECT_EQ(TempFiles(temp_).size(), 2u);
    // Giving a copy back deletes the file and forgets it, which is why the second call with the
    // same path returns false.
    EXPECT_TRUE(VeskFile::DeleteTemp(returned));
    EXPECT_FALSE(fs::exists(OsPath(returned)));
    EXPECT_FALSE(VeskFile::DeleteTemp(returned));
    // Only copies made here are deleted.
    EXPECT_FALSE(VeskFile::DeleteTemp("keep.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "keep.txt"));
    EXPECT_TRUE(fs::exists(OsPath(kept)));
    // Removes the copies that were not given back. The one returned earlier is already gone, and
    // files that ExtractToTemp did not make stay.
    VeskFile::Finalize();
    EXPECT_TRUE(TempFiles(temp_).empty());
    EXPECT_TRUE(fs::exists(dir_ / "keep.txt"));
}

// Stands in for the random part of temporary names, so that a test can work out the next name in
// advance.
const char* Fixed() {
    return "fixed1";
}

TEST_F(FileTest, ATemporaryCopyNeverOpensOrOverwritesWhatExists) {
    Write("clip.wav", "wave");
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "victim";
    VeskFile::test::SetTempNameSource(Fixed);
    char path[VeskFile::kPathSize];
    ASSERT_TRUE(VeskFile::ExtractToTemp("clip.wav", path));
    // The number of this copy gives the next two, since the count goes up by one with each
    // attempt.
    const int number = std::stoi(fs::path(OsPath(path)).filename().string().substr(8, 4));
    // Plant a link and a file where the next two copies would go with this random part.
    char name[64];
    std::snprintf(name, sizeof name, "quorvel_%04d_fixed1_clip.wav", number + 1);
    // If the link were followed, the copy would be written into the victim file. Creation must
    // fail on anything that already has the name, links included.
    fs::create_symlink(victim, temp_ / name);
    std::snprintf(name, sizeof name, "quorvel_%04d_fixed1_clip.wav", number + 2);
    const fs::path planted = temp_ / name;
    std::ofstream(planted) << "planted";
    // Each failed attempt uses up its number: the first call meets the link and the second the
    // planted file.
    EXPECT_FALSE(VeskFile::ExtractToTemp("clip.wav", path));  // no other name to draw
    EXPECT_FALSE(VeskFile::ExtractToTemp("clip.wav", path));
    EXPECT_EQ(ReadFile(victim), "victim");
    EXPECT_EQ(ReadFile(planted), "planted");
    // Null brings back the usual source of names, and the copy that follows succeeds.
    VeskFile::test::SetTempNameSource(nullptr);
    ASSERT_TRUE(VeskFile::ExtractToTemp("clip.wav", path));
    EXPECT_EQ(ReadFile(OsPath(path)), "wave");
    EXPECT_EQ(ReadFile(victim), "victim");
    EXPECT_EQ(ReadFile(planted), "planted");
}

TEST_F(FileTest, AFailedTemporaryCopyUsesUpItsNumberAndLeavesNothing) {
    Write("clip.wav", "wave");
    // The source name is short enough to be found and read, but with the temporary folder, prefix,
    // number and random part in front of it the copy's path no longer fits.
    const std::string longName(240, 'n');
    Write(longName, "long");
    char path[VeskFile::kPathSize];
    ASSERT_TRUE(VeskFile::ExtractToTemp("clip.wav", path));
    const int before = std::stoi(fs::path(OsPath(path)).filename().string().substr(8, 4));
    EXPECT_FALSE(VeskFile::ExtractToTemp(longName.c_str(), path));  // too long for a path
    EXPECT_FALSE(VeskFile::ExtractToTemp("missing.wav", path));     // no source: no number
    ASSERT_TRUE(VeskFile::ExtractToTemp("clip.wav", path));
    const int after = std::stoi(fs::path(OsPath(path)).filename().string().substr(8, 4));
    // The name that was too long took one number and the last copy the next. The missing source
    // took none because the search for it fails before a number is drawn.
    EXPECT_EQ(after, before + 2);
    EXPECT_EQ(TempFiles(temp_).size(), 2u);
}

// The copy holds the five bytes of the member and nothing from the rest of the archive.
TEST_F(ArchiveTest, AMemberIsCopiedAloneToItsTemporaryFile) {
    ASSERT_TRUE(VeskFile::MountArchive(0, "pack.arc", records_.data(), uint32_t(records_.size())));
    char path[VeskFile::kPathSize];
    ASSERT_TRUE(VeskFile::ExtractToTemp("pics/alpha.txt", path));
    EXPECT_EQ(ReadFile(OsPath(path)), "alpha");
}

// ---- long paths --------------------------------------------------------------------------

TEST_F(FileTest, ExpandLongPathSpellsComponentsAsOnDisk) {
    fs::create_directories(dir_ / "Mixed/Case");
    // Components are looked up on disk from left to right and the result ends before the first one
    // that is missing, even if later ones would match. In the relative row the part before the
    // first '\' is kept as written, so mixed stays while case becomes Case.
    struct Case {
        std::string path;
        std::string expanded;
    } cases[] = {
        {engine_dir_ + "\\mixed\\CASE", engine_dir_ + "\\Mixed\\Case"},
        {engine_dir_ + "\\Mixed\\", engine_dir_ + "\\Mixed"},  // a trailing '\' goes
        {engine_dir_ + "\\nothing\\Case", engine_dir_},        // so do missing ones
        {"plain.txt", "plain.txt"},                            // no '\': unchanged
        {"mixed\\case", "mixed\\Case"},                        // relative
    };
    for (const Case& c : cases) {
        char out[VeskFile::kPathSize];
        // The call also succeeds for a path with missing parts, so true does not mean that the
        // whole path exists.
        ASSERT_TRUE(ExpandLongPath(c.path.c_str(), out)) << c.path;
        EXPECT_EQ(std::string(out), c.expanded) << c.path;
    }
}

}  // namespace
