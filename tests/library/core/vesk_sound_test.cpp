// The sound module: WAVE files into static buffers, the percent rules for volume and pan, pause
// and resume positions, the 64-entry table, and Ogg Vorbis through the sound library module,
// including a module that is missing or lacks an entry point. The null device runs on the
// virtual clock: one tick is one frame at 44.1 kHz.
#include "library/core/vesk_sound.h"

#include <malloc.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_ogg_encode.h"
#include "platform/dsound/dsound_test.h"
#include "platform/file/failure_cause.h"
#include "platform/win/win_test.h"
#include "tests/library/core/file_fixture.h"
#include "tests/support/sound_files.h"

namespace {

class VeskSoundTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        win::test::UseVirtualClock(44100, 0);
        log_ = (dir_ / "log.html").string();
        Vesk::SetLogFileName(log_.c_str());
        ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
        VeskSound::test::SetModulePath(module_);
    }
    void TearDown() override {
        VeskSound::Finalize();
        Vesk::LogClose();
        Vesk::SetLogFileName("");
        VeskSound::test::SetModulePath(nullptr);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        win::test::UseRealClock();
        FileTest::TearDown();
    }
    std::string Log() {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<float> Pull(uint32_t frames) {
        VeskSound::test::WaitCued();
        std::vector<float> out(frames * 2);
        EXPECT_TRUE(dsound::test::PullFrames(out.data(), frames));
        return out;
    }
    std::string log_;
    const char* module_ = QV_ORSEL_MODULE;
};

TEST(VeskSoundRules, VolumeAndPanPercentGiveTheseHundredthsOfADecibel) {
    struct Case {
        float percent;
        int32_t volume, pan;
    } cases[] = {
        {100, 0, 10000},      {0, -10000, 0},    {150, 0, 10000},        {-5, -10000, -25},
        {90, -100, 8099},     {50, -2499, 2499}, {25, -5625, 625},       {10, -8099, 100},
        {-50, -10000, -2499}, {200, 0, 10000},   {-200, -10000, -10000}, {NAN, -10000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dsound::VolumeFromPercent(c.percent), c.volume) << c.percent;
        EXPECT_EQ(dsound::PanFromPercent(c.percent), c.pan) << c.percent;
    }
}

TEST_F(VeskSoundTest, StartAndEndLogTheDeviceInOrder) {
    ASSERT_TRUE(VeskSound::Initialize());
    Write("a.wav", Wave({1, 2}));
    ASSERT_EQ(VeskSound::CreateFromFile("a.wav", 0, false, false, 1), 0u);
    VeskSound::Finalize();
    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {
             "VeskSoundクラスの初期化",
             "サウンド用メモリ確保",
             "　■ DirectSound8オブジェクトを生成",
             "　■ DirectSoundオブジェクトを取得",
             "　■ DirectSoundオブジェクトを初期化",
             "　■ 協調レベルを 優先レベル に設定",
             "　■ メモリのコンパクションを実行",
             "　■ プライマリサウンドバッファを生成",
             "　■ DirectSoundデバイスの性能をチェック",
             "　　・１６ビット サンプリングのプライマリ バッファをサポートする",
             "　　　最小サンプリング レート [0.098KHz]",
             "　　　最大サンプリング レート [195.312KHz]",
             "　　　ソフトウェアミキシングの必要なプロセッサ時間 [0%] ",
             "VeskSoundクラスの解放",
             "Sound Destroy [ No.0 ]",
         }) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found;
    }
}

