// Loads that fail in a whole title: the error keeps its own words and adds one line that says
// why (the decoder's reason, the limit that was passed), so a damaged or oversized picture, a
// file of no known kind, a broken Ogg Vorbis, MP3 or WAVE file, an Ogg Vorbis file without the
// module that reads it, a MIDI file on a machine without a sound font and a full sound table
// read differently.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/vesk_sound.h"
#include "platform/dshow/dshow_test.h"
#include "shared/path_resolver.h"
#include "tests/e2e/title_fixture.h"
#include "tests/platform/media_fixture.h"
#include "tests/support/sound_files.h"

namespace {

class FailureCause : public Title {
  protected:
    void TearDown() override {
        for (const std::string& f : files_) unlink(f.c_str());
        VeskSound::test::SetModulePath(nullptr);
        dshow::test::HideSoundFonts(false);
        Title::TearDown();
    }
    void Put(const std::string& name, const std::string& bytes) {
        files_.push_back(dir_ + "/" + name);
        std::ofstream(files_.back(), std::ios::binary) << bytes;
    }
    std::vector<std::string> files_;
};

// A 24-bit BMP header of the size given, with `pixels` bytes after it.
std::string Bmp(uint32_t width, uint32_t height, size_t pixels) {
    std::string b = "BM";
    Put32(b, uint32_t(54 + pixels));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, width);
    Put32(b, height);
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    return b + std::string(pixels, '\x40');
}

TEST_F(FailureCause, FailedLoadsSayWhy) {
    VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
    Put("wide.bmp", Bmp(20000, 1, 60000));
    Put("short.bmp", Bmp(4, 4, 10));
    Put("text.bmp", "not a picture at all");
    Put("good.ogg", EncodeOgg(4410, 0.5f));
    std::string broken = EncodeOgg(4410, 0.5f);
    for (size_t i = broken.size() / 3; i < broken.size(); ++i) broken[i] = char(i * 7);
    Put("broken.ogg", broken);
    Put("note.mid", media_fixture::OneNoteMidi());
    // An MPEG audio frame header with nothing of a frame after it; a WAVE header whose format
    // block is all zeros.
    Put("broken.mp3", "\xFF\xFB" + std::string(100, '\x13'));
    Put("broken.wav", std::string("RIFF$\0\0\0WAVEfmt ", 16) + std::string(20, '\0'));
    dshow::test::HideSoundFonts(true);
    const struct {
        const char* line;
        const char* file;
        const char* cause;
        const char* module = QV_ORSEL_MODULE;  // the sound library module the run loads
    } cases[] = {
        {"layer \"a\", 0, \"wide.bmp\"", "wide.bmp",
         "画像の大きさ 20000 x 1 が上限 (一辺 16384 画素、合わせて 67108864 画素) を超えています"},
        {"layer \"b\", 0, \"short.bmp\"", "short.bmp", "BMP の画像のデータが壊れています"},
        {"layer \"c\", 0, \"text.bmp\"", "text.bmp",
         "画像の形式 (BMP、PNG、JPEG、TGA、DDS) のどれでもありません"},
        {"sound \"d\", \"broken.ogg\"", "broken.ogg", "Ogg Vorbis"},
        {"sound \"e\", \"note.mid\"", "note.mid",
         "MIDI を鳴らす音色ファイル (General MIDI のサウンドフォント) が見つかりません"},
        {"sound \"f\", \"broken.mp3\"", "broken.mp3",
         "音声や動画の形式として読めません (FFmpeg : "},
        {"sound \"g\", \"broken.wav\"", "broken.wav",
         "音声や動画の形式として読めません (FFmpeg : "},
    };
    // One title for each (the failure ends it), so that the release engine, which always stops
    // at a failure, runs each load as the development engine does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        VeskSound::test::SetModulePath(c.module);
        Run(std::string("create_window\n") + c.line + "\nend\n");
        // The message names the file by its full path.
        const std::string said = std::string(c.file) +
                                 "\" 指定した名前が間違っている可能性があります\r\n"
                                 "間違っていない場合は内部エラーです\r\n原因 : ";
        const size_t at = log_.find(said);
        ASSERT_NE(at, std::string::npos) << log_;
        EXPECT_EQ(log_.compare(at + said.size(), std::strlen(c.cause), c.cause), 0)
            << log_.substr(at + said.size(), 200);
        // The cause is the whole story: no internal error of the load goes with it.
        EXPECT_EQ(log_.find("内部エラー :"), std::string::npos) << log_;
    }
    VeskSound::test::SetModulePath(QV_ORSEL_MODULE);

    // The sound table holds 64 sounds: the 65th is refused.
    std::string script = "create_window\n";
    for (int i = 0; i < 65; ++i) script += "sound \"s" + std::to_string(i) + "\", \"good.ogg\"\n";
    Run(script + "end\n");
    EXPECT_NE(log_.find("good.ogg\" 指定した名前が間違っている可能性があります\r\n"
                        "間違っていない場合は内部エラーです\r\n"
                        "原因 : サウンドは同時に 64 個までしか作れません"),
              std::string::npos)
        << log_;
}

