// The device module: creation fallbacks, state caches and switches, format requests, the
// back buffer, present into the window, the lost/reset cycle and screenshots.
#include "library/core/vesk3d.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "library/core/log.h"
#include "library/core/vesk_modules.h"
#include "library/core/vesk_surface.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "tests/library/core/probe.h"
#include "tests/library/core/vesk_test_fixture.h"

namespace {

using namespace d3d;

// A render-target object as the picture modules make them: a device object holding a
// default-pool render-target texture, which it releases at a device loss and builds again at
// the reset. Each of its device calls is logged with the number of device Resets made so far.
class TargetObject : public CDeviceObject, public VeskRenderTarget {
  public:
    TargetObject(CBaseMgr* manager, const char* name, uint32_t width, uint32_t height)
        : CDeviceObject(manager), width_(width), height_(height) {
        SetName(name);
        Build();
    }
    ~TargetObject() override {
        if (texture_) texture_->Release();
    }
    void OnLostDevice() override {
        Note("lost");
        if (texture_) texture_->Release();
        texture_ = nullptr;
    }
    void OnResetDevice() override {
        Note("reset");
        Build();
    }
    bool SetRenderTarget() override {
        Surface* level = Level();
        return level && Succeeded(GetDevice()->SetRenderTarget(0, level));
    }
    uint32_t GetWidth() override { return width_; }
    uint32_t GetHeight() override { return height_; }
    // Level 0 of the texture it has now, without a reference.
    Surface* Level() { return texture_ ? texture_->Level(0) : nullptr; }

    static inline std::vector<std::string> log;
    bool failBuild = false;  // the next build fails, as a creation can after a reset

  private:
    void Build() {
        if (failBuild) return;
        GetDevice()->CreateTexture(width_, height_, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8,
                                   POOL_DEFAULT, &texture_, nullptr);
    }
    void Note(const char* what) {
        log.push_back(std::string(what) + " " + GetName() + " after " +
                      std::to_string(GetTestHooks().resetCalls) + " resets");
    }

    uint32_t width_, height_;
    Texture* texture_ = nullptr;
};

class Vesk3DTest : public VeskWindowTest {
  protected:
    void SetUp() override {
        VeskWindowTest::SetUp();
        ResetTestHooks();
        win::test::AnswerMessageBoxes(0);
        ASSERT_TRUE(Vesk3D::Initialize());
    }
    void TearDown() override {
        Vesk3D::Finalize();
        ResetTestHooks();
        VeskWindowTest::TearDown();
    }
    uint32_t RenderState(uint32_t state) {
        uint32_t v = 0;
        Vesk3D::GetDevice()->GetRenderState(state, &v);
        return v;
    }
    uint32_t BackBufferPixel(int x, int y) {
        void* bits = nullptr;
        int pitch = 0, w = 0, h = 0;
        Format f = 0;
        EXPECT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &f, &w, &h));
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
        Vesk3D::UnlockBackBuffer();
        return v;
    }
};

