// Loading image files held in memory: what a file holds (size, pixel format, kind) and decoding
// it into a surface, converted to the surface's format and scaled to the rectangle asked for.
// BMP, TGA and DDS are read by our own code, PNG through libpng and JPEG through libjpeg.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d_resource.h"
#include "platform/d3d/d3d_result.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3dx/d3dx_save.h"

namespace d3dx {

// What an image file holds, as the file itself says it.
struct ImageInfo {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 0;                     // 1 except for volume textures
    uint32_t MipLevels = 0;                 // 1 except for DDS files that carry a chain
    d3d::Format Format = d3d::FMT_UNKNOWN;  // the format the file's pixels are stored in
    d3d::ResourceType ResourceType = d3d::RTYPE_TEXTURE;
    d3dx::ImageFileFormat ImageFileFormat = IFF_BMP;
};

// Filters: one of the first five in the low bits, with any of the flags above them.
inline constexpr uint32_t FILTER_NONE = 1;      // no scaling: the rest is transparent black
inline constexpr uint32_t FILTER_POINT = 2;     // nearest source pixel
inline constexpr uint32_t FILTER_LINEAR = 3;    // bilinear between the four nearest pixels
inline constexpr uint32_t FILTER_TRIANGLE = 4;  // every source pixel weighs in (tent filter)
inline constexpr uint32_t FILTER_BOX = 5;       // average of the covered pixels
inline constexpr uint32_t FILTER_MIRROR_U = 0x10000;
inline constexpr uint32_t FILTER_MIRROR_V = 0x20000;
inline constexpr uint32_t FILTER_MIRROR_W = 0x40000;
inline constexpr uint32_t FILTER_MIRROR = 0x70000;
inline constexpr uint32_t FILTER_DITHER = 0x80000;
inline constexpr uint32_t FILTER_DITHER_DIFFUSION = 0x100000;
inline constexpr uint32_t FILTER_SRGB_IN = 0x200000;
inline constexpr uint32_t FILTER_SRGB_OUT = 0x400000;
inline constexpr uint32_t FILTER_SRGB = 0x600000;
inline constexpr uint32_t DEFAULT = 0xFFFFFFFFu;  // as a filter: triangle with dithering

// The largest picture, from a file or made from a size: false past it (or for a side of 0),
// with the cause kept (failure_cause.h) in the words a picture file's refusal has.
bool ImageSizeAcceptable(uint64_t width, uint64_t height);

// Reads the header of an image file in memory. D3DXERR_INVALIDDATA for bytes that are no
// image file we read (or a damaged one); D3DERR_INVALIDCALL for null arguments.
d3d::HRESULT GetImageInfoFromFileInMemory(const void* data, uint32_t size, ImageInfo* info);

// Decodes the source rectangle of the image (null: all of it) into the destination rectangle
// of the surface (null: all of it), converting to the surface's format. Equal sizes copy pixel
// for pixel whatever the filter; otherwise the filter scales. A colour key other than 0 turns
// every source pixel whose colour (RGB, alpha not compared) equals the key's into transparent
// black before scaling. The destination palette is not used (no paletted surfaces exist).
// srcInfo, when given, receives the file's ImageInfo.
d3d::HRESULT LoadSurfaceFromFileInMemory(d3d::Surface* dst, const void* dstPalette,
                                         const d3d::Rect* dstRect, const void* data, uint32_t size,
                                         const d3d::Rect* srcRect, uint32_t filter,
                                         uint32_t colorKey, ImageInfo* srcInfo);

}  // namespace d3dx
