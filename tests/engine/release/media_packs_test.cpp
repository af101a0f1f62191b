// Pictures, sounds and movies of a title packed by the converter's own writer and made from the
// packs by the release engine: the same pixels, decoded samples and movie pictures as the files
// they were packed from; names the pack lacks, and packs that are missing, cut or replaced after
// the scan, fail cleanly or fall back on the file as they should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/qk_system.h"
#include "engine/display/layer.h"
#include "engine/display/texture.h"
#include "engine/media/movie.h"
#include "engine/media/sound.h"
#include "engine/release/object_pack.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_media.h"
#include "library/core/vesk_sound.h"
#include "library/core/vesk_texture.h"
#include "library/core/vesk_vmr9.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"
#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "tests/platform/media_fixture.h"
#include "tests/platform/movie_fixture.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
namespace mf = media_fixture;
namespace mv = movie_fixture;

namespace {

constexpr int W = 64, H = 48;
constexpr int64_t kTicks = 44100;
constexpr uint32_t kToneFrames = 22050;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Spill(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The pixels of a library texture, with its size.
struct Pixels {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    bool operator==(const Pixels&) const = default;
};
Pixels Read(VTEXTURE t) {
    Pixels p;
    void* bits = nullptr;
    int32_t pitch = 0;
    d3d::Format f = 0;
    if (!t || !VeskTexture::Lock(t, &bits, &pitch, &f, &p.width, &p.height, nullptr)) return p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.argb.push_back(*reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(bits) +
                                                                y * pitch + x * 4));
    VeskTexture::Unlock(t, false);
    return p;
}

// One picture of an ffmpeg test source.
bool MakePicture(const char* out, const char* source, const char* options) {
    const std::string cmd = std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i ") +
                            source + " -frames:v 1 " + options + " " + out +
                            " </dev/null >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && fs::exists(out);
}

class MediaPacks : public ::testing::Test {
  protected:
    // The media files and the packs the converter made of them, once for every test (each
    // works on a copy of its own).
    static void SetUpTestSuite() {
        title_ = MakeTempFolder("qv_media_title_");
        ASSERT_FALSE(title_.empty());
        const fs::path old = fs::current_path();
        fs::current_path(title_);
        for (const char* sub : {"img", "snd", "mov"}) fs::create_directory(sub);
        ASSERT_TRUE(MakePicture("img/a.png", "testsrc=size=40x30", "-pix_fmt rgb24"));
        ASSERT_TRUE(MakePicture("img/b.bmp", "testsrc2=size=33x17", "-pix_fmt bgr24"));
        ASSERT_TRUE(MakePicture("img/c.jpg", "testsrc=size=24x16", "-q:v 3"));
        Spill("snd/tone.wav", mf::SineWave(kToneFrames, 0.5f));
        ASSERT_TRUE(mf::Convert("snd/tone.wav", "snd/tone.mp3", "-c:a libmp3lame -b:a 192k"));
        Spill("snd/tone.ogg", EncodeOgg(kToneFrames, 0.5f));
        Spill("snd/quiet.mpa", "not read by anything");
        ASSERT_TRUE(mv::MakeMovie("mov/m.avi", 30, "-c:v mjpeg -q:v 2", "-c:a pcm_s16le"));
        fs::current_path(old);
    }
    static void TearDownTestSuite() { fs::remove_all(title_); }

    void SetUp() override {
        win::test::Reset();
        win::test::UseVirtualClock(kTicks, 0);
        oldCwd_ = fs::current_path();
        dir_ = MakeTempFolder("qv_media_packs_");
        ASSERT_FALSE(dir_.empty());
        fs::current_path(dir_);
        ASSERT_TRUE(QVPath::CurrentDirectory(&engineDir_));
        Vesk::App() = Vesk::Application{};
        Vesk::SetTitle("release-media-packs-test");
        Vesk::SetScreenInfo(0, 0, W, H, true);
        ASSERT_TRUE(Vesk::Init());
        d3d::ResetTestHooks();
        win::test::AnswerMessageBoxes(0);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(Vesk::GetWindowHandle(), true));
        ASSERT_TRUE(VeskTexture::Initialize());
        std::snprintf(Vesk::App().baseDirectory, sizeof Vesk::App().baseDirectory, "%s",
                      engineDir_.c_str());
        ASSERT_TRUE(VeskFile::Initialize());
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        ASSERT_TRUE(VeskSound::Initialize());
        ASSERT_TRUE(VeskMedia::Initialize());
        ASSERT_TRUE(VeskVMR9::Initialize());
        QVSystem::State().frameRate = 60;
        GetReportFlags() = QVReportFlags{};

