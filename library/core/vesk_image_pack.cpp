// The image pack reader: entry lookup, unpacking, pixel conversion, the rebuilt DDS image and the
// dithered copies into locked memory.
#include "library/core/vesk_image_pack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/vesk_file.h"
#include "library/core/vesk_lzss.h"
#include "library/core/vesk_memory.h"

namespace {

// Turns one named entry of a pack into an in-memory DDS image and copies that image into locked
// memory. Load drives ReadEntry twice, first for the size and then for the pixels, has
// ConvertPixels widen or narrow them to 32 bits, and puts a 128-byte header in front. The loader
// owns the result until the next Load, FreeImage or its destruction, and the getters and copy
// methods work from that state. Coded entries pass through Decompress on the way, and 16-bit
// copies through the two dither methods.
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kSignatureSize = 8;
// The 16-bit width and height of the rebuilt image's header bound an entry's size.
constexpr uint32_t kMaxSide = 0xFFFF;

// The 4 x 4 ordered-dither matrix, rows by y & 3.
constexpr uint32_t kDither[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};

// Bytes a pixel and channel maximum of a format's family (format & 3).
constexpr uint32_t kPixelBytes[4] = {2, 4, 8, 16};
// The 1 for floats only fills the slot: ConvertPixels takes a maximum from the integer side of a
// conversion, so index 3 is not read.
constexpr uint32_t kChannelMax[4] = {15, 255, 65535, 1};

char g_message[128];

const char* Message(const char* text) {
    std::snprintf(g_message, sizeof g_message, "%s", text);
    return g_message;
}

// Assembled byte by byte as little-endian, so the header bytes need no alignment.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Folds ASCII letters only, whatever the locale; other bytes, such as those of multi-byte text,
// must match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The header's name is read within its 16 bytes, terminated or not.
bool SameName(const uint8_t* header, const char* wanted) {
    size_t length = 0;
    while (length < kNameSize && header[length] != 0) ++length;
    // Comparing lengths first keeps the loop inside both strings, and means a wanted name longer
    // than 16 bytes matches nothing.
    if (std::strlen(wanted) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(static_cast<char>(header[i])) != Lower(wanted[i])) return false;
    return true;
}

// One pixel's channels in B, G, R, A order: integers for formats 0-2, floats for 3.
struct Pixel {
    uint32_t value[4];
    float real[4];
};

// Expects a family (format & 3), not a full format. Only the member that suits the family is
// filled; the other stays zero.
Pixel ReadPixel(uint32_t family, const uint8_t* p) {
    Pixel px{};
    switch (family) {
        case 0: {
            // Blue sits in the top four bits and alpha in the lowest: 0x1234 gives B 1, G 2, R 3,
            // A 4. The copy through memcpy allows for an unaligned source.
            uint16_t v;
            std::memcpy(&v, p, 2);
            px.value[3] = v & 15;          // A
            px.value[2] = (v >> 4) & 15;   // R
            px.value[1] = (v >> 8) & 15;   // G
            px.value[0] = (v >> 12) & 15;  // B
            break;
        }
        case 1:
            for (int c = 0; c < 4; ++c) px.value[c] = p[c];
            break;
        case 2:
            for (int c = 0; c < 4; ++c) {
                uint16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                px.value[c] = v;
            }
            break;
        default:
            std::memcpy(px.real, p, 16);
            break;
    }
    return px;
}

// The inverse of ReadPixel. Channels are not masked, so each must already be within the family's
// maximum; in family 0 a larger one would spill into its neighbour's bits. The scaling in
// ConvertPixels keeps to that.
void WritePixel(uint32_t family, const Pixel& px, uint8_t* p) {
    switch (family) {
        case 0: {
            const uint16_t v = static_cast<uint16_t>(px.value[3] | px.value[2] << 4 |
                                                     px.value[1] << 8 | px.value[0] << 12);
            std::memcpy(p, &v, 2);
            break;
        }
        case 1:
            for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(px.value[c]);
            break;
        case 2:
            for (int c = 0; c < 4; ++c) {
                const uint16_t v = static_cast<uint16_t>(px.value[c]);
                std::memcpy(p + 2 * c, &v, 2);
            }
            break;
        default:
            std::memcpy(p, px.real, 16);
            break;
    }
}

// A float channel scaled to an integer maximum and truncated toward zero. Values outside 0..1
// (and NaN) are held to the channel's range instead of wrapping.
uint32_t FloatToInteger(float f, uint32_t maximum) {
    const float scaled = f * static_cast<float>(maximum);
    // Written as a negated test so that NaN, which fails every comparison, also ends as 0. Both
    // limits come before the cast because converting an out-of-range float to an integer is
    // undefined. Within range 0.5 at maximum 255 is 127.5 and gives 127.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= static_cast<float>(maximum)) return maximum;
    return static_cast<uint32_t>(scaled);
}

}  // namespace

