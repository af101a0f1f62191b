// The media graphs as heard through the null device: a WAVE, an MP3, a WMA and a MIDI file made
// at test time decode to their length and level, positions follow run, pause, seek and rate on
// the virtual clock, the end of stream reaches the window's queue, and bad files fail without a
// decoder thread left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"
#include "tests/platform/media_fixture.h"

using namespace dshow;
namespace fs = std::filesystem;
namespace mf = media_fixture;

namespace {

constexpr uint32_t kFrames = 22050;  // half a second
constexpr REFERENCE_TIME kHalfSecond = 5'000'000;

win::LRESULT Quiet(win::HWND, uint32_t, win::WPARAM, win::LPARAM) {
    return 0;
}

// The interfaces of one graph, released together.
struct Media {
    GraphBuilder* graph = nullptr;
    MediaControl* control = nullptr;
    MediaSeeking* seeking = nullptr;
    MediaEventEx* events = nullptr;
    BasicAudio* audio = nullptr;
    ~Media() { Reset(); }
    void Reset() {
        for (Unknown* u : std::initializer_list<Unknown*>{audio, events, seeking, control, graph})
            if (u) u->Release();
        graph = nullptr;
        control = nullptr;
        seeking = nullptr;
        events = nullptr;
        audio = nullptr;
    }
    HRESULT Open(const fs::path& path) {
        Reset();
        EXPECT_EQ(CreateFilterGraph(&graph), S_OK);
        return TakeInterfaces(graph->RenderFile(path.c_str()));
    }
    // The bytes stay the caller's while the graph reads them.
    HRESULT OpenMemory(const std::string& bytes, SubType subtype) {
        Reset();
        EXPECT_EQ(CreateFilterGraph(&graph), S_OK);
        return TakeInterfaces(
            graph->RenderMemory(bytes.data(), bytes.size(), MediaType{MajorType::Stream, subtype}));
    }
    HRESULT TakeInterfaces(HRESULT hr) {
        if (Failed(hr)) return hr;
        EXPECT_EQ(graph->QueryInterface(Interface::MediaControl, (void**)&control), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::MediaSeeking, (void**)&seeking), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::MediaEventEx, (void**)&events), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::BasicAudio, (void**)&audio), S_OK);
        return hr;
    }
    void Cue() {
        FilterState s;
        EXPECT_EQ(control->GetState(10000, &s), S_OK);
    }
    REFERENCE_TIME Position() {
        REFERENCE_TIME p = -1;
        EXPECT_EQ(seeking->GetCurrentPosition(&p), S_OK);
        return p;
    }
    REFERENCE_TIME Duration() {
        REFERENCE_TIME d = -1;
        EXPECT_EQ(seeking->GetDuration(&d), S_OK);
        return d;
    }
    void Seek(REFERENCE_TIME to) {
        EXPECT_EQ(seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning),
                  S_OK);
        Cue();
    }
};

class DshowGraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        // One tick per output frame, and reads do not move the clock.
        win::test::UseVirtualClock(44100, 0);
        ASSERT_FALSE(dir_.path().empty());
    }
    void TearDown() override {
        EXPECT_EQ(test::LiveDecoders(), 0u);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        win::test::Reset();
    }

    fs::path Write(const char* name, const std::string& bytes) {
        const fs::path p = dir_.path() / name;
        mf::WriteFile(p, bytes);
        return p;
    }
    // The sine WAVE and, through ffmpeg, its MP3 or WMA form.
    fs::path Make(const std::string& ext) {
        const fs::path wav = Write("sine.wav", mf::SineWave(kFrames, 0.5f));
        if (ext == "wav") return wav;
        if (ext == "mid") return Write("note.mid", mf::OneNoteMidi());
        const fs::path out = dir_.path() / ("sine." + ext);
        const std::string options = ext == "mp3" ? "-c:a libmp3lame -b:a 192k" : "-c:a wmav2";
        EXPECT_TRUE(mf::Convert(wav, out, options)) << ext;
        return out;
    }
    std::vector<float> Pull(uint32_t frames) {
        std::vector<float> out(size_t(frames) * 2, -7.0f);
        EXPECT_TRUE(dsound::test::PullFrames(out.data(), frames));
        return out;
    }
    win::HWND MakeWindow() {
        win::WNDCLASS wc;
        wc.procedure = Quiet;
        wc.className = "qv-media-test";
        win::RegisterClass(wc);
        return win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, 64, 48, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    // The next message for the window, waiting for a decoder thread to post it (up to 10 s).
    bool WaitMessage(win::HWND window, win::MSG* m) {
        for (int i = 0; i < 10000; ++i) {
            if (win::PeekMessage(m, window, 0, 0, win::PM_REMOVE)) return true;
            usleep(1000);
        }
        return false;
    }

    mf::TempDir dir_;
};

