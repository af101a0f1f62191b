// Writes the sample title's sounds into the given folder: a short melody as Ogg Vorbis (the
// music, looped by the title), a cat's cry as Ogg Vorbis (the voice of the first page) and a
// click as a 16-bit PCM WAVE file (the effect).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dsound/dsound_ogg_encode.h"

namespace {

constexpr int kRate = 44100;

// Eight notes of a quarter second each, a soft sine with a short fade at each end so that the
// notes and the loop join without clicks.
std::vector<float> Melody() {
    const double notes[] = {523.25, 659.25, 783.99, 659.25, 587.33, 698.46, 880.00, 698.46};
    const int per = kRate / 4, edge = kRate / 100;
    std::vector<float> out;
    for (double hz : notes) {
        for (int i = 0; i < per; ++i) {
            const double envelope = std::min({1.0, double(i) / edge, double(per - i) / edge});
            out.push_back(float(0.3 * envelope * std::sin(2 * M_PI * hz * i / kRate)));
        }
    }
    return out;
}

// A "nyaa" of 0.6 s: a tone gliding down from 750 to 480 Hz with a little vibrato, its second
// and third harmonics for a reedy sound, swelling in and dying away.
std::vector<float> Cry() {
    const int n = kRate * 6 / 10;
    std::vector<float> out;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        const double hz = 750 - 270 * t * t + 12 * std::sin(2 * M_PI * 6 * t);
        phase += 2 * M_PI * hz / kRate;
        const double envelope = std::min(1.0, t * 8) * (1 - t) * (1 - t);
        const double v = std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
        out.push_back(float(0.35 * envelope * v));
    }
    return out;
}

bool Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool WriteOgg(const std::string& path, const std::vector<float>& samples) {
    std::string bytes;
    return dsound::EncodeOgg(samples.data(), samples.size(), 1, kRate, 0.3f, &bytes) &&
           Write(path, bytes);
}

void Put(std::string& out, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(char(v >> (8 * k)));
}

// A 60 ms click: a decaying burst of a high tone, mono 16-bit.
bool WriteClick(const std::string& path) {
    std::string data;
    const int n = kRate * 60 / 1000;
    for (int i = 0; i < n; ++i) {
        const double v = 0.6 * std::exp(-i / 300.0) * std::sin(2 * M_PI * 2000.0 * i / kRate);
        Put(data, uint32_t(int16_t(std::lround(v * 32767))) & 0xFFFF, 2);
    }
    std::string out = "RIFF";
    Put(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, 1, 2);  // mono
    Put(out, kRate, 4);
    Put(out, kRate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, uint32_t(data.size()), 4);
    return Write(path, out + data);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = WriteOgg(dir + "/bgm.ogg", Melody()) && WriteOgg(dir + "/voice.ogg", Cry()) &&
                    WriteClick(dir + "/click.wav");
    if (!ok) std::fprintf(stderr, "make_sounds: cannot write the sounds into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
