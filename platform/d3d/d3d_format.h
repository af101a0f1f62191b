// Pixel formats the software device stores: sizes, and conversion of rows to and from the
// 32-bit ARGB form that the rasteriser samples and renders in.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d_types.h"

namespace d3d {

// Bytes of one pixel of a format the device can store; 0 for any other.
uint32_t BytesPerPixel(Format format);
// True for the formats surfaces and textures can be created in.
bool IsStorableFormat(Format format);
// True for the formats the rasteriser can render into.
bool IsRenderTargetFormat(Format format);
// The depth formats a depth surface can be made in (kept as one float a pixel whatever the
// format's bits), and whether one carries stencil bits.
bool IsDepthFormat(Format format);
bool HasStencil(Format format);
// True when a format carries no alpha channel, so sampling reads alpha as 255.
bool HasNoAlpha(Format format);
// Whether a format is stored as 32-bit ARGB words, so rendering and sampling use it in place.
inline bool IsArgb32(Format format) {
    return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8;
}

// Converts count pixels of a stored format to ARGB (alpha 255 where the format has none).
void RowToArgb(Format format, const void* src, uint32_t* dst, uint32_t count);
// Converts count ARGB pixels to a stored format, rounding each channel down to its bits.
void RowFromArgb(Format format, const uint32_t* src, void* dst, uint32_t count);
// One pixel of a stored format as ARGB.
uint32_t PixelToArgb(Format format, const void* src);

}  // namespace d3d
