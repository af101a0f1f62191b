// The media module: its log lines, sharing by name, the failures of creation, play, pause, stop
// and their flags, positions on the virtual clock (one tick a frame at 44.1 kHz), the percent
// rules on pulled samples, the end of stream through the window's queue (stopping or looping),
// archive members played from a temporary copy, and none handles.
#include "library/core/vesk_media.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/vesk.h"
#include "library/core/vesk_app.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"
#include "tests/library/core/file_fixture.h"
#include "tests/library/core/vesk_test_fixture.h"
#include "tests/platform/media_fixture.h"

namespace mf = media_fixture;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFrames = 22050;  // half a second
constexpr int64_t kHalfSecond = 5'000'000;

win::LRESULT MediaWindowProc(win::HWND window, uint32_t message, win::WPARAM wParam,
                             win::LPARAM lParam) {
    if (message == VeskMedia::kGraphEventMessage) VeskMedia::OnGraphEvent();
    return win::DefWindowProc(window, message, wParam, lParam);
}

class VeskMediaTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        win::test::Reset();
        win::test::UseVirtualClock(44100, 0);
        log_ = (dir_ / "log.html").string();
        Vesk::SetLogFileName(log_.c_str());
        ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
        win::WNDCLASS wc;
        wc.procedure = MediaWindowProc;
        wc.className = "qv-media";
        ASSERT_NE(win::RegisterClass(wc), 0);
        Vesk::App().window = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, 64, 48,
                                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Vesk::App().window, nullptr);
        ASSERT_TRUE(VeskMedia::Initialize());
        Write("sine.wav", mf::SineWave(kFrames, 0.5f));
    }
    void TearDown() override {
        VeskMedia::Finalize();
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        Vesk::LogClose();
        Vesk::SetLogFileName("");
        Vesk::App().window = nullptr;
        win::test::Reset();
        FileTest::TearDown();
    }
    std::string Log() {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<float> Pull(uint32_t frames) {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(dsound::test::PullFrames(out.data(), frames));
        return out;
    }
    // Waits (up to 10 s) for a graph to post its event, and lets the window procedure take it.
    bool DispatchGraphEvent() {
        win::MSG m;
        for (int i = 0; i < 10000; ++i) {
            if (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
                win::DispatchMessage(&m);
                if (m.message == VeskMedia::kGraphEventMessage) return true;
                continue;
            }
            usleep(1000);
        }
        return false;
    }
    static float Sine(uint32_t frame) {
        return float(std::lround(0.5 * std::sin(2.0 * M_PI * 441.0 * frame / 44100) * 32767.0) /
                     32768.0);
    }
    std::string log_;
};

TEST_F(VeskMediaTest, StartAndEndLogTheirTitles) {
    ASSERT_NE(VeskMedia::CreateFromAudio("sine.wav"), VMEDIA_NONE);
    VeskMedia::Finalize();  // releases the object whatever its count, without a release line
    EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    const std::string log = Log();
    size_t at = 0;
    for (const char* line :
         {"VeskMediaクラスの初期化", "メディア用メモリ確保", "VeskMedia::CreateFromAudio",
          " : sine.wav : ", "[ No.0 ] : ", "Success!", "VeskMediaクラスの解放"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found;
    }
    EXPECT_EQ(log.find("VeskMedia::Release"), std::string::npos);
}

// The same name (ASCII case aside) shares the object; the graph goes with the last release, and
// each release of a used entry is logged.
TEST_F(VeskMediaTest, TheSameNameSharesTheGraphUntilTheLastRelease) {
    const VMEDIA a = VeskMedia::CreateFromAudio("sine.wav");
    ASSERT_NE(a, VMEDIA_NONE);
    EXPECT_STREQ(VeskMedia::test::PathOf(a), "sine.wav");
    EXPECT_EQ(VeskMedia::CreateFromAudio("SINE.WAV"), a);
    EXPECT_EQ(VeskMedia::test::RefCount(a), 2u);
    EXPECT_NE(Log().find("[ No.0 ] : Already Existed : "), std::string::npos);
    EXPECT_EQ(dshow::test::LiveDecoders(), 1u);
    VeskMedia::Release(a);
    EXPECT_EQ(VeskMedia::test::RefCount(a), 1u);
    EXPECT_EQ(dshow::test::LiveDecoders(), 1u);
    VeskMedia::Release(a);
    EXPECT_EQ(VeskMedia::test::RefCount(a), 0u);
    EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    const std::string log = Log();
    const size_t first = log.find("VeskMedia::Release");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(" : [ No.0 ]", first), std::string::npos);
    EXPECT_NE(log.find("VeskMedia::Release", first + 1), std::string::npos);
    VeskMedia::Release(a);  // free now: nothing more is logged
    EXPECT_EQ(log, Log());
}

