// The software device's object rules: creation checks, pools across a reset, locks, formats
// and copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/d3d/d3d_format.h"
#include "platform/d3dx/d3dx_save.h"
#include "tests/platform/d3d_test_util.h"

namespace d3dtest {

using DeviceRules = DeviceTest;

TEST_F(DeviceRules, CreationIsRefusedForWhatTheAdapterCannotDo) {
    PresentParameters pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.Windowed = true;
    Device* d = nullptr;
    // No hardware transform: hardware and mixed vertex processing fail.
    EXPECT_EQ(d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_MIXED_VERTEXPROCESSING, &pp, &d),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &d),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d_->CreateDevice(0, DEVTYPE_HAL, window_, 0, &pp, &d), D3DERR_INVALIDCALL);
    // Full screen needs a display mode: 64 x 48 is none, 640 x 480 R5G6B5 is one.
    pp.Windowed = false;
    pp.BackBufferFormat = FMT_R5G6B5;
    EXPECT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d),
        D3DERR_INVALIDCALL);
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = FMT_UNKNOWN;  // no mode of the size found: full screen cannot start
    EXPECT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d),
        D3DERR_INVALIDCALL);
    pp.BackBufferFormat = FMT_R5G6B5;
    ASSERT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d),
        D3D_OK);
    d->Release();
    // Formats: textures in every stored format, render targets only in the display formats.
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_A4R4G4B4),
              D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_DXT1),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_RENDERTARGET,
                                      RTYPE_TEXTURE, FMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL,
                                      RTYPE_TEXTURE, FMT_D16),
              D3DERR_NOTAVAILABLE);  // depth surfaces, but no depth textures
    Caps caps;
    d3d_->GetDeviceCaps(0, DEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    Texture* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(4097, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        dev_->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, &t, nullptr),
        D3DERR_INVALIDCALL);
}

// Reset is refused while a default-pool resource lives; managed textures keep their pixels,
// states return to their defaults.
TEST_F(DeviceRules, ResetNeedsTheDefaultPoolReleased) {
    Texture* managed = MakeTexture(2, 2, {1, 2, 3, 4});
    Texture* target = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target,
                                  nullptr),
              D3D_OK);
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(64, USAGE_DYNAMIC | USAGE_WRITEONLY, 0, POOL_DEFAULT, &vb,
                                       nullptr),
              D3D_OK);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    ForceDeviceLoss(dev_);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    PresentParameters pp;
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    pp.Windowed = true;
    pp.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
    target->Release();
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
    vb->Release();
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    uint32_t v = 0;
    dev_->GetRenderState(RS_SRCBLEND, &v);
    EXPECT_EQ(v, uint32_t(BLEND_ONE));
    Surface* bb = nullptr;
    dev_->GetBackBuffer(0, 0, 0, &bb);
    EXPECT_EQ(bb->Width(), 32u);
    bb->Release();
    LockedRect lr;
    ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[3], 4u);
    managed->UnlockRect(0);
    managed->Release();
}

// A default-pool resource that only the device still binds (as a texture, the stream or the
// target) does not hold a Reset back; after it the back buffer is the target again.
TEST_F(DeviceRules, ResetIgnoresWhatOnlyTheDeviceStillBinds) {
    Texture* tex = nullptr;
    ASSERT_EQ(
        dev_->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &tex, nullptr),
        D3D_OK);
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(256, USAGE_DYNAMIC | USAGE_WRITEONLY, kFvf2D, POOL_DEFAULT,
                                       &vb, nullptr),
              D3D_OK);
    Surface* target = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(16, 16, FMT_X8R8G8B8, 0, 0, false, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(dev_->SetTexture(0, tex), D3D_OK);
    ASSERT_EQ(dev_->SetStreamSource(0, vb, 0, sizeof(Vertex2D)), D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(0, target), D3D_OK);
    tex->Release();
    vb->Release();
    target->Release();
    ForceDeviceLoss(dev_);
    PresentParameters pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.Windowed = true;
    pp.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    BaseTexture* bound = nullptr;
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);  // no stream
    dev_->SetFVF(kFvf2D);
    UntexturedDiffuse();
    Quad(-0.5f, -0.5f, 2, 2, 0xFF102030u);
    EXPECT_EQ(Pixel(1, 1), 0xFF102030u);
}