        // The packs name their files by full path, so each copy is packed where it lies.
        fs::copy(title_, dir_, fs::copy_options::recursive);
        QKSystem::SetOutput([](std::string_view) {});
        const char* argv[] = {"QVConverter", "-s"};
        QKSystem::Run(2, argv, false);
        QKSystem::SetOutput(nullptr);
        for (const char* pack : {"image.qvo", "audio.qvo", "movie.qvo"})
            ASSERT_TRUE(fs::exists(pack)) << pack;
        Scan();
    }
    void TearDown() override {
        QVScriptList::SetBaseDirectory("");
        QVSound::ReleaseAll(false);
        QVMovie::ReleaseAll(false);
        QVLayer::ReleaseAll(false);
        for (uint32_t k = 0; k < kPackKinds; ++k) ClosePack(static_cast<QVPackKind>(k));
        VeskVMR9::Finalize();
        VeskMedia::Finalize();
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
        VeskSound::Finalize();
        VeskSound::test::SetModulePath(nullptr);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        VeskFile::Finalize();
        VeskTexture::Finalize();
        Vesk3D::Finalize();
        d3d::ResetTestHooks();
        Vesk::App().started = true;
        Vesk::Finalize();
        win::test::Reset();
        fs::current_path(oldCwd_);
        fs::remove_all(dir_);
    }

    void Scan() {
        for (uint32_t k = 0; k < kPackKinds; ++k) ClosePack(static_cast<QVPackKind>(k));
        ScanObjectPacks();  // no script object: false, the media packs are read all the same
        GetReportFlags() = QVReportFlags{};
    }
    // The key a script's name under the title's folder is looked up by (as the release path
    // join makes it).
    std::string Key(const char* name) {
        std::string path = engineDir_ + "\\" + name;
        for (char& c : path) c = c == '/' ? '\\' : c;
        return LowerPackName(path);
    }
    // A sound defined from its key and played once; nullptr when it could not be made.
    QVSound* PlaySound(const char* name) {
        QVSoundEntry e;
        const bool ok = QVSound::CreateFromFile(Key(name).c_str(), name, 0, &e);
        if (!ok) return nullptr;
        e->second.Play(1);
        return &e->second;
    }
    static std::vector<float> Pull(uint32_t frames) {
        VeskSound::test::WaitCued();
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(dsound::test::PullFrames(out.data(), frames));
        return out;
    }

    // What the movie shows, present by present, while the clock runs on.
    static std::vector<std::vector<uint32_t>> Watch(VMOVIE movie) {
        std::vector<std::vector<uint32_t>> shown;
        const std::vector<uint32_t> scene(size_t(W) * H, 0xFF102030u);
        EXPECT_TRUE(VeskVMR9::Play(movie));
        for (int step = 0; step < 20; ++step) {
            VeskVMR9::test::WaitCued(movie);
            win::test::AdvanceClock(kTicks / 20);
            VeskVMR9::test::WaitCued(movie);
            EXPECT_TRUE(win::PresentFrame(Vesk::GetWindowHandle(), scene.data(), W, H, W * 4));
            shown.push_back(win::test::LastFrame().pixels);
        }
        return shown;
    }

    std::string dir_, engineDir_;
    fs::path oldCwd_;
    static inline std::string title_;
};

// Each picture made from its pack entry has the pixels of its file, through the library and
// through a layer; the colour key is applied alike.
TEST_F(MediaPacks, PicturesHaveThePixelsOfTheirFiles) {
    for (const char* name : {"img\\a.png", "img/b.bmp", "IMG\\C.JPG"}) {
        SCOPED_TRACE(name);
        const std::string key = Key(name);
        ASSERT_NE(GetPack(kPackImage).index.find(key), GetPack(kPackImage).index.end()) << key;
        std::string path = name;
        for (char& c : path) c = c == '\\' ? '/' : char(std::tolower(c));
        for (uint32_t colorKey : {0u, 0xFF000000u}) {
            VTEXTURE packed = CreateTextureFromPack(key.c_str(), kEngineFormat, colorKey);
            VTEXTURE file = VeskTexture::CreateFromFile(path.c_str(), kEngineFormat, colorKey);
            const Pixels p = Read(packed);
            EXPECT_GT(p.width, 0);
            EXPECT_TRUE(p == Read(file));
            VeskTexture::Release(packed);
            VeskTexture::Release(file);
        }
    }
    QVLayerHandle h;
    ASSERT_TRUE(QVLayer::CreateFromFile(h, "bg", Key("img\\a.png").c_str(), 0, nullptr, 0, 0));
    EXPECT_EQ(h->second->imageWidth, 40);
    EXPECT_EQ(h->second->imageHeight, 30);
    EXPECT_FALSE(GetReportFlags().error_seen);
}

