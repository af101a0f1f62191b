// The image pack reader: entries of every pixel format come back as the exact 32-bit pixels of a
// rebuilt DDS image, damaged packs fail with the reader's message, and the copies into locked
// 16-bit memory dither as they should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/vesk_image_pack.h"
#include "tests/library/core/file_fixture.h"

namespace {

const char kCantLoad[] = "Can't Load PKF File";

std::string U16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string F32(float f) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &f, 4);
    return out;
}

// One entry: a 16-byte name, width, height, format, stored size, stored data.
std::string Entry(const std::string& name, uint32_t width, uint32_t height, uint32_t format,
                  const std::string& data, uint32_t storedSize = 0xFFFFFFFFu) {
    std::string header = name.substr(0, 16);
    header.resize(16, '\0');
    return header + U32(width) + U32(height) + U32(format) +
           U32(storedSize == 0xFFFFFFFFu ? uint32_t(data.size()) : storedSize) + data;
}

std::string Pack(const std::string& entries,
                 const std::string& signature = std::string("PKF\0", 4)) {
    return signature + "\x01\x02\x03\x04" + entries;
}

uint32_t PixelAt(CPkfLoader& loader, uint32_t index) {
    const uint8_t* image = static_cast<const uint8_t*>(loader.GetImageData());
    uint32_t v;
    std::memcpy(&v, image + CPkfLoader::kImageHeaderSize + 4 * index, 4);
    return v;
}

// The same three pixels in each format family: the last holds what a family can say at its
// extremes (floats beyond 0..1 and NaN are held to the channel range).
struct FormatCase {
    uint32_t format;
    std::string data;
    uint32_t pixels[3];
};

std::vector<FormatCase> FormatCases() {
    const float nan = std::nanf("");
    std::vector<FormatCase> cases = {
        // A in bits 0-3, R, G, B in bits 12-15; 15 becomes 255, 8 becomes 136.
        {0, U16(0xF00F) + U16(0x3218) + U16(0x0000), {0xFF0000FF, 0x88112233, 0x00000000}},
        // B, G, R, A bytes.
        {1,
         std::string("\xFF\x00\x00\xFF\x33\x22\x11\x88\x01\x02\x03\x04", 12),
         {0xFF0000FF, 0x88112233, 0x04030201}},
        // 16-bit channels scale by 255 / 65535, truncated: 0x8000 gives 127.
        {2,
         U16(0xFFFF) + U16(0) + U16(0) + U16(0xFFFF) + U16(0x3333) + U16(0x2222) + U16(0x1111) +
             U16(0x8888) + U16(0x8000) + U16(0x00FF) + U16(0x0101) + U16(0x0100),
         {0xFF0000FF, 0x88112233, 0x0001007F}},
        // Floats times 255, truncated toward zero.
        {3,
         F32(1) + F32(0) + F32(0) + F32(1) + F32(0.0625f) + F32(0.125f) + F32(0.25f) + F32(0.5f) +
             F32(2.0f) + F32(-1.0f) + F32(nan) + F32(0.999f),
         {0xFF0000FF, 0x7F3F1F0F, 0xFE0000FF}},
    };
    for (size_t i = 0; i < 4; ++i) {
        FormatCase packed = cases[i];
        packed.format += 4;
        packed.data = LzssLiterals(cases[i].data);
        cases.push_back(packed);
    }
    return cases;
}

class ImagePackTest : public FileTest {};

TEST_F(ImagePackTest, EveryPixelFormatBecomesExact32BitPixels) {
    for (const FormatCase& c : FormatCases()) {
        // A decoy entry before the wanted one is skipped over.
        Write("images.pkf", Pack(Entry("decoy", 1, 1, 1, "\x10\x20\x30\x40") +
                                 Entry("Picture", 3, 1, c.format, c.data)));
        CPkfLoader loader;
        ASSERT_EQ(loader.Load("images.pkf", "PICTURE"), nullptr) << c.format;
        uint32_t width = 0, height = 0;
        loader.GetSize(&width, &height);
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 1u);
        EXPECT_EQ(loader.GetImageSize(), 3u * 4 + 128);
        void* image = nullptr;
        uint32_t pitch = 0;
        loader.GetImage(&image, &pitch);
        EXPECT_EQ(image, loader.GetImageData());
        EXPECT_EQ(pitch, 12u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(PixelAt(loader, i), c.pixels[i]) << "format " << c.format << " pixel " << i;
        loader.FreeImage();
        EXPECT_EQ(loader.GetImageData(), nullptr);
    }
}