// The chain (HAL, mixed), (HAL, software), (REF, software) with the exact number of attempts;
// where it starts depends on the adapter's capabilities.
TEST_F(Vesk3DTest, CreationFallbackChain) {
    struct Case {
        uint32_t add, remove;
        bool failMixed, failHal, failAll;
        uint32_t calls;
        bool ok;
        DevType type;
        uint32_t vp;
    } cases[] = {
        // Our adapter as it is: no hardware transform, so the chain starts at (HAL, software).
        {0, 0, false, false, false, 1, true, DEVTYPE_HAL, CREATE_SOFTWARE_VERTEXPROCESSING},
        {DEVCAPS_HWTRANSFORMANDLIGHT, 0, false, false, false, 1, true, DEVTYPE_HAL,
         CREATE_MIXED_VERTEXPROCESSING},
        {DEVCAPS_HWTRANSFORMANDLIGHT, 0, true, false, false, 2, true, DEVTYPE_HAL,
         CREATE_SOFTWARE_VERTEXPROCESSING},
        {DEVCAPS_HWTRANSFORMANDLIGHT, 0, false, true, false, 3, true, DEVTYPE_REF,
         CREATE_SOFTWARE_VERTEXPROCESSING},
        {DEVCAPS_HWTRANSFORMANDLIGHT, 0, false, false, true, 3, false, DEVTYPE_HAL, 0},
        {0, DEVCAPS_HWRASTERIZATION, false, false, false, 1, true, DEVTYPE_REF,
         CREATE_SOFTWARE_VERTEXPROCESSING},
        {0, 0, false, false, true, 2, false, DEVTYPE_HAL, 0},
    };
    for (const Case& c : cases) {
        Vesk3D::Finalize();
        ResetTestHooks();
        TestHooks& hooks = GetTestHooks();
        hooks.addDevCaps = c.add;
        hooks.removeDevCaps = c.remove;
        hooks.failCreate = [c](DevType type, uint32_t flags) {
            return c.failAll || (c.failMixed && (flags & CREATE_MIXED_VERTEXPROCESSING)) ||
                   (c.failHal && type == DEVTYPE_HAL);
        };
        ASSERT_TRUE(Vesk3D::Initialize());
        hooks.createDeviceCalls = 0;
        EXPECT_EQ(Vesk3D::Start(window_, true), c.ok);
        EXPECT_EQ(hooks.createDeviceCalls, c.calls);
        if (!c.ok) {
            EXPECT_EQ(Vesk3D::GetDevice(), nullptr);
            continue;
        }
        DeviceCreationParameters cp;
        Vesk3D::GetDevice()->GetCreationParameters(&cp);
        EXPECT_EQ(cp.DeviceType, c.type);
        EXPECT_EQ(cp.BehaviorFlags, c.vp | CREATE_MULTITHREADED);
    }
}

// The boot and start lines in the library log, byte for byte (the literals here are Shift-JIS
// like the log's).
TEST_F(Vesk3DTest, BootAndStartWriteTheirLogLines) {
    Vesk3D::Finalize();
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vesk3d-log-" + std::to_string(getpid()));
    Vesk::SetLogFileName(path.string().c_str());
    ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
    ASSERT_TRUE(Vesk3D::Initialize());
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    Vesk3D::Finalize();
    Vesk::LogClose();
    Vesk::SetLogFileName("");
    std::ifstream in(path, std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    const char* lines[] = {
        "Vesk3Dクラスの初期化",
        "　　　[ 640 x 480 ] [ 60Hz ]",
        "　　　16BitColor [ R5G6B5 ]",
        "　　　32BitColor [ X8R8G8B8 ]",
        "　　　[ A4R4G4B4 ]",
        "　　　[ × ] ハードウェア T&L",
        "　　　[ ○ ] テクスチャ WRAP",
        "Vesk3Dクラスの起動",
        "　Direct3Dデバイスの生成",
        "　　　Direct3Dデバイスを [ D3DDEVTYPE_HAL ] [ D3DCREATE_SOFTWARE_VERTEXPROCESSING ] "
        "で生成",
        "　推定残テクスチャメモリ容量 <512MB>",
        "Vesk3Dクラスの解放",
        "Direct3Dデバイスを解放",
        "Direct3Dオブジェクトを解放",
        "DLLを解放",
    };
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line;
        if (found != std::string::npos) at = found;
    }
}

// A device object reaches the device through its manager: the window the device was made for,
// and the unbinding of a texture stage.
TEST_F(Vesk3DTest, DeviceObjectsSeeTheFocusWindowAndUnbindStages) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    Device* dev = Vesk3D::GetDevice();
    auto* manager = new CDeviceObjectMgr(dev);
    auto* object = new probe::Probe(manager, "p");
    EXPECT_EQ(manager->GetWindow(), window_);
    EXPECT_EQ(object->GetWindow(), window_);

    Texture* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->SetTexture(1, texture), D3D_OK);
    EXPECT_EQ(object->SetTexture(1, nullptr), D3D_OK);
    BaseTexture* bound = texture;
    dev->GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr);
    texture->Release();
    object->Release();
    manager->Release();
}