// Sounds made from their pack entries play the samples of their files: a media graph over the
// block (wav, mp3) or the sound library over it (ogg), the block kept by the record; two sounds
// of one entry are two players with two blocks; an "mpa" has no player and keeps no block.
TEST_F(MediaPacks, SoundsPlayTheSamplesOfTheirFiles) {
    for (const char* name : {"snd\\tone.wav", "snd\\tone.mp3", "snd\\tone.ogg"}) {
        SCOPED_TRACE(name);
        const bool ogg = std::string(name).ends_with("ogg");
        QVSound* packed = PlaySound(name);
        ASSERT_NE(packed, nullptr);
        EXPECT_NE(packed->memory, nullptr);
        EXPECT_EQ(packed->fileName, Key(name));
        if (!ogg) VeskMedia::test::WaitCued(packed->media);
        const std::vector<float> fromPack = Pull(kToneFrames / 2);
        QVSoundEntry e;
        ASSERT_TRUE(SearchSound(name, e));
        QVSound::Delete(e);

        std::string path = name;
        path[3] = '/';
        std::vector<float> fromFile;
        if (ogg) {
            const VSOUND s = VeskSound::CreateFromFile(path.c_str(), 0, true, false, 1);
            ASSERT_NE(s, VSOUND_NONE);
            VeskSound::Play(s, 0);
            fromFile = Pull(kToneFrames / 2);
            VeskSound::Release(s);
        } else {
            const VMEDIA m = VeskMedia::CreateFromAudio(path.c_str(), false);
            ASSERT_NE(m, VMEDIA_NONE);
            VeskMedia::Play(m, false);
            VeskMedia::test::WaitCued(m);
            fromFile = Pull(kToneFrames / 2);
            VeskMedia::Release(m);
        }
        double energy = 0;
        for (float v : fromFile) energy += double(v) * v;
        EXPECT_GT(energy, 100.0);
        EXPECT_EQ(fromPack, fromFile);
    }
    QVSound* a = PlaySound("snd\\tone.wav");
    ASSERT_NE(a, nullptr);
    QVSoundEntry e;
    ASSERT_TRUE(QVSound::CreateFromFile(Key("snd\\tone.wav").c_str(), "again", 0, &e));
    EXPECT_NE(e->second.media, a->media);
    EXPECT_NE(e->second.memory, a->memory);
    ASSERT_TRUE(QVSound::CreateFromFile(Key("snd\\quiet.mpa").c_str(), "mpa", 0, &e));
    EXPECT_EQ(e->second.player, kSoundPlayerNone);
    EXPECT_EQ(e->second.memory, nullptr);
    EXPECT_FALSE(GetReportFlags().error_seen);
}

// A movie made from its pack entry shows the pictures of its file; releasing it takes its
// picture off before the block goes.
TEST_F(MediaPacks, AMovieShowsThePicturesOfItsFile) {
    ASSERT_TRUE(QVMovie::CreateFromFile(Key("mov\\m.avi").c_str(), "m", 0, 0, W, H));
    QVMovie::Table::iterator it;
    ASSERT_TRUE(QVMovie::Find("m", it));
    EXPECT_NE(it->second.memoryBlock, nullptr);
    const auto fromPack = Watch(it->second.movie);
    QVMovie::Release(it);
    EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);

    const VMOVIE file = VeskVMR9::CreateFromFile("mov/m.avi", 0, 0, W, H);
    ASSERT_NE(file, VMOVIE_NONE);
    const auto fromFile = Watch(file);
    VeskVMR9::Release(file);
    ASSERT_EQ(fromPack.size(), fromFile.size());
    for (size_t i = 0; i < fromFile.size(); ++i) {
        ASSERT_NE(mv::FrameOf(fromFile[i][5 * W + 5]), -1) << i;
        ASSERT_EQ(fromPack[i], fromFile[i]) << i;
    }
    EXPECT_FALSE(GetReportFlags().error_seen);
}

