// The FFmpeg source: any file libavformat opens and libavcodec decodes (wav, mp3, wma ...), its
// best audio stream resampled by libswresample to 44.1 kHz stereo float (the mixer's converter
// settings: clean images, mono on both sides at full level). Seeking lands on the
// exact frame without losing a sample: a frame decoded without its predecessors (an MP3 frame
// borrows from the ones before it) is garbage or silence, so a seek near the start decodes from
// the file's very beginning again, and any other lands half a second early; the decoded frames
// in front of the target are dropped.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dshow/dshow_ffmpeg_input.h"
#include "platform/dshow/dshow_internal.h"
#include "platform/dsound/dsound_resample.h"
#include "platform/file/failure_cause.h"

namespace dshow {
namespace {

// Decoding errors in a row after which the file counts as broken rather than damaged in places.
inline constexpr int kMaxBadPackets = 64;
// How far before its target a seek lands, for the decoder to settle (frames at 44.1 kHz).
inline constexpr uint64_t kPreroll = kRate / 2;

class FfmpegSource final : public AudioSource {
  public:
    ~FfmpegSource() override { Close(); }

    HRESULT Open(const MediaInput& input) {
        input_ = input;
        HRESULT hr = CheckInput(input_);
        if (Failed(hr)) return hr;
        hr = OpenStreams();
        if (Failed(hr)) {
            if (hr == VFW_E_CANNOT_RENDER) unsounded_ = std::exchange(format_, nullptr);
            return hr;
        }
        // The first samples must come out, or the file is not playable.
        while (Pending() == 0 && !ended_) {
            if (!DecodeMore()) return Refused("音声のデータを復号できません", 0);
        }
        if (Pending() == 0) return Refused("音声のデータがありません", 0);
        if (duration_ <= 0) duration_ = 0;
        return S_OK;
    }

    REFERENCE_TIME Duration() const override { return duration_; }
    bool HasVideo() const override { return hasVideo_; }
    // After an Open that found no sound: the demuxer as it was left, the caller's to close.
    AVFormatContext* TakeUnsounded() { return std::exchange(unsounded_, nullptr); }

  private:
    void Close() {
        CloseFormat(&unsounded_);
        swr_free(&swr_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        CloseFormat(&format_);
    }

    // The decoder's reason for refusing the file, kept for the error the engine reports. A
    // file whose sound cannot be played is no refusal (VFW_E_CANNOT_RENDER): a movie's pictures
    // may still play.
    static HRESULT Refused(const char* what, int error) {
        std::string cause = what;
        if (error < 0) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(error, text, sizeof text);
            cause += std::string(" (FFmpeg : ") + text + ")";
        }
        PlatformFile::SetFailureCause(cause);
        return VFW_E_INVALID_FILE_FORMAT;
    }