uint32_t CPkfLoader::Dither5(uint32_t value, uint32_t x, uint32_t y) {
    // Scaling leaves room for the matrix's largest value, 7: 255 becomes 248, so the sum stops at
    // 255 and still fits a byte. For 100 the scaled value is 97; after the caller's shift by 3 it
    // gives 12, or 13 in the two of sixteen cells that hold 7.
    return (value * 249 >> 8) + kDither[y & 3][x & 3];
}

uint32_t CPkfLoader::Dither4(uint32_t value, uint32_t x, uint32_t y) {
    // The same idea with steps twice as large: 255 becomes 241, and adding at most 14 gives 255
    // again.
    return (value * 242 >> 8) + 2 * kDither[y & 3][x & 3];
}

// Integer channels scale by target maximum / source maximum, truncated (so 15 becomes 255 and
// 255 becomes 65535); integer to float divides by the source maximum; float to integer
// multiplies by the target maximum.
void CPkfLoader::ConvertPixels(uint32_t width, uint32_t height, uint32_t sourceFormat,
                               const void* source, uint32_t targetFormat, void* target) {
    if (sourceFormat > 7 || targetFormat > 7 || source == nullptr || target == nullptr) return;
    // Dropping bit 2 makes a coded format equal to its raw twin (5 behaves as 1), so the source
    // must already be unpacked here.
    const uint32_t from = sourceFormat & 3, to = targetFormat & 3;
    const uint64_t count = uint64_t(width) * height;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(target);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* s = in + i * kPixelBytes[from];
        uint8_t* t = out + i * kPixelBytes[to];
        if (from == to) {
            std::memcpy(t, s, kPixelBytes[from]);
            continue;
        }
        const Pixel px = ReadPixel(from, s);
        Pixel result{};
        for (int c = 0; c < 4; ++c) {
            if (from == 3) {
                result.value[c] = FloatToInteger(px.real[c], kChannelMax[to]);
            } else if (to == 3) {
                result.real[c] =
                    static_cast<float>(px.value[c]) / static_cast<float>(kChannelMax[from]);
            } else {
                // Multiplying before dividing keeps the precision: 7 of 15 becomes 7 * 255 / 15 =
                // 119, and 200 of 255 becomes 200 * 15 / 255 = 11.
                result.value[c] = static_cast<uint32_t>(uint64_t(px.value[c]) * kChannelMax[to] /
                                                        kChannelMax[from]);
            }
        }
        WritePixel(to, result, t);
    }
}

