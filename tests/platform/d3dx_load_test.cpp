// Image files in memory to surfaces: every format decoded to exact pixels from fixtures built
// here, what the headers report, the colour key, scaling filters, rectangles, and damaged or
// lying files refused cleanly.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d/d3d_format.h"
#include "platform/d3d/d3d_resource.h"
#include "platform/d3dx/d3dx_load.h"

namespace {

using namespace d3d;
namespace dx = d3dx;
using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

// ---- helpers -------------------------------------------------------------------------------

void Put16(Bytes& b, uint32_t v) {
    // The low byte goes first, so the fixtures come out little-endian on whatever host runs the
    // tests. Bits above the low 16 are dropped without notice, which lets signed sizes pass
    // through after a cast.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Built on Put16, low half first: 0x12345678 appends 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites two bytes of a file that is already built, low byte first. The vector is not grown,
// so `at + 1` must lie inside it. The damage tests use this to change one header field and leave
// the rest of a good file as it was.
void Set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// The 32-bit partner of Set16, with the same rule that the four bytes must already exist. Dds
// fills its zeroed header with it and the lying-header cases patch fields with it.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A surface is reference counted, so the smart pointer gives up its reference through Release and
// does not delete the object itself.
struct SurfaceDeleter {
    void operator()(Surface* s) const { s->Release(); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

// Makes a system-memory surface with each pixel set to `fill`, which is given as ARGB and
// converted to `f` row by row. Rows are stepped by Pitch, because a row may take more bytes than
// its pixels need. Tests pass an unlikely fill such as 0x11111111 to tell later which pixels a
// load wrote and which it left alone.
SurfacePtr MakeSurface(uint32_t w, uint32_t h, Format f = FMT_A8R8G8B8, uint32_t fill = 0) {
    SurfacePtr s(new Surface(w, h, f, POOL_SYSTEMMEM, 0, nullptr, nullptr));
    uint8_t* n = s->NativeForWrite();
    std::vector<uint32_t> row(w, fill);
    for (uint32_t y = 0; y < h; ++y) RowFromArgb(f, row.data(), n + size_t(y) * s->Pitch(), w);
    return s;
}

// Copies the surface out as Width x Height ARGB values with no gap between rows, so a result
// compares directly with a Pixels literal whatever format the surface holds.
Pixels Read(Surface* s) {
    const uint32_t* p = s->ArgbForRead();
    return Pixels(p, p + size_t(s->Width()) * s->Height());
}

// Shortens the library call for the tests. Its defaults mean no scaling, no colour key (key 0),
// the whole surface as target and the whole picture as source. The result is returned unchecked,
// since some tests expect a failure.
HRESULT Load(Surface* s, const Bytes& file, uint32_t filter = dx::FILTER_NONE, uint32_t key = 0,
             const Rect* dst = nullptr, const Rect* src = nullptr, dx::ImageInfo* info = nullptr) {
    return dx::LoadSurfaceFromFileInMemory(s, nullptr, dst, file.data(), uint32_t(file.size()), src,
                                           filter, key, info);
}

// Decodes a whole file into a surface of the picture's size.
Pixels Decode(const Bytes& file, dx::ImageInfo* info = nullptr) {
    // Reads the header first, because the surface has to match the picture's size for FILTER_NONE
    // to copy it whole. A zero width counts as a header that was not read and gives an empty
    // result. The fill 0x12345678 makes a pixel the decoder skipped show up as a mismatch. The
    // checks are EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a
    // value.
    dx::ImageInfo i;
    EXPECT_EQ(dx::GetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &i), D3D_OK);
    if (info) *info = i;
    if (!i.Width) return {};
    SurfacePtr s = MakeSurface(i.Width, i.Height, FMT_A8R8G8B8, 0x12345678);
    EXPECT_EQ(Load(s.get(), file), D3D_OK);
    return Read(s.get());
}

// The 3 x 2 picture most fixtures hold, rows from the top.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000, kGrey = 0xFF848484;
// The grey is 0x84 = 132 for a reason: a 5-bit 16 widens to (16 << 3) | (16 >> 2) = 132, so the
// same picture survives 555 and 1555 files exactly. In 565 the green channel differs slightly, and
// those cases adjust pixel 5.
const Pixels kPicture = {kRed, kGreen, kBlue, kWhite, kBlack, kGrey};

// ---- BMP fixtures --------------------------------------------------------------------------

struct BmpSpec {
    int32_t width = 3, height = 2;  // a negative height is top-down
    // Compression is the BMP header's own code: 0 plain, 1 RLE8, 2 RLE4, 3 bit fields. A header
    // size of 12 selects the old core layout with 16-bit sizes; larger values select the 40-byte
    // layout and its extensions.
    uint32_t bpp = 24, compression = 0, headerSize = 40;
    Pixels palette;
    int64_t paletteCount = -1;  // the header's count; -1: the palette's size (0 when full)
    // Channel masks in the order red, green, blue, alpha. Bmp puts them after a 40-byte header but
    // inside a longer one, so the same list serves both layouts.
    std::vector<uint32_t> masks;
};

// Rows of bpp-bit values, each padded to 4 bytes, in file order for the height's sign.
Bytes BmpRows(const BmpSpec& s, const std::function<uint32_t(uint32_t, uint32_t)>& value) {
    // The sign of the height only sets the row order, so sizes are computed from its absolute
    // value.
    uint32_t w = uint32_t(s.width), h = uint32_t(std::abs(s.height));
    // Rounds the row up to whole 32-bit words. Three 24-bit pixels are 72 bits: (72 + 31) / 32 = 3
    // words, or 12 bytes for 9 bytes of colour. Three 1-bit pixels still take 4 bytes.
    uint32_t stride = (w * s.bpp + 31) / 32 * 4;
    Bytes out;
    for (uint32_t r = 0; r < h; ++r) {
        // Maps the file's row to the picture's row. With height 2, file row 0 holds picture row 1;
        // with height -2 it holds picture row 0. `value` is asked in picture coordinates, so
        // callers need not know the order.
        uint32_t y = s.height < 0 ? r : h - 1 - r;
        Bytes row(stride, 0);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = value(x, y);
            if (s.bpp < 8) {
                // Pixels smaller than a byte are packed from the high bits down. At 4 bits, pixel
                // 0 is shifted by 4 and pixel 1 by 0; at 1 bit, pixel 2 is shifted by 5. The OR
                // relies on the row starting as zeros and on `value` fitting in bpp bits.
                row[x * s.bpp / 8] |= uint8_t(v << (8 - s.bpp - (x * s.bpp) % 8));
            } else {
                // Whole-byte pixels are stored lowest byte first, so an ARGB value becomes blue,
                // green, red. At 24 bits the loop stops before the alpha byte: 0xFFFF0000 is
                // written as 00 00 FF.
                for (uint32_t k = 0; k < s.bpp / 8; ++k)
                    row[x * s.bpp / 8 + k] = uint8_t(v >> 8 * k);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Joins file header, info header, masks, palette and pixels in that order. Sizes and offsets are
// derived from the parts, but `paletteCount` is written as given, which lets a test claim a
// palette the file does not hold. `pixels` is appended untouched, so it may be plain rows or
// run-length codes.
Bytes Bmp(const BmpSpec& s, const Bytes& pixels) {
    bool core = s.headerSize == 12;
    Bytes masksAfter;
    if (!s.masks.empty() && s.headerSize == 40)
        for (uint32_t m : s.masks) Put32(masksAfter, m);
    uint32_t entry = core ? 3 : 4;
    // Pixel data starts after everything else: 14 + 40 = 54 for a plain 24-bit file, 14 + 12 = 26
    // with a core header, and 54 + 6 * 4 = 78 with a six-colour palette. The palette entry size
    // matters here, as a core header uses 3-byte entries.
    uint32_t off =
        14 + s.headerSize + uint32_t(masksAfter.size()) + uint32_t(s.palette.size()) * entry;
    Bytes b = {'B', 'M'};
    Put32(b, off + uint32_t(pixels.size()));
    Put32(b, 0);
    Put32(b, off);
    Put32(b, s.headerSize);
    // The core header keeps width and height in 16 bits and ends after the bit depth, so it has no
    // fields for compression, palette count or masks.
    if (core) {
        Put16(b, uint32_t(s.width));
        Put16(b, uint32_t(s.height));
        Put16(b, 1);
        Put16(b, s.bpp);
    } else {
        Put32(b, uint32_t(s.width));
        Put32(b, uint32_t(s.height));
        Put16(b, 1);
        Put16(b, s.bpp);
        Put32(b, s.compression);
        Put32(b, uint32_t(pixels.size()));
        Put32(b, 2835);
        Put32(b, 2835);
        // A negative count is written as 0, which in BMP stands for the full 2^bpp entries.
        Put32(b, s.paletteCount >= 0 ? uint32_t(s.paletteCount) : 0);
        Put32(b, 0);
        // A longer header continues with the masks as 32-bit words, and words past the list are
        // zero. For 56 bytes this adds four words, at offsets 40, 44, 48 and 52 of the header.
        for (uint32_t i = 40; i < s.headerSize; i += 4)
            Put32(b, (i - 40) / 4 < s.masks.size() ? s.masks[(i - 40) / 4] : 0);
    }
    b.insert(b.end(), masksAfter.begin(), masksAfter.end());
    // Palette entries are stored blue, green, red. Alpha from the ARGB value is not written; the
    // fourth byte is a zero filler that the core layout leaves out.
    for (uint32_t c : s.palette) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        if (!core) b.push_back(0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The row width is fixed at 3, so this works only for pictures laid out like kPicture. It doubles
// as the pixel value of palette fixtures: with kPicture as the palette, index y * 3 + x gives back
// kPicture itself.
uint32_t Index(uint32_t x, uint32_t y) {
    return y * 3 + x;
}
uint32_t Colour(uint32_t x, uint32_t y) {
    return kPicture[Index(x, y)];
}

// The baseline good BMP: a 54-byte header part and two 12-byte rows, 78 bytes in all. The damage
// tests patch its fields by byte offset, so a change to this layout moves those offsets.
Bytes Bmp24(int32_t height = 2) {
    BmpSpec s;
    s.height = height;
    return Bmp(s, BmpRows(s, Colour));
}

// One fixture with what must come out of it: `format` is what the header reader should report,
// `expected` the pixels as ARGB from the top row. The name is shown in the test trace.
struct FormatCase {
    const char* name;
    Bytes file;
    Format format;
    Pixels expected;
};

// EveryTruncationFails picks entries of this list by position (9, 11 and 12 for 4 bits, RLE8 and
// RLE4). A case inserted before those would silently swap the files tested there, so add new ones
// at the end.
std::vector<FormatCase> BmpCases() {
    std::vector<FormatCase> cases;
    cases.push_back({"24 bits bottom-up", Bmp24(), FMT_R8G8B8, kPicture});
    cases.push_back({"24 bits top-down", Bmp24(-2), FMT_R8G8B8, kPicture});
    {
        BmpSpec s;
        s.headerSize = 12;
        cases.push_back({"24 bits, core header", Bmp(s, BmpRows(s, Colour)), FMT_R8G8B8, kPicture});
    }
    {
        BmpSpec s;
        s.bpp = 32;  // no alpha anywhere: opaque
        cases.push_back(
            {"32 bits",
             Bmp(s, BmpRows(s, [](uint32_t x, uint32_t y) { return Colour(x, y) & 0xFFFFFF; })),
             FMT_X8R8G8B8, kPicture});
        // A single pixel with a non-zero alpha is enough for the file's alpha to count. Then pixel
        // 4, stored as all zeros, must stay transparent and not be made opaque, and the format
        // reported changes from X8R8G8B8 to A8R8G8B8.
        Pixels alpha = kPicture;
        alpha[1] = 0x8000FF00;
        alpha[4] = 0x00000000;
        cases.push_back(
            {"32 bits with alpha",
             Bmp(s, BmpRows(s, [&](uint32_t x, uint32_t y) { return alpha[Index(x, y)]; })),
             FMT_A8R8G8B8, alpha});
    }
    {
        // 5-bit channels of 0, 16 and 31 widen to 0, 132 and 255.
        auto c555 = [](uint32_t x, uint32_t y) {
            uint32_t c = Colour(x, y);
            // Suits only the values kPicture uses: 255 goes to 31, 0 to 0 and anything between to
            // 16. Grey therefore packs as 16 << 10 | 16 << 5 | 16.
            auto f = [](uint32_t v) { return v == 255 ? 31u : v ? 16u : 0u; };
            return f(c >> 16 & 255) << 10 | f(c >> 8 & 255) << 5 | f(c & 255);
        };
        BmpSpec s;
        s.bpp = 16;
        cases.push_back({"16 bits 555", Bmp(s, BmpRows(s, c555)), FMT_X1R5G5B5, kPicture});
        // The 16-bit cases without masks above rely on compression 0 being read as 555. From here
        // on the masks in the file decide the layout, and with the 40-byte header they follow it
        // as three separate words.
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        auto c565 = [](uint32_t x, uint32_t y) {
            uint32_t c = Colour(x, y);
            // The middle value is half the channel's range: 16 where the maximum is 31, 32 where
            // it is 63.
            auto f = [](uint32_t v, uint32_t max) {
                return v == 255 ? max : v ? (max + 1) / 2 : 0u;
            };
            return f(c >> 16 & 255, 31) << 11 | f(c >> 8 & 255, 63) << 5 | f(c & 255, 31);
        };
        Pixels p565 = kPicture;
        p565[5] = 0xFF848284;  // 6-bit 32 widens to 130
        cases.push_back({"16 bits 565 bit fields", Bmp(s, BmpRows(s, c565)), FMT_R5G6B5, p565});
        s.headerSize = 56;  // masks inside the header, alpha mask too
        s.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
        // With an alpha mask only pixel (0, 0) gets the 0x8000 bit, so it alone is opaque. The
        // others keep their colour with alpha 0, which shows that colour is not cleared along with
        // alpha.
        Pixels p1555 = kPicture;
        for (uint32_t& p : p1555) p &= 0x00FFFFFF;
        p1555[0] |= 0xFF000000u;
        cases.push_back({"16 bits 1555 in a v3 header",
                         Bmp(s, BmpRows(s,
                                        [&](uint32_t x, uint32_t y) {
                                            return c555(x, y) | (x + y == 0 ? 0x8000u : 0u);
                                        })),
                         FMT_A1R5G5B5, p1555});
    }
    {
        BmpSpec s;
        s.bpp = 8;
        s.palette = kPicture;
        s.paletteCount = 6;
        cases.push_back({"8 bits, 6 colours", Bmp(s, BmpRows(s, Index)), FMT_P8, kPicture});
        s.bpp = 4;
        s.paletteCount = 0;  // 0: all 16 entries are present
        // The header will claim a full palette, so the ten entries after the six colours have to
        // be in the file as well; otherwise the palette's 64 bytes would run into the pixel rows.
        s.palette.resize(16, 0);
        cases.push_back({"4 bits", Bmp(s, BmpRows(s, Index)), FMT_P8, kPicture});
        s.bpp = 1;
        s.palette = {kBlack, kWhite};
        // The value (x + y + 1) % 2 is 1 at the top left, which is palette entry white. The top
        // row is then white, black, white and the bottom row the reverse.
        Pixels chess = {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack};
        cases.push_back({"1 bit",
                         Bmp(s, BmpRows(s, [](uint32_t x, uint32_t y) { return (x + y + 1) % 2; })),
                         FMT_P8, chess});
    }
    {
        // Run-length data starts at the bottom row. In a pair, a non-zero first byte is a run
        // length followed by its value; after a zero, 0 ends the row, 1 ends the picture, 2 moves,
        // and 3 or more starts a literal of that many pixels.
        BmpSpec s;
        s.bpp = 8;
        s.compression = 1;
        s.palette = kPicture;
        s.paletteCount = 6;
        // Bottom row: three runs of one; top row: a literal 0 1 2 (padded to a word).
        Bytes d = {1, 3, 1, 4, 1, 5, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1};
        cases.push_back({"RLE8", Bmp(s, d), FMT_P8, kPicture});
        // At 4 bits a code's count is in pixels, not bytes: the literal of three takes two bytes,
        // 34 and 50, with the last half byte as filler. The run 02 01 paints index 0 then 1,
        // taking the high half first.
        s.bpp = 4;
        s.compression = 2;
        s.palette.resize(16, 0);
        s.paletteCount = 16;
        // Bottom row: a literal of three 3 4 5; top row: a run alternating 0 1, then 2.
        Bytes d4 = {0, 3, 0x34, 0x50, 0, 0, 2, 0x01, 1, 0x22, 0, 1};
        cases.push_back({"RLE4", Bmp(s, d4), FMT_P8, kPicture});
        // A move skips pixels, which stay transparent black.
        s.bpp = 8;
        s.compression = 1;
        // Index 3 is painted at the left of the bottom row, leaving the position at x = 1. The
        // move 00 02 01 01 goes one right and one up, so index 2 lands at x = 2 of the top row.
        // The other four pixels have no code at all.
        Bytes moved = {1, 3, 0, 2, 1, 1, 1, 2, 0, 1};
        cases.push_back({"RLE8 with a move", Bmp(s, moved), FMT_P8, {0, 0, kBlue, kWhite, 0, 0}});
    }
    return cases;
}

// ---- PNG fixtures (written with libpng) ---------------------------------------------------

struct PngSpec {
    // The defaults give an 8-bit RGB picture of kPicture's size. Width and height must agree with
    // the rows handed to Png, as libpng reads each row by the header's width.
    uint32_t width = 3, height = 2;
    int colorType = PNG_COLOR_TYPE_RGB, depth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    // The two kinds of tRNS data: `trns` lists alphas for the first palette entries, while
    // `trnsColour` names one sample value to be transparent and is written only when `trnsKey` is
    // set.
    Bytes trns;  // palette alphas
    png_color_16 trnsColour{};
    bool trnsKey = false;
};

// The callback libpng writes through. It may be called many times per file, so each block is
// appended to the Bytes that png_set_write_fn registered.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// rows: the packed samples of each row, as libpng takes them (16-bit samples big-endian).
Bytes Png(const PngSpec& s, const std::vector<Bytes>& rows) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so the cleanup for the calls below
    // sits here. The test is marked failed and an empty file returned.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write the fixture";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // come ahead of the pixels. The palette goes first because its alphas refer to its entries.
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    if (s.trnsKey) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.trnsColour));
    png_write_info(png, info);
    // For an interlaced file libpng wants the complete picture once per pass, seven times for
    // Adam7, and picks the pixels that belong to the pass. The rows are therefore sent again in
    // full each time.
    int passes = s.interlace ? png_set_interlace_handling(png) : 1;
    for (int p = 0; p < passes; ++p)
        for (const Bytes& r : rows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Builds rows for samples of whole bytes. `pixel` gets the address of its own pixel and fills
// exactly `bytesPerPixel` bytes. Pictures with several pixels to a byte are written out by hand
// instead.
std::vector<Bytes> PngRows(uint32_t w, uint32_t h, uint32_t bytesPerPixel,
                           const std::function<void(uint32_t, uint32_t, uint8_t*)>& pixel) {
    std::vector<Bytes> rows(h, Bytes(size_t(w) * bytesPerPixel));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixel(x, y, &rows[y][size_t(x) * bytesPerPixel]);
    return rows;
}

std::vector<FormatCase> PngCases() {
    std::vector<FormatCase> cases;
    // PNG keeps red first, the opposite of the blue-first order in the BMP and TGA fixtures, so a
    // swapped channel in one reader shows up against the shared kPicture.
    auto rgb = [](uint32_t x, uint32_t y, uint8_t* o) {
        uint32_t c = Colour(x, y);
        o[0] = uint8_t(c >> 16);
        o[1] = uint8_t(c >> 8);
        o[2] = uint8_t(c);
    };
    PngSpec s;
    cases.push_back({"RGB", Png(s, PngRows(3, 2, 3, rgb)), FMT_R8G8B8, kPicture});
    // The same rows are written again in Adam7 order. The expected pixels do not change, which
    // checks that the passes are put back in place.
    s.interlace = true;
    cases.push_back({"RGB interlaced", Png(s, PngRows(3, 2, 3, rgb)), FMT_R8G8B8, kPicture});
    s.interlace = false;
    {
        Pixels alpha = kPicture;
        alpha[2] = 0x400000FF;
        s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        cases.push_back({"RGBA",
                         Png(s, PngRows(3, 2, 4,
                                        [&](uint32_t x, uint32_t y, uint8_t* o) {
                                            rgb(x, y, o);
                                            o[3] = uint8_t(alpha[Index(x, y)] >> 24);
                                        })),
                         FMT_A8R8G8B8, alpha});
        // 16-bit samples scale to 8 bits: 0x8484 is 0x84.
        s.depth = 16;
        cases.push_back({"RGBA 16 bits",
                         Png(s, PngRows(3, 2, 8,
                                        [&](uint32_t x, uint32_t y, uint8_t* o) {
                                            uint8_t c[3];
                                            rgb(x, y, c);
                                            // Both bytes of a sample get the same value, so 0x84
                                            // becomes 0x8484 = 0x84 * 257. That reduces to 0x84
                                            // whether the reader rounds or drops the low byte.
                                            for (int i = 0; i < 3; ++i)
                                                o[2 * i] = o[2 * i + 1] = c[i];
                                            o[6] = o[7] = uint8_t(alpha[Index(x, y)] >> 24);
                                        })),
                         FMT_A16B16G16R16, alpha});
    }
    {
        PngSpec g;
        g.colorType = PNG_COLOR_TYPE_GRAY;
        Pixels grey = {0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF848484};
        cases.push_back({"grey",
                         Png(g, PngRows(3, 2, 1,
                                        [&](uint32_t x, uint32_t y, uint8_t* o) {
                                            o[0] = uint8_t(grey[Index(x, y)]);
                                        })),
                         FMT_L8, grey});
        g.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        Pixels ga = grey;
        // Only pixel 1 gets a partial alpha, so a reader that swapped grey and alpha would fail on
        // the other five pixels, whose alpha is 255.
        ga[1] = 0x10404040;
        cases.push_back({"grey with alpha",
                         Png(g, PngRows(3, 2, 2,
                                        [&](uint32_t x, uint32_t y, uint8_t* o) {
                                            o[0] = uint8_t(ga[Index(x, y)]);
                                            o[1] = uint8_t(ga[Index(x, y)] >> 24);
                                        })),
                         FMT_A8L8, ga});
        // 2-bit grey: 0..3 widen to 0, 0x55, 0xAA, 0xFF; a key of grey 3 is transparent.
        g.colorType = PNG_COLOR_TYPE_GRAY;
        g.depth = 2;
        g.trnsKey = true;
        // The key is compared with the stored 2-bit sample, so it is 3 and not the widened 255.
        // The keyed pixel keeps its white and loses only alpha: 0x00FFFFFF.
        g.trnsColour.gray = 3;
        // Four samples fit in a byte but only three are used: 00 01 10 are the top row's 0, 1, 2
        // and 11 10 01 the bottom row's 3, 2, 1. The last two bits of each row are filler.
        std::vector<Bytes> rows = {{0b00011011}, {0b11100100}};
        cases.push_back({"grey 2 bits with a key",
                         Png(g, rows),
                         FMT_L8,
                         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0x00FFFFFF, 0xFFAAAAAA, 0xFF555555}});
    }
    {
        PngSpec p;
        p.colorType = PNG_COLOR_TYPE_PALETTE;
        for (uint32_t c : kPicture)
            p.palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        cases.push_back({"palette",
                         Png(p, PngRows(3, 2, 1,
                                        [](uint32_t x, uint32_t y, uint8_t* o) {
                                            o[0] = uint8_t(Index(x, y));
                                        })),
                         FMT_P8, kPicture});
        p.trns = {0xFF, 0x00, 0x80};  // entries past the list stay opaque
        Pixels t = kPicture;
        t[1] = 0x0000FF00;
        t[2] = 0x800000FF;
        // At 4 bits the indices 0 1 2 are the bytes 01 20 and 3 4 5 the bytes 34 50, high half
        // first. Entries 1 and 2 take alpha 0x00 and 0x80 and keep their colour.
        p.depth = 4;
        cases.push_back(
            {"palette 4 bits with alphas", Png(p, {{0x01, 0x20}, {0x34, 0x50}}), FMT_P8, t});
    }
    return cases;
}

// ---- JPEG fixtures (written with libjpeg) -------------------------------------------------

// How a four-channel JPEG holds its inks: as they are, with no Adobe marker; or, as print tools
// write them, inverted (255 is no ink) with an Adobe marker, stored as CMYK or as YCCK.
enum class Inks { kNone, kPlain, kAdobeInverted, kAdobeInvertedYcck };

// A picture of flat 8 x 8 squares, which JPEG keeps almost exactly. With inks, c gives the C, M,
// Y and K amounts in its bytes from the lowest.
Bytes Jpeg(uint32_t w, uint32_t h, bool grey, const std::function<uint32_t(uint32_t, uint32_t)>& c,
           bool progressive = false, Inks inks = Inks::kNone) {
    // Encodes into a buffer that libjpeg allocates, one scanline at a time. The order of the
    // set-up calls matters: defaults depend on the input colour space, and the later calls adjust
    // what those defaults chose.
    const bool cmyk = inks != Inks::kNone;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // With a null buffer jpeg_mem_dest allocates its own and enlarges it as needed. `mem` and
    // `size` hold the final values only after jpeg_finish_compress.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = grey ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // For CMYK input the libjpeg default is to store YCCK, so only the kAdobeInvertedYcck form
    // leaves it alone; the other two ask for CMYK as it is.
    if (inks == Inks::kPlain || inks == Inks::kAdobeInverted) jpeg_set_colorspace(&cinfo, JCS_CMYK);
    // Must come after jpeg_set_colorspace, which turns the Adobe marker on for CMYK. Cleared
    // earlier, it would simply be set again.
    if (inks == Inks::kPlain) cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, 98, TRUE);
    // The progressive scan script depends on the number of components and the stored colour space,
    // so it is made after both are settled.
    if (progressive) jpeg_simple_progression(&cinfo);
    // No chroma subsampling, so colour edges stay where they are.
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    // Four bytes per pixel is the widest case, CMYK; RGB uses three of them and grey one.
    Bytes row(size_t(w) * 4);
    // libjpeg advances next_scanline itself as rows are written, so it serves both as the loop
    // counter and as the y passed to `c`.
    while (cinfo.next_scanline < h) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = c(x, cinfo.next_scanline);
            if (grey) {
                row[x] = uint8_t(v);
            } else if (cmyk) {
                for (int k = 0; k < 4; ++k) {
                    const uint8_t ink = uint8_t(v >> 8 * k);
                    // For the Adobe forms 255 means no ink, so an amount of 64 is stored as 191.
                    row[x * 4 + k] = inks == Inks::kPlain ? ink : uint8_t(255 - ink);
                }
            } else {
                row[x * 3] = uint8_t(v >> 16);
                row[x * 3 + 1] = uint8_t(v >> 8);
                row[x * 3 + 2] = uint8_t(v);
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer came from malloc inside libjpeg, so it is copied into the result and then given
    // back with free.
    Bytes out(mem, mem + size);
    std::free(mem);
    return out;
}

// Four flat colours in 16 x 16 squares, numbered x / 16 + 2 * (y / 16): pixel (20, 5) is in square
// 1 and (20, 20) in square 3. The edges fall on multiples of 8, so no JPEG block holds two
// colours. A 16 x 16 picture is a single flat colour.
uint32_t Squares(uint32_t x, uint32_t y) {
    static const uint32_t kColours[] = {0xFFC02010, 0xFF10C040, 0xFF2040C0, 0xFF808080};
    return kColours[(x / 16 + y / 16 * 2) % 4];
}

// Compares the four bytes one by one, alpha included, and passes only if each differs by no more
// than the tolerance. Comparing whole values would let a small red difference outweigh the rest.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int(a >> s & 255) - int(b >> s & 255)) > tolerance) return false;
    return true;
}

// ---- TGA fixtures --------------------------------------------------------------------------

struct TgaSpec {
    // Types are the TGA codes: 1 colour-mapped, 2 true colour, 3 grey, and 8 more for the
    // run-length form. In `desc` the low four bits count alpha bits, 0x10 means columns from the
    // right and 0x20 rows from the top.
    uint32_t type = 2, bpp = 24, desc = 0, mapType = 0, mapFirst = 0, mapDepth = 0;
    uint32_t width = 3, height = 2;
    Bytes id, map;
    // Kept apart from the size of `map`, so the header's entry count is stated by the test and not
    // derived from the bytes.
    uint32_t mapLength = 0;
};

// An 18-byte header, then the id text, the colour map and the pixels. The damage tests patch it by
// offset: type at 2, map length at 5, map depth at 7, width at 12, height at 14, bits per pixel at
// 16.
Bytes Tga(const TgaSpec& s, const Bytes& pixels) {
    Bytes b = {uint8_t(s.id.size()), uint8_t(s.mapType), uint8_t(s.type)};
    Put16(b, s.mapFirst);
    Put16(b, s.mapLength);
    b.push_back(uint8_t(s.mapDepth));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, s.width);
    Put16(b, s.height);
    b.push_back(uint8_t(s.bpp));
    b.push_back(uint8_t(s.desc));
    b.insert(b.end(), s.id.begin(), s.id.end());
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Pixels in file order: rows from the bottom unless topDown, columns right to left if asked.
Bytes TgaPixels(uint32_t bytes, bool topDown, bool rightToLeft,
                const std::function<uint32_t(uint32_t, uint32_t)>& value) {
    Bytes out;
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c) {
            // Turns the file position into picture coordinates for the fixed 3 x 2 size. From the
            // bottom, file row 0 asks for y = 1; from the right, file column 0 asks for x = 2.
            uint32_t v = value(rightToLeft ? 2 - c : c, topDown ? r : 1 - r);
            for (uint32_t k = 0; k < bytes; ++k) out.push_back(uint8_t(v >> 8 * k));
        }
    return out;
}

std::vector<FormatCase> TgaCases() {
    std::vector<FormatCase> cases;
    TgaSpec s;
    // Two bytes of id text sit between header and pixels. A reader that did not skip them would
    // shift the colours of this and the next three cases, which reuse the spec.
    s.id = {'h', 'i'};
    cases.push_back({"24 bits from the bottom", Tga(s, TgaPixels(3, false, false, Colour)),
                     FMT_R8G8B8, kPicture});
    // 0x30 sets both origin bits: rows from the top and columns from the right.
    s.desc = 0x30;
    cases.push_back({"24 bits from the top right", Tga(s, TgaPixels(3, true, true, Colour)),
                     FMT_R8G8B8, kPicture});
    Pixels alpha = kPicture;
    alpha[3] = 0x20FFFFFF;
    s.bpp = 32;
    // 0x28 is rows from the top plus eight alpha bits.
    s.desc = 0x28;
    cases.push_back({"32 bits with alpha",
                     Tga(s, TgaPixels(4, true, false,
                                      [&](uint32_t x, uint32_t y) { return alpha[Index(x, y)]; })),
                     FMT_A8R8G8B8, alpha});
    s.bpp = 16;
    // 0x21 is rows from the top plus one alpha bit, which is the high bit of each 16-bit pixel.
    s.desc = 0x21;
    auto c1555 = [](uint32_t x, uint32_t y) {
        uint32_t c = Colour(x, y);
        auto f = [](uint32_t v) { return v == 255 ? 31u : v ? 16u : 0u; };
        // The middle column has its alpha bit clear, which is why pixels 1 and 4 are expected
        // transparent with their colour kept.
        return (x == 1 ? 0u : 0x8000u) | f(c >> 16 & 255) << 10 | f(c >> 8 & 255) << 5 | f(c & 255);
    };
    Pixels p1555 = kPicture;
    p1555[1] &= 0xFFFFFF;
    p1555[4] &= 0xFFFFFF;
    cases.push_back({"16 bits with an alpha bit", Tga(s, TgaPixels(2, true, false, c1555)),
                     FMT_A1R5G5B5, p1555});
    {
        TgaSpec m;
        m.type = 1;
        m.bpp = 8;
        m.mapType = 1;
        // The first entry stored in the map answers to index 2, so the pixels hold Index + 2 and
        // the reader has to subtract the start again.
        m.mapFirst = 2;  // indices 2..7
        m.mapLength = 6;
        m.mapDepth = 24;
        for (uint32_t c : kPicture) {
            m.map.push_back(uint8_t(c));
            m.map.push_back(uint8_t(c >> 8));
            m.map.push_back(uint8_t(c >> 16));
        }
        cases.push_back({"8 bits colour-mapped",
                         Tga(m, TgaPixels(1, false, false,
                                          [](uint32_t x, uint32_t y) { return Index(x, y) + 2; })),
                         FMT_P8, kPicture});
        // Colour-mapped and run-length coded: one run of three, then a literal of three.
        m.type = 9;
        // Packet 0x82 has the high bit set: a run of 2 + 1 = 3 pixels of index 5, which is entry
        // 3, white, filling the bottom row. Packet 0x02 is a literal of three: 6, 6, 7 give
        // entries 4, 4, 5 for the top row.
        cases.push_back({"8 bits colour-mapped RLE",
                         Tga(m, {0x82, 5, 0x02, 6, 6, 7}),
                         FMT_P8,
                         {kBlack, kBlack, kGrey, kWhite, kWhite, kWhite}});
    }
    {
        TgaSpec g;
        g.type = 3;
        g.bpp = 8;
        Pixels grey = {0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF848484};
        cases.push_back(
            {"8 bits grey",
             Tga(g, TgaPixels(1, false, false,
                              [&](uint32_t x, uint32_t y) { return grey[Index(x, y)] & 255; })),
             FMT_L8, grey});
    }
    {
        // A run that carries on from the bottom row into the top one.
        TgaSpec r;
        r.type = 10;
        // One literal white pixel, then 0x83, a run of four reds, then one literal black. The run
        // covers the last two pixels of the bottom row and the first two of the top row, so run
        // state must outlive the end of a row.
        Bytes d = {0x00, 0xFF, 0xFF, 0xFF, 0x83, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};
        cases.push_back({"24 bits RLE across rows",
                         Tga(r, d),
                         FMT_R8G8B8,
                         {kRed, kRed, kBlack, kWhite, kRed, kRed}});
    }
    return cases;
}

// A 3 x 2, 24-bit run-length spec for the damage tests, which supply their own packets.
TgaSpec RleSpec() {
    TgaSpec s;
    s.type = 10;
    return s;
}

// ---- DDS fixtures --------------------------------------------------------------------------

struct DdsSpec {
    // The flags 0x1007 mark caps, height, width and pixel format as present. `mips` and `depth`
    // are written in any case, but a test that wants them to count also sets their flag bits.
    uint32_t width = 3, height = 2, flags = 0x1007, mips = 0, depth = 0;
    // Pixel format flags: 0x40 RGB by masks, 0x1 alpha present, 0x4 a four-character code, 0x20000
    // luminance. `bits` and `masks` describe the uncompressed kinds and `fourCC` the
    // block-compressed ones.
    uint32_t pfFlags = 0x41, fourCC = 0, bits = 32;
    uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    uint32_t caps2 = 0;
};

// The first 128 bytes are the 4-byte signature and a 124-byte header, whose size is stored at
// offset 4. Offsets here count from the start of the file. Fields not set, such as the pitch at
// 20, stay zero.
Bytes Dds(const DdsSpec& s, const Bytes& data) {
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Set32(b, 4, 124);
    Set32(b, 8, s.flags);
    Set32(b, 12, s.height);
    Set32(b, 16, s.width);
    Set32(b, 24, s.depth);
    Set32(b, 28, s.mips);
    Set32(b, 76, 32);
    Set32(b, 80, s.pfFlags);
    Set32(b, 84, s.fourCC);
    Set32(b, 88, s.bits);
    for (int i = 0; i < 4; ++i) Set32(b, 92 + 4 * i, s.masks[i]);
    Set32(b, 112, s.caps2);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// DDS rows run from the top with no padding, so a 3-pixel row of 16-bit pixels is just 6 bytes,
// unlike the word-aligned rows of BMP.
Bytes DdsRows(uint32_t bytes, const std::function<uint32_t(uint32_t, uint32_t)>& value) {
    Bytes out;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            for (uint32_t k = 0; k < bytes; ++k) out.push_back(uint8_t(value(x, y) >> 8 * k));
    return out;
}

// One DXT colour block: endpoints and 2-bit indices, pixel 0 in the lowest bits.
Bytes ColourBlock(uint16_t c0, uint16_t c1, const std::vector<uint32_t>& idx) {
    Bytes b;
    Put16(b, c0);
    Put16(b, c1);
    uint32_t bits = 0;
    // A list shorter than 16 repeats. {0, 1, 2, 3} gives each of the four rows the byte 0xE4, so a
    // pixel's column is also its index into the block's colours. The list must not be empty, as
    // its size is the divisor.
    for (size_t i = 0; i < 16; ++i) bits |= idx[i % idx.size()] << (2 * i);
    Put32(b, bits);
    return b;
}

std::vector<FormatCase> DdsCases() {
    std::vector<FormatCase> cases;
    DdsSpec s;
    Pixels alpha = kPicture;
    alpha[0] = 0x7FFF0000;
    // The header the image-pack reader rebuilds: no caps, no pitch, flags 0x1007.
    cases.push_back({"A8R8G8B8",
                     Dds(s, DdsRows(4, [&](uint32_t x, uint32_t y) { return alpha[Index(x, y)]; })),
                     FMT_A8R8G8B8, alpha});
    // The same spec without the alpha flag and with the red and blue masks exchanged. Alpha is
    // then not in the file, and the pixels must come out opaque.
    s.pfFlags = 0x40;
    s.masks[3] = 0;
    s.masks[0] = 0xFF;
    s.masks[2] = 0xFF0000;
    cases.push_back({"X8B8G8R8",
                     Dds(s, DdsRows(4,
                                    [](uint32_t x, uint32_t y) {
                                        uint32_t c = Colour(x, y);
                                        return (c & 0xFF00) | (c >> 16 & 255) | (c & 255) << 16;
                                    })),
                     FMT_X8B8G8R8, kPicture});
    s.bits = 16;
    s.masks[0] = 0xF800;
    s.masks[1] = 0x7E0;
    s.masks[2] = 0x1F;
    Pixels p565 = kPicture;
    p565[5] = 0xFF848284;
    cases.push_back({"R5G6B5",
                     Dds(s, DdsRows(2,
                                    [](uint32_t x, uint32_t y) {
                                        uint32_t c = Colour(x, y);
                                        auto f = [](uint32_t v, uint32_t max) {
                                            return v == 255 ? max : v ? (max + 1) / 2 : 0u;
                                        };
                                        return f(c >> 16 & 255, 31) << 11 |
                                               f(c >> 8 & 255, 63) << 5 | f(c & 255, 31);
                                    })),
                     FMT_R5G6B5, p565});
    {
        DdsSpec l;
        l.pfFlags = 0x20000;
        l.bits = 8;
        l.masks[0] = 0xFF;
        l.masks[1] = l.masks[2] = l.masks[3] = 0;
        cases.push_back({"L8",
                         Dds(l, {0, 0x40, 0x80, 0xC0, 0xFF, 0x84}),
                         FMT_L8,
                         {0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, kGrey}});
    }
    {
        // DXT1 in four-colour mode: white, black and the thirds between (170, 85).
        DdsSpec d;
        d.width = 5;  // two blocks across, the second cut to one column
        d.height = 3;
        d.pfFlags = 0x4;
        d.fourCC = FMT_DXT1;
        // The first endpoint is the larger number, which in DXT1 selects four colours: index 2 is
        // (2 * 255 + 0) / 3 = 170 and index 3 is 85.
        Bytes data = ColourBlock(0xFFFF, 0x0000, {0, 1, 2, 3});
        // With the endpoints the other way round DXT1 has three colours and a transparent one.
        // Only column 0 of this block lies inside the width of 5, so index 0, black, is what
        // shows.
        Bytes second = ColourBlock(0x0000, 0xFFFF, {0, 1, 2, 3});  // three colours + transparent
        data.insert(data.end(), second.begin(), second.end());
        Pixels want;
        uint32_t four[] = {kWhite, kBlack, 0xFFAAAAAA, 0xFF555555};
        uint32_t three[] = {kBlack, kWhite, 0xFF7F7F7F, 0x00000000};
        // Each row is the four colours of the first block and one pixel of the second. Three rows
        // are wanted from blocks that hold four, so the height is cut as well.
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) want.push_back(four[x]);
            want.push_back(three[0]);
        }
        cases.push_back({"DXT1, a cut block", Dds(d, data), FMT_DXT1, want});
        // DXT3: explicit 4-bit alphas over four-colour blocks (even when c0 <= c1).
        d.width = 4;
        d.height = 1;
        d.fourCC = FMT_DXT3;
        // Alphas are four bits each, low half first: 10 gives pixels 0 and 1 the values 0 and 1,
        // F0 gives pixels 2 and 3 the values 0 and 15. Widened by 17 these are 0x00, 0x11, 0x00,
        // 0xFF. The bytes after them belong to rows outside the picture.
        Bytes dxt3 = {0x10, 0xF0, 0, 0, 0, 0, 0, 0};
        Bytes colour = ColourBlock(0x0000, 0xFFFF, {0, 1, 2, 3});
        dxt3.insert(dxt3.end(), colour.begin(), colour.end());
        cases.push_back(
            {"DXT3", Dds(d, dxt3), FMT_DXT3, {0x00000000, 0x11FFFFFF, 0x00555555, 0xFFAAAAAA}});
        // DXT5: alpha endpoints 255 and 0 with the six steps between.
        d.fourCC = FMT_DXT5;
        // The first alpha endpoint is larger, so codes 2 to 7 are six steps between 255 and 0.
        // Code 2 is 6 * 255 / 7 = 218 = 0xDA and code 7 is 255 / 7 = 36 = 0x24.
        Bytes dxt5 = {255, 0};
        // Three-bit codes from the lowest bit up: 0, 1, 2, 7 for the four pixels of the one
        // visible row. The 48 bits go out as six bytes, lowest first.
        uint64_t bits = 0 | 1u << 3 | 2u << 6 | 7u << 9;
        for (int i = 0; i < 6; ++i) dxt5.push_back(uint8_t(bits >> 8 * i));
        dxt5.insert(dxt5.end(), colour.begin(), colour.end());
        cases.push_back(
            {"DXT5", Dds(d, dxt5), FMT_DXT5, {0xFF000000, 0x00FFFFFF, 0xDA555555, 0x24AAAAAA}});
    }
    return cases;
}

// ---- the tests -----------------------------------------------------------------------------

void CheckCases(const std::vector<FormatCase>& cases, dx::ImageFileFormat kind) {
    // The fixtures run here are flat pictures without a mip chain, so depth 1, one level and a
    // plain texture are required of each. EXPECT lets the remaining cases run after one fails, and
    // the trace names the case.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        dx::ImageInfo info;
        Pixels got = Decode(c.file, &info);
        EXPECT_EQ(info.ImageFileFormat, kind);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.ResourceType, RTYPE_TEXTURE);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ImageDecoding, BmpEveryDepthAndLayout) {
    CheckCases(BmpCases(), dx::IFF_BMP);
}

TEST(ImageDecoding, PngEveryColourType) {
    CheckCases(PngCases(), dx::IFF_PNG);
}

TEST(ImageDecoding, TgaEveryTypeAndOrigin) {
    CheckCases(TgaCases(), dx::IFF_TGA);
}

TEST(ImageDecoding, DdsMasksAndBlocks) {
    CheckCases(DdsCases(), dx::IFF_DDS);
}

TEST(ImageDecoding, JpegColourAndGreyWithinASmallTolerance) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        dx::ImageInfo info;
        Pixels got = Decode(Jpeg(32, 32, false, Squares, progressive), &info);
        EXPECT_EQ(info.ImageFileFormat, dx::IFF_JPG);
        EXPECT_EQ(info.Format, FMT_R8G8B8);
        EXPECT_EQ(info.Width, 32u);
        EXPECT_EQ(info.Height, 32u);
        // A wrong size has to stop the test here, because the loop below turns an index into
        // coordinates assuming rows of 32.
        ASSERT_EQ(got.size(), 32u * 32);
        int off = 0;
        // Pixels out of tolerance are counted and not reported one at a time, so a broken decoder
        // gives one failure instead of up to 1024.
        for (uint32_t i = 0; i < got.size(); ++i)
            if (!Near(got[i], Squares(i % 32, i / 32), 12)) off++;
        EXPECT_EQ(off, 0);
    }
    // Takes the green byte of each square as its grey. The picture is only 16 high, so just
    // squares 0 and 1 appear, with greys 0x20 and 0xC0.
    auto greyOf = [](uint32_t x, uint32_t y) { return Squares(x, y) >> 8 & 255; };
    dx::ImageInfo info;
    Pixels got = Decode(Jpeg(32, 16, true, greyOf), &info);
    EXPECT_EQ(info.Format, FMT_L8);
    ASSERT_EQ(got.size(), 32u * 16);
    for (uint32_t i = 0; i < got.size(); ++i) {
        uint32_t g = greyOf(i % 32, i / 32);
        ASSERT_TRUE(Near(got[i], 0xFF000000 | g << 16 | g << 8 | g, 4)) << i;
    }
}