// A name the pack lacks is made from the file of that name: a media-graph sound and a movie
// play from disk, an ogg fails (its player reads blocks only), and a picture that is nowhere
// fails; each failure is reported and leaves no player, thread or block behind.
TEST_F(MediaPacks, NamesThePackLacksComeFromTheirFiles) {
    Spill("snd/extra.wav", mf::SineWave(kToneFrames, 0.5f));
    Spill("snd/extra.ogg", EncodeOgg(kToneFrames, 0.5f));
    fs::copy_file("mov/m.avi", "mov/extra.avi");
    QVSound* wav = PlaySound("snd\\extra.wav");
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->memory, nullptr);
    EXPECT_NE(wav->media, VMEDIA_NONE);
    ASSERT_TRUE(QVMovie::CreateFromFile(Key("mov\\extra.avi").c_str(), "m", 0, 0, W, H));
    QVMovie::Table::iterator it;
    ASSERT_TRUE(QVMovie::Find("m", it));
    EXPECT_EQ(it->second.memoryBlock, nullptr);
    EXPECT_NE(it->second.movie, VMOVIE_NONE);
    EXPECT_FALSE(GetReportFlags().error_seen);

    EXPECT_EQ(PlaySound("snd\\extra.ogg"), nullptr);
    EXPECT_TRUE(GetReportFlags().error_seen);
    GetReportFlags() = QVReportFlags{};
    EXPECT_EQ(CreateTextureFromPack(Key("img\\none.png").c_str(), kEngineFormat, 0), nullptr);
    EXPECT_TRUE(GetReportFlags().error_seen);
    QVLayerHandle h;
    EXPECT_FALSE(
        QVLayer::CreateFromFile(h, "none", Key("img\\none.png").c_str(), 0, nullptr, 0, 0));
    EXPECT_FALSE(QVLayer::Search("none", h));
}

