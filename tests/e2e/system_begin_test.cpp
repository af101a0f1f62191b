// The system object's main-phase set-up on a started library: the screen's render texture, its
// size, and its release at shut-down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_texture.h"
#include "platform/win/win_test.h"

namespace {

class SystemBegin : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        win::test::UseVirtualClock();
        GetReportFlags() = QVReportFlags{};
        Vesk::App() = Vesk::Application{};
        title_ = "system-begin-" + std::to_string(getpid());
        Vesk::SetTitle(title_.c_str());
    }
    void TearDown() override {
        Vesk::Finalize();
        Vesk3D::Finalize();
        win::HWND window = Vesk::GetWindowHandle();
        if (win::IsWindow(window)) win::DestroyWindow(window);
        win::UnregisterClass(Vesk::App().name, nullptr);
        QVSystem::State() = QVSystemState{};
        win::test::Reset();
    }
    // Starts the library for a window of that size and runs Begin.
    void Begin(int32_t width, int32_t height) {
        Vesk::SetScreenInfo(0, 0, width, height, true);
        ASSERT_TRUE(Vesk::Init());
        win::test::AnswerMessageBoxes(0);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk::Start());
        QVSystem::State() = QVSystemState{};
        QVSystem::State().width = width;
        QVSystem::State().height = height;
        ASSERT_TRUE(QVSystem::Begin());
    }
    std::string title_;
};

// Each side is the smallest power of two that holds the window's; the texture is a render
// target in the display format, and shut-down gives up the system object's reference.
TEST_F(SystemBegin, RenderTextureHoldsTheWindowInPowersOfTwo) {
    Begin(800, 600);
    CTexture* texture = QVSystem::State().renderTexture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(VeskTexture::GetWidth(texture), 1024u);
    EXPECT_EQ(VeskTexture::GetHeight(texture), 1024u);
    EXPECT_EQ(texture->GetKind(), CTexture::kRenderTarget);
    EXPECT_EQ(texture->GetFormat(), d3d::FMT_X8R8G8B8);
    EXPECT_EQ(texture->GetRefCount(), 1);
    VeskTexture::AddRef(texture);
    SystemShutdown(false);
    EXPECT_EQ(QVSystem::State().renderTexture, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1);  // only the test's own reference is left
    VeskTexture::Release(texture);
}

}  // namespace