TEST_F(Vesk3DTest, InitialStatesBlendModesAndSwitches) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    Device* dev = Vesk3D::GetDevice();
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderState(RS_CULLMODE), uint32_t(CULL_NONE));
    uint32_t v = 0;
    dev->GetSamplerState(2, SAMP_MAGFILTER, &v);
    EXPECT_EQ(v, uint32_t(TEXF_LINEAR));
    dev->GetTextureStageState(0, TSS_ALPHAOP, &v);
    EXPECT_EQ(v, uint32_t(TOP_MODULATE));
    dev->GetTextureStageState(1, TSS_COLOROP, &v);
    EXPECT_EQ(v, uint32_t(TOP_DISABLE));

    Vesk3D::SetBlendMode(3);
    EXPECT_EQ(RenderState(RS_BLENDOP), uint32_t(BLENDOP_ADD));
    EXPECT_EQ(RenderState(RS_SRCBLEND), uint32_t(BLEND_ONE));
    EXPECT_EQ(RenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));
    Vesk3D::SetBlendMode(8);  // out of range: nothing changes
    EXPECT_EQ(RenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));
    Vesk3D::SetBlendMode(4);
    EXPECT_EQ(RenderState(RS_BLENDOP), uint32_t(BLENDOP_REVSUBTRACT));
    EXPECT_EQ(RenderState(RS_SRCBLEND), uint32_t(BLEND_SRCALPHA));

    Vesk3D::EnableAlpha(true);
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(RenderState(RS_ALPHAFUNC), uint32_t(CMP_GREATER));
    Vesk3D::EnableAlpha(false);
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);

    Vesk3D::EnableFilter(false);
    dev->GetSamplerState(3, SAMP_MINFILTER, &v);
    EXPECT_EQ(v, uint32_t(TEXF_POINT));

    // The cache is the truth: a value already sent is not sent again.
    Vesk3D::SetRenderState(RS_TEXTUREFACTOR, 0x11223344u);
    dev->SetRenderState(RS_TEXTUREFACTOR, 0);
    Vesk3D::SetRenderState(RS_TEXTUREFACTOR, 0x11223344u);
    EXPECT_EQ(RenderState(RS_TEXTUREFACTOR), 0u);

    // A state set applies its flags and its stage states.
    VESKRENDERSTATESET set;
    Vesk3D::GetDefaultRenderStateSet(&set);
    EXPECT_EQ(set.blendMode, 0u);
    EXPECT_TRUE(set.alpha && set.filter && set.zBuffer && set.zWrite);
    set.blendMode = 1;
    set.zBuffer = set.zWrite = false;
    set.stageStates[0][TSS_COLOROP] = TOP_SELECTARG1;
    Vesk3D::SetRenderStateSet(&set);
    EXPECT_EQ(RenderState(RS_DESTBLEND), uint32_t(BLEND_INVSRCALPHA));
    EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 1u);
    dev->GetTextureStageState(0, TSS_COLOROP, &v);
    EXPECT_EQ(v, uint32_t(TOP_SELECTARG1));
    dev->GetSamplerState(0, SAMP_MAGFILTER, &v);
    EXPECT_EQ(v, uint32_t(TEXF_LINEAR));
}

