// Sound files made by the tests themselves: PCM WAVE data and Ogg Vorbis encoded with
// libvorbisenc (a test that includes this links vorbisenc, vorbis and ogg).
#pragma once
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// Encodes `frames` of a stereo sine of `amplitude` at 44.1 kHz with libvorbisenc.
inline std::string EncodeOgg(uint32_t frames, float amplitude, float hz = 441.0f) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, 2, 44100, 0.4f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og)) {
        out.append(reinterpret_cast<char*>(og.header), og.header_len);
        out.append(reinterpret_cast<char*>(og.body), og.body_len);
    }
    uint32_t done = 0;
    bool eos = false;
    while (!eos) {
        const uint32_t n = std::min<uint32_t>(1024, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (uint32_t i = 0; i < n; ++i) {
                const float s = amplitude * std::sin(2.0f * float(M_PI) * hz * (done + i) / 44100);
                buf[0][i] = s;
                buf[1][i] = s;
            }
            done += n;
        }
        vorbis_analysis_wrote(&vd, int(n));
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    out.append(reinterpret_cast<char*>(og.header), og.header_len);
                    out.append(reinterpret_cast<char*>(og.body), og.body_len);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
