// What the 2D drawing needs of the texture module: the texel offset, the pixel-to-texel
// conversion of a stage's texture and the binding of a texture object to a stage.
#pragma once
#include <cstdint>

class CTexture;
class CBaseObject;

namespace Primitive2DTexture {

// 0.5 while bilinear filtering is on, else 0.0.
float TexelOffset();
// A coordinate in pixels of the texture as a texture coordinate; 0.0 for none.
float ToTexelU(CTexture* texture, float x);
float ToTexelV(CTexture* texture, float y);
// Binds the texture to the stage (none unbinds it).
void Bind(uint32_t stage, CTexture* texture);
// The texture as a reference-counted object (null for none).
CBaseObject* AsObject(CTexture* texture);

}  // namespace Primitive2DTexture