// A sound or movie of an ending no engine takes (capitals too, as the script wrote it) is refused
// with the ending and the accepted ones, and an Ogg Vorbis file without its sound module says
// which module was looked for where.
TEST_F(FailureCause, RefusedEndingsAndAMissingModuleSayWhy) {
    Put("a.WAV", std::string(64, 'w'));
    Put("m.AVI", std::string(64, 'm'));
    Put("good.ogg", EncodeOgg(4410, 0.5f));
    const std::string gone = dir_ + "/gone/libOrsel.so";
    std::string goneShown;
    ASSERT_TRUE(QVPath::ToEnginePath(gone, &goneShown));
    const struct {
        const char* line;
        std::string module;
        std::string said;
    } cases[] = {
        {"sound \"a\", \"a.WAV\"", QV_ORSEL_MODULE,
         "a.WAV\" は対応していません\r\n拡張子 \"WAV\" のサウンドは使えません。使える拡張子は wav "
         "ogg "
         "mid mp3 wma mpa です (大文字と小文字を区別します)\r\n"},
        {"movie \"m\", \"m.AVI\"", QV_ORSEL_MODULE,
         "m.AVI\" "
         "指定した名前が間違っている可能性があります\r\n間違っていない場合は内部エラーです\r\n"
         "原因 : 拡張子 \"AVI\" のムービーは使えません。使える拡張子は avi mpg mpeg mpv dat mov "
         "wmv "
         "です (大文字と小文字を区別します)\r\n"},
        {"sound \"b\", \"good.ogg\"", gone,
         "good.ogg\" 指定した名前が間違っている可能性があります\r\n間違っていない場合は内部エラーで"
         "す\r\n原因 : Ogg Vorbis を再生するサウンドモジュール \"" +
             goneShown + "\" が見つかりません\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        VeskSound::test::SetModulePath(c.module.c_str());
        Run(std::string("create_window\n") + c.line + "\nend\n");
        EXPECT_NE(log_.find(c.said), std::string::npos) << log_;
    }
}

// A layer made from a size is held to the limit of a picture file, in the same words; one within
// it is made and shown.
TEST_F(FailureCause, PicturesMadeFromASizeKeepTheFileLimit) {
    const struct {
        const char* script;
        const char* size;  // as refused; null: made
    } cases[] = {
        {"create_window\nlayer \"a\", 0, 30000, 30000\nend\n", "30000 x 30000"},
        {"create_window\nlayer \"a\", 0, 16385, 1\nend\n", "16385 x 1"},
        {"create_window\nlayer \"a\", 0, 8193, 8193\nend\n", "8193 x 8193"},
        {"create_window\nlayer \"a\", 0, 16384, 16\nlayer_show \"a\", \"left\"\nend\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Run(c.script);
        const std::string refused =
            std::string("画像の大きさ ") + (c.size ? c.size : "") +
            " が上限 (一辺 16384 画素、合わせて 67108864 画素) を超えています";
        EXPECT_EQ(log_.find(refused) != std::string::npos, c.size != nullptr) << log_;
        EXPECT_EQ(log_.find("エラー") != std::string::npos, c.size != nullptr) << log_;
    }
}

}  // namespace