struct Level {
    uint32_t heard;  // the last frame louder than the threshold, plus one
    double rms;      // over the frames heard, left channel
    float peak;
};
Level Measure(const std::vector<float>& s, float threshold) {
    Level l{0, 0, 0};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        if (std::fabs(s[2 * i]) > threshold) l.heard = uint32_t(i + 1);
        l.peak = std::max(l.peak, std::fabs(s[2 * i]));
    }
    for (size_t i = 0; i < l.heard; ++i) l.rms += double(s[2 * i]) * s[2 * i];
    if (l.heard) l.rms = std::sqrt(l.rms / l.heard);
    return l;
}

// Each file decodes to half a second: a sine of amplitude 0.5 (RMS 0.354) for the sampled forms,
// a piano note for the MIDI file (level only bounded: the sound font decides it). The lossy
// codecs keep a frame or two of slack at either end.
TEST_F(DshowGraphTest, FilesDecodeToTheirLengthAndLevelThroughTheMixer) {
    struct Case {
        const char* ext;
        REFERENCE_TIME durationSlack;
        uint32_t lengthSlack;
        double rmsLow, rmsHigh;
    } const cases[] = {
        {"wav", 0, 0, 0.35, 0.357},
        {"mp3", 300'000, 2400, 0.33, 0.37},
        {"wma", 700'000, 4096, 0.33, 0.37},
        {"mid", 0, 0, 0.003, 0.5},
    };
    if (!*test::SoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        Media m;
        ASSERT_EQ(m.Open(Make(c.ext)), S_OK);
        EXPECT_NEAR(double(m.Duration()), double(kHalfSecond), double(c.durationSlack));
        ASSERT_EQ(m.control->Run(), S_OK);
        m.Cue();
        const std::vector<float> out = Pull(kFrames + 8000);
        const Level l = Measure(out, c.rmsLow < 0.01 ? 1e-4f : 0.05f);
        if (std::string(c.ext) == "mid") {
            // The note sounds until its release ends the file's last tick.
            EXPECT_GT(l.heard, kFrames * 3 / 4);
            EXPECT_LE(l.heard, kFrames);
        } else {
            EXPECT_NEAR(double(l.heard), double(kFrames), double(c.lengthSlack + 2));
        }
        EXPECT_GE(l.rms, c.rmsLow);
        EXPECT_LE(l.rms, c.rmsHigh);
        EXPECT_LT(l.peak, 1.0f);
        // Nothing after the end.
        for (size_t i = size_t(kFrames + c.lengthSlack + 2) * 2; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
    }
}

// A file held in memory plays as the file does, sample for sample, from the start and after a
// seek into its middle (the demuxer seeks within the block).
TEST_F(DshowGraphTest, FilesInMemoryPlayTheSamplesOfTheFile) {
    if (!*test::SoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
    const struct {
        const char* ext;
        SubType subtype;
    } cases[] = {
        {"wav", SubType::WAVE},
        {"mp3", SubType::MPEG1Audio},
        {"wma", SubType::WAVE},
        {"mid", SubType::Midi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const fs::path path = Make(c.ext);
        const std::string bytes = mf::ReadFile(path);
        std::vector<float> heard[2][2];
        for (int memory = 0; memory < 2; ++memory) {
            Media m;
            ASSERT_EQ(memory ? m.OpenMemory(bytes, c.subtype) : m.Open(path), S_OK);
            ASSERT_EQ(m.control->Run(), S_OK);
            m.Cue();
            heard[memory][0] = Pull(kFrames / 2);
            m.Seek(kHalfSecond * 3 / 5);
            heard[memory][1] = Pull(kFrames / 4);
        }
        for (int part = 0; part < 2; ++part) {
            EXPECT_GT(Measure(heard[0][part], 0.001f).heard, 0u) << part;
            EXPECT_EQ(heard[1][part], heard[0][part]) << part;
        }
    }
}

// Every kind of file seeks into its middle, plays on from there and ends at its length with the
// end event (MIDI included: its player is started again at the tick of the new position).
TEST_F(DshowGraphTest, EveryKindSeeksAndEndsAtItsLength) {
    if (!*test::SoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
    for (const char* ext : {"wav", "mp3", "wma", "mid"}) {
        SCOPED_TRACE(ext);
        Media m;
        ASSERT_EQ(m.Open(Make(ext)), S_OK);
        ASSERT_EQ(m.control->Run(), S_OK);
        m.Seek(2'500'000);
        EXPECT_EQ(m.Position(), 2'500'000);
        win::test::AdvanceClock(2205);
        EXPECT_EQ(m.Position(), 3'000'000);
        int32_t code = 0;
        intptr_t p1 = 0, p2 = 0;
        EXPECT_EQ(m.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
        win::test::AdvanceClock(kFrames);
        ASSERT_EQ(m.events->GetEvent(&code, &p1, &p2, 10000), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(m.Position(), m.Duration());
    }
}

// Positions in 100 ns units on the virtual clock (one tick a frame): running moves them, pausing
// holds them, a seek lands exactly, a rate of one half moves them at half speed, stopping keeps
// them.
TEST_F(DshowGraphTest, PositionsFollowRunPauseSeekAndRate) {
    Media m;
    ASSERT_EQ(m.Open(Make("wav")), S_OK);
    EXPECT_EQ(m.Duration(), kHalfSecond);
    EXPECT_EQ(m.Position(), 0);
    REFERENCE_TIME earliest = -1, latest = -1;
    EXPECT_EQ(m.seeking->GetAvailable(&earliest, &latest), S_OK);
    EXPECT_EQ(earliest, 0);
    EXPECT_EQ(latest, kHalfSecond);

    ASSERT_EQ(m.control->Run(), S_OK);
    m.Cue();
    win::test::AdvanceClock(4410);  // 0.1 s
    EXPECT_EQ(m.Position(), 1'000'000);
    ASSERT_EQ(m.control->Pause(), S_OK);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(m.Position(), 1'000'000);
    ASSERT_EQ(m.control->Run(), S_OK);
    win::test::AdvanceClock(2205);
    EXPECT_EQ(m.Position(), 1'500'000);

    m.Seek(3'000'000);
    EXPECT_EQ(m.Position(), 3'000'000);
    win::test::AdvanceClock(441);
    EXPECT_EQ(m.Position(), 3'100'000);

    ASSERT_EQ(m.seeking->SetRate(0.5), S_OK);
    double rate = 0;
    EXPECT_EQ(m.seeking->GetRate(&rate), S_OK);
    EXPECT_EQ(rate, 0.5);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(m.Position(), 3'600'000);
    EXPECT_EQ(m.seeking->SetRate(0.0), E_INVALIDARG);
    EXPECT_EQ(m.seeking->SetRate(-1.0), E_INVALIDARG);
    ASSERT_EQ(m.seeking->SetRate(1.0), S_OK);

    ASSERT_EQ(m.control->Stop(), S_OK);
    win::test::AdvanceClock(4410);
    EXPECT_EQ(m.Position(), 3'600'000);
    FilterState state;
    EXPECT_EQ(m.control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);

    // Seeks past either end are held to the file.
    m.Seek(-5);
    EXPECT_EQ(m.Position(), 0);
    m.Seek(kHalfSecond * 3);
    EXPECT_EQ(m.Position(), kHalfSecond);
}

// A seek lands on the exact sample: what plays next is the file from there.
TEST_F(DshowGraphTest, ASeekPlaysTheFileFromThatSample) {
    Media m;
    ASSERT_EQ(m.Open(Make("wav")), S_OK);
    ASSERT_EQ(m.control->Run(), S_OK);
    m.Seek(1'000'000);  // frame 4410
    const std::vector<float> out = Pull(64);
    for (int i = 0; i < 64; ++i) {
        const float want =
            float(std::lround(0.5 * std::sin(2.0 * M_PI * 441.0 * (4410 + i) / 44100) * 32767.0) /
                  32768.0);
        ASSERT_NEAR(out[2 * i], want, 1e-6f) << i;
    }
}

// Volume and balance in hundredths of a decibel: -600 halves both channels, a balance of -2000
// leaves the left channel and takes the right to a tenth; out of range is refused.
TEST_F(DshowGraphTest, VolumeAndBalanceScaleTheChannels) {
    Media m;
    ASSERT_EQ(m.Open(Make("wav")), S_OK);
    ASSERT_EQ(m.audio->put_Volume(-600), S_OK);
    ASSERT_EQ(m.audio->put_Balance(-2000), S_OK);
    EXPECT_EQ(m.audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(m.audio->put_Balance(10001), E_INVALIDARG);
    int32_t v = 0, b = 0;
    EXPECT_EQ(m.audio->get_Volume(&v), S_OK);
    EXPECT_EQ(m.audio->get_Balance(&b), S_OK);
    EXPECT_EQ(v, -600);
    EXPECT_EQ(b, -2000);
    ASSERT_EQ(m.control->Run(), S_OK);
    m.Cue();
    const std::vector<float> out = Pull(2000);
    const float gain = std::pow(10.0f, -0.3f);
    for (int i = 0; i < 2000; ++i) {
        const float x =
            float(std::lround(0.5 * std::sin(2.0 * M_PI * 441.0 * i / 44100) * 32767.0) / 32768.0);
        ASSERT_NEAR(out[2 * i], x * gain, 1e-5f) << i;
        ASSERT_NEAR(out[2 * i + 1], x * gain * 0.1f, 1e-5f) << i;
    }
}

// The end of the stream is queued as EC_COMPLETE once the last frame has played and posted to
// the notify window with its message and instance value; stopping and running again from the
// start gives a second one.
TEST_F(DshowGraphTest, EndOfStreamIsPostedToTheNotifyWindow) {
    const win::HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    Media m;
    ASSERT_EQ(m.Open(Make("wav")), S_OK);
    ASSERT_EQ(m.events->SetNotifyWindow(window, 0x402, 77), S_OK);
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    EXPECT_EQ(m.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(m.control->Run(), S_OK);
        m.Cue();
        win::test::AdvanceClock(kFrames - 1);
        EXPECT_EQ(m.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);  // one frame left
        win::test::AdvanceClock(1);
        win::MSG msg;
        ASSERT_TRUE(WaitMessage(window, &msg));
        EXPECT_EQ(msg.message, 0x402u);
        EXPECT_EQ(msg.wParam, 0u);
        EXPECT_EQ(msg.lParam, 77);
        ASSERT_EQ(m.events->GetEvent(&code, &p1, &p2, 0), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(m.events->FreeEventParams(code, p1, p2), S_OK);
        EXPECT_EQ(m.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
        EXPECT_EQ(m.Position(), kHalfSecond);
        ASSERT_EQ(m.control->Stop(), S_OK);
        m.Seek(0);
    }
}

// The thread queues an end as soon as it is heard, the main thread reads it up to a frame later:
// a stop or a seek in between takes back the ends it leaves behind, whether the thread queued
// them before the call or would only see them after it. A stop takes back every end; a seek the
// end of the stream (the data goes on from the new place), while the end of a pass heard before
// it is told, once.
TEST_F(DshowGraphTest, AStopOrASeekTakesBackTheEndsItLeavesBehind) {
    struct Case {
        const char* name;
        int32_t following;  // passes after the first
        bool stop;          // else a seek while running
        int told;           // pass ends read after the call
    } const cases[] = {
        {"the end of the stream, then a stop", 0, true, 0},
        {"the end of the stream, then a seek", 0, false, 0},
        {"the end of a pass, then a stop", 1, true, 0},
        {"the end of a pass, then a seek", 1, false, 1},
    };
    const win::HWND window = MakeWindow();
    const fs::path wav = Make("wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Media m;
        ASSERT_EQ(m.Open(wav), S_OK);
        ASSERT_EQ(m.events->SetNotifyWindow(window, 0x402, 0), S_OK);
        ASSERT_EQ(m.seeking->SetFollowingPasses(c.following), S_OK);
        ASSERT_EQ(m.control->Run(), S_OK);
        m.Cue();
        Pull(kFrames + 100);
        win::MSG msg;
        // The end of the stream is waited for until it is queued; the end of a pass is left to
        // the thread, which may or may not have seen it by the call.
        if (c.following == 0) {
            ASSERT_TRUE(WaitMessage(window, &msg));
        }
        if (c.stop) {
            ASSERT_EQ(m.control->Stop(), S_OK);
            m.Seek(0);  // as a sound is stopped; the thread has had its turn once this is cued
        } else {
            m.Seek(500'000);
        }
        int told = 0;
        int32_t code = 0;
        intptr_t p1 = 0, p2 = 0;
        while (m.events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            EXPECT_EQ(code, EC_COMPLETE);
            EXPECT_EQ(p2, 1) << "only the end of a pass";
            ++told;
        }
        EXPECT_EQ(told, c.told);
        while (win::PeekMessage(&msg, window, 0, 0, win::PM_REMOVE)) {
        }
    }
}

// What Debian's ffmpeg decodes a file to: mono float at the output rate, converted with the same
// converter settings as ours, so that what we play can be held against it sample by sample.
std::vector<float> DecoderOutput(const fs::path& file) {
    const fs::path raw = file.string() + ".f32";
    if (!mf::Convert(file, raw, "-ac 1 -af aresample=44100:resampler=soxr:precision=28 -f f32le"))
        return {};
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// The largest difference between both channels of `played` (from its frame 0) and `expected`
// from frame `from`, over `frames` frames.
float Difference(const std::vector<float>& played, const std::vector<float>& expected, size_t from,
                 size_t frames) {
    float worst = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float want = from + i < expected.size() ? expected[from + i] : 0.0f;
        worst =
            std::max({worst, std::fabs(played[2 * i] - want), std::fabs(played[2 * i + 1] - want)});
    }
    return worst;
}

// A mono MP3 at 11.025, 22.05 and 44.1 kHz plays what its decoder gives from the first sample,
// on both sides at full level: when it starts, after a seek back to the start, after a seek
// into the middle, and across the seam where a loop's next pass follows.
TEST_F(DshowGraphTest, Mp3sPlayEverySampleTheDecoderGivesFromTheStartSeeksAndLoops) {
    for (uint32_t rate : {11025u, 22050u, 44100u}) {
        SCOPED_TRACE(rate);
        const fs::path wav = Write("tone.wav", mf::SineWave(rate, 0.5f, rate, 1));
        const fs::path mp3 = dir_.path() / ("tone" + std::to_string(rate) + ".mp3");
        ASSERT_TRUE(mf::Convert(wav, mp3, "-c:a libmp3lame -b:a 64k"));
        const std::vector<float> expected = DecoderOutput(mp3);
        ASSERT_GT(expected.size(), 40000u);
        const size_t length = expected.size();

        Media m;
        ASSERT_EQ(m.Open(mp3), S_OK);
        ASSERT_EQ(m.control->Run(), S_OK);
        m.Cue();
        EXPECT_LT(Difference(Pull(4410), expected, 0, 4410), 0.01f) << "the first 100 ms";
        m.Seek(0);
        EXPECT_LT(Difference(Pull(4410), expected, 0, 4410), 0.01f) << "after a seek to 0";
        m.Seek(3'000'000);
        EXPECT_LT(Difference(Pull(4410), expected, 13230, 4410), 0.01f) << "after a seek to 300 ms";

        // Two passes: the second begins on the sample after the first one's last.
        ASSERT_EQ(m.seeking->SetFollowingPasses(1), S_OK);
        m.Seek(0);
        std::vector<float> both;
        while (both.size() < 2 * (length + 4410)) {
            m.Cue();
            const std::vector<float> part = Pull(4410);
            both.insert(both.end(), part.begin(), part.end());
        }
        const std::vector<float> seam(both.begin() + 2 * (length - 2205), both.end());
        std::vector<float> joined(expected.end() - 2205, expected.end());
        joined.insert(joined.end(), expected.begin(), expected.begin() + 4410);
        EXPECT_LT(Difference(seam, joined, 0, 4410), 0.01f) << "at the seam of the loop";
    }
}

// A MIDI file's length comes from its ticks and tempos however large they are: ticks and tempos
// at the top of their ranges give a length that is computed exactly or, past a day, refuse the
// file; a tempo of 0 is no tempo (the default stays).
TEST_F(DshowGraphTest, MidiLengthsAreBoundedAndNeverOverflow) {
    if (!*test::SoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
    struct Case {
        const char* name;
        uint32_t ticks, tempo;
        uint16_t division;
        double seconds;  // 0: refused
    } const cases[] = {
        {"slowest.mid", 0x0FFFFFFF, 0xFFFFFF, 1, 0},                           // 142 years
        {"longest.mid", 0x0FFFFFFF, 500000, 0x7FFF, 268435455 * 0.5 / 32767},  // 68 minutes
        {"no-tempo.mid", 96, 0, 96, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Media m;
        const HRESULT hr = m.Open(Write(c.name, mf::OneNoteMidi(c.ticks, c.tempo, c.division)));
        if (c.seconds == 0) {
            EXPECT_EQ(hr, VFW_E_INVALID_FILE_FORMAT);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        EXPECT_NEAR(double(m.Duration()), c.seconds * 1e7, 1e7 / 44100);
        // A seek to the middle lands there.
        REFERENCE_TIME at = m.Duration() / 2;
        ASSERT_EQ(m.seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning),
                  S_OK);
        REFERENCE_TIME now = 0;
        EXPECT_EQ(m.seeking->GetCurrentPosition(&now), S_OK);
        EXPECT_NEAR(double(now), double(at), 1e7 / 44100);
    }
}

// Files that cannot be played fail RenderFile with a failure result, leave no decoder thread and
// no mixer stream behind; a WAVE file cut off inside its samples plays what it has and ends.
TEST_F(DshowGraphTest, BadFilesFailWithoutLeavingAThread) {
    const std::string wav = mf::SineWave(kFrames, 0.5f);
    const std::string mid = mf::OneNoteMidi();
    std::string noise(4000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    std::string badStatus = mid;
    badStatus[23] = 0x12;  // the first event: a data byte, and no status to run on
    struct Case {
        const char* name;
        std::string bytes;  // empty with `missing`: no file at all
        bool missing;
    } const cases[] = {
        {"missing.wav", "", true},
        {"empty.wav", "", false},
        {"header-cut.wav", wav.substr(0, 30), false},
        {"noise.mp3", noise, false},
        {"noise.wma", noise, false},
        {"noise.wav", "RIFF" + noise, false},
        {"cut.mid", mid.substr(0, mid.size() - 5), false},
        {"header.mid", mid.substr(0, 12), false},
        {"status.mid", badStatus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_.path() / c.name;
        if (!c.missing) mf::WriteFile(p, c.bytes);
        Media m;
        const HRESULT hr = m.Open(p);
        EXPECT_TRUE(Failed(hr)) << std::hex << hr;
        if (c.missing) {
            EXPECT_EQ(hr, E_FILE_NOT_FOUND);
        } else {
            // The same bytes held in memory fail alike.
            const HRESULT inMemory = m.OpenMemory(c.bytes, SubType::WAVE);
            EXPECT_TRUE(Failed(inMemory)) << std::hex << inMemory;
        }
        m.Reset();
        EXPECT_EQ(test::LiveDecoders(), 0u);
    }
    // Half the samples are missing: a quarter of a second plays, then the stream ends.
    const fs::path cut = Write("cut.wav", wav.substr(0, 44 + kFrames * 2));
    const win::HWND window = MakeWindow();
    Media m;
    ASSERT_EQ(m.Open(cut), S_OK);
    ASSERT_EQ(m.events->SetNotifyWindow(window, 0x402, 0), S_OK);
    ASSERT_EQ(m.control->Run(), S_OK);
    m.Cue();
    const Level l = Measure(Pull(kFrames), 0.05f);
    EXPECT_NEAR(double(l.heard), kFrames / 2.0, 2.0);
    win::MSG msg;
    EXPECT_TRUE(WaitMessage(window, &msg));
}

// A graph that holds no file answers its controls with a failure, and a second RenderFile on a
// built graph is refused; releasing a running graph ends its thread at once.
TEST_F(DshowGraphTest, AGraphWithoutAFileRefusesAndARunningOneReleasesCleanly) {
    GraphBuilder* g = nullptr;
    ASSERT_EQ(CreateFilterGraph(&g), S_OK);
    MediaControl* control = nullptr;
    MediaSeeking* seeking = nullptr;
    ASSERT_EQ(g->QueryInterface(Interface::MediaControl, (void**)&control), S_OK);
    ASSERT_EQ(g->QueryInterface(Interface::MediaSeeking, (void**)&seeking), S_OK);
    EXPECT_TRUE(Failed(control->Run()));
    REFERENCE_TIME d = 0;
    EXPECT_TRUE(Failed(seeking->GetDuration(&d)));
    EXPECT_EQ(g->RenderFile(nullptr), E_POINTER);
    EXPECT_EQ(g->RenderMemory(nullptr, 10, MediaType{}), E_POINTER);
    VideoWindow* video = nullptr;
    ASSERT_EQ(g->QueryInterface(Interface::VideoWindow, (void**)&video), S_OK);
    EXPECT_EQ(video->put_Owner(nullptr), E_NOINTERFACE);
    video->Release();
    ASSERT_EQ(g->RenderFile(Make("wav").c_str()), S_OK);
    EXPECT_EQ(g->RenderFile(Make("wav").c_str()), VFW_E_WRONG_STATE);
    EXPECT_EQ(test::LiveDecoders(), 1u);
    EXPECT_EQ(control->Run(), S_OK);
    control->Release();
    seeking->Release();
    EXPECT_EQ(g->Release(), 0u);
    EXPECT_EQ(test::LiveDecoders(), 0u);
}

// The sine of the test files at frame `at`, as the WAVE file holds it.
float SineAt(uint32_t at) {
    return float(std::lround(0.5 * std::sin(2.0 * M_PI * 441.0 * at / 44100) * 32767.0) / 32768.0);
}

// A seek to the start of a queue nothing has been played from keeps what is queued; one after
// a part has been played, or one that must now lead into a following pass, decodes again. Either
// way the file plays from its first sample for as many passes as asked.
TEST_F(DshowGraphTest, SeeksToTheStartPlayTheFileFromItsFirstSampleForEveryPass) {
    struct Case {
        const char* name;
        uint32_t playedFirst;  // frames heard before the seeks
        int32_t following;     // passes after the first, told before the second seek
    } const cases[] = {
        {"nothing played", 0, 0},
        {"nothing played, a pass to follow", 0, 1},
        {"a part played", 4410, 0},
        {"a part played, a pass to follow", 4410, 1},
    };
    const fs::path wav = Make("wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Media m;
        ASSERT_EQ(m.Open(wav), S_OK);
        // Held where it is, so that Cue waits until the whole file is queued and its end met.
        ASSERT_EQ(m.control->Pause(), S_OK);
        m.Cue();
        if (c.playedFirst > 0) {
            ASSERT_EQ(m.control->Run(), S_OK);
            Pull(c.playedFirst);
            ASSERT_EQ(m.control->Pause(), S_OK);
        }
        // As a sound is played: stopped at the start, then started there with its passes.
        ASSERT_EQ(m.seeking->SetFollowingPasses(0), S_OK);
        m.Seek(0);
        ASSERT_EQ(m.seeking->SetFollowingPasses(c.following), S_OK);
        m.Seek(0);
        EXPECT_EQ(m.Position(), 0);
        EXPECT_EQ(m.Duration(), kHalfSecond);
        ASSERT_EQ(m.control->Run(), S_OK);
        std::vector<float> out;
        for (int i = 0; i < 15; ++i) {
            m.Cue();
            const std::vector<float> part = Pull(4410);
            out.insert(out.end(), part.begin(), part.end());
        }
        for (uint32_t i = 0; i < 64; ++i) ASSERT_NEAR(out[2 * i], SineAt(i), 1e-6f) << i;
        const uint32_t passes = uint32_t(c.following) + 1;
        EXPECT_NEAR(double(Measure(out, 0.05f).heard), double(passes * kFrames), 2.0);
        for (uint32_t i = 0; passes > 1 && i < 64; ++i)
            ASSERT_NEAR(out[2 * (kFrames + i)], SineAt(i), 1e-6f) << "the second pass " << i;
    }
}

// A graph with nothing to do costs no turns of its thread: stopped with its queue full, paused,
// and played to its end. Each call that gives it work wakes it: a seek refills the queue, a run
// plays to the end and posts it, a release ends the thread. A missed wake shows as a queue never
// cued or an end never posted (each waited for up to 10 s).
TEST_F(DshowGraphTest, AnIdleGraphsThreadSleepsUntilACallGivesItWork) {
    const win::HWND window = MakeWindow();
    for (uint32_t frames : {kFrames, 88200u}) {  // the queue holds the whole file; or is full
        SCOPED_TRACE(frames);
        const fs::path wav = Write("idle.wav", mf::SineWave(frames, 0.5f));
        Media m;
        ASSERT_EQ(m.Open(wav), S_OK);
        ASSERT_EQ(m.events->SetNotifyWindow(window, 0x402, 0), S_OK);
        m.Cue();
        EXPECT_TRUE(mf::DecoderSleeps(m.graph)) << "stopped";

        m.Seek(1'000'000);  // Cue: the queue was refilled from there
        EXPECT_EQ(m.Position(), 1'000'000);
        EXPECT_TRUE(mf::DecoderSleeps(m.graph)) << "stopped after a seek";

        ASSERT_EQ(m.control->Run(), S_OK);
        m.Cue();
        Pull(4410);
        ASSERT_EQ(m.control->Pause(), S_OK);
        m.Cue();
        EXPECT_TRUE(mf::DecoderSleeps(m.graph)) << "paused";

        ASSERT_EQ(m.control->Run(), S_OK);
        for (uint32_t pulled = 4410; pulled < frames; pulled += 4410) {
            m.Cue();
            Pull(4410);
        }
        Pull(4410);
        win::MSG msg;
        ASSERT_TRUE(WaitMessage(window, &msg)) << "the end";
        EXPECT_EQ(msg.message, 0x402u);
        int32_t code = 0;
        intptr_t p1 = 0, p2 = 0;
        EXPECT_EQ(m.events->GetEvent(&code, &p1, &p2, 0), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_TRUE(mf::DecoderSleeps(m.graph)) << "at its end";

        // Played again from the start, as a sound's end leads to.
        ASSERT_EQ(m.control->Stop(), S_OK);
        m.Seek(0);
        ASSERT_EQ(m.control->Run(), S_OK);
        for (uint32_t pulled = 0; pulled <= frames; pulled += 4410) {
            m.Cue();
            Pull(4410);
        }
        ASSERT_TRUE(WaitMessage(window, &msg)) << "the end of the second play";
        m.Reset();  // the sleeping thread ends
        EXPECT_EQ(test::LiveDecoders(), 0u);
    }
}

}  // namespace
