// The quad path's module: the shared vertex buffer through which single textured quads (and
// the sheets' tiles) are drawn as triangle fans.
#pragma once
#include <cstdint>

#include "library/core/vesk_texture.h"
#include "library/core/vesk_vertex2d.h"

namespace VeskSimple {

inline constexpr uint32_t kVertices = 256;

// Creates the shared buffer; false fails the library start.
bool Initialize();
// Releases the shared buffer; also the module's device-loss step.
void Finalize();
// Creates the shared buffer again after a device reset; on failure quads are dropped.
void OnResetDevice();

// One quad over the destination, turned by the 16-bit angle about the destination's centre
// moved by (pivotX, pivotY), with one source rectangle (in pixels of that stage's texture) and
// one texture (or none) per stage, 1 to 4 stages. True when it was drawn.
bool DrawQuad(const VESKRECT& destination, uint32_t angle, const VESKRECT* uvRects, uint32_t colour,
              CTexture* const* textures, uint32_t stages, int32_t pivotX, int32_t pivotY);
// count (3 to 256) vertices as one triangle fan; their positions and texture coordinates
// (pixels of each stage's texture) are converted in place. Other counts draw nothing. True when
// the fan was drawn; false without a device or shared buffer (the quad is dropped) or when the
// buffer could not be locked or the draw failed.
bool DrawPrimitive(VESKVERTEX2D* vertices, uint32_t count, CTexture* const* textures,
                   uint32_t stages);

}  // namespace VeskSimple