// Print tools save photos in CMYK: shown as RGB, each channel the white its ink and the black
// leave (255 - ink) x (255 - K) / 255, whether the inks are stored as they are or inverted under
// an Adobe marker (as CMYK or as YCCK). Colours worked out by hand from their inks.
TEST(ImageDecoding, JpegCmykShowsAsRgb) {
    struct Square {
        uint32_t inks;  // C, M, Y, K from the lowest byte
        uint32_t argb;
    };
    // A worked row: with M 255 and K 64, red and blue are 255 * (255 - 64) / 255 = 191 = 0xBF, and
    // green is 0 because its ink is full.
    static const Square kSquares[] = {
        {0x00FFFF00u, 0xFFFF0000u},  // C 0, M 255, Y 255, K 0: red
        {0x00FF00FFu, 0xFF00FF00u},  // C 255, M 0, Y 255, K 0: green
        {0x80000000u, 0xFF7F7F7Fu},  // K 128 alone: grey
        {0x4000FF00u, 0xFFBF00BFu},  // M 255 and K 64: a darker magenta
    };
    auto inks = [](uint32_t x, uint32_t y) { return kSquares[(x / 16 + y / 16 * 2) % 4].inks; };
    // The three storage forms hold the same inks, so they are held to the same colours. A reader
    // that ignored the marker would show the inverted ones as negatives.
    for (Inks form : {Inks::kPlain, Inks::kAdobeInverted, Inks::kAdobeInvertedYcck}) {
        SCOPED_TRACE(int(form));
        dx::ImageInfo info;
        Pixels got = Decode(Jpeg(32, 32, false, inks, false, form), &info);
        EXPECT_EQ(info.ImageFileFormat, dx::IFF_JPG);
        EXPECT_EQ(info.Format, FMT_R8G8B8);
        ASSERT_EQ(got.size(), 32u * 32);
        int off = 0;
        for (uint32_t i = 0; i < got.size(); ++i)
            if (!Near(got[i], kSquares[(i % 32 / 16 + i / 32 / 16 * 2) % 4].argb, 12)) off++;
        EXPECT_EQ(off, 0);
    }
}

