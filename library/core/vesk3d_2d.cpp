// The device module's settings of the 2D primitives: one call reaches all four modules.
#include "library/core/vesk3d.h"
#include "library/core/vesk_line2d.h"
#include "library/core/vesk_point2d.h"
#include "library/core/vesk_primitive2d.h"
#include "library/core/vesk_sprite2d.h"

namespace Vesk3D {

void SetPrimitive2DZoom(bool on, float x, float y, float scale) {
    VeskPoint2D::SetZoom(on, x, y, scale);
    VeskLine2D::SetZoom(on, x, y, scale);
    VeskSprite2D::SetZoom(on, x, y, scale);
    VeskPrimitive2D::SetZoom(on, x, y, scale);
}

void SetPrimitive2DPerspective(bool on, float x, float y, float factor) {
    VeskPoint2D::SetPerspective(on, x, y, factor);
    VeskLine2D::SetPerspective(on, x, y, factor);
    VeskSprite2D::SetPerspective(on, x, y, factor);
    VeskPrimitive2D::SetPerspective(on, x, y, factor);
}

}  // namespace Vesk3D
