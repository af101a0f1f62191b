// Finding object files by content, decoding their headers and reading body ranges.
#include "engine/release/object_pack.h"

#include "engine/script/script.h"
#include "tests/engine/release/pack_fixture.h"

namespace {

using pack_test::Folder;
using pack_test::MediaPack;
using pack_test::ScriptObject;

class ObjectPack : public Folder {
  protected:
    void TearDown() override {
        for (uint32_t k = 0; k < kPackKinds; ++k) ClosePack(static_cast<QVPackKind>(k));
        Folder::TearDown();
    }
    // The body of `name` read back through the pack of `kind`.
    std::string Body(QVPackKind kind, const std::string& name) {
        const QVPack& pack = GetPack(kind);
        auto it = pack.index.find(name);
        if (it == pack.index.end() || !pack.file) return "<missing>";
        std::string out(it->second.size, '\0');
        if (!pack.file->EncryptionFileRead(pack.path, it->second.offset, it->second.size,
                                           out.data()))
            return "<failed>";
        return out;
    }
};

// Any names are fine; files that are no object files (a program, a text, a short file, a
// scrambled file of another kind) are passed over without a report, so that a run in the
// program's own folder does not end after its first frame.
TEST_F(ObjectPack, FindsEachKindByContentAndPassesOverOtherFiles) {
    WriteObject("z_scripts.bin", ScriptObject({{"\\T\\Main.txt", "abc"}}));
    WriteObject("pictures", MediaPack("QVI", {{"\\T\\BG\\Sky.PNG", std::string(100, 'p')}}));
    WriteObject("a.qvo", MediaPack("QVA", {{"\\T\\se.wav", "wave"}}));
    WriteObject("movies.dat", MediaPack("QVM", {{"\\T\\op.mpg", ""}}));
    WriteRaw("QuorvelR", std::string(200000, '\x7f') + "ELF");
    WriteRaw("readme.txt", "not an object file at all, just text\n");
    WriteRaw("tiny", "QV");
    WriteObject("save01", std::string("QVX") + std::string(40, '\0'));
    std::filesystem::create_directory(dir_ + "/sub.qvo");

    ASSERT_TRUE(ScanObjectPacks());
    EXPECT_FALSE(GetReportFlags().error_seen);
    EXPECT_EQ(Body(kPackScript, "\\t\\main.txt"), "abc");
    EXPECT_EQ(Body(kPackImage, "\\t\\bg\\sky.png"), std::string(100, 'p'));
    EXPECT_EQ(Body(kPackAudio, "\\t\\se.wav"), "wave");
    EXPECT_EQ(Body(kPackMovie, "\\t\\op.mpg"), "");
    EXPECT_NE(GetPack(kPackImage).path.find("\\pictures"), std::string::npos);
}

TEST_F(ObjectPack, NoScriptObjectIsFalse) {
    EXPECT_FALSE(ScanObjectPacks());  // empty folder
    WriteObject("image.qvo", MediaPack("QVI", {{"a.png", "x"}}));
    EXPECT_FALSE(ScanObjectPacks());
    EXPECT_EQ(Body(kPackImage, "a.png"), "x");
}

// The first file of a kind in name order is the pack; a second one cannot mix its entries with
// another file's bytes.
TEST_F(ObjectPack, ASecondFileOfAKindIsSkipped) {
    WriteObject("a.qvo", ScriptObject({{"main.txt", "first"}}));
    WriteObject("b.qvo", ScriptObject({{"main.txt", "second!"}, {"other.txt", "x"}}), 3, 9);
    ASSERT_TRUE(ScanObjectPacks());
    EXPECT_EQ(Body(kPackScript, "main.txt"), "first");
    EXPECT_EQ(Body(kPackScript, "other.txt"), "<missing>");
}

// Every range of short and long files, including those that begin before the key pair and
// end after it (read in two pieces) and a header shorter than the place of the key pair.
TEST_F(ObjectPack, RangesDecodeOnEitherSideOfTheKeyPair) {
    for (size_t bodySize : {0u, 1u, 5u, 20u, 31u, 40u, 300u}) {
        std::string body;
        for (size_t i = 0; i < bodySize; ++i) body += static_cast<char>(i * 7 + 3);
        const std::string content = MediaPack("QVA", {{"s", body}});
        WriteObject("a.qvo", content, static_cast<uint8_t>(1 + bodySize % 255), 15);
        QVPackFile file;
        ASSERT_EQ(file.EncryptionFileHeaderOpen("a.qvo"), 0) << bodySize;
        EXPECT_EQ(file.GetContent(), content.substr(0, 24)) << bodySize;
        for (uint32_t offset = 0; offset <= content.size(); ++offset) {
            const uint32_t rest = static_cast<uint32_t>(content.size()) - offset;
            for (uint32_t size : {0u, 1u, 2u, 9u, rest}) {
                if (size > rest) continue;
                std::string out(size, '\0');
                ASSERT_TRUE(file.EncryptionFileRead("a.qvo", offset, size, out.data()));
                ASSERT_EQ(out, content.substr(offset, size)) << bodySize << " " << offset;
            }
        }
    }
}

TEST_F(ObjectPack, NamesAreLowerCasedButDoubleByteCharactersStay) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"C:\\Title\\BG.PNG", "c:\\title\\bg.png"},
        {"\x95\x5C\\A", "\x95\x5C\\a"},  // 表: its trail byte is a backslash
        {"\x82\x60"
         "B",
         "\x82\x60"
         "b"},                     // Ａ stays full width
        {"\x83\x41", "\x83\x41"},  // ア: a trail byte in the letter range stays
        {"Z\x81", "z\x81"},        // a lead byte at the end
    };
    for (const auto& c : cases) EXPECT_EQ(LowerPackName(c.in), c.out) << c.in;
}