// A title converted in one folder runs in another: a name the pack lacks that lies under the
// folder it was converted in is read under the same relative name in the folder the title runs
// in (whatever the letters' case there), and the record keeps the script's key; a name outside
// that folder is read as named and, being on no disk here, fails.
TEST_F(MediaPacks, NamesThePackLacksAreReadWhereTheTitleRuns) {
    const std::string converted = "c:\\author\\title\\";
    QVScriptList::SetBaseDirectory(converted);
    fs::copy_file("img/a.png", "img/Late.PNG");
    Spill("snd/late.wav", mf::SineWave(kToneFrames, 0.5f));
    fs::copy_file("mov/m.avi", "mov/LATE.avi");
    enum Kind { kPicture, kSound, kMovie };
    struct Case {
        Kind kind;
        std::string key;
        bool made;
    } const cases[] = {
        {kPicture, converted + "img\\late.png", true},
        {kSound, converted + "snd\\late.wav", true},
        {kMovie, converted + "mov\\late.avi", true},
        {kPicture, "d:\\other\\img\\late.png", false},
        {kSound, "d:\\other\\snd\\late.wav", false},
        {kMovie, "d:\\other\\mov\\late.avi", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GetReportFlags() = QVReportFlags{};
        switch (c.kind) {
            case kPicture: {
                VTEXTURE t = CreateTextureFromPack(c.key.c_str(), kEngineFormat, 0);
                EXPECT_EQ(t != nullptr, c.made);
                if (t) {
                    VTEXTURE file = VeskTexture::CreateFromFile("img/a.png", kEngineFormat, 0);
                    EXPECT_TRUE(Read(t) == Read(file));
                    VeskTexture::Release(file);
                }
                VeskTexture::Release(t);
                break;
            }
            case kSound: {
                QVSoundEntry e;
                ASSERT_EQ(QVSound::CreateFromFile(c.key.c_str(), "late", 0, &e), c.made);
                if (c.made) {
                    EXPECT_EQ(e->second.memory, nullptr);
                    EXPECT_NE(e->second.media, VMEDIA_NONE);
                    EXPECT_EQ(e->second.fileName, c.key);
                }
                QVSound::ReleaseAll(false);
                break;
            }
            case kMovie: {
                EXPECT_EQ(QVMovie::CreateFromFile(c.key.c_str(), "late", 0, 0, W, H), c.made);
                QVMovie::Table::iterator it;
                if (c.made) {
                    ASSERT_TRUE(QVMovie::Find("late", it));
                    EXPECT_NE(it->second.movie, VMOVIE_NONE);
                    EXPECT_EQ(it->second.fileName, c.key);
                }
                QVMovie::ReleaseAll(false);
                break;
            }
        }
        EXPECT_EQ(GetReportFlags().error_seen, !c.made);
    }
}

// Packs that are missing, cut or replaced after the scan: every creation fails (or, for a
// missing pack, falls back on the file) without a crash, a player or a block left behind.
TEST_F(MediaPacks, MissingCutAndReplacedPacksFailCleanly) {
    const std::string audio = Slurp("audio.qvo");
    const std::string image = Slurp("image.qvo");
    // Cut after the scan: the reads find the file changed.
    Spill("audio.qvo", audio.substr(0, audio.size() / 2));
    Spill("image.qvo", image.substr(0, image.size() - 1));
    for (const char* name : {"snd\\tone.wav", "snd\\tone.ogg", "snd\\tone.mp3"}) {
        GetReportFlags() = QVReportFlags{};
        EXPECT_EQ(PlaySound(name), nullptr) << name;
        EXPECT_TRUE(GetReportFlags().error_seen) << name;
    }
    EXPECT_EQ(CreateTextureFromPack(Key("img\\a.png").c_str(), kEngineFormat, 0), nullptr);
    EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    QVSound::ReleaseAll(false);

    // The same contents scrambled again with another key, the same length: the bodies decode
    // to other bytes, which no decoder takes for their media.
    std::string plain;
    ASSERT_TRUE(EncryptionFile::Unscramble(audio, &plain));
    uint8_t key = 0, step = 0;
    ASSERT_TRUE(EncryptionFile::ReadKey(audio, audio.size(), &key, &step));
    Spill("audio.qvo", EncryptionFile::Scramble(plain, uint8_t(key % 255 + 1), step));
    ASSERT_TRUE(EncryptionFile::Unscramble(image, &plain));
    ASSERT_TRUE(EncryptionFile::ReadKey(image, image.size(), &key, &step));
    Spill("image.qvo", EncryptionFile::Scramble(plain, uint8_t(key % 255 + 1), step));
    for (const char* name : {"snd\\tone.wav", "snd\\tone.ogg", "snd\\tone.mp3"})
        EXPECT_EQ(PlaySound(name), nullptr) << name;
    for (const char* name : {"img\\a.png", "img\\b.bmp", "img\\c.jpg"})
        EXPECT_EQ(CreateTextureFromPack(Key(name).c_str(), kEngineFormat, 0), nullptr) << name;
    EXPECT_EQ(dshow::test::LiveDecoders(), 0u);

    // Missing at the scan: the pictures and the wav come from their files, the ogg fails.
    QVSound::ReleaseAll(false);  // the failed loads left their records defined
    fs::remove("audio.qvo");
    fs::remove("image.qvo");
    Scan();
    EXPECT_NE(PlaySound("snd\\tone.wav"), nullptr);
    EXPECT_EQ(PlaySound("snd\\tone.ogg"), nullptr);
    VTEXTURE t = CreateTextureFromPack(Key("img\\a.png").c_str(), kEngineFormat, 0);
    EXPECT_NE(t, nullptr);
    VeskTexture::Release(t);
}

// The audio and image packs close with the last sounds and layers at the end of the run (not at
// a reset); the movie pack stays.
TEST_F(MediaPacks, TheEndOfTheRunClosesTheImageAndAudioPacks) {
    QVSound::ReleaseAll(false);
    QVLayer::ReleaseAll(false);
    EXPECT_FALSE(GetPack(kPackAudio).path.empty());
    EXPECT_FALSE(GetPack(kPackImage).path.empty());
    QVSound::ReleaseAll(true);
    QVLayer::ReleaseAll(true);
    EXPECT_TRUE(GetPack(kPackAudio).path.empty());
    EXPECT_TRUE(GetPack(kPackAudio).index.empty());
    EXPECT_TRUE(GetPack(kPackImage).path.empty());
    QVMovie::ReleaseAll(true);
    EXPECT_FALSE(GetPack(kPackMovie).path.empty());
}

}  // namespace