// Entries are walked in order; the first whose name matches is the one. Before its size is
// handed out it is checked against what the pack really holds: the stored data must lie inside
// the file, raw data must be at least as long as the pixels, and coded data able to produce them.
uint32_t CPkfLoader::ReadEntry(const char* packPath, const char* name, uint32_t* width,
                               uint32_t* height, void* buffer, uint32_t* format,
                               uint32_t bufferSize) {
    if (packPath == nullptr || name == nullptr) return 0;
    VFILE file = VeskFile::Open(packPath, true);
    if (file == nullptr) return 0;
    const uint64_t fileSize = VeskFile::GetSize(file);
    uint32_t result = 0;
    uint8_t signature[kSignatureSize];
    // Only the first four signature bytes are checked, the letters in either case; the other four
    // are read to get past them.
    bool ok = VeskFile::Read(file, kSignatureSize, signature) == kSignatureSize &&
              Lower(static_cast<char>(signature[0])) == 'p' &&
              Lower(static_cast<char>(signature[1])) == 'k' &&
              Lower(static_cast<char>(signature[2])) == 'f' && signature[3] == 0;
    // Follows the read position in 64 bits, so that adding a stored size of up to 32 bits cannot
    // wrap past the file size check.
    uint64_t position = kSignatureSize;
    // Each entry header holds the name at 0, the width at 16, the height at 20, the format at 24
    // and the stored size at 28; the entry's data follows directly.
    uint8_t header[kHeaderSize];
    while (ok) {
        // A short read is the normal end of the walk: no entry matched, and the result stays 0.
        if (VeskFile::Read(file, kHeaderSize, header) != kHeaderSize) break;
        position += kHeaderSize;
        const uint32_t stored = ReadU32(header + 28);
        if (position + stored > fileSize) break;
        if (!SameName(header, name)) {
            position += stored;
            // The seek takes a signed offset, so a larger stored size ends the search instead of
            // turning negative.
            ok = stored <= INT32_MAX && VeskFile::Seek(file, static_cast<int32_t>(stored), 0);
            continue;
        }
        const uint32_t w = ReadU32(header + 16), h = ReadU32(header + 20);
        const uint32_t f = ReadU32(header + 24);
        // The out values are written before the size is checked, so they can be set even when the
        // result is 0; callers must go by the result.
        if (width != nullptr) *width = w;
        if (height != nullptr) *height = h;
        if (format != nullptr) *format = f;
        uint32_t size = 0;
        // Bounding the sides first keeps the 64-bit product from wrapping. The factor 4 is the
        // size after Load's conversion: 8192 x 16384 pixels of 2 bytes are 256 MiB and would pass
        // GetPixelDataSize, but would grow to 512 MiB as a rebuilt image.
        if (w <= kMaxSide && h <= kMaxSide && uint64_t(w) * h * 4 <= kMaxDataSize)
            size = GetPixelDataSize(w, h, f);
        // Raw data may be longer than the pixels, as only the needed bytes are read: a 4 x 4 entry
        // of format 1 needs 64 bytes, so 70 stored bytes pass and 60 do not.
        if (size != 0 &&
            (IsCompressed(f) ? size > VeskLzss::MaxDecodedSize(stored) : size > stored))
            size = 0;
        // Without a buffer the call is a size query. A zero width or height also ends here and
        // looks like a missing entry.
        if (size == 0 || buffer == nullptr) {
            result = size;
            break;
        }
        // bufferSize defaults to 0, so a caller that passes a buffer must also pass its size or
        // gets 0 back.
        if (size > bufferSize) break;
        if (IsCompressed(f)) {
            void* coded = Vesk::MemAlloc(stored != 0 ? stored : 1);
            if (coded != nullptr && VeskFile::Read(file, stored, coded) == stored &&
                Decompress(coded, stored, buffer, size))
                result = size;
            Vesk::MemFree(coded);
        } else if (VeskFile::Read(file, size, buffer) == size) {
            result = size;
        }
        // The first match ends the walk even when it was unusable; a later entry of the same name
        // is not tried.
        break;
    }
    // Once the pack is open every path leaves the loop through here, so the file is closed exactly
    // once.
    VeskFile::Close(file);
    return result;
}

uint32_t CPkfLoader::GetPixelDataSize(uint32_t width, uint32_t height, uint32_t format) {
    if (format > 7) return 0;
    const uint64_t size = uint64_t(width) * height * kPixelBytes[format & 3];
    return size <= kMaxDataSize ? static_cast<uint32_t>(size) : 0;
}

bool CPkfLoader::IsCompressed(uint32_t format) {
    // Formats 4 to 7 are the coded forms of 0 to 3, with the same pixel layout once decoded.
    return format >= 4 && format <= 7;
}

