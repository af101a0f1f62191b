// Saving surfaces to image files: BMP (our own writer), JPEG (libjpeg), PNG (libpng).
#pragma once
#include <cstdint>

#include "platform/d3d/d3d_resource.h"
#include "platform/d3d/d3d_result.h"

namespace d3dx {

enum ImageFileFormat : uint32_t {
    IFF_BMP = 0,
    IFF_JPG = 1,
    IFF_TGA = 2,
    IFF_PNG = 3,
    IFF_DDS = 4,
    IFF_PPM = 5,
    IFF_DIB = 6,
    IFF_HDR = 7,
    IFF_PFM = 8,
};

// Writes the surface (or a rectangle of it) to the file (a system path) through
// PlatformFile::ReplaceFile: an existing file is replaced only once the new one is complete, and
// a target that is no regular file is refused (E_FAIL). Formats other than BMP, JPG and PNG answer
// D3DERR_INVALIDCALL.
d3d::HRESULT SaveSurfaceToFile(const char* path, uint32_t format, d3d::Surface* surface,
                               const void* palette, const d3d::Rect* rect);
// Writes level 0 of a texture the same way (its pixels as they are stored: a render target's
// must be read back into a system-memory copy first).
d3d::HRESULT SaveTextureToFile(const char* path, uint32_t format, d3d::BaseTexture* texture,
                               const void* palette);

}  // namespace d3dx