TEST_F(VeskSoundTest, AWaveFilePlaysPausesResumesAndStopsWhereItShould) {
    ASSERT_TRUE(VeskSound::Initialize());
    std::vector<int16_t> samples(1000);
    for (int i = 0; i < 1000; ++i) samples[i] = int16_t(i * 16);
    Write("se.wav", Wave(samples));
    const VSOUND s = VeskSound::CreateFromFile("se.wav", 0, false, false, 40);
    ASSERT_NE(s, VSOUND_NONE);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    VeskSound::Play(s, 0);
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));
    EXPECT_TRUE(VeskSound::IsPlay(s, 31) == false);  // 32 buffers, each its own
    EXPECT_FALSE(VeskSound::IsPlay(s, 32));          // out of range
    win::test::AdvanceClock(300);
    VeskSound::Pause(s, 0);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    win::test::AdvanceClock(5000);
    VeskSound::Pause(s, 0);  // resumes at frame 300
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));
    VeskSound::SetVolume(s, 50, 0);  // -24.99 dB
    VeskSound::SetPan(s, -100, 0);   // right silent
    const std::vector<float> out = Pull(1);
    EXPECT_NEAR(out[0], 300 * 16 / 32768.0 * std::pow(10.0, -2499 / 2000.0), 1e-6);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    win::test::AdvanceClock(698);
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));
    win::test::AdvanceClock(1);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));  // played to its end

    // Play after a pause plays from where it is and forgets the pause.
    VeskSound::Play(s, 0);
    win::test::AdvanceClock(100);
    VeskSound::Pause(s, 0);
    VeskSound::Play(s, 0);
    win::test::AdvanceClock(100);
    VeskSound::Pause(s, 0);  // pauses again rather than resuming
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    VeskSound::Stop(s, 0);
    VeskSound::Play(s, 0);
    win::test::AdvanceClock(999);
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));  // stop rewound to the start
    VeskSound::Release(s);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    VeskSound::Play(s, 0);  // on a released sound: nothing
    VeskSound::Release(s);
    const std::string log = Log();
    EXPECT_NE(log.find("VeskSound::CreateFromFile"), std::string::npos);
    EXPECT_NE(log.find(" : se.wav : [ No.0 ] : "), std::string::npos);
    EXPECT_NE(log.find("Success!"), std::string::npos);
    EXPECT_NE(log.find(" : [ No.0 ]"), std::string::npos);
}

TEST_F(VeskSoundTest, BadFilesFailCreationAndFreeTheEntry) {
    VeskSound::test::SetModulePath("/nonexistent/libOrsel.so");  // the static-buffer path only
    ASSERT_TRUE(VeskSound::Initialize());
    EXPECT_FALSE(VeskSound::test::ModuleLoaded());
    std::string truncated = Wave({1, 2, 3, 4});
    truncated.resize(30);  // ends inside the format chunk, before any data chunk
    Write("float.wav", Wave({1, 2, 3, 4}, 3));
    Write("cut.wav", truncated);
    Write("noise.wav", "RIFX....WAVEfmt ");
    Write("voice.ogg", EncodeOgg(4410, 0.5f));
    struct Case {
        const char* name;
        const char* log;
    } cases[] = {
        {"float.wav", nullptr},
        {"cut.wav", nullptr},
        {"noise.wav", nullptr},
        {"voice.ogg", nullptr},  // compressed without the module
        {"missing.wav", "ファイル読み込みに失敗しました"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VeskSound::CreateFromFile(c.name, 0, true, false, 1), VSOUND_NONE) << c.name;
        if (c.log) {
            EXPECT_NE(Log().find(c.log), std::string::npos) << c.name;
        }
    }
    // Every failed creation gave its entry back: the next one takes number 0.
    Write("ok.wav", Wave({1, 2}));
    EXPECT_EQ(VeskSound::CreateFromFile("ok.wav", 0, false, false, 1), 0u);
}

TEST_F(VeskSoundTest, ASixtyFifthSoundFindsNoFreeEntry) {
    ASSERT_TRUE(VeskSound::Initialize());
    Write("a.wav", Wave({1, 2}));
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(VeskSound::CreateFromFile("a.wav", 0, false, false, 1), i);
    EXPECT_EQ(VeskSound::CreateFromFile("a.wav", 0, false, false, 1), VSOUND_NONE);
    EXPECT_NE(Log().find("空きサウンドが見つかりませんでした"), std::string::npos);
    VeskSound::Finalize();
    EXPECT_NE(Log().find("Sound Destroy [ No.63 ]"), std::string::npos);
}