bool CPkfLoader::Decompress(const void* stored, uint32_t storedSize, void* out,
                            uint32_t unpackedSize) {
    if (stored == nullptr || out == nullptr) return false;
    return VeskLzss::DecodeStream(static_cast<const uint8_t*>(stored), storedSize,
                                  static_cast<uint8_t*>(out), unpackedSize);
}

CPkfLoader::~CPkfLoader() {
    FreeImage();
}

const char* CPkfLoader::Load(const char* packPath, const char* name) {
    static const char kCantLoad[] = "Can't Load PKF File";
    static const char kNoMemory[] = "メモリ確保に失敗 空きメモリが不足している可能性があります";
    // The old image goes first, so a failed Load leaves the loader empty rather than holding the
    // previous picture.
    FreeImage();
    if (packPath == nullptr || name == nullptr) return Message(kCantLoad);
    std::string wanted = name;
    for (char& c : wanted) c = Lower(c);

    uint32_t width = 0, height = 0, format = 0;
    const uint32_t size = ReadEntry(packPath, wanted.c_str(), &width, &height, nullptr, &format);
    if (size == 0) return Message(kCantLoad);
    void* pixels = Vesk::MemAlloc(size);
    if (pixels == nullptr) return Message(kNoMemory);
    // The pack is read again: what the first look found must still be there, at that size.
    uint32_t width2 = 0, height2 = 0, format2 = 0;
    if (ReadEntry(packPath, wanted.c_str(), &width2, &height2, pixels, &format2, size) != size ||
        width2 != width || height2 != height || format2 != format) {
        Vesk::MemFree(pixels);
        return Message(kCantLoad);
    }
    const uint64_t imageSize = uint64_t(width) * height * 4 + kImageHeaderSize;
    uint8_t* image = static_cast<uint8_t*>(Vesk::MemAlloc(imageSize));
    if (image == nullptr) {
        Vesk::MemFree(pixels);
        return Message(kNoMemory);
    }
    // Format 1 stores the bytes as B, G, R, A, which is what the colour masks in the header below
    // describe.
    ConvertPixels(width, height, format, pixels, 1, image + kImageHeaderSize);
    Vesk::MemFree(pixels);

    // Offsets count from the start of the image: the 4-byte magic and the 124-byte header make up
    // the 128 bytes before the pixels.
    std::memcpy(image, "DDS ", 4);
    WriteU32(image + 4, 124);     // header size
    WriteU32(image + 8, 0x1007);  // caps, height, width, pixel format
    WriteU32(image + 12, height & 0xFFFF);
    WriteU32(image + 16, width & 0xFFFF);
    WriteU32(image + 76, 32);    // pixel-format size
    WriteU32(image + 80, 0x41);  // alpha pixels, RGB
    WriteU32(image + 88, 32);    // bits a pixel
    // Red, green, blue and alpha masks of a little-endian 32-bit pixel, so blue is the first byte
    // in memory. They must change together with the target format of the conversion above.
    WriteU32(image + 92, 0x00FF0000);
    WriteU32(image + 96, 0x0000FF00);
    WriteU32(image + 100, 0x000000FF);
    WriteU32(image + 104, 0xFF000000);
    // The members are set only after the last step that can fail, so they never describe a
    // half-built image.
    image_ = image;
    width_ = width;
    height_ = height;
    pitch_ = width * 4;
    return nullptr;
}

void CPkfLoader::FreeImage() {
    Vesk::MemFree(image_);
    // Clearing the pointer and sizes lets this run again, as it does on each Load and in the
    // destructor, and makes CopyRectToLocked refuse until the next image.
    image_ = nullptr;
    width_ = height_ = pitch_ = 0;
}

void CPkfLoader::GetImage(void** image, uint32_t* pitch) {
    // The pointer is to the DDS header, not to the pixels, while the pitch is that of the pixel
    // rows. The loader keeps ownership, so the pointer ends with the image.
    if (image != nullptr) *image = image_;
    if (pitch != nullptr) *pitch = pitch_;
}

void CPkfLoader::GetSize(uint32_t* width, uint32_t* height) {
    if (width != nullptr) *width = width_;
    if (height != nullptr) *height = height_;
}