TEST_F(Vesk3DTest, FormatRequestsAndNames) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    struct Case {
        VESKFORMAT code;
        Format explicitFormat, expect;
    } cases[] = {
        {0, FMT_DXT5, FMT_DXT5}, {1, 0, FMT_D16},       {2, 0, FMT_D32},
        {3, 0, FMT_D24S8},    // the depth formats the device keeps
        {4, 0, FMT_UNKNOWN},  // no compressed textures
        {7, 0, FMT_X8R8G8B8},    {8, 0, FMT_X1R5G5B5},  {9, 0, FMT_A8R8G8B8},
        {11, 0, FMT_A8R8G8B8},   {12, 0, FMT_A8R8G8B8}, {13, 0, FMT_A4R4G4B4},
        {14, 0, FMT_A8R8G8B8},   {15, 0, FMT_A8R8G8B8}, {16, FMT_A8R8G8B8, FMT_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vesk3D::GetFormat(c.code, c.explicitFormat), c.expect) << c.code;

    char out[32] = {};
    EXPECT_STREQ(Vesk3D::GetFormatName(0, out), "UNKNOWN");
    EXPECT_STREQ(out, "UNKNOWN");
    EXPECT_STREQ(Vesk3D::GetFormatName(FMT_DXT1), "DXT1");
    EXPECT_STREQ(Vesk3D::GetFormatName(FMT_A16B16G16R16F), "A16B16G16R16F");
    EXPECT_STREQ(Vesk3D::GetFormatName(12345), "A16B16G16R16F");  // unknown: the last text stays
    // A buffer of the longest name's size takes it whole and nothing past it.
    char exact[sizeof "A16B16G16R16F"];
    EXPECT_STREQ(Vesk3D::GetFormatName(FMT_A16B16G16R16F, exact), "A16B16G16R16F");
    EXPECT_STREQ(exact, "A16B16G16R16F");
}

// Full screen keeps the 32-bit back buffer of windowed mode, and code 7 answers its format. A
// lock in between does not change the presented picture: a clear to 0xFF010203 (which a 16-bit
// buffer could not hold) is shown the same before and after one.
TEST_F(Vesk3DTest, FullScreenKeepsTheThirtyTwoBitBackBuffer) {
    ASSERT_TRUE(Vesk3D::Start(window_, false));
    EXPECT_EQ(Vesk3D::GetFormat(7, 0), FMT_X8R8G8B8);
    ASSERT_TRUE(Vesk3D::Clear(CLEAR_TARGET, 0xFF010203u, 1.0f, 0, nullptr));
    Vesk3D::Present();
    EXPECT_EQ(win::test::LastFrame().pixels[10 * 640 + 20], 0xFF010203u);
    void* bits;
    int pitch, w, h;
    Format f;
    ASSERT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &f, &w, &h));
    EXPECT_EQ(f, FMT_X8R8G8B8);
    EXPECT_EQ(pitch, w * 4);
    Vesk3D::UnlockBackBuffer();
    Vesk3D::Present();
    EXPECT_EQ(win::test::LastFrame().pixels[10 * 640 + 20], 0xFF010203u);
}