TEST_F(ImagePackTest, TheRebuiltImageIsADdsFile) {
    Write("images.pkf", Pack(Entry("pic", 3, 2, 1, std::string(24, '\x7F'))));
    CPkfLoader loader;
    ASSERT_EQ(loader.Load("images.pkf", "pic"), nullptr);
    std::string expected(128, '\0');
    auto put = [&](size_t at, uint32_t v) { expected.replace(at, 4, U32(v)); };
    expected.replace(0, 4, "DDS ");
    put(4, 124);
    put(8, 0x1007);
    put(12, 2);
    put(16, 3);
    put(76, 32);
    put(80, 0x41);
    put(88, 32);
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    EXPECT_EQ(std::string(static_cast<const char*>(loader.GetImageData()), 128), expected);
}

TEST_F(ImagePackTest, ACompressedEntryUnpacksToItsPixelsWhateverItsStoredLength) {
    // One literal pixel, then a reference that repeats it over the other three; junk follows.
    const std::string coded = std::string("\x0F", 1) + "\x11\x22\x33\x44" +
                              std::string("\xF0\xF9", 2) + std::string(40, '\x5A');
    Write("images.pkf", Pack(Entry("tile", 2, 2, 5, coded) + Entry("next", 1, 1, 1, "abcd")));
    CPkfLoader loader;
    uint32_t width = 0, height = 0, format = 0;
    EXPECT_EQ(loader.ReadEntry("images.pkf", "tile", &width, &height, nullptr, &format), 16u);
    EXPECT_EQ(format, 5u);
    ASSERT_EQ(loader.Load("images.pkf", "tile"), nullptr);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(PixelAt(loader, i), 0x44332211u) << i;
    ASSERT_EQ(loader.Load("images.pkf", "next"), nullptr);  // the junk was skipped whole
    EXPECT_EQ(PixelAt(loader, 0), 0x64636261u);
}

TEST_F(ImagePackTest, SignatureAndNamesCompareWithoutRegardToCase) {
    Write("lower.pkf", Pack(Entry("Sixteen_Letters!", 1, 1, 1, "\x01\x02\x03\x04") +
                                Entry("sixteen_letters!x", 1, 1, 1, "\x05\x06\x07\x08"),
                            std::string("pkf\0", 4)));
    CPkfLoader loader;
    // A name of exactly 16 bytes has no terminator in the header; only its 16 bytes count.
    ASSERT_EQ(loader.Load("lower.pkf", "SIXTEEN_LETTERS!"), nullptr);
    EXPECT_EQ(PixelAt(loader, 0), 0x04030201u);
    EXPECT_STREQ(loader.Load("lower.pkf", "sixteen_letters!x"), kCantLoad);
}

