// The MIDI source's instruments: a file that switches a channel between two instruments every
// bar, and is seeked and replayed, reads each instrument's samples from the sound font once for
// the life of its graph, and sounds sample for sample as when FluidSynth drops and reloads them.
#include <gtest/gtest.h>

#include <cstdint>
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

// Eight bars of 96 ticks (half a second each): channel 0 plays a note a bar, as strings (48)
// and a trumpet (56) in turn; channel 1 a bank-8 electric piano (the bank's own preset, or what
// FluidSynth puts in its place); channel 9 a kick drum a bar on the standard kit, then on the
// room kit (8) from the fifth bar.
std::string SwitchingMidi() {
    std::string track;
    auto event = [&](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        char v[4];
        int n = 0;
        v[n++] = char(delta & 0x7F);
        while (delta >>= 7) v[n++] = char(0x80 | (delta & 0x7F));
        while (n--) track.push_back(v[n]);
        for (uint8_t b : bytes) track.push_back(char(b));
    };
    event(0, {0xB1, 0x00, 8});
    event(0, {0xC1, 4});
    for (int bar = 0; bar < 8; ++bar) {
        event(0, {0xC0, uint8_t(bar % 2 ? 56 : 48)});
        if (bar == 4) event(0, {0xC9, 8});
        event(0, {0x90, 60, 100});
        event(0, {0x91, 64, 90});
        event(0, {0x99, 36, 110});
        event(80, {0x80, 60, 64});
        event(0, {0x81, 64, 64});
        event(0, {0x89, 36, 64});
        event(16, {0xB0, 0x07, 100});  // the bar's end
    }
    event(0, {0xFF, 0x2F, 0x00});
    std::string file = "MThd";
    file += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 10);
    file += "MTrk";
    const uint32_t n = uint32_t(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(char(n >> shift));
    return file + track;
}

constexpr uint32_t kBar = 22050;

class DshowMidiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!*test::SoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
        win::test::Reset();
        win::test::UseVirtualClock(44100, 0);
        ASSERT_FALSE(dir_.path().empty());
    }
    void TearDown() override {
        test::PinMidiPresets(true);
        EXPECT_EQ(test::LiveDecoders(), 0u);
        win::test::Reset();
    }
    mf::TempDir dir_;
};

// Played through a graph as a title plays it: from the start across the switches, seeked back
// to the start, into the fourth bar and to the fifth, and to the start again. No sample is
// dropped before the graph is released, so none is read twice; without the pinning FluidSynth
// drops the instrument switched away from (the count sees the fault).
TEST_F(DshowMidiTest, EachInstrumentIsReadOncePerGraph) {
    const fs::path path = dir_.path() / "switching.mid";
    mf::WriteFile(path, SwitchingMidi());
    for (bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "pinned" : "not pinned");
        test::PinMidiPresets(pin);
        const uint64_t before = test::MidiSamplesDropped();
        GraphBuilder* graph = nullptr;
        ASSERT_EQ(CreateFilterGraph(&graph), S_OK);
        ASSERT_EQ(graph->RenderFile(path.c_str()), S_OK);
        MediaControl* control = nullptr;
        MediaSeeking* seeking = nullptr;
        ASSERT_EQ(graph->QueryInterface(Interface::MediaControl, (void**)&control), S_OK);
        ASSERT_EQ(graph->QueryInterface(Interface::MediaSeeking, (void**)&seeking), S_OK);
        FilterState state;
        ASSERT_EQ(control->Run(), S_OK);
        EXPECT_EQ(control->GetState(10000, &state), S_OK);
        std::vector<float> out(size_t(kBar) * 2 * 3);
        for (REFERENCE_TIME to : {REFERENCE_TIME(-1), REFERENCE_TIME(0), REFERENCE_TIME(17'500'000),
                                  REFERENCE_TIME(20'000'000), REFERENCE_TIME(0)}) {
            if (to >= 0) {
                EXPECT_EQ(seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr,
                                                AM_SEEKING_NoPositioning),
                          S_OK);
                EXPECT_EQ(control->GetState(10000, &state), S_OK);
            }
            EXPECT_TRUE(dsound::test::PullFrames(out.data(), kBar * 3));
        }
        const uint64_t dropped = test::MidiSamplesDropped() - before;
        if (pin)
            EXPECT_EQ(dropped, 0u);
        else
            EXPECT_GT(dropped, 0u);
        control->Release();
        seeking->Release();
        graph->Release();
    }
}

// What the file sounds like does not change with the pinning: the same samples, bit for bit,
// from the start, after seeks forward and back into bars of either instrument, and replayed.
TEST_F(DshowMidiTest, PinnedInstrumentsSoundAsReloadedOnes) {
    const std::string bytes = SwitchingMidi();
    const std::vector<test::MidiPiece> pieces = {
        {0, kBar * 3}, {kBar * 5 + 4410, kBar * 2}, {kBar, kBar},
        {0, kBar * 2}, {kBar * 7, kBar * 2},        {kBar * 3 + 100, kBar * 2},
    };
    std::vector<float> heard[2];
    for (int pin = 0; pin < 2; ++pin) {
        test::PinMidiPresets(pin != 0);
        ASSERT_TRUE(test::RenderMidi(bytes.data(), bytes.size(), pieces, &heard[pin])) << pin;
    }
    ASSERT_EQ(heard[1].size(), heard[0].size());
    size_t loud = 0;
    for (float s : heard[0]) loud += s > 0.01f || s < -0.01f;
    EXPECT_GT(loud, heard[0].size() / 4);
    // Compared as a whole and then located, so that a difference reports one place.
    if (heard[1] != heard[0]) {
        size_t i = 0;
        while (heard[1][i] == heard[0][i]) ++i;
        ADD_FAILURE() << "first difference at sample " << i << ": " << heard[1][i] << " vs "
                      << heard[0][i];
    }
}

}  // namespace
