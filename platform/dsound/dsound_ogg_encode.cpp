// Ogg Vorbis encoding through libvorbisenc: one logical stream, pages appended as they fill.
#include "platform/dsound/dsound_ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace dsound {
namespace {

// Turns interleaved float samples into a complete Ogg Vorbis file held in a string. Samples go
// through libvorbis as blocks, come out of its bitrate stage as packets, and libogg gathers those
// into pages that are appended here. A page only points into the stream's own memory, so its
// header and body are copied before the next libogg call.
void Append(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

}  // namespace

bool EncodeOgg(const float* samples, size_t frames, uint32_t channels, uint32_t rate, float quality,
               std::string* out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (channels == 0 || vorbis_encode_init_vbr(&vi, long(channels), long(rate), quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comment, code;
    // The three header packets must enter the stream in this order, ahead of any audio. The flush
    // below then forces out even a part-filled page, so that audio starts on a fresh one.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    std::string bytes;
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) Append(bytes, page);
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // With 2500 frames the passes take 1024, 1024, 452 and then 0. An empty input starts with
        // the 0 pass, so it still ends properly.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
            done += n;
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end of the stream
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    Append(bytes, page);
                    // The last packet carries the end mark into its page, and that page ends the
                    // outer loop.
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    // Cleared in reverse order of set-up: the block refers to vd, and vd to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    *out = std::move(bytes);
    return true;
}

}  // namespace dsound