// Clear, present into the window, the back-buffer lock (twice), scenes and targets.
TEST_F(Vesk3DTest, ClearPresentLockScenesAndTargets) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    ASSERT_TRUE(Vesk3D::Clear(CLEAR_TARGET, 0xFF336699u, 1.0f, 0, nullptr));
    Vesk3D::Present();
    win::test::Frame frame = win::test::LastFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(frame.pixels[100 * 640 + 200], 0xFF336699u);
    EXPECT_EQ(BackBufferPixel(200, 100), 0xFF336699u);  // the back buffer keeps its picture
    // Without a depth surface a clear that names depth and stencil too still clears the target.
    ASSERT_TRUE(
        Vesk3D::Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF445566u, 1.0f, 0, nullptr));
    EXPECT_EQ(BackBufferPixel(200, 100), 0xFF445566u);

    void* bits = nullptr;
    int pitch = 0, w = 0, h = 0;
    Format f = 0;
    ASSERT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &f, &w, &h));
    EXPECT_EQ(f, FMT_X8R8G8B8);
    EXPECT_EQ(pitch, 640 * 4);
    void* bits2 = nullptr;
    int pitch2 = -1;
    EXPECT_TRUE(Vesk3D::LockBackBuffer(&bits2, &pitch2, nullptr, nullptr, nullptr));
    EXPECT_EQ(bits2, nullptr);  // already locked: nothing written
    EXPECT_EQ(pitch2, -1);
    Vesk3D::UnlockBackBuffer();

    EXPECT_TRUE(Vesk3D::BeginScene());
    EXPECT_TRUE(Vesk3D::BeginScene());
    Vesk3D::EndScene();
    EXPECT_EQ(Vesk3D::GetDevice()->BeginScene(), D3DERR_INVALIDCALL);  // still inside
    Vesk3D::EndScene();
    EXPECT_EQ(Vesk3D::GetDevice()->BeginScene(), D3D_OK);
    Vesk3D::GetDevice()->EndScene();

    auto* manager = new CDeviceObjectMgr(Vesk3D::GetDevice());
    auto* rt = new TargetObject(manager, "rt", 32, 16);
    ASSERT_TRUE(Vesk3D::SetRenderTarget(rt));
    Surface* current = nullptr;
    Vesk3D::GetDevice()->GetRenderTarget(0, &current);
    EXPECT_EQ(current, rt->Level());
    current->Release();
    Viewport vp;
    Vesk3D::GetDevice()->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 16u);
    EXPECT_EQ(RenderState(RS_ZENABLE), 0u);
    ASSERT_TRUE(Vesk3D::ResetRenderTarget());
    Vesk3D::GetDevice()->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 640u);
    // A current target that goes away leaves the back buffer as the target.
    ASSERT_TRUE(Vesk3D::SetRenderTarget(rt));
    rt->Release();
    Vesk3D::GetDevice()->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 640u);
    Vesk3D::GetDevice()->GetRenderTarget(0, &current);
    EXPECT_EQ(current->Width(), 640u);
    current->Release();
    manager->Release();

    Rect view{100, 100, 200, 200};
    Vesk3D::SetViewport(&view);
    Rect dst{50, 150, 150, 250}, src{0, 0, 200, 100};
    ASSERT_TRUE(Vesk3D::ClipToViewport(&dst, &src));
    EXPECT_EQ(dst.left, 100);
    EXPECT_EQ(dst.bottom, 200);
    EXPECT_EQ(src.left, 100);   // half the width cut off, at 2 source pixels a pixel
    EXPECT_EQ(src.bottom, 50);  // half the height cut off
    Rect outside{300, 300, 310, 310}, src2{0, 0, 10, 10};
    EXPECT_FALSE(Vesk3D::ClipToViewport(&outside, &src2));
    Vesk3D::SetViewport(nullptr);
}

// Lost, then not yet resettable (skipped frames, 10 ms sleeps), then reset with the states
// restored and the engine's refresh called.
TEST_F(Vesk3DTest, LostThenNotResetThenReset) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    Vesk3D::SetBlendMode(3);
    Device* dev = Vesk3D::GetDevice();
    ForceDeviceLoss(dev);
    GetTestHooks().holdLost = true;
    win::test::ClearSleeps();
    Vesk3D::Present();
    Vesk3D::Present();
    EXPECT_EQ(engine_stub::Get().refreshes, 0);
    std::vector<uint32_t> sleeps = win::test::Sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 10u), 2);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);

    GetTestHooks().holdLost = false;
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    Vesk3D::Present();
    EXPECT_EQ(engine_stub::Get().refreshes, 1);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(RenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));  // from the cache
    EXPECT_EQ(RenderState(RS_CULLMODE), uint32_t(CULL_NONE));
    EXPECT_TRUE(win::test::MessageBoxes().empty());
    Vesk3D::Clear(CLEAR_TARGET, 0xFF010203u, 1.0f, 0, nullptr);
    EXPECT_EQ(BackBufferPixel(5, 5), 0xFF010203u);  // the new back buffer is the target
}