TEST(ImageDecoding, DdsReportsChainsCubesAndVolumes) {
    DdsSpec s;
    // 0x20000 marks the mip count as present.
    s.flags |= 0x20000;
    s.mips = 2;
    // Level 0 takes 3 * 2 * 4 = 24 bytes and level 1, a single pixel, 4 more.
    Bytes data(3 * 2 * 4 + 4, 0);
    dx::ImageInfo info;
    Bytes file = Dds(s, data);
    ASSERT_EQ(dx::GetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.ResourceType, RTYPE_TEXTURE);
    // The cube flag with the bits of its six faces. Only the header is read in this test, so the
    // data need not be long enough for six faces.
    s.caps2 = 0x200 | 0xFC00;
    file = Dds(s, data);
    ASSERT_EQ(dx::GetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.ResourceType, RTYPE_CUBETEXTURE);
    // Assigned and not added, so the cube bits are gone before the volume flag is tried. The depth
    // counts only with its own flag, 0x800000, set as well.
    s.caps2 = 0x200000;
    s.flags |= 0x800000;
    s.depth = 4;
    file = Dds(s, data);
    ASSERT_EQ(dx::GetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.ResourceType, RTYPE_VOLUMETEXTURE);
    EXPECT_EQ(info.Depth, 4u);
}