TEST_F(ImagePackTest, DamagedPacksFailWithTheReadersMessage) {
    const std::string pixels2x2(16, '\x40');
    struct Case {
        const char* what;
        std::string pack;
    } cases[] = {
        {"another signature", Pack(Entry("pic", 1, 1, 1, "abcd"), std::string("PKX\0", 4))},
        {"a signature without its zero byte", Pack(Entry("pic", 1, 1, 1, "abcd"), "PKFX")},
        {"a pack cut inside the signature", "PKF"},
        {"a header cut short", Pack(Entry("pic", 1, 1, 1, "abcd").substr(0, 20))},
        {"no such entry", Pack(Entry("other", 1, 1, 1, "abcd"))},
        {"stored data beyond the end", Pack(Entry("pic", 2, 2, 1, pixels2x2, 100))},
        {"a decoy whose data runs past the end",
         Pack(Entry("decoy", 1, 1, 1, "abcd", 0x7FFFFFF0) + Entry("pic", 1, 1, 1, "abcd"))},
        {"raw data shorter than its pixels", Pack(Entry("pic", 2, 2, 1, pixels2x2.substr(0, 8)))},
        {"a coded stream that ends early", Pack(Entry("pic", 2, 2, 5, LzssLiterals("12345678")))},
        {"a format above 7", Pack(Entry("pic", 1, 1, 8, "abcdabcdabcdabcd"))},
        {"no pixels", Pack(Entry("pic", 0, 4, 1, "abcd"))},
        // Sizes that would need gigabytes are refused before anything is allocated.
        {"gigabytes from a few coded bytes",
         Pack(Entry("pic", 65535, 65535, 7, LzssLiterals("x")))},
        {"more pixels than coded bytes can give",
         Pack(Entry("pic", 1000, 1000, 5, LzssLiterals(std::string(64, 'x'))))},
        {"a side wider than the image header holds",
         Pack(Entry("pic", 65536, 1, 1, std::string(65536 * 4, 'x')))},
    };
    for (const Case& c : cases) {
        Write("bad.pkf", c.pack);
        CPkfLoader loader;
        EXPECT_STREQ(loader.Load("bad.pkf", "pic"), kCantLoad) << c.what;
        EXPECT_EQ(loader.GetImageData(), nullptr) << c.what;
        // Only decoding finds out that a coded stream ends early; the rest the header shows.
        if (std::string(c.what) != "a coded stream that ends early") {
            EXPECT_EQ(loader.ReadEntry("bad.pkf", "pic", nullptr, nullptr, nullptr, nullptr), 0u)
                << c.what;
        }
    }
    CPkfLoader loader;
    EXPECT_STREQ(loader.Load("missing.pkf", "pic"), kCantLoad);
    // A failed load leaves no image behind, also after a good one.
    Write("good.pkf", Pack(Entry("pic", 1, 1, 1, "abcd")));
    ASSERT_EQ(loader.Load("good.pkf", "pic"), nullptr);
    EXPECT_STREQ(loader.Load("good.pkf", "nothing"), kCantLoad);
    EXPECT_EQ(loader.GetImageData(), nullptr);
}

TEST_F(ImagePackTest, ReadEntryNeverWritesMoreThanItsBuffer) {
    Write("images.pkf", Pack(Entry("pic", 2, 2, 1, std::string(16, '\x40'))));
    CPkfLoader loader;
    std::string small(8, '\0');
    EXPECT_EQ(loader.ReadEntry("images.pkf", "pic", nullptr, nullptr, small.data(), nullptr, 8),
              0u);
    EXPECT_EQ(small, std::string(8, '\0'));
}

// ---- pixel conversion and the copies into locked memory ------------------------------------

TEST(PkfConvert, IntegerChannelsScaleByTheirMaximaTruncated) {
    CPkfLoader loader;
    struct Case {
        uint32_t from;
        std::string source;
        uint32_t to;
        std::string expected;
    } cases[] = {
        {0, U16(0xFFFF), 2, U16(0xFFFF) + U16(0xFFFF) + U16(0xFFFF) + U16(0xFFFF)},
        {1, std::string("\xFF\x80\x01\x00", 4), 2,
         U16(0xFFFF) + U16(0x8080) + U16(0x0101) + U16(0)},
        {1, "\xFF\x80\x10\x0F", 0, U16(0xF700)},  // B 15, G 7, R 240 / 255, A 225 / 255
        {5, std::string("\xFF\x00\x00\xFF", 4), 7, F32(1) + F32(0) + F32(0) + F32(1)},
        {6, U16(0) + U16(0) + U16(0) + U16(0xFFFF), 3, F32(0) + F32(0) + F32(0) + F32(1)},
        {4, U16(0x1234), 0, U16(0x1234)},  // the same family copies unchanged
    };
    for (const Case& c : cases) {
        std::string out(c.expected.size(), '\x55');
        loader.ConvertPixels(1, 1, c.from, c.source.data(), c.to, out.data());
        EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to;
    }
    std::string untouched(4, '\x55');
    loader.ConvertPixels(1, 1, 9, "\x01\x02\x03\x04", 1, untouched.data());
    loader.ConvertPixels(1, 1, 1, "\x01\x02\x03\x04", 8, untouched.data());
    EXPECT_EQ(untouched, std::string(4, '\x55'));
}

class PkfCopyTest : public ImagePackTest {
  protected:
    // A 4 x 2 image, every pixel R = 128, G = B = 0, A = 255.
    void SetUp() override {
        ImagePackTest::SetUp();
        std::string pixels;
        for (int i = 0; i < 8; ++i) pixels += std::string("\x00\x00\x80\xFF", 4);
        Write("images.pkf", Pack(Entry("red", 4, 2, 1, pixels)));
        ASSERT_EQ(loader_.Load("images.pkf", "red"), nullptr);
    }
    CPkfLoader loader_;
};