// Device objects in the library's managers hear of the loss before the device's Reset and of
// the reset after it, module by module in the fixed order (textures before surfaces), whether
// the device was lost or the reset is forced by the screen-mode toggle.
TEST_F(Vesk3DTest, DeviceObjectsHearOfTheLossBeforeResetAndOfTheResetAfter) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    ASSERT_TRUE(VeskModules::Initialize());
    new TargetObject(VeskTexture::GetManager(), "texture", 8, 8);
    new TargetObject(VeskSurface::GetManager(), "surface", 8, 8);
    for (bool forced : {false, true}) {
        GetTestHooks().resetCalls = 0;
        TargetObject::log.clear();
        if (forced) {
            Vesk3D::ResetDevice(true);
        } else {
            ForceDeviceLoss(Vesk3D::GetDevice());
            Vesk3D::Present();
        }
        EXPECT_EQ(TargetObject::log, (std::vector<std::string>{
                                         "lost texture after 0 resets",
                                         "lost surface after 0 resets",
                                         "reset texture after 1 resets",
                                         "reset surface after 1 resets",
                                     }))
            << forced;
        // The objects let go of their default-pool textures in time: the Reset succeeded.
        EXPECT_TRUE(win::test::MessageBoxes().empty()) << forced;
        EXPECT_EQ(Vesk3D::GetDevice()->TestCooperativeLevel(), D3D_OK) << forced;
    }
    VeskModules::Finalize();
}

// After a reset the current target object, with its rebuilt surface, is the target again, and
// the viewport is the one set before the loss; a target that cannot be rebuilt gives way to the
// whole back buffer.
TEST_F(Vesk3DTest, ResetBindsTheCurrentTargetAndViewportAgain) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    ASSERT_TRUE(VeskModules::Initialize());
    Device* dev = Vesk3D::GetDevice();
    auto* target = new TargetObject(VeskTexture::GetManager(), "target", 32, 16);
    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    Rect view{4, 2, 20, 10};
    Vesk3D::SetViewport(&view);
    Surface* before = target->Level();
    before->AddRef();  // so that the rebuilt surface cannot reuse its address
    ForceDeviceLoss(dev);
    Vesk3D::Present();
    ASSERT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(target->Level(), before);
    before->Release();
    Surface* current = nullptr;
    dev->GetRenderTarget(0, &current);
    EXPECT_EQ(current, target->Level());
    current->Release();
    Viewport vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.X, 4u);
    EXPECT_EQ(vp.Y, 2u);
    EXPECT_EQ(vp.Width, 16u);
    EXPECT_EQ(vp.Height, 8u);
    Rect dst{0, 0, 32, 16}, src{0, 0, 32, 16};
    ASSERT_TRUE(Vesk3D::ClipToViewport(&dst, &src));  // the module's own record agrees
    EXPECT_EQ(dst.left, 4);
    EXPECT_EQ(dst.bottom, 10);

    // The next reset cannot build the target again: the back buffer takes its place.
    target->failBuild = true;
    Vesk3D::ResetDevice(true);
    dev->GetRenderTarget(0, &current);
    EXPECT_EQ(current->Width(), 640u);
    current->Release();
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 640u);
    EXPECT_EQ(vp.Height, 480u);
    VeskModules::Finalize();
}

// A failed Reset is reported and the cycle goes on; a later Present resets for real.
TEST_F(Vesk3DTest, FailingResetIsReportedAndRetried) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    Device* dev = Vesk3D::GetDevice();
    ForceDeviceLoss(dev);
    GetTestHooks().failReset = true;
    Vesk3D::Present();
    ASSERT_EQ(win::test::MessageBoxes().size(), 1u);
    EXPECT_EQ(win::test::MessageBoxes()[0].text, "デバイスの復帰に失敗");
    EXPECT_EQ(win::test::MessageBoxes()[0].caption, "ERROR");
    EXPECT_EQ(engine_stub::Get().refreshes, 1);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    GetTestHooks().failReset = false;
    Vesk3D::Present();
    EXPECT_EQ(engine_stub::Get().refreshes, 2);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    // A forced reset (the screen-mode toggle) runs even when nothing is lost.
    uint32_t before = dev->PresentCount();
    Vesk3D::ResetDevice(true);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    Vesk3D::Present();
    EXPECT_EQ(dev->PresentCount(), before + 1);
}

// ---- screenshots, read back by the codecs ----

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
};