// Equal sizes copy the file's pixels exactly, whichever filter is asked for.
TEST(ImageLoading, EqualSizesCopyPixelForPixelWithEveryFilter) {
    Bytes file = Png(PngSpec{}, PngRows(3, 2, 3, [](uint32_t x, uint32_t y, uint8_t* o) {
                         // The grey value is at most 2 * 77 + 13 = 167, so multiplying by 0x10101
                         // copies it into three channels without a carry. Green is then changed by
                         // an XOR so that a mix-up of channels cannot go unseen.
                         uint32_t c = 0xFF000000u | (x * 77 + y * 13) * 0x10101u;
                         o[0] = uint8_t(c >> 16);
                         o[1] = uint8_t(c >> 8) ^ 0x5A;
                         o[2] = uint8_t(c);
                     }));
    Pixels want;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            uint32_t c = (x * 77 + y * 13) * 0x10101u;
            want.push_back(0xFF000000u | ((c ^ 0x5A00) & 0xFFFFFF));
        }
    // Filters that blend neighbours are the point here: at equal size a triangle or linear filter
    // run carelessly would soften the picture, and dithering could disturb it.
    for (uint32_t filter :
         {dx::FILTER_NONE, dx::FILTER_POINT, dx::FILTER_LINEAR, dx::FILTER_TRIANGLE, dx::FILTER_BOX,
          dx::FILTER_TRIANGLE | dx::FILTER_DITHER, dx::DEFAULT}) {
        SCOPED_TRACE(filter);
        SurfacePtr s = MakeSurface(3, 2);
        ASSERT_EQ(Load(s.get(), file, filter), D3D_OK);
        EXPECT_EQ(Read(s.get()), want);
    }
}