uint32_t CPkfLoader::GetImageSize() {
    // Fits 32 bits because ReadEntry limits the pixels to 256 MiB. Without an image it still gives
    // 128, so emptiness shows in GetImageData's null instead.
    return width_ * height_ * 4 + kImageHeaderSize;
}

void* CPkfLoader::GetImageData() {
    return image_;
}

bool CPkfLoader::CopyRectToLocked(int32_t targetX, int32_t targetY, int32_t sourceX,
                                  int32_t sourceY, int32_t width, int32_t height, void* bits,
                                  int32_t pitch, uint32_t format) {
    switch (format) {
        case 21:  // A8R8G8B8
        case 22:  // X8R8G8B8
        case 23:  // R5G6B5
        case 24:  // X1R5G5B5
        case 25:  // A1R5G5B5
        case 26:  // A4R4G4B4
        case 30:  // X4R4G4B4
            break;
        default:
            return false;
    }
    if (image_ == nullptr || bits == nullptr || targetX < 0 || targetY < 0 || sourceX < 0 ||
        sourceY < 0 || width < 0 || height < 0)
        return false;
    // Only pixels of the image are read.
    const uint32_t columns = uint32_t(sourceX) < width_
                                 ? std::min<uint32_t>(uint32_t(width), width_ - uint32_t(sourceX))
                                 : 0;
    const uint32_t rows = uint32_t(sourceY) < height_
                              ? std::min<uint32_t>(uint32_t(height), height_ - uint32_t(sourceY))
                              : 0;
    const uint32_t bytes = format <= 22 ? 4 : 2;
    const uint8_t* source = image_ + kImageHeaderSize;
    uint8_t* target = static_cast<uint8_t*>(bits);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* s = source + uint64_t(sourceY + y) * pitch_ + uint64_t(sourceX) * 4;
        // Computed in signed 64 bits, so a negative pitch steps upwards through the memory
        // correctly.
        uint8_t* t = target + int64_t(targetY + int64_t(y)) * pitch + int64_t(targetX) * bytes;
        // x and y count from the rectangle's corner, so the dither pattern starts afresh with each
        // copied rectangle.
        for (uint32_t x = 0; x < columns; ++x, s += 4, t += bytes) {
            if (bytes == 4) {
                // Both 32-bit formats get the pixel as it is, alpha included, with no dither.
                std::memcpy(t, s, 4);
                continue;
            }
            const uint32_t b = s[0], g = s[1], r = s[2], a = s[3];
            uint16_t v;
            if (format == 23) {
                // Green keeps six bits but shares the dither of the five-bit channels; the sum
                // never exceeds 255, so no channel overflows its field.
                v = static_cast<uint16_t>((Dither5(r, x, y) >> 3) << 11 |
                                          (Dither5(g, x, y) >> 2) << 5 | (Dither5(b, x, y) >> 3));
            } else if (format == 24 || format == 25) {
                // Alpha is cut at 128 rather than dithered, so edges stay clean; the top bit is
                // written for format 24 as well.
                v = static_cast<uint16_t>((a > 127 ? 1u : 0u) << 15 |
                                          (Dither5(r, x, y) >> 3) << 10 |
                                          (Dither5(g, x, y) >> 3) << 5 | (Dither5(b, x, y) >> 3));
            } else {
                // Alpha is dithered too, yet its ends hold: 255 gives 241 to 255, which is 15 in
                // every cell, and 0 gives 0 to 14, which is 0.
                v = static_cast<uint16_t>((Dither4(a, x, y) >> 4) << 12 |
                                          (Dither4(r, x, y) >> 4) << 8 |
                                          (Dither4(g, x, y) >> 4) << 4 | (Dither4(b, x, y) >> 4));
            }
            std::memcpy(t, &v, 2);
        }
    }
    return true;
}

bool CPkfLoader::CopyToLocked(void* bits, int32_t pitch, uint32_t format) {
    // Without an image the sizes are 0 and the call returns false through the image check.
    return CopyRectToLocked(0, 0, 0, 0, int32_t(width_), int32_t(height_), bits, pitch, format);
}
