// Sound files made by the tests themselves: PCM WAVE data and Ogg Vorbis.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ogg_write.h"

inline void Put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A WAVE file of 16-bit mono samples, with a format tag of choice and an extra chunk before
// the data.
inline std::string Wave(const std::vector<int16_t>& samples, uint16_t tag = 1) {
    std::string fmt;
    Put16(fmt, tag);
    Put16(fmt, 1);
    Put32(fmt, 44100);
    Put32(fmt, 88200);
    Put16(fmt, 2);
    Put16(fmt, 16);
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, uint32_t(fmt.size()));
    body += fmt;
    body += "LIST";
    Put32(body, 3);
    body += "abc";  // odd size, no fill byte
    body += "data";
    Put32(body, uint32_t(samples.size() * 2));
    for (int16_t s : samples) Put16(body, uint16_t(s));
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
}

// `frames` of a stereo sine of `amplitude` at 44.1 kHz, as Ogg Vorbis.
inline std::string EncodeOgg(uint32_t frames, float amplitude, float hz = 441.0f) {
    std::string out;
    EXPECT_TRUE(SineOgg(frames, amplitude, hz, &out));
    return out;
}