// An ogg made here decodes through the module to its length and level, from a file, from a
// range inside an archive-like file (offset and size), and from memory.
TEST_F(VeskSoundTest, OggThroughTheSoundLibraryModulePlaysAtItsLengthAndLevel) {
    ASSERT_TRUE(VeskSound::Initialize());
    ASSERT_TRUE(VeskSound::test::ModuleStarted());
    const uint32_t frames = 44100 / 2;
    const std::string ogg = EncodeOgg(frames, 0.5f);
    Write("bgm.ogg", ogg);
    const VSOUND s = VeskSound::CreateFromFile("bgm.ogg", 0, true, false, 1);
    ASSERT_NE(s, VSOUND_NONE);
    VeskSound::Play(s, 0);
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));
    const std::vector<float> out = Pull(frames);
    float peak = 0;
    double sum = 0;
    for (float x : out) {
        peak = std::max(peak, std::fabs(x));
        sum += double(x) * x;
    }
    EXPECT_NEAR(peak, 0.5f, 0.03f);
    EXPECT_NEAR(std::sqrt(sum / out.size()), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));  // exactly its length: over now
    VeskSound::Play(s, 0);
    Pull(frames - 1);
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));
    VeskSound::Pause(s, 0);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    VeskSound::Pause(s, 0);
    EXPECT_TRUE(VeskSound::IsPlay(s, 0));
    VeskSound::SetVolume(s, 0, 0);
    EXPECT_FLOAT_EQ(Pull(1)[0], 0.0f);
    VeskSound::Stop(s, 0);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));

    const VSOUND m =
        VeskSound::CreateFromMemory(ogg.data(), uint32_t(ogg.size()), 0, true, false, 1);
    ASSERT_NE(m, VSOUND_NONE);
    // A damaged stream: the module's error text follows the red line.
    std::string broken = ogg.substr(0, 60);
    EXPECT_EQ(
        VeskSound::CreateFromMemory(broken.data(), uint32_t(broken.size()), 0, true, false, 1),
        VSOUND_NONE);
    Write("bad.ogg", broken);
    EXPECT_EQ(VeskSound::CreateFromFile("bad.ogg", 0, true, false, 1), VSOUND_NONE);
    const std::string log = Log();
    EXPECT_NE(log.find("Orselインターフェースの確保に失敗しました"), std::string::npos);
    EXPECT_NE(log.find("Ogg Vorbis"), std::string::npos);
    VeskSound::Release(s);
    VeskSound::Release(m);
}

// A streamed sound held while its buffer is full, then resumed, plays on to its end: its decoder
// thread, asleep while the buffer does not move, is woken to fill the rest (without it, the
// buffer would go round the first second again and never end).
TEST_F(VeskSoundTest, AnOggPausedWithAFullBufferPlaysOnToItsEndWhenResumed) {
    ASSERT_TRUE(VeskSound::Initialize());
    const uint32_t frames = 88200;  // two seconds: twice the module's buffer
    Write("long.ogg", EncodeOgg(frames, 0.5f));
    const VSOUND s = VeskSound::CreateFromFile("long.ogg", 0, true, false, 1);
    ASSERT_NE(s, VSOUND_NONE);
    VeskSound::Play(s, 0);
    std::vector<float> out = Pull(4410);
    VeskSound::Pause(s, 0);
    VeskSound::test::WaitCued();  // the buffer is full: nothing more to do while held
    VeskSound::Pause(s, 0);
    for (uint32_t pulled = 4410; pulled < frames + 4410; pulled += 22050) {
        const std::vector<float> part = Pull(22050);
        out.insert(out.end(), part.begin(), part.end());
    }
    uint32_t heard = 0;
    for (size_t i = 0; i < out.size() / 2; ++i)
        if (std::fabs(out[2 * i]) > 0.05f) heard = uint32_t(i + 1);
    EXPECT_NEAR(double(heard), double(frames), 64.0);
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    VeskSound::Release(s);
}

