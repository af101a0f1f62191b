// Small audio files for the media tests, made at test time: WAVE and Standard MIDI Files by our
// own code, MP3 and WMA by Debian's ffmpeg command from such a WAVE file.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dshow/dshow_test.h"

namespace media_fixture {

inline void Put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A 16-bit WAVE file (stereo, or mono) of `frames` frames of a 441 Hz sine of `amplitude` at
// `rate`.
inline std::string SineWave(uint32_t frames, float amplitude, uint32_t rate = 44100,
                            uint16_t channels = 2) {
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        const double x = amplitude * std::sin(2.0 * M_PI * 441.0 * i / rate);
        const int16_t s = int16_t(std::lround(x * 32767.0));
        for (uint16_t c = 0; c < channels; ++c) Put16(data, uint16_t(s));
    }
    std::string body = "WAVEfmt ";
    Put32(body, 16);
    Put16(body, 1);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * 2 * channels);
    Put16(body, uint16_t(2 * channels));
    Put16(body, 16);
    body += "data";
    Put32(body, uint32_t(data.size()));
    body += data;
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
}

// A format-0 MIDI file: 120 beats a minute (`tempo` microseconds a beat), 96 ticks a beat
// (`division`), a piano playing middle C loudly for `ticks` ticks (96 = half a second), then
// the end of the track.
inline std::string OneNoteMidi(uint32_t ticks = 96, uint32_t tempo = 500000,
                               uint16_t division = 96) {
    std::string track;
    auto varLen = [&](uint32_t v) {
        char bytes[4];
        int n = 0;
        bytes[n++] = char(v & 0x7F);
        while (v >>= 7) bytes[n++] = char(0x80 | (v & 0x7F));
        while (n--) track.push_back(bytes[n]);
    };
    varLen(0);
    track += std::string("\xFF\x51\x03", 3);
    track += {char(tempo >> 16), char(tempo >> 8), char(tempo)};
    varLen(0);
    track += std::string("\xC0\x00", 2);  // piano
    varLen(0);
    track += std::string("\x90\x3C\x7F", 3);
    varLen(ticks);
    track += std::string("\x80\x3C\x40", 3);
    varLen(0);
    track += std::string("\xFF\x2F\x00", 3);
    std::string file = "MThd";
    file += std::string("\x00\x00\x00\x06\x00\x00\x00\x01", 8);
    file += {char(division >> 8), char(division)};
    file += "MTrk";
    const uint32_t n = uint32_t(track.size());
    file.push_back(char(n >> 24));
    file.push_back(char(n >> 16));
    file.push_back(char(n >> 8));
    file.push_back(char(n));
    return file + track;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Converts a file with ffmpeg (`codec` and options as on its command line); false when the
// command failed.
inline bool Convert(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& options) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i '" + in.string() + "' " +
                            options + " '" + out.string() + "' </dev/null >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(out);
}

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv-media-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Whether a graph's decoder thread sleeps: it takes no turn over 50 ms (one that polls takes one
// every few). Looked at again until then, for up to 5 s, so that the turns still under way when
// asked are not counted.
inline bool DecoderSleeps(dshow::GraphBuilder* graph) {
    for (int i = 0; i < 100; ++i) {
        const uint64_t before = dshow::test::DecoderTurns(graph);
        usleep(50'000);
        if (dshow::test::DecoderTurns(graph) == before) return true;
    }
    return false;
}

}  // namespace media_fixture
