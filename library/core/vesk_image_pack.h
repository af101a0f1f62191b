// The image pack reader: a pack ("PKF") holds named entries of raw pixels in one of eight
// formats, the upper four LZSS-coded. CPkfLoader finds an entry, unpacks it, converts it to
// 32-bit pixels and rebuilds it as a complete DDS image in memory, which the image decoders then
// read like any file; it also copies the pixels into locked 16- and 32-bit memory, dithered.
#pragma once
#include <cstdint>

class CPkfLoader {
  public:
    // The header of the rebuilt image, before its 32-bit pixels.
    static constexpr uint32_t kImageHeaderSize = 128;
    // The largest pixel data an entry may unpack to, and the largest rebuilt image, whatever a
    // header declares.
    static constexpr uint64_t kMaxDataSize = uint64_t(256) << 20;

    CPkfLoader() = default;
    CPkfLoader(const CPkfLoader&) = delete;
    CPkfLoader& operator=(const CPkfLoader&) = delete;

    // (value * 249 >> 8) + M[y & 3][x & 3], and (value * 242 >> 8) + 2 * M[y & 3][x & 3]: the
    // ordered dither before a channel loses three or four bits.
    virtual uint32_t Dither5(uint32_t value, uint32_t x, uint32_t y);
    virtual uint32_t Dither4(uint32_t value, uint32_t x, uint32_t y);
    // Converts width * height pixels between two formats (0-7); a source or target format outside
    // 0-7 leaves the target untouched.
    virtual void ConvertPixels(uint32_t width, uint32_t height, uint32_t sourceFormat,
                               const void* source, uint32_t targetFormat, void* target);
    // Finds the entry in the pack (through the library's file layer) and writes width, height and
    // format to the out values that are not null; with a buffer of bufferSize bytes also its
    // unpacked pixels. The unpacked size, or 0 for a missing pack, a wrong signature, a missing
    // entry, or an entry whose stored data the pack does not hold or cannot give that size.
    virtual uint32_t ReadEntry(const char* packPath, const char* name, uint32_t* width,
                               uint32_t* height, void* buffer, uint32_t* format,
                               uint32_t bufferSize = 0);
    // width * height * 2, 4, 8 or 16; 0 for a format above 7 or a size above kMaxDataSize.
    virtual uint32_t GetPixelDataSize(uint32_t width, uint32_t height, uint32_t format);
    virtual bool IsCompressed(uint32_t format);
    // Decodes the LZSS stream of a compressed entry into exactly unpackedSize bytes; false when the
    // stream ends first.
    virtual bool Decompress(const void* stored, uint32_t storedSize, void* out,
                            uint32_t unpackedSize);
    virtual ~CPkfLoader();
    // Loads the entry as a rebuilt image; null on success, else the message text (a static buffer
    // that the next failure overwrites).
    virtual const char* Load(const char* packPath, const char* name);
    virtual void FreeImage();
    virtual void GetImage(void** image, uint32_t* pitch);
    virtual void GetSize(uint32_t* width, uint32_t* height);
    // width * height * 4 + 128.
    virtual uint32_t GetImageSize();
    virtual void* GetImageData();
    // Copies width * height pixels from (sourceX, sourceY) of the image to (targetX, targetY) of
    // locked memory in a target format of 21-26 or 30, with rows `pitch` bytes apart; the
    // rectangle is cut to the image. False without an image, for another format or a negative
    // position or size.
    virtual bool CopyRectToLocked(int32_t targetX, int32_t targetY, int32_t sourceX,
                                  int32_t sourceY, int32_t width, int32_t height, void* bits,
                                  int32_t pitch, uint32_t format);
    virtual bool CopyToLocked(void* bits, int32_t pitch, uint32_t format);

  private:
    uint8_t* image_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t pitch_ = 0;
};