// Indexed draws read their corners through 16- or 32-bit indices counted from the base vertex;
// a missing index, one past the stream, or no index list refuses the call; a reset unbinds the
// list, and a default-pool index buffer holds a reset off as other resources do.
TEST_F(DeviceRules, IndexedDrawsReadTheirCornersThroughTheIndices) {
    UntexturedDiffuse();
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(6 * sizeof(Vertex2D), 0, kFvf2D, POOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // Vertices 0 to 3: the corners of the square (8, 8)-(24, 24); 4 and 5 are never named.
    const float corner[4][2] = {{8, 8}, {24, 8}, {24, 24}, {8, 24}};
    for (int i = 0; i < 6; ++i) {
        Vertex2D v{};
        v.x = corner[i % 4][0] - 0.5f;
        v.y = corner[i % 4][1] - 0.5f;
        v.rhw = 1;
        v.diffuse = 0xFF00FF00u;
        static_cast<Vertex2D*>(data)[i] = v;
    }
    vb->Unlock();
    ASSERT_EQ(dev_->SetStreamSource(0, vb, 0, sizeof(Vertex2D)), D3D_OK);
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);

    IndexBuffer* ib16 = nullptr;
    IndexBuffer* ib32 = nullptr;
    EXPECT_EQ(dev_->CreateIndexBuffer(12, 0, FMT_A8R8G8B8, POOL_MANAGED, &ib16, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(dev_->CreateIndexBuffer(8 * 2, 0, FMT_INDEX16, POOL_MANAGED, &ib16, nullptr), D3D_OK);
    ASSERT_EQ(dev_->CreateIndexBuffer(6 * 4, 0, FMT_INDEX32, POOL_MANAGED, &ib32, nullptr), D3D_OK);
    IndexBufferDesc desc;
    ASSERT_EQ(ib32->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, FMT_INDEX32);
    EXPECT_EQ(desc.Size, 24u);
    // 16 bits: two unused entries, then the lower-left half (0, 2, 3), then 0, 1 and 6 (past the
    // stream).
    const uint16_t i16[8] = {9, 9, 0, 2, 3, 0, 1, 6};
    ASSERT_EQ(ib16->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, i16, sizeof i16);
    ib16->Unlock();
    // 32 bits: 3, 0, 1 is the upper-left half from base vertex 0 and the upper-right half
    // (4, 1, 2) from base vertex 1; 5 is the last vertex from base 0 and past it from base 1.
    const uint32_t i32[6] = {3, 0, 1, 5, 0, 1};
    ASSERT_EQ(ib32->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, i32, sizeof i32);
    ib32->Unlock();

    // Which of the points (20, 10), (10, 20), (21, 19) the draw covered.
    auto covered = [&](const char* what, bool a, bool b, bool c) {
        EXPECT_EQ(Pixel(20, 10), a ? 0xFF00FF00u : 0xFF000000u) << what;
        EXPECT_EQ(Pixel(10, 20), b ? 0xFF00FF00u : 0xFF000000u) << what;
        EXPECT_EQ(Pixel(21, 19), c ? 0xFF00FF00u : 0xFF000000u) << what;
        EXPECT_EQ(Pixel(30, 30), 0xFF000000u) << what;
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    };
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(dev_->SetIndices(ib16), D3D_OK);
    ASSERT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 2, 1), D3D_OK);
    covered("16 bits from index 2", false, true, false);
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 5, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 6, 1), D3DERR_INVALIDCALL);
    covered("past the stream, past the list", false, false, false);

    ASSERT_EQ(dev_->SetIndices(ib32), D3D_OK);
    ASSERT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
    covered("32 bits from base 0", true, true, false);
    ASSERT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 1, 1, 4, 0, 1), D3D_OK);
    covered("32 bits from base 1", true, false, true);
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 1, 1, 5, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, -7, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    covered("refused", false, false, false);

    IndexBuffer* got = nullptr;
    ASSERT_EQ(dev_->GetIndices(&got), D3D_OK);
    EXPECT_EQ(got, ib32);
    if (got) got->Release();
    ib16->Release();
    ib32->Release();
    vb->Release();

    IndexBuffer* held = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(6, USAGE_DYNAMIC, FMT_INDEX16, POOL_DEFAULT, &held, nullptr),
              D3D_OK);
    ForceDeviceLoss(dev_);
    PresentParameters pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.Windowed = true;
    pp.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
    held->Release();
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    ASSERT_EQ(dev_->GetIndices(&got), D3D_OK);
    EXPECT_EQ(got, nullptr);
}

