// The sample-rate converter shared by the mixer's buffers and the media decoders.
#include "platform/dsound/dsound_resample.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "platform/dsound/dsound_internal.h"

namespace dsound {

// Converts 16-bit audio to the output rate through libswresample, either whole or piece by piece.
// ResampleToOutput runs one RateConverter through Open, Convert with the input and Convert with
// null to drain it, then fixes the exact length. RateConverter keeps its channel count, so the
// mono-to-stereo matrix here serves other callers.
bool TuneResampler(SwrContext* swr, int inChannels, int outChannels) {
    if (av_opt_set(swr, "resampler", "soxr", 0) < 0) return false;
    if (av_opt_set_int(swr, "precision", 28, 0) < 0) return false;
    if (inChannels == 1 && outChannels == 2) {
        const double matrix[2] = {1.0, 1.0};  // [out][in]
        if (swr_set_matrix(swr, matrix, 1) < 0) return false;
    }
    return true;
}

bool ResampleToOutput(const int16_t* in, uint32_t frames, uint32_t channels, uint32_t rate,
                      std::vector<int16_t>* out) {
    RateConverter converter;
    // Adding half the rate rounds to nearest: 1000 frames at 48000 Hz are 918.75 at 44100 and give
    // 919. The rate is the divisor and must not be 0.
    const uint64_t want = (uint64_t(frames) * kOutputRate + rate / 2) / rate;
    out->clear();
    out->reserve(size_t(want + 64) * channels);
    if (!converter.Open(channels, rate) || !converter.Convert(in, frames, out) ||
        !converter.Convert(nullptr, 0, out))
        return false;
    // Trims surplus frames or pads with silence, so the length is exactly `want`.
    out->resize(size_t(want) * channels, 0);
    return true;
}

RateConverter::~RateConverter() {
    swr_free(&swr_);
}

bool RateConverter::Open(uint32_t channels, uint32_t rate) {
    swr_free(&swr_);
    channels_ = channels;
    rate_ = rate;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, int(channels));
    // The order matters: the engine options only take effect if set between allocation and
    // swr_init.
    const bool made = swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_S16, int(kOutputRate),
                                          &layout, AV_SAMPLE_FMT_S16, int(rate), 0, nullptr) >= 0 &&
                      TuneResampler(swr_, int(channels), int(channels)) && swr_init(swr_) >= 0;
    av_channel_layout_uninit(&layout);
    // Also sets swr_ to null, which makes Convert return false after a failed Open.
    if (!made) swr_free(&swr_);
    return made;
}

bool RateConverter::Convert(const int16_t* in, uint32_t frames, std::vector<int16_t>* out) {
    if (!swr_) return false;
    for (;;) {
        // An upper estimate: `out` grows by this much, then shrinks to what was really produced.
        // On failure it returns to its old length.
        const int room = swr_get_out_samples(swr_, int(frames)) + 16;
        const size_t old = out->size();
        out->resize(old + size_t(room) * channels_);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out->data() + old);
        const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
        const int got = swr_convert(swr_, &dst, room, in ? &src : nullptr, int(frames));
        out->resize(old + size_t(std::max(got, 0)) * channels_);
        if (got < 0) return false;
        // A flush may give more than one round's room.
        if (in || got < room) return true;
    }
}

bool RateConverter::Reset() {
    // Builds a new converter with the remembered format, which drops any samples the old one still
    // held.
    return Open(channels_, rate_);
}

}  // namespace dsound