// A streamed sound whose decoder thread falls behind (held here, as a busy machine holds it) is
// heard with a gap where it was late, never with the second before played again: the buffer
// goes round over what it held a pass earlier unless its play stops at what has been written.
// The tone rises steadily, so a part heard again shows as a level that falls back; what is heard
// is the whole file, once, in order.
TEST_F(VeskSoundTest, AStreamedOggWhoseDecoderIsLateHasAGapNeverARepeat) {
    ASSERT_TRUE(VeskSound::Initialize());
    const uint32_t frames = 44100 * 3;
    std::vector<float> tone(frames);
    for (uint32_t i = 0; i < frames; ++i)
        tone[i] = (0.1f + 0.7f * float(i) / float(frames)) * std::sin(float(i) * 0.06283185f);
    std::string ogg;
    ASSERT_TRUE(dsound::EncodeOgg(tone.data(), frames, 1, 44100, 0.4f, &ogg));
    Write("rise.ogg", ogg);
    const VSOUND s = VeskSound::CreateFromFile("rise.ogg", 0, true, false, 1);
    ASSERT_NE(s, VSOUND_NONE);
    VeskSound::Play(s, 0);
    std::vector<float> out = Pull(22050);
    VeskSound::test::WaitCued();  // a second ahead of what is heard
    VeskSound::test::HoldDecoders(true);
    std::vector<float> late(88200 * 2);  // the second written, then a second with nothing new
    ASSERT_TRUE(dsound::test::PullFrames(late.data(), 88200));
    VeskSound::test::HoldDecoders(false);
    out.insert(out.end(), late.begin(), late.end());
    for (int i = 0; i < 40 && VeskSound::IsPlay(s, 0); ++i) {
        const std::vector<float> part = Pull(4410);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_FALSE(VeskSound::IsPlay(s, 0));
    // The level of each 10 ms (four periods of the tone), and the silent ones.
    uint32_t heard = 0, silent = 0;
    float level = 0;
    for (size_t block = 0; block + 441 <= out.size() / 2; block += 441) {
        float peak = 0;
        for (size_t i = block; i < block + 441; ++i) peak = std::max(peak, std::fabs(out[2 * i]));
        if (peak < 0.02f) {
            if (heard > 0 && heard < frames / 441) ++silent;
            continue;
        }
        ++heard;
        ASSERT_GT(peak, level - 0.03f) << "heard again at " << block * 1000 / 44100 << " ms";
        level = std::max(level, peak);
    }
    EXPECT_NEAR(double(heard), double(frames / 441), 2.0);
    EXPECT_NEAR(double(silent), 100.0, 3.0);  // the second the thread was held past its buffer
    VeskSound::Release(s);
}

// The Ogg page checksum: CRC-32 with the polynomial 0x04C11DB7, no reflection, starting at 0,
// over the page with its checksum field zeroed.
void ResealPage(std::string& ogg, size_t page, size_t length) {
    std::memset(&ogg[page + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = page; i < page + length; ++i) {
        crc ^= uint32_t(uint8_t(ogg[i])) << 24;
        for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = char(crc >> (8 * i));
}

// A stream whose last page says it holds two hours (1.27 GB decoded, past the 256 MiB a sound
// may hold) is refused on what it declares, with the reason, before a sample is decoded; the
// same stream declaring its true length plays.
TEST_F(VeskSoundTest, AnOggDeclaringMoreThanASoundMayHoldIsRefusedBeforeDecoding) {
    ASSERT_TRUE(VeskSound::Initialize());
    // Two seconds: pages of sound before the last one, whose position is the length.
    std::string ogg = EncodeOgg(88200, 0.5f);
    const size_t last = ogg.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    for (uint64_t frames : {uint64_t(44100) * 7200, uint64_t(88200)}) {
        SCOPED_TRACE(frames);
        for (int i = 0; i < 8; ++i) ogg[last + 6 + i] = char(frames >> (8 * i));
        ResealPage(ogg, last, ogg.size() - last);
        const VSOUND s =
            VeskSound::CreateFromMemory(ogg.data(), uint32_t(ogg.size()), 0, true, false, 1);
        if (frames > 88200) {
            EXPECT_EQ(s, VSOUND_NONE);
            EXPECT_NE(Log().find("サウンドが長すぎます"), std::string::npos);
        } else {
            EXPECT_NE(s, VSOUND_NONE);
            VeskSound::Release(s);
        }
    }
}

// A long sound is not decoded whole when it is defined: three minutes (2.9 MB decoded at 8 kHz,
// 16 MB at the output rate) add less than a megabyte, and it plays from its first samples.
TEST_F(VeskSoundTest, ALongOggIsStreamedNotDecodedWhenDefined) {
    ASSERT_TRUE(VeskSound::Initialize());
    const uint32_t frames = 8000 * 180;
    std::vector<float> tone(frames);
    for (uint32_t i = 0; i < frames; ++i) tone[i] = 0.5f * std::sin(float(i) * 0.3464f);  // 441 Hz
    std::string ogg;
    ASSERT_TRUE(dsound::EncodeOgg(tone.data(), frames, 1, 8000, 0.0f, &ogg));
    Write("long.ogg", ogg);
    const size_t before = mallinfo2().uordblks;
    const VSOUND s = VeskSound::CreateFromFile("long.ogg", 0, true, false, 1);
    ASSERT_NE(s, VSOUND_NONE);
    VeskSound::Play(s, 0);
    const std::vector<float> out = Pull(4410);
    EXPECT_LT(mallinfo2().uordblks, before + (1u << 20));
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(peak, 0.5f, 0.05f);
    VeskSound::Release(s);
}

// An Ogg that no module can play fails with the module as its cause: where it was looked for
// and what is wrong with it (missing, not a library, an entry point lacking), in the library's
// log and for the engine's error line.
TEST_F(VeskSoundTest, AnOggWithoutAUsableModuleNamesTheModuleAndWhereItWasLookedFor) {
    Write("not_a_library.so", "text");
    struct Case {
        std::string module;
        const char* problem;
    } const cases[] = {
        {(dir_ / "gone" / "libOrsel.so").string(), "が見つかりません"},
        {(dir_ / "not_a_library.so").string(), "を読み込めません : "},
        {QV_ORSEL_PARTIAL, "に Orsel_GetLastError がありません"},
    };
    const std::string ogg = EncodeOgg(4410, 0.5f);
    Write("voice.ogg", ogg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        VeskSound::test::SetModulePath(c.module.c_str());
        ASSERT_TRUE(VeskSound::Initialize());
        std::string shown;
        ASSERT_TRUE(QVPath::ToEnginePath(c.module, &shown));
        const std::string problem =
            "Ogg Vorbis を再生するサウンドモジュール \"" + shown + "\" " + c.problem;
        PlatformFile::ForgetFailureCause();
        EXPECT_EQ(VeskSound::CreateFromFile("voice.ogg", 0, true, false, 1), VSOUND_NONE);
        EXPECT_EQ(PlatformFile::TakeFailureCause().substr(0, problem.size()), problem);
        EXPECT_EQ(VeskSound::CreateFromMemory(ogg.data(), uint32_t(ogg.size()), 0, true, false, 1),
                  VSOUND_NONE);
        EXPECT_EQ(PlatformFile::TakeFailureCause().substr(0, problem.size()), problem);
        EXPECT_NE(Log().find(problem), std::string::npos);
        VeskSound::Finalize();
    }
}

TEST_F(VeskSoundTest, AModuleWithoutAnEntryPointIsNeverStarted) {
    VeskSound::test::SetModulePath(QV_ORSEL_PARTIAL);
    ASSERT_TRUE(VeskSound::Initialize());
    EXPECT_TRUE(VeskSound::test::ModuleLoaded());
    EXPECT_FALSE(VeskSound::test::ModuleStarted());
    // Creation still takes the module's path, which refuses; no error text can be had.
    Write("voice.ogg", EncodeOgg(4410, 0.5f));
    EXPECT_EQ(VeskSound::CreateFromFile("voice.ogg", 0, true, false, 1), VSOUND_NONE);
    EXPECT_NE(Log().find("Orselインターフェースの確保に失敗しました"), std::string::npos);
    Write("ok.wav", Wave({1, 2}));
    EXPECT_EQ(VeskSound::CreateFromFile("ok.wav", 0, false, false, 1), 0u);
}

}  // namespace