// Untransformed vertices go through world x view x projection, the division by w and the
// viewport; a triangle wholly behind the eye is dropped; a reset gives back identity matrices.
TEST_F(DeviceRules, UntransformedVerticesGoThroughTheMatrices) {
    struct V3 {
        float x, y, z;
        uint32_t diffuse;
    };
    UntexturedDiffuse();
    dev_->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    // The whole clip square: every pixel of the 64 x 48 target.
    const V3 full[4] = {{-1, 1, 0, 0xFF0000FFu},
                        {1, 1, 0, 0xFF0000FFu},
                        {1, -1, 0, 0xFF0000FFu},
                        {-1, -1, 0, 0xFF0000FFu}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, full, sizeof(V3)), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(kW - 1, kH - 1), 0xFF0000FFu);
    // World halves the square and moves it right by a quarter of the target; the view moves it
    // down by a quarter; w = 2 from the projection halves it again about the centre.
    const float world[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    ASSERT_EQ(dev_->SetTransform(TS_WORLD, world), D3D_OK);
    ASSERT_EQ(dev_->SetTransform(TS_VIEW, view), D3D_OK);
    ASSERT_EQ(dev_->SetTransform(TS_PROJECTION, projection), D3D_OK);
    EXPECT_EQ(dev_->SetTransform(1, world), D3DERR_INVALIDCALL);
    float back[16] = {};
    ASSERT_EQ(dev_->GetTransform(TS_VIEW, back), D3D_OK);
    EXPECT_EQ(back[13], -0.5f);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    V3 red[4];
    for (int i = 0; i < 4; ++i) red[i] = {full[i].x, full[i].y, 0, 0xFFFF0000u};
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, red, sizeof(V3)), D3D_OK);
    // After world and view: x 0 .. 1, y -1 .. 0; divided by w: x 0 .. 0.5 (screen 32 .. 48), y
    // -0.5 .. 0 (screen 24 .. 36).
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool in = x >= 32 && x < 48 && y >= 24 && y < 36;
            ASSERT_EQ(Pixel(x, y), in ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
    // A triangle behind the eye is dropped, not the draw.
    const float flip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};  // w = z
    ASSERT_EQ(dev_->SetTransform(TS_PROJECTION, flip), D3D_OK);
    ASSERT_EQ(dev_->SetTransform(TS_WORLD, projection), D3D_OK);  // any: w comes from z alone
    ASSERT_EQ(dev_->SetTransform(TS_VIEW, projection), D3D_OK);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(dev_->SetTransform(TS_WORLD, identity), D3D_OK);
    ASSERT_EQ(dev_->SetTransform(TS_VIEW, identity), D3D_OK);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    const V3 mixed[6] = {{-1, 1, 1, 0xFF00FF00u},  {1, 1, 1, 0xFF00FF00u},
                         {1, -1, 1, 0xFF00FF00u},  {-1, 1, -1, 0xFF0000FFu},
                         {1, -1, -1, 0xFF0000FFu}, {-1, -1, -1, 0xFF0000FFu}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLELIST, 2, mixed, sizeof(V3)), D3D_OK);
    // Divided by a negative w the second triangle would land on the first: it is not drawn.
    EXPECT_EQ(Pixel(kW - 2, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(1, kH - 2), 0xFF000000u);
    ForceDeviceLoss(dev_);
    PresentParameters pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.Windowed = true;
    pp.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    ASSERT_EQ(dev_->GetTransform(TS_PROJECTION, back), D3D_OK);
    EXPECT_EQ(std::vector<float>(back, back + 16), std::vector<float>(identity, identity + 16));
}

