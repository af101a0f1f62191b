// The texture module as the 2D drawing sees it.
#include "library/core/primitive2d_texture.h"

#include "library/core/vesk3d.h"

namespace Primitive2DTexture {

float TexelOffset() {
    return 0.0f;
}

float ToTexelU(CTexture*, float) {
    return 0.0f;
}

float ToTexelV(CTexture*, float) {
    return 0.0f;
}

void Bind(uint32_t stage, CTexture*) {
    Vesk3D::SetTexture(stage, static_cast<d3d::BaseTexture*>(nullptr));
}

CBaseObject* AsObject(CTexture*) {
    return nullptr;
}

}  // namespace Primitive2DTexture
