// The module facades and the fixed orders in which the library starts them, tells them of
// device loss and reset, and stops them.
#include <gtest/gtest.h>

#include <string>

#include "library/3d/camera.h"
#include "library/3d/grids.h"
#include "library/3d/model_ex.h"
#include "library/3d/model_table.h"
#include "library/3d/shader_fx.h"
#include "library/3d/vesk_line3d.h"
#include "library/3d/vesk_point3d.h"
#include "library/3d/vesk_primitive3d.h"
#include "library/3d/vesk_sprite3d.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "library/core/vesk_font_sprite3d.h"
#include "library/core/vesk_line2d.h"
#include "library/core/vesk_modules.h"
#include "library/core/vesk_point2d.h"
#include "library/core/vesk_primitive2d.h"
#include "library/core/vesk_sheet.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_surface.h"
#include "library/core/vesk_texture.h"
#include "tests/library/core/probe.h"

namespace {

// Device loss and reset reaching the objects of the managers in order, around the device's
// Reset, are shown with a device in vesk3d_test.cpp.

TEST(ModuleOrder, StartAndStopOrders) {
    bool (*const start[])() = {
        VeskSurface::Initialize,     VeskTexture::Initialize,      VeskSheet::Initialize,
        VeskSimple::Initialize,      VeskFont::Initialize,         VeskPoint2D::Initialize,
        VeskPoint3D::Initialize,     VeskLine2D::Initialize,       VeskLine3D::Initialize,
        VeskPrimitive2D::Initialize, VeskPrimitive3D::Initialize,  VeskSprite2D::Initialize,
        VeskSprite3D::Initialize,    VeskFontSprite2D::Initialize, VeskFontSprite3D::Initialize,
        VeskModelEx::Initialize,
    };
    const auto startOrder = VeskModules::StartOrder();
    ASSERT_EQ(startOrder.size(), std::size(start));
    for (size_t i = 0; i < startOrder.size(); ++i) {
        EXPECT_EQ(startOrder[i].initialize, start[i]) << i << " " << startOrder[i].module;
    }

    void (*const stop[])() = {
        VeskSimple::Finalize,       VeskSimple::FinalizeGrids,  VeskModelEx::Finalize,
        VeskModel::Finalize,        VeskCamera::Finalize,       VeskSprite3D::Finalize,
        VeskPoint2D::Finalize,      VeskPoint3D::Finalize,      VeskLine2D::Finalize,
        VeskLine3D::Finalize,       VeskPrimitive3D::Finalize,  VeskShaderFx::Finalize,
        VeskFontSprite3D::Finalize, VeskFontSprite2D::Finalize, VeskFont::Finalize,
        VeskSprite2D::Finalize,     VeskPrimitive2D::Finalize,  VeskSheet::Finalize,
        VeskTexture::Finalize,      VeskSurface::Finalize,
    };
    const auto stopOrder = VeskModules::StopOrder();
    ASSERT_EQ(stopOrder.size(), std::size(stop));
    for (size_t i = 0; i < stopOrder.size(); ++i) {
        EXPECT_EQ(stopOrder[i].finalize, stop[i]) << i << " " << stopOrder[i].module;
    }
}

// The whole life of the modules without a device, as the boot runs it; twice, since a start
// after a finalize must find every module empty again.
TEST(ModuleOrder, ModulesStartAndStopWithoutADevice) {
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(VeskCamera::Initialize());
        ASSERT_TRUE(VeskModel::Initialize());
        ASSERT_TRUE(VeskSimple::InitializeGrids());
        ASSERT_TRUE(VeskModules::Initialize());
        probe::events.clear();
        new probe::Probe(VeskSurface::GetManager(), "surface");
        new probe::Probe(VeskTexture::GetManager(), "texture");
        VeskModules::OnLostDevice();
        VeskModules::OnResetDevice();
        EXPECT_EQ(VeskSprite3D::Create(6, 1), nullptr);
        VeskModules::Finalize();
        // Textures hear first and go first, surfaces after them.
        EXPECT_EQ(probe::events,
                  (probe::Events{"lost texture", "lost surface", "reset texture", "reset surface",
                                 "delete texture", "delete surface"}));
        EXPECT_EQ(VeskCamera::GetCameras(), nullptr);
        EXPECT_EQ(VeskSimple::GetGrids(), nullptr);
        EXPECT_EQ(VeskModel::GetModels(), nullptr);
    }
    // Stopping modules that were never started does nothing.
    VeskModules::Finalize();
    VeskModules::OnLostDevice();
    EXPECT_EQ(VeskSprite3D::Create(6, 1), nullptr);
}

class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override { probe::events.clear(); }
    CCriticalSection lock_;
    VeskFacade<CDeviceObjectMgr> facade_{&lock_};
};

TEST_F(FacadeTest, BroadcastsReachEveryListedObjectAndFinalizeReleasesThem) {
    ASSERT_TRUE(facade_.Initialize());
    CDeviceObjectMgr* manager = facade_.Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(facade_.Initialize());
    EXPECT_EQ(facade_.Get(), manager);  // a second start keeps the manager

    new probe::Probe(manager, "a");
    new probe::Probe(manager, "b");
    facade_.OnLostDevice();
    facade_.OnResetDevice();
    facade_.Finalize();
    EXPECT_EQ(facade_.Get(), nullptr);
    EXPECT_EQ(probe::events,
              (probe::Events{"lost a", "lost b", "reset a", "reset b", "delete a", "delete b"}));
    facade_.Finalize();
    facade_.OnLostDevice();
}

TEST_F(FacadeTest, AnObjectHeldElsewhereOutlivesFinalize) {
    ASSERT_TRUE(facade_.Initialize());
    auto* kept = new probe::Probe(facade_.Get(), "kept");
    kept->AddRef();
    facade_.Finalize();
    EXPECT_TRUE(probe::events.empty());
    EXPECT_EQ(kept->GetManager()->GetCount(), 1);
    kept->Release();
    EXPECT_EQ(probe::events, probe::Events{"delete kept"});
}

}  // namespace
