// Small movies for the movie tests, made at test time by Debian's ffmpeg command from frames of
// our own: frame k is one flat colour that names it, so a pixel of the screen tells which frame
// is shown; the sound is a 441 Hz tone.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace movie_fixture {

inline constexpr int kWidth = 64, kHeight = 48, kRate = 30;

// 0x00RRGGBB of frame k (0 .. 29).
inline uint32_t FrameColour(int k) {
    return (uint32_t(8 * k) << 16) | (uint32_t(255 - 8 * k) << 8) | 128u;
}
// The frame a shown pixel names; -1 when it is no frame's colour (within a codec's error).
inline int FrameOf(uint32_t argb) {
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    const int k = int(std::lround(r / 8.0));
    if (std::abs(r + g - 255) > 12 || std::abs(b - 128) > 12 || k < 0 || k > 31) return -1;
    return k;
}

// `frames` frames at 30 a second into `out`, by ffmpeg with the video codec options given
// (e.g. "-c:v mjpeg -q:v 2"), with the tone in `audio` ("-c:a pcm_s16le") or none when empty.
inline bool MakeMovie(const std::filesystem::path& out, int frames, const std::string& video,
                      const std::string& audio) {
    const std::filesystem::path raw = out.string() + ".rgb";
    {
        std::ofstream f(raw, std::ios::binary);
        for (int k = 0; k < frames; ++k) {
            const uint32_t c = FrameColour(k);
            const char px[3] = {char(c >> 16), char(c >> 8), char(c)};
            for (int i = 0; i < kWidth * kHeight; ++i) f.write(px, 3);
        }
    }
    const double seconds = double(frames) / kRate;
    std::string cmd = "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " +
                      std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r " +
                      std::to_string(kRate) + " -i '" + raw.string() + "'";
    if (!audio.empty())
        cmd += " -f lavfi -i sine=frequency=441:sample_rate=44100:duration=" +
               std::to_string(seconds) + " -map 0:v -map 1:a " + audio;
    cmd += " " + video + " '" + out.string() + "' </dev/null >/dev/null 2>&1";
    const bool ok = std::system(cmd.c_str()) == 0 && std::filesystem::exists(out);
    std::filesystem::remove(raw);
    return ok;
}

// The MPEG-1 video elementary stream `in` wrapped into the program stream `out` as an old muxer
// could write it: one pack header with a zero clock, then the stream in packets of 2000 bytes
// that carry no presentation or decoding times, then the end code.
inline bool WrapWithoutTimes(const std::filesystem::path& in, const std::filesystem::path& out) {
    std::ifstream f(in, std::ios::binary);
    const std::string es((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (es.empty()) return false;
    std::string ps = {0, 0, 1, char(0xBA), 0x21, 0, 1, 0, 1};
    const uint32_t muxRate = (1u << 23) | (1000u << 1) | 1u;  // markers round 50 000 bytes/s
    ps += {char(muxRate >> 16), char(muxRate >> 8), char(muxRate)};
    for (size_t at = 0; at < es.size(); at += 2000) {
        const size_t n = std::min<size_t>(2000, es.size() - at);
        ps += {0, 0, 1, char(0xE0), char((n + 1) >> 8), char((n + 1) & 0xFF), 0x0F};
        ps.append(es, at, n);
    }
    ps += {0, 0, 1, char(0xB9)};
    std::ofstream o(out, std::ios::binary);
    o.write(ps.data(), std::streamsize(ps.size()));
    return bool(o);
}

}  // namespace movie_fixture
