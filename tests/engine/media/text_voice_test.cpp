// The voice of the text command: loaded into "0voice", played once through the null audio
// device and kept with the passage in the text log.
#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/widgets/input.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_texture.h"
#include "platform/gdi/gdi_test.h"
#include "tests/engine/media/sound_run_fixture.h"

namespace {

class TextVoice : public SoundRun {
  protected:
    void SetUp() override {
        SoundRun::SetUp();
        // The text's glyphs go into textures: the device on the sound fixture's window.
        Vesk::SetScreenInfo(0, 0, 64, 48, true);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(Vesk::App().window, true));
        ASSERT_TRUE(VeskTexture::Initialize());
        ASSERT_TRUE(VeskSimple::Initialize());
        ASSERT_TRUE(VeskSprite2D::Initialize());
        gdi::test::UseFakeGlyphs();
        ASSERT_TRUE(VeskFont::Initialize());
        ASSERT_TRUE(VeskFontSprite2D::Initialize());
        QVText::InitDefaultStyle();
        QVInput::Init();
        ASSERT_TRUE(QVText::Create("0text", 1000, true, false, &text_));
        ASSERT_TRUE(QVSound::CreateFromFile(nullptr, "0voice", 0));
        QVTextLog::Data() = QVTextLog::State{};
        Write("text.ogg", "not a sound at all");
    }
    void TearDown() override {
        QVTextLog::Data() = QVTextLog::State{};
        QVText::ReleaseAll(false);
        QVText::ReleaseDefaultFont();
        VeskFontSprite2D::Finalize();
        VeskFont::Finalize();
        gdi::test::UseRealGlyphs();
        VeskSprite2D::Finalize();
        VeskSimple::Finalize();
        VeskTexture::Finalize();
        Vesk3D::Finalize();
        SoundRun::TearDown();
    }
    QVTextLayer* text_ = nullptr;
};

// Each form of options that names a voice: it plays, and the log keeps it as written.
TEST_F(TextVoice, AVoicePlaysOnceAndIsLogged) {
    const char* lines[] = {
        "text \"吾輩は猫である\", \"short.ogg\"\n",
        "text \"名前はまだ無い\", wait, \"short.ogg\"\n",
        "text \"どこで生れたか\", 10, 20, \"short.ogg\"\n",
        "text \"とんと見当がつかぬ\", 10, 20, next, \"short.ogg\"\n",
    };
    size_t logged = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(Run(line)) << Log();
        EXPECT_EQ(State("0voice"), "play");
        ASSERT_EQ(QVTextLog::Data().entries.size(), ++logged);
        EXPECT_EQ(QVTextLog::Data().entries.back().voice, "short.ogg");
        Frames(16);
        EXPECT_EQ(State("0voice"), "stop");
    }
    // A push mode alone is no voice: the last voice stays loaded but does not play again.
    ASSERT_TRUE(Run("text \"あ\", wait\n")) << Log();
    EXPECT_EQ(State("0voice"), "stop");
    EXPECT_EQ(QVTextLog::Data().entries.back().voice, "");
}

// A file that is not a sound: taken as a push mode where one may stand, else the voice message.
TEST_F(TextVoice, AFileThatIsNotASound) {
    EXPECT_FALSE(Run("text \"あ\", \"text.ogg\"\n"));
    EXPECT_TRUE(Logged("\"text.ogg\" 不明な識別子です\n")) << Log();
    GetReportFlags() = QVReportFlags{};
    QVCommand::ResetReader();
    EXPECT_FALSE(Run("text \"あ\", wait, \"text.ogg\"\n"));
    EXPECT_TRUE(Logged("\"text.ogg\" 音声に使用できないファイルの可能性があります\n")) << Log();
    EXPECT_TRUE(QVTextLog::Data().entries.empty());
}

// Once "0voice" is released (clear_sound), every text line fails before it reads anything.
TEST_F(TextVoice, TheReleasedVoice) {
    ASSERT_TRUE(Run("clear_sound\n")) << Log();
    EXPECT_FALSE(Run("text \"あ\"\n"));
    EXPECT_TRUE(Logged("テキスト用音声が削除されています\n")) << Log();
    EXPECT_TRUE(QVTextLog::Data().entries.empty());
}

}  // namespace