TEST_F(PkfCopyTest, SixteenBitTargetsAreDitheredByPosition) {
    struct Case {
        uint32_t format;
        uint16_t at00, at31, at21;  // the pixels at (0, 0), (3, 1) and (2, 1)
    } cases[] = {
        {23, 0x7800, 0x7800, 0x8020},  // R5G6B5: red (128 * 249 >> 8) + dither, >> 3
        {24, 0xBC00, 0xBC00, 0xC000},  // X1R5G5B5: the alpha bit from A > 127
        {25, 0xBC00, 0xBC00, 0xC000},
        {26, 0xF700, 0xF700, 0xF800},  // A4R4G4B4: (v * 242 >> 8) + 2 * dither, >> 4
        {30, 0xF700, 0xF700, 0xF800},
    };
    for (const Case& c : cases) {
        uint16_t target[2][4];
        std::memset(target, 0, sizeof target);
        ASSERT_TRUE(loader_.CopyToLocked(target, 8, c.format)) << c.format;
        EXPECT_EQ(target[0][0], c.at00) << c.format;
        EXPECT_EQ(target[1][3], c.at31) << c.format;
        EXPECT_EQ(target[1][2], c.at21) << c.format;
    }
}

TEST_F(PkfCopyTest, ThirtyTwoBitTargetsTakeThePixelsUnchanged) {
    for (uint32_t format : {21u, 22u}) {
        uint32_t target[2][5];
        std::memset(target, 0, sizeof target);
        ASSERT_TRUE(loader_.CopyToLocked(target, 20, format));  // a pitch wider than the image
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(target[y][x], 0xFF800000u) << x << "," << y;
            EXPECT_EQ(target[y][4], 0u);
        }
    }
    uint32_t target[8] = {};
    for (uint32_t format : {20u, 27u, 28u, 29u, 31u, 0u})
        EXPECT_FALSE(loader_.CopyToLocked(target, 16, format)) << format;
    for (uint32_t v : target) EXPECT_EQ(v, 0u);
    CPkfLoader empty;
    EXPECT_FALSE(empty.CopyToLocked(target, 16, 21));
}

TEST_F(PkfCopyTest, ARectangleIsCutToTheImageAndDitheredFromItsOwnCorner) {
    uint16_t target[4][8];
    std::memset(target, 0, sizeof target);
    // From (1, 0), 10 x 10 asked: only 3 x 2 pixels exist there.
    ASSERT_TRUE(loader_.CopyRectToLocked(2, 1, 1, 0, 10, 10, target, 16, 23));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = y >= 1 && y < 3 && x >= 2 && x < 5;
            if (!inside) {
                EXPECT_EQ(target[y][x], 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(target[1][2], 0x7800);  // the copy's own (0, 0)
    EXPECT_EQ(target[2][4], 0x8020);  // its (2, 1)
    EXPECT_FALSE(loader_.CopyRectToLocked(0, 0, -1, 0, 1, 1, target, 16, 23));
    EXPECT_TRUE(loader_.CopyRectToLocked(0, 0, 4, 0, 1, 1, target, 16, 23));  // nothing to copy
    EXPECT_EQ(target[0][0], 0);
}

TEST(PkfDither, MatrixAndScale) {
    CPkfLoader loader;
    EXPECT_EQ(loader.Dither5(128, 0, 0), 124u);
    EXPECT_EQ(loader.Dither5(128, 3, 1), 127u);
    EXPECT_EQ(loader.Dither5(255, 2, 1), 255u);
    EXPECT_EQ(loader.Dither4(255, 2, 1), 255u);
    EXPECT_EQ(loader.Dither4(0, 5, 6), 10u);  // row 2, column 1 of the matrix: 5
    EXPECT_EQ(loader.GetPixelDataSize(3, 2, 7), 96u);
    EXPECT_EQ(loader.GetPixelDataSize(3, 2, 8), 0u);
    EXPECT_TRUE(loader.IsCompressed(4));
    EXPECT_FALSE(loader.IsCompressed(3));
    EXPECT_FALSE(loader.IsCompressed(8));
}

}  // namespace