TEST(ImageLoading, ConvertsIntoTheSurfaceFormat) {
    Bytes file = Bmp24();
    SurfacePtr x8 = MakeSurface(3, 2, FMT_X8R8G8B8);
    ASSERT_EQ(Load(x8.get(), file), D3D_OK);
    EXPECT_EQ(Read(x8.get()), kPicture);
    SurfacePtr r565 = MakeSurface(3, 2, FMT_R5G6B5);
    ASSERT_EQ(Load(r565.get(), file), D3D_OK);
    // Checks the stored 16-bit words and not the ARGB view, so the narrowing itself is tested. The
    // second row starts at Pitch / 2, since Pitch is in bytes and the pointer counts words.
    const uint16_t* w = reinterpret_cast<const uint16_t*>(r565->NativeForRead());
    std::vector<uint16_t> words(w, w + 3);
    std::vector<uint16_t> words2(w + r565->Pitch() / 2, w + r565->Pitch() / 2 + 3);
    EXPECT_EQ(words, (std::vector<uint16_t>{0xF800, 0x07E0, 0x001F}));
    // Grey 132 becomes 16 in five bits and 33 in six: 16 << 11 | 33 << 5 | 16 = 0x8430.
    EXPECT_EQ(words2, (std::vector<uint16_t>{0xFFFF, 0x0000, 0x8430}));
    // A keyed pixel is transparent black in a format with alpha.
    SurfacePtr a4 = MakeSurface(3, 2, FMT_A4R4G4B4, 0xFFFFFFFF);
    // The surface starts as opaque white, so a zero at pixel 1 proves that the keyed pixel was
    // written as transparent and not merely skipped.
    ASSERT_EQ(Load(a4.get(), file, dx::FILTER_NONE, 0xFF00FF00), D3D_OK);
    EXPECT_EQ(Read(a4.get())[1], 0u);
    EXPECT_EQ(Read(a4.get())[0], 0xFFFF0000u);
}

