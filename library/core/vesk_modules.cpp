// The library's module orders.
#include "library/core/vesk_modules.h"

#include "library/3d/camera.h"
#include "library/3d/grids.h"
#include "library/3d/model_ex.h"
#include "library/3d/model_table.h"
#include "library/3d/shader_fx.h"
#include "library/3d/vesk_line3d.h"
#include "library/3d/vesk_point3d.h"
#include "library/3d/vesk_primitive3d.h"
#include "library/3d/vesk_sprite3d.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "library/core/vesk_font_sprite3d.h"
#include "library/core/vesk_line2d.h"
#include "library/core/vesk_point2d.h"
#include "library/core/vesk_primitive2d.h"
#include "library/core/vesk_sheet.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_surface.h"
#include "library/core/vesk_texture.h"

namespace VeskModules {
namespace {

const StartStep kStart[] = {
    {"surface", VeskSurface::Initialize},
    {"texture", VeskTexture::Initialize},
    {"sheet", VeskSheet::Initialize},
    {"quad path", VeskSimple::Initialize},
    {"font", VeskFont::Initialize},
    {"2D point", VeskPoint2D::Initialize},
    {"3D point", VeskPoint3D::Initialize},
    {"2D line", VeskLine2D::Initialize},
    {"3D line", VeskLine3D::Initialize},
    {"2D primitive", VeskPrimitive2D::Initialize},
    {"3D primitive", VeskPrimitive3D::Initialize},
    {"2D sprite", VeskSprite2D::Initialize},
    {"3D sprite", VeskSprite3D::Initialize},
    {"2D font sprite", VeskFontSprite2D::Initialize},
    {"3D font sprite", VeskFontSprite3D::Initialize},
    {"model", VeskModelEx::Initialize},
};

// The quad path's device-loss step is its Finalize: it only releases the shared buffer.
const DeviceStep kDevice[] = {
    {"texture", VeskTexture::OnLostDevice, VeskTexture::OnResetDevice},
    {"surface", VeskSurface::OnLostDevice, VeskSurface::OnResetDevice},
    {"2D sprite", VeskSprite2D::OnLostDevice, VeskSprite2D::OnResetDevice},
    {"3D sprite", VeskSprite3D::OnLostDevice, VeskSprite3D::OnResetDevice},
    {"2D primitive", VeskPrimitive2D::OnLostDevice, VeskPrimitive2D::OnResetDevice},
    {"3D primitive", VeskPrimitive3D::OnLostDevice, VeskPrimitive3D::OnResetDevice},
    {"2D line", VeskLine2D::OnLostDevice, VeskLine2D::OnResetDevice},
    {"3D line", VeskLine3D::OnLostDevice, VeskLine3D::OnResetDevice},
    {"2D point", VeskPoint2D::OnLostDevice, VeskPoint2D::OnResetDevice},
    {"3D point", VeskPoint3D::OnLostDevice, VeskPoint3D::OnResetDevice},
    {"model", VeskModelEx::OnLostDevice, VeskModelEx::OnResetDevice},
    {"grids", VeskSimple::OnLostGrids, VeskSimple::OnResetGrids},
    {"quad path", VeskSimple::Finalize, VeskSimple::OnResetDevice},
    {"shader effects", VeskShaderFx::OnLostDevice, VeskShaderFx::OnResetDevice},
};

const StopStep kStop[] = {
    {"quad path", VeskSimple::Finalize},
    {"grids", VeskSimple::FinalizeGrids},
    {"model", VeskModelEx::Finalize},
    {"model table", VeskModel::Finalize},
    {"cameras", VeskCamera::Finalize},
    {"3D sprite", VeskSprite3D::Finalize},
    {"2D point", VeskPoint2D::Finalize},
    {"3D point", VeskPoint3D::Finalize},
    {"2D line", VeskLine2D::Finalize},
    {"3D line", VeskLine3D::Finalize},
    {"3D primitive", VeskPrimitive3D::Finalize},
    {"shader effects", VeskShaderFx::Finalize},
    {"3D font sprite", VeskFontSprite3D::Finalize},
    {"2D font sprite", VeskFontSprite2D::Finalize},
    {"font", VeskFont::Finalize},
    {"2D sprite", VeskSprite2D::Finalize},
    {"2D primitive", VeskPrimitive2D::Finalize},
    {"sheet", VeskSheet::Finalize},
    {"texture", VeskTexture::Finalize},
    {"surface", VeskSurface::Finalize},
};

}  // namespace

bool Initialize() {
    for (const StartStep& step : kStart) {
        if (!step.initialize()) return false;
    }
    return true;
}

void OnLostDevice() {
    for (const DeviceStep& step : kDevice) step.onLostDevice();
}

void OnResetDevice() {
    for (const DeviceStep& step : kDevice) step.onResetDevice();
}

void Finalize() {
    for (const StopStep& step : kStop) step.finalize();
}

std::span<const StartStep> StartOrder() {
    return kStart;
}
std::span<const StopStep> StopOrder() {
    return kStop;
}

}  // namespace VeskModules
