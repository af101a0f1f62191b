// Whole titles written by new authors from the docs alone, played by themselves to their end:
// scenes, text with ruby and click-waits, a menu bar, choices while time events run, save, load
// and a global save. Their scripts lie in titles/ (UTF-8, made Shift-JIS here); their pictures
// and sounds are made by the test. The release runner plays the same runs converted.
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/vesk_sound.h"
#include "tests/e2e/title_fixture.h"
#include "tests/platform/media_fixture.h"
#include "tests/support/bmp_write.h"
#include "tests/support/golden_png.h"
#include "tests/support/sound_files.h"

namespace {

const std::string kTitles = QV_E2E_GOLDEN_DIR "/../titles/";

// The Shift-JIS form of a UTF-8 text; empty when a character has none.
std::string ToCp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return "";
    out.resize(out.size() - outLeft);
    return out;
}

struct Picture {
    const char* name;
    int width, height;
};

class StoryTitle : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
    }
    void TearDown() override {
        VeskSound::test::SetModulePath(nullptr);
        Title::TearDown();
    }
    // The title's files go at the end with whatever else it wrote (Title::TearDown).
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
    // A picture of its own colours for each name (the title's look does not matter, only that
    // each layer shows something the screenshots tell apart).
    void Pictures(const std::vector<Picture>& pictures) {
        uint32_t seed = 0x3a5f21;
        for (const Picture& p : pictures) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t base = seed & 0xFFFFFF;
            auto pixel = [base](int x, int y) {
                return (base + uint32_t(x) * 0x010203u + uint32_t(y) * 0x030102u) & 0xFFFFFF;
            };
            const std::string path = dir_ + "/" + p.name;
            if (std::string(p.name).ends_with(".png")) {
                golden::ColourPicture c{p.width, p.height, {}};
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x) {
                        const uint32_t v = pixel(x, y);
                        c.rgb.push_back(uint8_t(v >> 16));
                        c.rgb.push_back(uint8_t(v >> 8));
                        c.rgb.push_back(uint8_t(v));
                    }
                ASSERT_TRUE(golden::Write(path, c)) << path;
            } else {
                bmp_files::WriteBmp(path, p.width, p.height, pixel);
            }
        }
    }
    // A tone of `seconds` for each name.
    void Waves(const std::vector<const char*>& names, double seconds) {
        for (const char* n : names)
            Put(n, media_fixture::SineWave(uint32_t(44100 * seconds), 0.2f));
    }
    // The title's script `from` (UTF-8, lines ending in ";") written as its Shift-JIS `to`.
    void Script(const std::string& from, const std::string& to) {
        const std::string text = ToCp932(ReadAll(kTitles + from));
        ASSERT_FALSE(text.empty()) << from;
        Put(to, text);
    }
    // Runs the title whose scripts the test has put beside the program.
    uint32_t Play() {
        const std::string main = ReadAll(dir_ + "/main.txt");
        return Run(
            "", [&] { std::ofstream(dir_ + "/main.txt", std::ios::binary) << main; }, false);
    }
    bool Shot(const char* name) const { return std::filesystem::exists(dir_ + "/" + name); }
};

// Two scenes, a choice while two time events run (one of them presses the keys), a save made
// in a time event's function, a load back to the choice and a global save at the end.
TEST_F(StoryTitle, StarStationPlaysToItsEnd) {
    Pictures({{"bg1.png", 640, 480},
              {"bg2.bmp", 640, 480},
              {"title.bmp", 640, 480},
              {"btn_off.bmp", 160, 48},
              {"btn_point.bmp", 160, 48},
              {"btn_on.bmp", 160, 48},
              {"chara.bmp", 128, 256}});
    Put("bgm.ogg", EncodeOgg(44100, 0.3f));
    Waves({"click.wav"}, 0.15);
    Waves({"voice.wav"}, 0.5);
    Put("auto.flag", "");
    Script("star_station/main.txt", "main.txt");
    EXPECT_EQ(Play(), 0u) << log_;
    for (const char* shot :
         {"shot01_title.png", "shot02_fading.png", "shot03_ruby.png", "shot04_clickwaits.png",
          "shot05_vertical.png", "shot06_select.png", "shot07_result.png"})
        EXPECT_TRUE(Shot(shot)) << shot << "\n" << log_;
    // The first pass takes the first road, the pass after the load the second.
    EXPECT_NE(log_.find("結果 road 2 first 1 "), std::string::npos) << log_;
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
}

// A title menu, a story in a second script reached by jump, a gallery of the endings seen, save
// slots and a global save. The first run sees both endings; the second starts from its global
// save, and the gallery's button function (a wait in it) is started by a key that a time
// event's function presses.
TEST_F(StoryTitle, UmibePlaysToItsEndTwiceWithItsGlobalSave) {
    std::vector<Picture> pictures;
    for (const char* n : {"bg_title.bmp", "bg_sea.bmp", "bg_night.bmp", "end1.bmp", "end2.bmp"})
        pictures.push_back({n, 640, 480});
    for (const char* n : {"thumb1.bmp", "thumb2.bmp", "thumb_lock.bmp", "thumb1_pt.bmp",
                          "thumb2_pt.bmp", "thumb_lock_pt.bmp"})
        pictures.push_back({n, 200, 150});
    for (const char* n : {"btn_off.bmp", "btn_pt.bmp", "btn_on.bmp"})
        pictures.push_back({n, 200, 44});
    for (const char* n : {"frame_off.bmp", "frame_pt.bmp", "frame_on.bmp"})
        pictures.push_back({n, 208, 158});
    pictures.insert(pictures.end(), {{"bar_back.bmp", 200, 12},
                                     {"bar_fill.bmp", 200, 12},
                                     {"bar_knob.bmp", 12, 20},
                                     {"chara.bmp", 160, 300}});
    Pictures(pictures);
    Waves({"bgm_title.wav", "bgm_sea.wav", "bgm_night.wav"}, 2.0);
    Waves({"se_page.wav", "voice1.wav", "voice2.wav", "voice3.wav"}, 0.3);
    Put("demo.flag", "");
    Script("umibe/main.txt", "main.txt");
    Script("umibe/story.txt", "story.txt");
    EXPECT_EQ(Play(), 0u) << log_;
    EXPECT_NE(log_.find("見たエンディング 1=1 2=1"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    ASSERT_TRUE(std::filesystem::exists(dir_ + "/global.sav"));
    EXPECT_EQ(Play(), 0u) << log_;
    EXPECT_NE(log_.find("起動: 見たエンディング 1=1 2=1"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
}

}  // namespace
