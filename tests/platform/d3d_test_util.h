// Helpers of the software-device tests: a device on a lockable X8R8G8B8 back buffer, quads in
// the library's vertex layout, pixel reads.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d/d3d_device.h"
#include "platform/d3d/d3d_direct3d.h"
#include "platform/d3d/d3d_test_hooks.h"

namespace d3dtest {

using namespace d3d;

// The library's 2D vertex: XYZRHW | DIFFUSE | TEX4.
struct Vertex2D {
    float x, y, z, rhw;
    uint32_t diffuse;
    float uv[4][2];
};
inline constexpr uint32_t kFvf2D = FVF_XYZRHW | FVF_DIFFUSE | FvfTex(4);

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetTestHooks();
        d3d_ = Direct3DCreate9(SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        PresentParameters pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.BackBufferFormat = FMT_X8R8G8B8;
        pp.Windowed = true;
        pp.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                     &dev_),
                  D3D_OK);
        dev_->SetFVF(kFvf2D);
        dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    }
    void TearDown() override {
        if (dev_) {
            EXPECT_EQ(dev_->Release(), 0u);
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        ResetTestHooks();
    }

    // Reads back-buffer pixel (x, y).
    uint32_t Pixel(int x, int y) {
        Surface* bb = nullptr;
        dev_->GetBackBuffer(0, 0, 0, &bb);
        LockedRect lr;
        EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        bb->UnlockRect();
        bb->Release();
        return v;
    }
    // The kW x kH pixels of a target: the back buffer through a lock, a render target through a
    // copy into `sys`, a system-memory surface of the same size.
    std::vector<uint32_t> TargetPixels(Surface* target, Surface* sys) {
        Surface* bb = nullptr;
        dev_->GetBackBuffer(0, 0, 0, &bb);
        Surface* read = target == bb ? target : sys;
        bb->Release();
        if (read == sys) {
            EXPECT_EQ(dev_->GetRenderTargetData(target, sys), D3D_OK);
        }
        LockedRect lr;
        EXPECT_EQ(read->LockRect(&lr, nullptr, 0), D3D_OK);
        std::vector<uint32_t> out(kW * kH);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&out[y * kW], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, kW * 4);
        read->UnlockRect();
        return out;
    }
    // A quad (x, y, w, h) as a two-triangle fan with texture coordinates in texture units.
    void Quad(float x, float y, float w, float h, uint32_t colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        Vertex2D v[4] = {};
        float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
        float pu[4] = {u0, u1, u1, u0}, pv[4] = {v0, v0, v1, v1};
        for (int i = 0; i < 4; ++i) {
            v[i].x = px[i];
            v[i].y = py[i];
            v[i].rhw = 1.0f;
            v[i].diffuse = colour;
            v[i].uv[0][0] = pu[i];
            v[i].uv[0][1] = pv[i];
        }
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
    }
    // A managed A8R8G8B8 texture filled from pixels (w x h).
    Texture* MakeTexture(int w, int h, const std::vector<uint32_t>& pixels,
                         Format f = FMT_A8R8G8B8) {
        Texture* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, f, POOL_MANAGED, &t, nullptr), D3D_OK);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &pixels[y * w], w * 4);
        t->UnlockRect(0);
        return t;
    }
    void UntexturedDiffuse() {
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
        dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
        dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    }

    static constexpr int kW = 64, kH = 48;
    WindowHandle window_ = reinterpret_cast<WindowHandle>(1);
    Direct3D* d3d_ = nullptr;
    Device* dev_ = nullptr;
};

}  // namespace d3dtest
