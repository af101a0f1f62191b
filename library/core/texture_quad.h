// How the picture objects put textured quads on the screen: one fan of pre-transformed
// vertices with texture coordinates in texture pixels. This stands in for the library's shared
// quad path until that path exists, and then forwards to it.
#pragma once
#include <cstdint>

class CTexture;
struct VESKRECT;

// One corner: screen position, depth and rhw, A8R8G8B8 colour, texture coordinates in pixels
// of the texture.
struct TextureQuadVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

namespace TextureQuad {

// Draws count (3 to 256) vertices as one triangle fan with the texture on stage 0 (null:
// none): texture pixels become texels by the texture's own conversion and positions move by
// half a pixel so that pixel centres meet texel centres. The vertices are converted in place.
bool DrawFan(TextureQuadVertex* vertices, uint32_t count, CTexture* texture);

// The quad of the destination (x, y, width, height), turned by the 16-bit angle about its
// centre moved by the pivot, showing the source rectangle (in texture pixels) of the texture
// with the texel offset applied.
bool DrawQuad(const VESKRECT& dst, uint32_t angle, const VESKRECT& src, uint32_t argb,
              CTexture* texture, int32_t pivotX, int32_t pivotY);

}  // namespace TextureQuad