TEST(ImageLoading, ColourKeyComparesColourOnly) {
    Pixels alpha = kPicture;
    alpha[1] = 0x4000FF00;  // green, partly transparent: still keyed by an opaque green key
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    Bytes file = Png(s, PngRows(3, 2, 4, [&](uint32_t x, uint32_t y, uint8_t* o) {
                         uint32_t c = alpha[Index(x, y)];
                         o[0] = uint8_t(c >> 16);
                         o[1] = uint8_t(c >> 8);
                         o[2] = uint8_t(c);
                         o[3] = uint8_t(c >> 24);
                     }));
    // Key 0 switches keying off, so black is asked for as 0xFF000000. The key's own alpha makes no
    // difference: 0xFF00FF00 and 0x0000FF00 give the same result.
    struct Case {
        uint32_t key;
        Pixels want;
    } cases[] = {
        {0, alpha},  // no key
        {0xFF00FF00, {kRed, 0, kBlue, kWhite, kBlack, kGrey}},
        {0x0000FF00, {kRed, 0, kBlue, kWhite, kBlack, kGrey}},
        {0xFF000000, {kRed, 0x4000FF00, kBlue, kWhite, 0, kGrey}},  // black can be keyed
        {0xFF848484, {kRed, 0x4000FF00, kBlue, kWhite, kBlack, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SurfacePtr surf = MakeSurface(3, 2);
        ASSERT_EQ(Load(surf.get(), file, dx::FILTER_TRIANGLE, c.key), D3D_OK);
        EXPECT_EQ(Read(surf.get()), c.want);
    }
}

TEST(ImageLoading, RectanglesPickAndPlace) {
    Bytes file = Bmp24();
    SurfacePtr s = MakeSurface(4, 3, FMT_A8R8G8B8, 0x11111111);
    // Rectangles are left, top, right, bottom with the last two exclusive, so both of these are 2
    // x 2. Equal sizes mean a plain copy even though the triangle filter is asked for.
    Rect src{1, 0, 3, 2};  // green blue / black grey
    Rect dst{2, 1, 4, 3};
    dx::ImageInfo info;
    ASSERT_EQ(Load(s.get(), file, dx::FILTER_TRIANGLE, 0, &dst, &src, &info), D3D_OK);
    uint32_t o = 0x11111111;
    // Row 0 and the left two columns lie outside the target rectangle and must keep the fill.
    EXPECT_EQ(Read(s.get()), (Pixels{o, o, o, o, o, o, kGreen, kBlue, o, o, kBlack, kGrey}));
    // The information is the whole file's.
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.ImageFileFormat, dx::IFF_BMP);
}

TEST(ImageLoading, StretchesWithPointLinearTriangleAndNone) {
    // One row 0, 80, 160, 240 in the blue channel, opaque.
    BmpSpec s;
    // Widths of 4 and 2 give the factors of two used below in both directions. The values go only
    // into blue, the lowest byte, so reading one channel is enough.
    s.width = 4;
    s.height = 1;
    Bytes four = Bmp(s, BmpRows(s, [](uint32_t x, uint32_t) { return x * 80; }));
    s.width = 2;
    Bytes two = Bmp(s, BmpRows(s, [](uint32_t x, uint32_t) { return x * 200; }));
    auto blue = [](Surface* surf) {
        std::vector<uint32_t> out;
        for (uint32_t p : Read(surf)) out.push_back(p & 255);
        return out;
    };
    // Linear up samples at pixel centres: target 1 is at (1 + 0.5) / 2 - 0.5 = 0.25, giving 50.
    // Triangle down weighs four pixels 1, 3, 3, 1 with the edge pixel repeated: (0 + 0 + 3 * 80 +
    // 160) / 8 = 50. Box down averages pairs, (0 + 80) / 2 = 40. FILTER_NONE does not scale, so it
    // pads when going up and crops when going down.
    struct Case {
        const char* name;
        const Bytes* file;
        uint32_t width, filter;
        std::vector<uint32_t> want;
    } cases[] = {
        {"point up", &two, 4, dx::FILTER_POINT, {0, 0, 200, 200}},
        {"linear up", &two, 4, dx::FILTER_LINEAR, {0, 50, 150, 200}},
        {"triangle up", &two, 4, dx::FILTER_TRIANGLE, {0, 50, 150, 200}},
        {"point down", &four, 2, dx::FILTER_POINT, {0, 160}},
        {"linear down", &four, 2, dx::FILTER_LINEAR, {40, 200}},
        {"triangle down", &four, 2, dx::FILTER_TRIANGLE, {50, 190}},
        {"box down", &four, 2, dx::FILTER_BOX, {40, 200}},
        {"none up", &two, 4, dx::FILTER_NONE, {0, 200, 0, 0}},
        {"none down", &four, 2, dx::FILTER_NONE, {0, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill's blue is 153, a value none of the lists contains, so an unwritten pixel cannot
        // pass.
        SurfacePtr surf = MakeSurface(c.width, 1, FMT_A8R8G8B8, 0x99999999);
        ASSERT_EQ(Load(surf.get(), *c.file, c.filter), D3D_OK);
        EXPECT_EQ(blue(surf.get()), c.want);
    }
    // Scaling keeps opaque pixels opaque; FILTER_NONE leaves transparent black past the picture.
    SurfacePtr surf = MakeSurface(4, 1, FMT_A8R8G8B8, 0x99999999);
    ASSERT_EQ(Load(surf.get(), two, dx::FILTER_LINEAR), D3D_OK);
    EXPECT_EQ(Read(surf.get())[1] >> 24, 255u);
    // Loads into the same surface again, where pixel 3 now holds opaque blue from the linear
    // stretch. Reading zero shows that the area past the picture is cleared and not left over.
    ASSERT_EQ(Load(surf.get(), two, dx::FILTER_NONE), D3D_OK);
    EXPECT_EQ(Read(surf.get())[3], 0u);
}

// Scaling takes the rows as the decoders make them: bottom to top (BMP), top to bottom (BMP
// with a negative height, PNG) or after an interlaced PNG's passes. A column scales as a row
// does, and every order gives the same pixels.
TEST(ImageLoading, ScalingIsTheSameWhicheverOrderTheRowsCome) {
    // Encodes one picture four ways, from a function giving its colour at (x, y) from the top. The
    // first entry, the bottom-up BMP, later serves as the reference the other three are compared
    // with.
    auto files = [](uint32_t w, uint32_t h,
                    const std::function<uint32_t(uint32_t, uint32_t)>& rgb) {
        BmpSpec s;
        s.width = int32_t(w);
        s.height = int32_t(h);
        Bytes up = Bmp(s, BmpRows(s, rgb));
        s.height = -int32_t(h);
        Bytes down = Bmp(s, BmpRows(s, rgb));
        auto bytes = [&](uint32_t x, uint32_t y, uint8_t* o) {
            for (int i = 0; i < 3; ++i) o[i] = uint8_t(rgb(x, y) >> (16 - 8 * i));
        };
        PngSpec p;
        p.width = w;
        p.height = h;
        Bytes png = Png(p, PngRows(w, h, 3, bytes));
        p.interlace = true;
        Bytes interlaced = Png(p, PngRows(w, h, 3, bytes));
        return std::vector<std::pair<const char*, Bytes>>{{"BMP bottom to top", up},
                                                          {"BMP top to bottom", down},
                                                          {"PNG", png},
                                                          {"PNG interlaced", interlaced}};
    };
    // The column 0, 80, 160, 240 (and 0, 200) in the blue channel, as the row of the stretch test.
    const auto four = files(1, 4, [](uint32_t, uint32_t y) { return y * 80; });
    const auto two = files(1, 2, [](uint32_t, uint32_t y) { return y * 200; });
    // The expected lists equal those of the row test, so a filter whose vertical pass differs from
    // its horizontal one fails here.
    const struct {
        const char* name;
        const std::vector<std::pair<const char*, Bytes>>* files;
        uint32_t height, filter;
        std::vector<uint32_t> want;
    } columns[] = {
        {"point up", &two, 4, dx::FILTER_POINT, {0, 0, 200, 200}},
        {"linear up", &two, 4, dx::FILTER_LINEAR, {0, 50, 150, 200}},
        {"triangle up", &two, 4, dx::FILTER_TRIANGLE, {0, 50, 150, 200}},
        {"point down", &four, 2, dx::FILTER_POINT, {0, 160}},
        {"linear down", &four, 2, dx::FILTER_LINEAR, {40, 200}},
        {"triangle down", &four, 2, dx::FILTER_TRIANGLE, {50, 190}},
        {"box down", &four, 2, dx::FILTER_BOX, {40, 200}},
        {"none up", &two, 4, dx::FILTER_NONE, {0, 200, 0, 0}},
        {"none down", &four, 2, dx::FILTER_NONE, {0, 80}},
    };
    for (const auto& c : columns) {
        for (const auto& [kind, file] : *c.files) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind);
            SurfacePtr surf = MakeSurface(1, c.height, FMT_A8R8G8B8, 0x99999999);
            ASSERT_EQ(Load(surf.get(), file, c.filter), D3D_OK);
            std::vector<uint32_t> blue;
            for (uint32_t p : Read(surf.get())) blue.push_back(p & 255);
            EXPECT_EQ(blue, c.want);
        }
    }

    // A 9 x 7 picture of many colours, each filter to larger and smaller sizes and from a part.
    const auto picture = files(
        9, 7, [](uint32_t x, uint32_t y) { return (x * 37 + y * 101) * 0x010203u & 0xFFFFFF; });
    // A 7 x 4 part that touches no edge of the picture, so pixels just outside it exist and would
    // show if a filter reached for them differently in one of the row orders.
    const Rect part{1, 2, 8, 6};
    // The sizes shrink both ways, grow both ways, change one direction alone and go down to a
    // single row, so each direction is also tried while the other stays at its own size.
    const struct {
        uint32_t width, height;
        const Rect* src;
    } sizes[] = {{4, 3, nullptr}, {13, 11, nullptr}, {9, 3, nullptr},
                 {4, 7, nullptr}, {3, 5, &part},     {2, 1, nullptr}};
    for (uint32_t filter : {dx::FILTER_NONE, dx::FILTER_POINT, dx::FILTER_LINEAR,
                            dx::FILTER_TRIANGLE, dx::FILTER_BOX}) {
        for (const auto& size : sizes) {
            // No expected pixels are written down for these sizes. Whatever the first file gives
            // is the measure for the other three, so the test proves agreement, while the columns
            // above prove the values.
            Pixels first;
            for (const auto& [kind, file] : picture) {
                SCOPED_TRACE(std::string(kind) + ", filter " + std::to_string(filter) + ", " +
                             std::to_string(size.width) + " x " + std::to_string(size.height));
                SurfacePtr surf = MakeSurface(size.width, size.height, FMT_A8R8G8B8, 0x99999999);
                ASSERT_EQ(Load(surf.get(), file, filter, 0, nullptr, size.src), D3D_OK);
                const Pixels got = Read(surf.get());
                for (uint32_t p : got) EXPECT_NE(p, 0x99999999u);  // every pixel is written
                if (first.empty()) first = got;
                EXPECT_EQ(got, first);
            }
        }
    }
}

TEST(ImageLoading, CallsThatCannotWorkAreRefused) {
    Bytes file = Bmp24();
    SurfacePtr s = MakeSurface(3, 2, FMT_A8R8G8B8, 0x11111111);
    // The file and the surface are both 3 x 2, so each rectangle is wrong for either of them: the
    // first ends at column 4, the second has equal left and right, the third starts at -1.
    Rect outside{0, 0, 4, 2}, empty{1, 1, 1, 2}, negative{-1, 0, 2, 2};
    dx::ImageInfo info;
    EXPECT_EQ(dx::GetImageInfoFromFileInMemory(nullptr, 10, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(dx::GetImageInfoFromFileInMemory(file.data(), 0, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(dx::GetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(dx::LoadSurfaceFromFileInMemory(nullptr, nullptr, nullptr, file.data(),
                                              uint32_t(file.size()), nullptr, dx::FILTER_NONE, 0,
                                              nullptr),
              D3DERR_INVALIDCALL);
    // Zero is refused too, so a caller that wants no scaling has to pass FILTER_NONE. Unknown flag
    // bits beside a valid filter are refused and not ignored.
    for (uint32_t filter : {0u, 6u, 15u, dx::FILTER_POINT | 0x1000u, dx::FILTER_LINEAR | 0x800000u})
        EXPECT_EQ(Load(s.get(), file, filter), D3DERR_INVALIDCALL) << filter;
    for (const Rect* r : {&outside, &empty, &negative}) {
        EXPECT_EQ(Load(s.get(), file, dx::FILTER_NONE, 0, r, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(Load(s.get(), file, dx::FILTER_NONE, 0, nullptr, r), D3DERR_INVALIDCALL);
    }
    LockedRect lr;
    // A load into a surface that is still locked must fail. The lock is given back before Read
    // looks at the pixels.
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(Load(s.get(), file), D3DERR_INVALIDCALL);
    s->UnlockRect();
    EXPECT_EQ(Read(s.get()), Pixels(6, 0x11111111));  // nothing written by any of them
    // A well-formed call with an unknown signature. It reports D3DXERR_INVALIDDATA, which keeps
    // bad files apart from the bad arguments above.
    Bytes junk = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(dx::GetImageInfoFromFileInMemory(junk.data(), uint32_t(junk.size()), &info),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(Load(s.get(), junk), D3DXERR_INVALIDDATA);
}

// ---- damaged and lying files ---------------------------------------------------------------

// Every cut of a good file short of its end (past `slack` trailing bytes nothing needs) fails.
TEST(ImageDamage, EveryTruncationFails) {
    struct Case {
        const char* name;
        Bytes file;
        size_t slack;
    };
    // Fixtures are taken from the case lists by position, so these numbers must follow the order
    // in BmpCases, PngCases, TgaCases and DdsCases.
    std::vector<Case> cases = {
        {"BMP 24", Bmp24(), 0},
        {"BMP RLE8", BmpCases()[11].file, 0},
        {"BMP RLE4", BmpCases()[12].file, 0},
        {"BMP 4 bits", BmpCases()[9].file, 0},
        {"PNG", PngCases()[0].file, 12},  // the closing IEND chunk
        {"PNG interlaced", PngCases()[1].file, 12},
        {"PNG palette", PngCases()[8].file, 12},
        {"JPEG", Jpeg(16, 16, false, Squares), 2},  // the closing EOI marker
        {"JPEG progressive", Jpeg(16, 16, false, Squares, true), 2},
        {"TGA", TgaCases()[0].file, 0},
        {"TGA RLE", TgaCases()[7].file, 0},
        {"TGA mapped", TgaCases()[4].file, 0},
        {"DDS", DdsCases()[0].file, 0},
        {"DDS DXT1", DdsCases()[4].file, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        // The whole file has to decode first; otherwise the failures of its cuts would prove
        // nothing.
        ASSERT_EQ(Decode(c.file).empty(), false);
        // Runs from an empty file up to the last length that still lacks a needed byte. For a PNG
        // with 12 bytes of slack, the longest cut ends one byte before the closing chunk is
        // reached.
        for (size_t n = 0; n + c.slack < c.file.size(); ++n) {
            // A copy of exactly n bytes, so a read past them is caught by ASan.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
            std::memcpy(cut.get(), c.file.data(), n);
            // A size that matches none of the pictures, so the cut data goes through the scaling
            // path as well as the decoder.
            SurfacePtr s = MakeSurface(64, 64);
            dx::ImageInfo info;
            // The result is not checked, because a cut file may still have a complete header. The
            // call is there to run the header reader over the short buffer.
            dx::GetImageInfoFromFileInMemory(cut.get(), uint32_t(n), &info);
            HRESULT hr =
                dx::LoadSurfaceFromFileInMemory(s.get(), nullptr, nullptr, cut.get(), uint32_t(n),
                                                nullptr, dx::FILTER_TRIANGLE, 0, nullptr);
            EXPECT_NE(hr, D3D_OK) << "cut at " << n << " of " << c.file.size();
        }
    }
}

// The inner crc32 call with a null buffer returns zlib's starting value; the outer one runs it
// over `n` bytes from `from`.
uint32_t Crc(const Bytes& b, size_t from, size_t n) {
    return uint32_t(crc32(crc32(0, nullptr, 0), b.data() + from, uInt(n)));
}

// A PNG whose IHDR claims another size, with a correct checksum so libpng reads it.
Bytes PngWithSize(uint32_t w, uint32_t h) {
    // The IHDR chunk starts at 8: length, type at 12, width at 16, height at 20, checksum at 29.
    // The checksum covers the type and 13 data bytes, 17 in all, so it is computed after both
    // sizes are in place. PNG numbers are big-endian, hence a local helper and not Set32.
    Bytes b = PngCases()[0].file;
    auto be = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    be(16, w);
    be(20, h);
    be(29, Crc(b, 12, 17));
    return b;
}

// A JPEG whose frame header claims another size.
Bytes JpegWithSize(uint32_t w, uint32_t h, bool progressive = false) {
    Bytes b = Jpeg(16, 16, false, Squares, progressive);
    // Looks for the first frame header, FF C0 for baseline or FF C2 for progressive, starting past
    // the two-byte opening marker. After the marker come two length bytes and one for precision,
    // so height is at +5 and width at +7, both big-endian. The bound keeps i + 8 inside the file.
    for (size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 5] = uint8_t(h >> 8);
            b[i + 6] = uint8_t(h);
            b[i + 7] = uint8_t(w >> 8);
            b[i + 8] = uint8_t(w);
            break;
        }
    return b;
}

TEST(ImageDamage, LyingHeadersAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
    };
    std::vector<Case> cases;
    // Each case changes one or two fields of a good 24-bit file. Offsets: pixel start 10, header
    // size 14, width 18, height 22, planes 26, bits 28, compression 30.
    auto bmp = [](const std::function<void(Bytes&)>& edit) {
        Bytes b = Bmp24();
        edit(b);
        return b;
    };
    cases.push_back({"BMP width 100000", bmp([](Bytes& b) { Set32(b, 18, 100000); })});
    cases.push_back({"BMP 16384 x 16384", bmp([](Bytes& b) {
                         Set32(b, 18, 16384);
                         Set32(b, 22, 16384);
                     })});
    // This height has no positive counterpart in 32 bits, so a reader that merely negates it to
    // get the row count would overflow.
    cases.push_back({"BMP height -2^31", bmp([](Bytes& b) { Set32(b, 22, 0x80000000u); })});
    cases.push_back({"BMP width 0", bmp([](Bytes& b) { Set32(b, 18, 0); })});
    cases.push_back({"BMP negative width", bmp([](Bytes& b) { Set32(b, 18, 0xFFFFFFFDu); })});
    cases.push_back({"BMP 7 bits", bmp([](Bytes& b) { Set16(b, 28, 7); })});
    cases.push_back({"BMP two planes", bmp([](Bytes& b) { Set16(b, 26, 2); })});
    cases.push_back({"BMP header size past the file", bmp([](Bytes& b) { Set32(b, 14, 5000); })});
    // The pixels really start at 54. Moving the start to 60 leaves 18 bytes in the file where two
    // rows need 24.
    cases.push_back({"BMP pixels past the file", bmp([](Bytes& b) { Set32(b, 10, 60); })});
    cases.push_back({"BMP unknown compression", bmp([](Bytes& b) { Set32(b, 30, 4); })});
    cases.push_back({"BMP RLE8 at 24 bits", bmp([](Bytes& b) { Set32(b, 30, 1); })});
    {
        BmpSpec s;
        s.bpp = 8;
        s.palette = kPicture;
        s.paletteCount = 300;  // more than 8 bits can index
        cases.push_back({"BMP 300 colours at 8 bits", Bmp(s, BmpRows(s, Index))});
        s.paletteCount = 200;  // fewer than that are in the file
        cases.push_back({"BMP palette past the file", Bmp(s, {})});
        s.paletteCount = 6;
        s.compression = 1;
        // Four pixels in a row of three. The next case does the same with a literal, and the move
        // after it goes five rows up in a picture of two.
        cases.push_back({"BMP RLE8 run past the row", Bmp(s, {4, 1, 0, 1})});
        cases.push_back({"BMP RLE8 literal past the row", Bmp(s, {0, 4, 1, 2, 3, 4, 0, 1})});
        cases.push_back({"BMP RLE8 move past the picture", Bmp(s, {0, 2, 0, 5, 0, 1})});
        cases.push_back(
            {"BMP RLE8 rows past the picture", Bmp(s, {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1})});
        // One row is painted and ended, but the code 00 01 that closes the picture never comes.
        cases.push_back({"BMP RLE8 without an end", Bmp(s, {1, 1, 0, 0})});
        // A few bytes that end the picture at once cannot paint 8192 x 8192 pixels.
        s.width = s.height = 8192;
        cases.push_back({"BMP RLE8 8192 x 8192 in one code", Bmp(s, {0, 1})});
        s.width = 3;
        s.height = 2;
        s.compression = 3;
        s.bpp = 16;
        s.palette.clear();
        s.paletteCount = -1;
        s.masks = {0, 0, 0};
        // Two rows of 8 bytes are present in full, so the empty masks are the only thing wrong
        // with the file.
        cases.push_back({"BMP bit fields all zero", Bmp(s, Bytes(16, 0))});
    }
    cases.push_back({"PNG 20000 x 1", PngWithSize(20000, 1)});
    cases.push_back({"PNG 16384 x 16384", PngWithSize(16384, 16384)});
    cases.push_back({"PNG 0 x 2", PngWithSize(0, 2)});
    // The stored data unpacks to 2 * (1 + 9) = 20 bytes, while a width of 4 calls for 2 * (1 + 12)
    // = 26.
    cases.push_back({"PNG 4 x 2 (more rows than stored)", PngWithSize(4, 2)});
    {
        Bytes b = PngCases()[0].file;
        // The checksum occupies bytes 29 to 32, so this flips one bit of it and leaves the sizes
        // correct.
        b[30] ^= 1;  // IHDR checksum
        cases.push_back({"PNG bad checksum", b});
    }
    cases.push_back({"JPEG 65000 x 65000", JpegWithSize(65000, 65000)});
    cases.push_back({"JPEG 0 x 16", JpegWithSize(0, 16)});
    // Too few bytes for the blocks of the size claimed, baseline or progressive.
    cases.push_back({"JPEG 8192 x 8192 from 16 x 16", JpegWithSize(8192, 8192)});
    cases.push_back({"JPEG progressive 8192 x 8192 from 16 x 16", JpegWithSize(8192, 8192, true)});
    {
        Bytes b = Jpeg(16, 16, false, Squares);
        // The second half of the file becomes FF bytes, sparing the two-byte end marker, so the
        // file still closes properly and only the picture data is broken.
        for (size_t i = b.size() / 2; i < b.size() - 2; ++i) b[i] = 0xFF;  // data turned to markers
        cases.push_back({"JPEG damaged scan", b});
    }
    auto tga = [](const std::function<void(Bytes&)>& edit) {
        Bytes b = TgaCases()[0].file;
        edit(b);
        return b;
    };
    cases.push_back({"TGA 65535 x 65535", tga([](Bytes& b) {
                         Set16(b, 12, 65535);
                         Set16(b, 14, 65535);
                     })});
    // Three rows of 9 bytes need 27, and the file holds 18.
    cases.push_back({"TGA more pixels than stored", tga([](Bytes& b) { Set16(b, 14, 3); })});
    cases.push_back({"TGA 12 bits", tga([](Bytes& b) { b[16] = 12; })});
    cases.push_back({"TGA unknown type", tga([](Bytes& b) { b[2] = 4; })});
    cases.push_back({"TGA colour map past the file", tga([](Bytes& b) {
                         b[1] = 1;
                         Set16(b, 5, 60000);
                         b[7] = 24;
                     })});
    // 0xFF is a run of 128 pixels in a picture of six. The next packet, 0x05, promises six literal
    // pixels, or 18 bytes, and has 6.
    cases.push_back({"TGA RLE packet past the picture", Tga(RleSpec(), {0xFF, 1, 2, 3})});
    cases.push_back({"TGA RLE literal past the data", Tga(RleSpec(), {0x05, 1, 2, 3, 4, 5, 6})});
    // Edits the spec before the file is built and not the bytes afterwards. The amount of data is
    // chosen per case: 24 bytes are just right for 3 x 2 pixels at 32 bits.
    auto dds = [](const std::function<void(DdsSpec&)>& edit, size_t dataBytes) {
        DdsSpec s;
        edit(s);
        return Dds(s, Bytes(dataBytes, 0));
    };
    cases.push_back({"DDS 2^20 wide", dds([](DdsSpec& s) { s.width = 1u << 20; }, 24)});
    cases.push_back({"DDS 16384 x 16384", dds([](DdsSpec& s) { s.width = s.height = 16384; }, 24)});
    // The 64 bytes are more than one 16-byte block, so shortage of data is not what gets it
    // refused. The DXT5 case below is the opposite: a known code with 15 bytes where a block needs
    // 16.
    cases.push_back({"DDS unknown four-cc", dds(
                                                [](DdsSpec& s) {
                                                    s.pfFlags = 4;
                                                    s.fourCC = FourCC('A', 'T', 'I', '2');
                                                },
                                                64)});
    cases.push_back({"DDS odd masks", dds([](DdsSpec& s) { s.masks[0] = 0xF0F0; }, 24)});
    cases.push_back({"DDS DXT5 short of a block", dds(
                                                      [](DdsSpec& s) {
                                                          s.pfFlags = 4;
                                                          s.fourCC = FMT_DXT5;
                                                      },
                                                      15)});
    {
        Bytes b = DdsCases()[0].file;
        Set32(b, 4, 100);  // header size
        cases.push_back({"DDS header size", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A heap copy of exactly the file's length, so a memory checker can notice a read past the
        // end, which spare vector capacity might hide.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[c.file.size()]);
        std::memcpy(copy.get(), c.file.data(), c.file.size());
        SurfacePtr s = MakeSurface(4, 4, FMT_A8R8G8B8, 0x11111111);
        HRESULT hr = dx::LoadSurfaceFromFileInMemory(s.get(), nullptr, nullptr, copy.get(),
                                                     uint32_t(c.file.size()), nullptr,
                                                     dx::FILTER_NONE, 0, nullptr);
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        // A refusal must also leave the target as it was: the fill is expected in all 16 pixels,
        // so a half-decoded picture does not count as refused.
        EXPECT_EQ(Read(s.get()), Pixels(16, 0x11111111));
    }
}

// Indices past a palette or colour map are no damage: they read as black, never out of bounds.
TEST(ImageDamage, IndicesPastThePaletteReadAsBlack) {
    BmpSpec s;
    s.bpp = 8;
    s.palette = {kRed, kGreen};
    s.paletteCount = 2;
    // Indices run 0, 100, 200 along each row against a palette of two, so only the first column
    // has a colour. The black here is opaque.
    EXPECT_EQ(Decode(Bmp(s, BmpRows(s, [](uint32_t x, uint32_t) { return x * 100; }))),
              (Pixels{kRed, kBlack, kBlack, kRed, kBlack, kBlack}));
    TgaSpec m;
    m.type = 1;
    m.bpp = 8;
    m.mapType = 1;
    m.mapFirst = 1;
    m.mapLength = 1;
    m.mapDepth = 24;
    m.map = {0, 0, 255};
    // The map holds index 1 alone, so 0 lies before its start and 2 past its end. Rows come from
    // the bottom: 0, 1, 2 is the lower row. In TGA such a pixel is 0, transparent black, unlike
    // the opaque black of BMP above.
    EXPECT_EQ(Decode(Tga(m, {0, 1, 2, 1, 1, 1})), (Pixels{kRed, kRed, kRed, 0, kRed, 0}));
}

}  // namespace