TEST_F(DeviceRules, LocksPitchesAndFormatConversions) {
    Texture* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(10, 3, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t, nullptr), D3D_OK);
    LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 40);                                         // exactly width x 4
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // one lock at a time
    t->UnlockRect(0);
    Rect r{2, 1, 5, 3};
    ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
    static_cast<uint32_t*>(lr.pBits)[0] = 0xFFABCDEFu;  // texel (2, 1)
    t->UnlockRect(0);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[1 * 10 + 2], 0xFFABCDEFu);
    t->UnlockRect(0);
    t->Release();

    // A 16-bit row is padded to whole 32-bit words, as Direct3D's pitches are: a 3 x 2 R5G6B5
    // texture has rows 8 bytes apart, and its pixels are read at that pitch.
    ASSERT_EQ(dev_->CreateTexture(3, 2, 1, 0, FMT_R5G6B5, POOL_MANAGED, &t, nullptr), D3D_OK);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 8);
    uint8_t* rows = static_cast<uint8_t*>(lr.pBits);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<uint16_t*>(rows + y * lr.Pitch)[x] =
                y == 1 && x == 2 ? 0xF800 : 0x001F;
    t->UnlockRect(0);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(-0.5f, -0.5f, 3, 2, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(2, 0), 0xFF0000FFu);
    dev_->SetTexture(0, nullptr);
    t->Release();
    ASSERT_EQ(dev_->CreateTexture(1, 1, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &t, nullptr), D3D_OK);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 4);  // one 32-bit word, so a fill of pitch / 4 words a row reaches it
    t->UnlockRect(0);
    t->Release();

    // 16-bit formats widen to 8 bits per channel and narrow back by truncation.
    struct Case {
        Format f;
        uint16_t stored;
        uint32_t argb;
    } cases[] = {
        {FMT_R5G6B5, 0xF800, 0xFFFF0000u},   {FMT_R5G6B5, 0x07E0, 0xFF00FF00u},
        {FMT_A1R5G5B5, 0x801F, 0xFF0000FFu}, {FMT_X1R5G5B5, 0x001F, 0xFF0000FFu},
        {FMT_A4R4G4B4, 0x8F00, 0x88FF0000u}, {FMT_X4R4G4B4, 0x000F, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelToArgb(c.f, &c.stored), c.argb) << c.f;
        uint16_t back = 0;
        RowFromArgb(c.f, &c.argb, &back, 1);
        uint16_t expect = c.stored;
        if (c.f == FMT_X1R5G5B5) expect |= 0x8000;
        if (c.f == FMT_X4R4G4B4) expect |= 0xF000;
        EXPECT_EQ(back, expect) << c.f;
    }
}

// A 16-bit render target holds only what its format can: the picture that Present shows (its
// ARGB form) is the same before and after a lock of the back buffer, and equals the stored
// pixel.
TEST_F(DeviceRules, SixteenBitBackBufferShowsTheSamePictureAcrossALock) {
    PresentParameters pp;
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = FMT_R5G6B5;
    pp.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    Device* d = nullptr;
    ASSERT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d),
        D3D_OK);
    Surface* bb = nullptr;
    d->GetBackBuffer(0, 0, 0, &bb);
    ASSERT_EQ(d->Clear(0, nullptr, CLEAR_TARGET, 0xFF010203u, 1.0f, 0), D3D_OK);
    uint32_t before = bb->ArgbForRead()[10 * 640 + 20];
    LockedRect lr;
    ASSERT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
    uint16_t stored;
    std::memcpy(&stored, static_cast<uint8_t*>(lr.pBits) + 10 * lr.Pitch + 20 * 2, 2);
    bb->UnlockRect();
    EXPECT_EQ(bb->ArgbForRead()[10 * 640 + 20], before);
    EXPECT_EQ(before, PixelToArgb(FMT_R5G6B5, &stored));
    bb->Release();
    d->Release();
}

