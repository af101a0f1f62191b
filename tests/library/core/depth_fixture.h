// The 2D test device with a depth buffer of the frame's size, the depth test on (less or equal,
// with writes) and the first texture stage passing the vertex colour through, for tests that
// draw in 3D and compare the frame pixel by pixel.
#pragma once
#include "tests/library/core/draw2d_fixture.h"

class DepthDrawTest : public Draw2DTest {
  protected:
    void SetUp() override {
        using namespace d3d;
        Draw2DTest::SetUp();
        device_ = Vesk3D::GetDevice();
        ASSERT_EQ(device_->CreateDepthStencilSurface(W, H, FMT_D24X8, 0, 0, true, &depth_, nullptr),
                  D3D_OK);
        device_->SetDepthStencilSurface(depth_);
        device_->SetRenderState(RS_ZENABLE, ZB_TRUE);
        device_->SetRenderState(RS_ZWRITEENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
        device_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
        device_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    }
    void TearDown() override {
        device_->SetDepthStencilSurface(nullptr);
        if (depth_) depth_->Release();
        Draw2DTest::TearDown();
    }

    d3d::Device* device_ = nullptr;
    d3d::Surface* depth_ = nullptr;
};