// A save path by its root is taken relative to the folder the title was converted in, and no
// path may lead out of the folder the title runs in ("" in the table: refused, unchanged).
TEST_F(ObjectPack, SavePathsStayInTheTitlesFolder) {
    QVScriptList::SetBaseDirectory("c:\\dev\\title\\");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Dev\\Title\\save\\", ".\\save\\"},
        {"c:/dev/title/Save/", ".\\Save\\"},
        {"c:\\dev\\title\\", ".\\"},
        {"c:\\dev\\title\\a\\..\\.\\b\\", ".\\b\\"},
        {"c:\\dev\\title\\..\\title\\s\\", ".\\s\\"},
        {"c:\\dev\\title\\..\\other\\", ""},  // begins with the directory, then leaves it
        {"c:\\dev\\titles\\", ""},            // only a longer name
        {"c:\\dev\\title", ""},               // the folder's own name: saves would lie beside it
        {"d:\\dev\\title\\save\\", ""},
        {"\\etc\\", ""},
        {"/tmp/", ""},
        {"c:\\..\\..\\dev\\title\\", ""},
        {"save\\", "save\\"},  // relative paths stay as given
        {"Save\\..\\slot", "Save\\..\\slot"},
        {"", ""},
        {"..\\save\\", ""},
        {"save\\..\\..\\x\\", ""},
        {"\x95\x5C\\..\\..\\x\\", ""},  // 表's trail byte is no separator
        {"\x95\x5C\\..\\x\\", "\x95\x5C\\..\\x\\"},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        const bool refused = *c.out == '\0' && *c.in != '\0';
        EXPECT_EQ(MakeBaseRelative(path), !refused) << c.in;
        EXPECT_EQ(path, refused ? c.in : c.out) << c.in;
    }
    QVScriptList::SetBaseDirectory("");
    std::string path = "\\t\\save\\";
    EXPECT_FALSE(MakeBaseRelative(path));  // no base directory: nothing lies under it
}

// A cut file, a file whose key pair was damaged and a file changed after the scan: nothing
// decodes as good data, and what the header claims past the end is refused before any body is
// read or allocated.
TEST_F(ObjectPack, DamagedFilesFailCleanly) {
    const std::string content = MediaPack("QVI", {{"a.png", std::string(500, 'a')}});
    const std::string stored = EncryptionFile::Scramble(content, 200, 7);
    for (size_t cut = 0; cut < stored.size(); cut += 7) {
        WriteRaw("image.qvo", stored.substr(0, cut));
        QVPackFile file;
        const int r = file.EncryptionFileHeaderOpen("image.qvo");
        if (r != 0) continue;  // not an object file any more
        file.Seek(0, 0);
        ClosePack(kPackImage);
        EXPECT_FALSE(ReadMediaHeader(kPackImage, file)) << cut;
        EXPECT_TRUE(GetPack(kPackImage).index.empty()) << cut;
    }
    // The key pair of a long file lies at stored bytes 32 and 33.
    std::string badKey = stored;
    badKey[32] = 0;
    WriteRaw("image.qvo", badKey);
    QVPackFile file;
    EXPECT_EQ(file.EncryptionFileHeaderOpen("image.qvo"), 1);

    WriteRaw("image.qvo", stored);
    ASSERT_EQ(file.EncryptionFileHeaderOpen("image.qvo"), 0);
    WriteRaw("image.qvo", stored.substr(0, stored.size() - 1));
    std::string out(10, '\0');
    GetReportFlags() = QVReportFlags{};
    EXPECT_FALSE(file.EncryptionFileRead("image.qvo", 30, 10, out.data()));
    EXPECT_TRUE(GetReportFlags().error_seen);
    EXPECT_FALSE(file.EncryptionFileRead("gone.qvo", 30, 10, out.data()));
}

}  // namespace