// A 16-bit texture is sampled through its ARGB form; an X8R8G8B8 texture reads alpha 255.
TEST_F(DeviceRules, SamplingSixteenBitAndAlphalessTextures) {
    Texture* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(1, 1, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &t, nullptr), D3D_OK);
    LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    *static_cast<uint16_t*>(lr.pBits) = 0xF0F0;
    t->UnlockRect(0);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(-0.5f, -0.5f, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(1, 1), 0xFF00FF00u);  // A=F R=0 G=F B=0
    t->Release();
    Texture* x = MakeTexture(1, 1, {0x00123456u}, FMT_X8R8G8B8);
    dev_->SetTexture(0, x);
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    Quad(-0.5f, -0.5f, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(0, 0), 0xFF123456u);
    dev_->SetTexture(0, nullptr);
    x->Release();
}

TEST_F(DeviceRules, CopiesBetweenPools) {
    Texture* sys = nullptr;
    Texture* dev = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &dev, nullptr), D3D_OK);
    LockedRect lr;
    EXPECT_EQ(dev->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(sys->LockRect(0, &lr, nullptr, 0), D3D_OK);
    static_cast<uint32_t*>(lr.pBits)[5] = 0xFF00FF00u;
    sys->UnlockRect(0);
    EXPECT_EQ(dev_->SetTexture(0, sys), D3DERR_INVALIDCALL);  // system memory is no source
    ASSERT_EQ(dev_->UpdateTexture(sys, dev), D3D_OK);
    dev_->SetTexture(0, dev);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    Quad(-0.5f, -0.5f, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(dev_->UpdateTexture(dev, sys), D3DERR_INVALIDCALL);
    dev_->SetTexture(0, nullptr);
    dev->Release();
    sys->Release();
}

// A render target and its system-memory copy going to and fro, as a locked render target does:
// whatever was written between two copies (on either side, by a lock, a clear or a draw, or by
// a copy from a third surface) reaches the other side, and a copy back with nothing written in
// between leaves both as they are.
TEST_F(DeviceRules, CopiesToAndFroCarryEveryChange) {
    Texture *sys = nullptr, *rt = nullptr, *other = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &other, nullptr),
              D3D_OK);
    ASSERT_EQ(
        dev_->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt, nullptr),
        D3D_OK);
    Surface *sysLevel = nullptr, *rtLevel = nullptr, *bb = nullptr;
    sys->GetSurfaceLevel(0, &sysLevel);
    rt->GetSurfaceLevel(0, &rtLevel);
    dev_->GetBackBuffer(0, 0, 0, &bb);
    auto write = [](Texture* t, uint32_t v) {
        LockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        static_cast<uint32_t*>(lr.pBits)[5] = v;
        t->UnlockRect(0);
    };
    auto read = [](Texture* t) {
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        uint32_t v = static_cast<uint32_t*>(lr.pBits)[5];
        t->UnlockRect(0);
        return v;
    };
    auto upload = [&] { ASSERT_EQ(dev_->UpdateTexture(sys, rt), D3D_OK); };
    auto readBack = [&] { ASSERT_EQ(dev_->GetRenderTargetData(rtLevel, sysLevel), D3D_OK); };
    write(sys, 0xFF000001u);
    upload();
    readBack();
    EXPECT_EQ(read(sys), 0xFF000001u);  // nothing between: the same both ways
    upload();
    readBack();
    EXPECT_EQ(read(sys), 0xFF000001u);
    // A clear of the render target between the upload and the read-back.
    dev_->SetRenderTarget(0, rtLevel);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000002u, 1.0f, 0);
    readBack();
    EXPECT_EQ(read(sys), 0xFF000002u);
    // A draw into it.
    UntexturedDiffuse();
    Quad(-0.5f, -0.5f, 4, 4, 0xFF000003u);
    readBack();
    EXPECT_EQ(read(sys), 0xFF000003u);
    dev_->SetRenderTarget(0, bb);
    // The system copy written after the read-back: the next read-back gives the target's again,
    // and the next upload takes the new pixels.
    write(sys, 0xFF000004u);
    readBack();
    EXPECT_EQ(read(sys), 0xFF000003u);
    write(sys, 0xFF000005u);
    upload();
    readBack();
    EXPECT_EQ(read(sys), 0xFF000005u);
    // The render target filled from a third surface, then the first one uploaded again.
    write(other, 0xFF000006u);
    ASSERT_EQ(dev_->UpdateTexture(other, rt), D3D_OK);
    readBack();
    EXPECT_EQ(read(sys), 0xFF000006u);
    write(sys, 0xFF000007u);
    upload();
    ASSERT_EQ(dev_->UpdateTexture(other, rt), D3D_OK);
    readBack();
    EXPECT_EQ(read(sys), 0xFF000006u);
    bb->Release();
    rtLevel->Release();
    sysLevel->Release();
    rt->Release();
    other->Release();
    sys->Release();
}