Picture ReadPng(const std::string& path) {
    Picture p;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return p;
    p.width = int(img.width);
    p.height = int(img.height);
    for (size_t i = 0; i < buf.size(); i += 4)
        p.rgb.push_back(uint32_t(buf[i + 2]) << 16 | buf[i + 1] << 8 | buf[i]);
    return p;
}

Picture ReadJpeg(const std::string& path) {
    Picture p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return p;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    p.width = int(cinfo.output_width);
    p.height = int(cinfo.output_height);
    std::vector<uint8_t> row(size_t(p.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < p.width; ++x)
            p.rgb.push_back(uint32_t(row[x * 3]) << 16 | row[x * 3 + 1] << 8 | row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return p;
}

Picture ReadBmp(const std::string& path) {
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
    auto u32 = [&](size_t o) {
        return uint32_t(b[o]) | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
    };
    uint32_t offset = u32(10), bpp = uint32_t(b[28]) | b[29] << 8;
    p.width = int(u32(18));
    p.height = int(u32(22));
    uint32_t bytes = bpp / 8, stride = (uint32_t(p.width) * bytes + 3) & ~3u;
    p.rgb.resize(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            size_t o = offset + size_t(p.height - 1 - y) * stride + size_t(x) * bytes;
            p.rgb[size_t(y) * p.width + x] = uint32_t(b[o + 2]) << 16 | b[o + 1] << 8 | b[o];
        }
    return p;
}

TEST_F(Vesk3DTest, ScreenshotsInAllThreeFormats) {
    ASSERT_TRUE(Vesk3D::Start(window_, true));
    Vesk3D::Clear(CLEAR_TARGET, 0xFF2040C0u, 1.0f, 0, nullptr);
    Rect right{320, 0, 640, 480};
    Vesk3D::Clear(CLEAR_TARGET, 0xFFE0A010u, 1.0f, 0, &right);
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vesk3d-shots-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        uint32_t format;
        const char* name;
        Picture (*read)(const std::string&);
        int tolerance;
    } cases[] = {
        {0, "shot.bmp", ReadBmp, 0},
        {3, "shot.png", ReadPng, 0},
        {1, "shot.jpg", ReadJpeg, 6},
    };
    for (const Case& c : cases) {
        std::string path = (dir / c.name).string();
        std::ofstream(path) << "old";  // replaced whole
        ASSERT_TRUE(Vesk3D::SaveBackBuffer(path.c_str(), c.format)) << c.name;
        Picture p = c.read(path);
        ASSERT_EQ(p.width, 640) << c.name;
        ASSERT_EQ(p.height, 480) << c.name;
        auto near = [&](uint32_t got, uint32_t want) {
            for (int ch = 0; ch < 3; ++ch)
                if (std::abs(int(got >> (ch * 8) & 255) - int(want >> (ch * 8) & 255)) >
                    c.tolerance)
                    return false;
            return true;
        };
        EXPECT_TRUE(near(p.rgb[240 * 640 + 100], 0x2040C0u))
            << c.name << std::hex << " " << p.rgb[240 * 640 + 100];
        EXPECT_TRUE(near(p.rgb[10 * 640 + 600], 0xE0A010u))
            << c.name << std::hex << " " << p.rgb[10 * 640 + 600];
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
    EXPECT_FALSE(
        Vesk3D::SaveBackBuffer((dir / "shot.tga").string().c_str(), 2));  // not a format we write
    EXPECT_FALSE(Vesk3D::SaveBackBuffer((dir / "missing" / "shot.png").string().c_str(), 3));
    // Engine-form names: Shift-JIS, '\' separators, and a folder matched without regard to case.
    std::filesystem::create_directories(dir / u8"Shots");
    std::string engineName = dir.string() + "\\shots\\画面.png";
    ASSERT_TRUE(Vesk3D::SaveBackBuffer(engineName.c_str(), 3));
    EXPECT_EQ(ReadPng((dir / u8"Shots" / u8"画面.png").string()).width, 640);
    std::filesystem::remove_all(dir);
}

}  // namespace