// Each failing creation logs its text in red, gives none and leaves no thread; the entry is free
// again.
TEST_F(VeskMediaTest, FilesThatCannotPlayFailWithTheirText) {
    const std::string wav = mf::SineWave(kFrames, 0.5f);
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 131 + 7) % 253);
    Write("cut.wav", wav.substr(0, 30));
    Write("noise.mp3", noise);
    Write("cut.mid", mf::OneNoteMidi().substr(0, 30));
    const bool haveVideo =
        mf::Convert(dir_ / "sine.wav", dir_ / "movie.avi",
                    "-f lavfi -i testsrc=size=32x24:rate=5:duration=0.5 -c:v mpeg4 -c:a pcm_s16le "
                    "-shortest");
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"missing.wav", "ファイル読み込みに失敗"},     {"cut.wav", "ファイル読み込みに失敗"},
        {"noise.mp3", "ファイル読み込みに失敗"},       {"cut.mid", "ファイル読み込みに失敗"},
        {"movie.avi", "所有者ウィンドウの設定に失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "movie.avi" && !haveVideo) continue;
        const size_t before = Log().size();
        EXPECT_EQ(VeskMedia::CreateFromAudio(c.name), VMEDIA_NONE);
        const std::string added = Log().substr(before);
        EXPECT_NE(added.find(c.text), std::string::npos) << added;
        EXPECT_EQ(added.find("Success!"), std::string::npos);
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    }
    EXPECT_TRUE(haveVideo);
    EXPECT_EQ(VeskMedia::CreateFromAudio("sine.wav"), 0u);  // entry 0 is free again
}

TEST_F(VeskMediaTest, A65thObjectFindsNoFreeEntry) {
    for (uint32_t i = 0; i < VeskMedia::kTableSize; ++i) {
        const std::string name = "s" + std::to_string(i) + ".wav";
        Write(name, mf::SineWave(64, 0.5f));
        ASSERT_EQ(VeskMedia::CreateFromAudio(name.c_str()), i);
    }
    Write("last.wav", mf::SineWave(64, 0.5f));
    EXPECT_EQ(VeskMedia::CreateFromAudio("last.wav"), VMEDIA_NONE);
    EXPECT_NE(Log().find("空きオブジェクトが見つかりませんでした"), std::string::npos);
    EXPECT_EQ(dshow::test::LiveDecoders(), VeskMedia::kTableSize);
}

// Play runs from the start, Pause toggles (a paused graph still plays), Play and Stop forget a
// pause, Stop rewinds; positions move with the virtual clock only while the graph runs.
TEST_F(VeskMediaTest, PlayPauseAndStopMoveThePositionAsTheyShould) {
    const VMEDIA m = VeskMedia::CreateFromAudio("sine.wav");
    ASSERT_NE(m, VMEDIA_NONE);
    EXPECT_EQ(VeskMedia::GetTotalTime(m), kHalfSecond);
    EXPECT_FALSE(VeskMedia::IsPlay(m));
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    EXPECT_TRUE(VeskMedia::IsPlay(m));
    win::test::AdvanceClock(4410);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 1'000'000);
    VeskMedia::Pause(m);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 1'000'000);
    EXPECT_TRUE(VeskMedia::IsPlay(m));
    VeskMedia::Pause(m);  // resumes
    win::test::AdvanceClock(2205);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 1'500'000);

    // Play while paused starts from the beginning and forgets the pause: the next Pause pauses.
    VeskMedia::Pause(m);
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);
    win::test::AdvanceClock(441);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 100'000);
    VeskMedia::Pause(m);
    win::test::AdvanceClock(441);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 100'000);

    VeskMedia::SetPlayPosition(m, 2'000'000);
    VeskMedia::test::WaitCued(m);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 2'000'000);

    VeskMedia::Stop(m);
    EXPECT_FALSE(VeskMedia::IsPlay(m));
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);
    // Stop forgot the pause too: Pause now pauses a graph that was run again.
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    VeskMedia::Pause(m);
    win::test::AdvanceClock(441);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);
}

// Speed in percent: 50 halves the rate, 100 restores it; 0 is refused and the rate stays.
TEST_F(VeskMediaTest, SpeedSetsThePlayingRate) {
    const VMEDIA m = VeskMedia::CreateFromAudio("sine.wav");
    ASSERT_NE(m, VMEDIA_NONE);
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    VeskMedia::SetSpeed(m, 50.0);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 500'000);
    VeskMedia::SetSpeed(m, 0.0);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 1'000'000);
    VeskMedia::SetSpeed(m, 100.0);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 2'000'000);
}