// A texture's level 0 written as a 32-bit BMP: bottom-up rows of B, G, R, A.
TEST_F(DeviceRules, SaveTextureWritesLevelZero) {
    Texture* t = MakeTexture(2, 2, {0x80102030u, 0xFF405060u, 0x01708090u, 0x00A0B0C0u});
    std::string path = (std::filesystem::temp_directory_path() /
                        ("d3dx-texture-" + std::to_string(getpid()) + ".bmp"))
                           .string();
    ASSERT_EQ(d3dx::SaveTextureToFile(path.c_str(), d3dx::IFF_BMP, t, nullptr), D3D_OK);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    ASSERT_EQ(b.size(), 54u + 16u);
    EXPECT_EQ(b[28], 32);  // bits a pixel
    const uint8_t lastRowFirst[4] = {0x90, 0x80, 0x70, 0x01},
                  firstRowSecond[4] = {0x60, 0x50, 0x40, 0xFF};
    EXPECT_EQ(std::memcmp(&b[54], lastRowFirst, 4), 0);
    EXPECT_EQ(std::memcmp(&b[54 + 12], firstRowSecond, 4), 0);
    EXPECT_EQ(d3dx::SaveTextureToFile(path.c_str(), d3dx::IFF_BMP, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    t->Release();
}

// A picture without alpha is written as a 24-bit BMP: rows of B, G, R bottom-up, each padded
// with zeros to a multiple of 4 bytes (3 pixels: 9 bytes and 3 of padding).
TEST_F(DeviceRules, SaveTextureWithoutAlphaPadsRows) {
    Texture* t = MakeTexture(
        3, 2, {0x00010203u, 0x00040506u, 0x00070809u, 0x000A0B0Cu, 0x000D0E0Fu, 0x00101112u},
        FMT_X8R8G8B8);
    std::string path = (std::filesystem::temp_directory_path() /
                        ("d3dx-texture-24-" + std::to_string(getpid()) + ".bmp"))
                           .string();
    ASSERT_EQ(d3dx::SaveTextureToFile(path.c_str(), d3dx::IFF_BMP, t, nullptr), D3D_OK);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    ASSERT_EQ(b.size(), 54u + 24u);
    EXPECT_EQ(b[2], 54 + 24);  // the file's size
    EXPECT_EQ(b[28], 24);      // bits a pixel
    const std::vector<uint8_t> rows = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11,
                                       0x10, 0,    0,    0,    0x03, 0x02, 0x01, 0x06,
                                       0x05, 0x04, 0x09, 0x08, 0x07, 0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()), rows);
    t->Release();
}

}  // namespace d3dtest