    // Opens the demuxer and the decoder of the best audio stream, positioned at the start.
    HRESULT OpenStreams() {
        int error = 0;
        if (!OpenFormat(input_, &format_, &error))
            return Refused("音声や動画の形式として読めません", error);
        if ((error = avformat_find_stream_info(format_, nullptr)) < 0)
            return Refused("ファイルの中身を読めません", error);
        const AVCodec* decoder = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) return VFW_E_CANNOT_RENDER;
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            const AVStream* s = format_->streams[i];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                hasVideo_ = true;
        }
        AVStream* s = format_->streams[stream_];
        codec_ = avcodec_alloc_context3(decoder);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!codec_ || !packet_ || !frame_) return E_OUTOFMEMORY;
        if (avcodec_parameters_to_context(codec_, s->codecpar) < 0) return VFW_E_CANNOT_RENDER;
        codec_->pkt_timebase = s->time_base;
        if (avcodec_open2(codec_, decoder, nullptr) < 0) return VFW_E_CANNOT_RENDER;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            duration_ = av_rescale_q(s->duration, s->time_base, AVRational{1, 10'000'000});
        else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            duration_ = format_->duration * (10'000'000 / AV_TIME_BASE);
        start_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        // The samples are counted from the stream's start time (an MP3 encoder's delay lies
        // before it), so the length is too.
        if (start_ > 0 && s->duration != AV_NOPTS_VALUE)
            duration_ -= av_rescale_q(start_, s->time_base, AVRational{1, 10'000'000});
        return S_OK;
    }

  public:
    int32_t Read(float* out, uint32_t frames) override {
        uint32_t done = 0;
        while (done < frames) {
            if (Pending() == 0) {
                if (ended_) break;
                if (!DecodeMore()) return done > 0 ? int32_t(done) : -1;
                continue;
            }
            // Frames in front of a seek target are dropped.
            const int64_t at = pendingStart_ + int64_t(pendingAt_);
            if (at < dropUntil_) {
                const size_t skip = size_t(std::min<int64_t>(dropUntil_ - at, int64_t(Pending())));
                pendingAt_ += skip;
                continue;
            }
            const uint32_t n = uint32_t(std::min<size_t>(frames - done, Pending()));
            std::memcpy(out + size_t(done) * 2, pending_.data() + pendingAt_ * 2,
                        size_t(n) * 2 * sizeof(float));
            pendingAt_ += n;
            done += n;
        }
        return int32_t(done);
    }

    bool Seek(uint64_t frame) override {
        if (frame <= kPreroll) {
            // From the very first packet, as when the file was opened (the length found then
            // stays: it may have been learnt from the decoded end).
            const REFERENCE_TIME duration = duration_;
            Close();
            if (Failed(OpenStreams())) return false;
            duration_ = duration;
        } else {
            AVStream* s = format_->streams[stream_];
            const int64_t ts = start_ + av_rescale_q(int64_t(frame - kPreroll),
                                                     AVRational{1, int(kRate)}, s->time_base);
            if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
                av_seek_frame(format_, stream_, start_, AVSEEK_FLAG_BACKWARD) < 0)
                return false;
            avcodec_flush_buffers(codec_);
        }
        swr_free(&swr_);  // its delay belongs to the old position
        pending_.clear();
        pendingAt_ = 0;
        pendingStart_ = -1;
        dropUntil_ = int64_t(frame);
        ended_ = draining_ = false;
        badPackets_ = 0;
        return true;
    }

  private:
    size_t Pending() const { return pending_.size() / 2 - pendingAt_; }

    // Decodes the next frame into the pending frames; false when the file is broken.
    bool DecodeMore() {
        for (;;) {
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got == 0) {
                const bool ok = Convert();
                av_frame_unref(frame_);
                return ok;
            }
            if (got == AVERROR_EOF) {
                FlushResampler();
                ended_ = true;
                return true;
            }
            if (got != AVERROR(EAGAIN)) return ++badPackets_ < kMaxBadPackets;
            if (draining_) {
                ended_ = true;
                return true;
            }
            const int read = av_read_frame(format_, packet_);
            if (read < 0) {
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index != stream_) {
                av_packet_unref(packet_);
                continue;
            }
            const int sent = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                // A damaged packet is skipped, as a player would; many in a row are a broken file.
                if (++badPackets_ >= kMaxBadPackets) return false;
            }
        }
    }

    bool MakeResampler() {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};  // copying into it first frees what it holds
        if (frame_->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &frame_->ch_layout);
        else
            av_channel_layout_default(&in, codec_->ch_layout.nb_channels);
        if (in.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, in.nb_channels);
        const int fail =
            swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, int(kRate), &in,
                                AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
        const int channels = in.nb_channels;
        av_channel_layout_uninit(&in);
        if (fail < 0 || !dsound::TuneResampler(swr_, channels, 2) || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        inRate_ = frame_->sample_rate;
        inFormat_ = frame_->format;
        inChannels_ = frame_->ch_layout.nb_channels;
        return true;
    }

    void Compact() {
        if (pendingAt_ == 0) return;
        pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(pendingAt_ * 2));
        pendingStart_ += int64_t(pendingAt_);
        pendingAt_ = 0;
    }

    bool Convert() {
        if (frame_->nb_samples <= 0 || frame_->sample_rate <= 0) return true;
        if (!swr_ || frame_->sample_rate != inRate_ || frame_->format != inFormat_ ||
            frame_->ch_layout.nb_channels != inChannels_) {
            FlushResampler();
            swr_free(&swr_);
            if (!MakeResampler()) return ++badPackets_ < kMaxBadPackets;
        }
        badPackets_ = 0;
        Compact();
        if (pendingStart_ < 0) {
            // The first frame after opening or seeking says where the samples stand.
            const int64_t ts = frame_->best_effort_timestamp;
            const AVStream* s = format_->streams[stream_];
            pendingStart_ = ts == AV_NOPTS_VALUE
                                ? 0
                                : std::max<int64_t>(0, av_rescale_q(ts - start_, s->time_base,
                                                                    AVRational{1, int(kRate)}));
        }
        const int room = swr_get_out_samples(swr_, frame_->nb_samples);
        if (room <= 0) return true;
        const size_t old = pending_.size();
        pending_.resize(old + size_t(room) * 2);
        uint8_t* dst = reinterpret_cast<uint8_t*>(pending_.data() + old);
        const int n =
            swr_convert(swr_, &dst, room, const_cast<const uint8_t**>(frame_->extended_data),
                        frame_->nb_samples);
        pending_.resize(old + size_t(std::max(n, 0)) * 2);
        return true;
    }

    // What the resampler still holds at the end of the stream.
    void FlushResampler() {
        if (!swr_) return;
        const int room = swr_get_out_samples(swr_, 0);
        if (room <= 0) return;
        Compact();
        if (pendingStart_ < 0) pendingStart_ = 0;
        const size_t old = pending_.size();
        pending_.resize(old + size_t(room) * 2);
        uint8_t* dst = reinterpret_cast<uint8_t*>(pending_.data() + old);
        const int n = swr_convert(swr_, &dst, room, nullptr, 0);
        pending_.resize(old + size_t(std::max(n, 0)) * 2);
    }

    MediaInput input_;
    AVFormatContext* format_ = nullptr;
    AVFormatContext* unsounded_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int stream_ = -1;
    int inRate_ = 0, inFormat_ = -1, inChannels_ = 0;
    int64_t start_ = 0;
    REFERENCE_TIME duration_ = 0;
    bool hasVideo_ = false;
    std::vector<float> pending_;  // converted frames, interleaved
    size_t pendingAt_ = 0;        // frames of pending_ already handed out or dropped
    int64_t pendingStart_ = -1;   // the frame number of pending_[0]; -1 until known
    int64_t dropUntil_ = 0;
    bool ended_ = false, draining_ = false;
    int badPackets_ = 0;
};

}  // namespace

std::unique_ptr<AudioSource> OpenFfmpegSource(const MediaInput& input, HRESULT* result,
                                              std::unique_ptr<OpenedInput>* unsounded) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto source = std::make_unique<FfmpegSource>();
    *result = source->Open(input);
    if (Failed(*result)) {
        AVFormatContext* format = source->TakeUnsounded();
        if (format && unsounded) {
            auto opened = std::make_unique<OpenedFormat>();
            opened->format = format;
            *unsounded = std::move(opened);
        } else {
            CloseFormat(&format);
        }
        return nullptr;
    }
    return source;
}

}  // namespace dshow