// Volume 50 percent is -2499 hundredths of a decibel on both channels; pan -50 percent is a
// balance of -2499, which lowers the right channel by the same amount.
TEST_F(VeskMediaTest, VolumeAndPanPercentScaleThePulledSamples) {
    const VMEDIA m = VeskMedia::CreateFromAudio("sine.wav");
    ASSERT_NE(m, VMEDIA_NONE);
    VeskMedia::SetVolume(m, 50.0f);
    VeskMedia::SetPan(m, -50.0f);
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    const std::vector<float> out = Pull(1000);
    const float g = std::pow(10.0f, -2499.0f / 2000.0f);
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_NEAR(out[2 * i], Sine(i) * g, 1e-5f) << i;
        ASSERT_NEAR(out[2 * i + 1], Sine(i) * g * g, 1e-5f) << i;
    }
}

// A graph that does not loop plays until its end message has been handled, then stands stopped
// at the beginning; a new Play starts it from there.
TEST_F(VeskMediaTest, TheEndMessageStopsAGraphThatDoesNotLoop) {
    const VMEDIA m = VeskMedia::CreateFromAudio("sine.wav");
    ASSERT_NE(m, VMEDIA_NONE);
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    win::test::AdvanceClock(kFrames + 100);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), kHalfSecond);
    EXPECT_TRUE(VeskMedia::IsPlay(m));  // until the message is handled
    ASSERT_TRUE(DispatchGraphEvent());
    EXPECT_FALSE(VeskMedia::IsPlay(m));
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);  // stopped
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    const std::vector<float> out = Pull(32);
    for (uint32_t i = 0; i < 32; ++i) ASSERT_NEAR(out[2 * i], Sine(i), 1e-6f) << i;
}

// A looping graph starts again at its end and goes on playing the file from its first sample.
TEST_F(VeskMediaTest, TheEndMessageRestartsALoopingGraph) {
    const VMEDIA m = VeskMedia::CreateFromAudio("sine.wav");
    ASSERT_NE(m, VMEDIA_NONE);
    VeskMedia::Play(m, true);
    VeskMedia::test::WaitCued(m);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<float> played = Pull(kFrames);
        EXPECT_NEAR(played[2 * (kFrames - 1)], Sine(kFrames - 1), 1e-6f);
        ASSERT_TRUE(DispatchGraphEvent());
        EXPECT_TRUE(VeskMedia::IsPlay(m));
        VeskMedia::test::WaitCued(m);
        EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);
        const std::vector<float> again = Pull(16);
        for (uint32_t i = 0; i < 16; ++i) ASSERT_NEAR(again[2 * i], Sine(i), 1e-6f) << i;
        // The next round plays the whole file from its start again.
        VeskMedia::SetPlayPosition(m, 0);
        VeskMedia::test::WaitCued(m);
    }
}

// A member of a mounted archive plays from a temporary copy, deleted with the last release; a
// member that cannot be played leaves no copy behind.
TEST_F(VeskMediaTest, AnArchiveMemberPlaysFromATemporaryCopy) {
    const std::string wav = mf::SineWave(kFrames, 0.5f);
    const std::string junk(3000, 'x');
    Write("pack.arc", "HEAD" + wav + junk);
    VeskArchiveRecord records[2] = {};
    const char* names[2] = {"bgm\\theme.wav", "bgm\\broken.wav"};
    for (int i = 0; i < 2; ++i) {
        char normalized[VeskFile::kPathSize];
        Vesk::ToUpperPath(normalized, names[i]);
        records[i].crc = VeskFile::Crc32(normalized, int32_t(std::strlen(normalized)));
        records[i].offset = i == 0 ? 4 : uint32_t(4 + wav.size());
        records[i].size = uint32_t(i == 0 ? wav.size() : junk.size());
    }
    if (records[0].crc > records[1].crc) std::swap(records[0], records[1]);  // the order mounted
    ASSERT_TRUE(VeskFile::MountArchive(0, "pack.arc", records, 2));
    const VMEDIA m = VeskMedia::CreateFromAudio(names[0]);
    ASSERT_NE(m, VMEDIA_NONE);
    std::string os;
    ASSERT_TRUE(QVPath::ToOsPath(VeskMedia::test::PathOf(m), &os));
    EXPECT_EQ(fs::path(os).parent_path(), temp_);
    EXPECT_TRUE(fs::exists(os));
    EXPECT_EQ(VeskMedia::GetTotalTime(m), kHalfSecond);
    VeskMedia::Release(m);
    EXPECT_FALSE(fs::exists(os));
    EXPECT_EQ(VeskMedia::CreateFromAudio(names[1]), VMEDIA_NONE);
    EXPECT_TRUE(fs::is_empty(temp_));
    VeskFile::UnmountArchive(0);
}

TEST_F(VeskMediaTest, NoneAndFreeEntriesDoNothing) {
    for (VMEDIA m : {VMEDIA_NONE, VMEDIA(5), VMEDIA(64)}) {
        VeskMedia::Play(m, true);
        VeskMedia::Pause(m);
        VeskMedia::Stop(m);
        VeskMedia::SetVolume(m, 50);
        VeskMedia::SetPan(m, 50);
        VeskMedia::SetSpeed(m, 50);
        VeskMedia::SetPlayPosition(m, 100);
        VeskMedia::Release(m);
        EXPECT_FALSE(VeskMedia::IsPlay(m));
        EXPECT_EQ(VeskMedia::GetTotalTime(m), -1);
        EXPECT_EQ(VeskMedia::GetPlayPosition(m), 0);
    }
    EXPECT_EQ(VeskMedia::CreateFromAudio(nullptr), VMEDIA_NONE);
    VeskMedia::OnGraphEvent();
}

// The library's own window procedure hands the graphs' message to the module: the frame loop's
// pump alone ends a sound that has played out.
using MediaPumpTest = VeskWindowTest;
TEST_F(MediaPumpTest, TheLibrarysPumpDeliversTheEndOfAStream) {
    ASSERT_TRUE(VeskMedia::Initialize());
    mf::TempDir dir;
    const fs::path wav = dir.path() / "s.wav";
    mf::WriteFile(wav, mf::SineWave(441, 0.5f));
    std::string name;
    ASSERT_TRUE(QVPath::ToEnginePath(wav.string(), &name));
    const VMEDIA m = VeskMedia::CreateFromAudio(name.c_str());
    ASSERT_NE(m, VMEDIA_NONE);
    VeskMedia::Play(m, false);
    VeskMedia::test::WaitCued(m);
    win::test::AdvanceClock(kFrequency);  // a second: the file is 10 ms long
    for (int i = 0; i < 10000 && VeskMedia::IsPlay(m); ++i) {
        ASSERT_TRUE(Vesk::MessageLoop(false));
        usleep(1000);
    }
    EXPECT_FALSE(VeskMedia::IsPlay(m));
    VeskMedia::Finalize();
    EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
}

}  // namespace

namespace {

// Created from a block: logged under its own name, never shared (two creations from one block
// are two entries, and a file of the entry's name is not taken for it), played to its end like
// a file; the failures log their texts and leave the entry free.
TEST_F(VeskMediaTest, BlocksMakeEntriesOfTheirOwn) {
    const std::string wav = mf::SineWave(kFrames, 0.5f);
    const VMEDIA a = VeskMedia::CreateFromMedia(wav.data(), uint32_t(wav.size()),
                                                dshow::MajorType::Stream, dshow::SubType::WAVE);
    ASSERT_NE(a, VMEDIA_NONE);
    const VMEDIA b = VeskMedia::CreateFromMedia(wav.data(), uint32_t(wav.size()),
                                                dshow::MajorType::Stream, dshow::SubType::WAVE);
    ASSERT_NE(b, VMEDIA_NONE);
    EXPECT_NE(a, b);
    EXPECT_STREQ(VeskMedia::test::PathOf(a), "CreateFromMemory");
    Write("CreateFromMemory", wav);
    const VMEDIA file = VeskMedia::CreateFromAudio("CreateFromMemory");
    EXPECT_NE(file, a);
    EXPECT_NE(file, b);
    EXPECT_EQ(VeskMedia::test::RefCount(a), 1u);
    EXPECT_EQ(VeskMedia::GetTotalTime(a), kHalfSecond);
    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {"VeskMedia::CreateFromMedia", " : ", "[ No.0 ] : ", "Success!"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    VeskMedia::Release(file);
    VeskMedia::Release(b);
    VeskMedia::Play(a, false);
    VeskMedia::test::WaitCued(a);
    const std::vector<float> heard = Pull(kFrames + 100);
    EXPECT_FLOAT_EQ(heard[2 * 1000], Sine(1000));
    ASSERT_TRUE(DispatchGraphEvent());
    EXPECT_FALSE(VeskMedia::IsPlay(a));
    VeskMedia::Release(a);

    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 131 + 7) % 253);
    const struct {
        std::string bytes;
        const char* text;
    } bad[] = {{noise, "レンダリングに失敗"}, {wav.substr(0, 30), "レンダリングに失敗"}};
    for (const auto& c : bad) {
        const size_t before = Log().size();
        EXPECT_EQ(VeskMedia::CreateFromMedia(c.bytes.data(), uint32_t(c.bytes.size()),
                                             dshow::MajorType::Stream, dshow::SubType::WAVE),
                  VMEDIA_NONE);
        EXPECT_NE(Log().find(c.text, before), std::string::npos);
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    }
    EXPECT_EQ(VeskMedia::CreateFromAudio("sine.wav"), 0u);  // entry 0 is free again
}

}  // namespace
