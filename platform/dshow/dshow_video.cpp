// The FFmpeg picture source of a movie: the file's first picture stream decoded by libavcodec
// and converted by libswscale to 0xAARRGGBB at the size it is shown at; and the silence that
// pads a movie's sound to the length of its pictures.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <queue>
#include <utility>
#include <vector>

#include "platform/dshow/dshow_ffmpeg_input.h"
#include "platform/dshow/dshow_internal.h"
#include "platform/dshow/dshow_test.h"

namespace dshow {
namespace {

inline constexpr int kMaxBadPackets = 64;
inline constexpr AVRational kUnits{1, 10'000'000};

class FfmpegVideo final : public VideoSource {
  public:
    ~FfmpegVideo() override {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        CloseFormat(&format_);
    }

    // `opened`, when not null, is the input already opened and its streams found.
    HRESULT Open(const MediaInput& input, AVFormatContext* opened) {
        if (opened) {
            format_ = opened;
        } else {
            const HRESULT hr = CheckInput(input);
            if (Failed(hr)) return hr;
            if (!OpenFormat(input, &format_)) return VFW_E_INVALID_FILE_FORMAT;
            if (avformat_find_stream_info(format_, nullptr) < 0) return VFW_E_INVALID_FILE_FORMAT;
        }
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            const AVStream* s = format_->streams[i];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                stream_ = int(i);
                break;
            }
        }
        if (stream_ < 0) return VFW_E_CANNOT_RENDER;
        AVStream* s = format_->streams[stream_];
        const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
        if (!decoder) return VFW_E_UNSUPPORTED_STREAM;
        codec_ = avcodec_alloc_context3(decoder);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!codec_ || !packet_ || !frame_) return E_OUTOFMEMORY;
        if (avcodec_parameters_to_context(codec_, s->codecpar) < 0) return VFW_E_UNSUPPORTED_STREAM;
        codec_->pkt_timebase = s->time_base;
        codec_->thread_count = 1;  // the graph's decoder thread is the one thread of a movie
        if (avcodec_open2(codec_, decoder, nullptr) < 0) return VFW_E_UNSUPPORTED_STREAM;
        if (codec_->width <= 0 || codec_->height <= 0) return VFW_E_INVALID_FILE_FORMAT;
        start_ = format_->start_time != AV_NOPTS_VALUE
                     ? av_rescale_q(format_->start_time, AVRational{1, AV_TIME_BASE}, s->time_base)
                     : (s->start_time != AV_NOPTS_VALUE ? s->start_time : 0);
        AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        frameLength_ = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), kUnits) : 333'333;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            duration_ = av_rescale_q(s->duration, s->time_base, kUnits);
        else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            duration_ = av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, kUnits);
        // A length guessed from the bit rate (an elementary stream has no other) can be off by
        // any amount, and a file without times declares none: the packets say how long the
        // pictures last.
        if (format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || duration_ <= 0)
            MeasureLength();
        // The first picture must come out, or the file is not playable.
        const int got = Decode();
        if (got <= 0) return VFW_E_INVALID_FILE_FORMAT;
        held_ = true;
        return S_OK;
    }

    REFERENCE_TIME Duration() const override { return duration_; }
    int Width() const override { return codec_->width; }
    int Height() const override { return codec_->height; }
    REFERENCE_TIME FrameLength() const override { return frameLength_; }

    int Next(VideoFrame& out, int width, int height) override {
        for (;;) {
            if (!held_) {
                const int got = Decode();
                if (got <= 0) return got;
            }
            held_ = false;
            const REFERENCE_TIME t = TimeOfFrame();
            // After a seek, pictures that are over before the target are decoded and dropped.
            if (t + frameLength_ <= dropUntil_) {
                av_frame_unref(frame_);
                continue;
            }
            dropUntil_ = -1;
            const bool ok = ConvertInto(out, width, height);
            out.time = t;
            av_frame_unref(frame_);
            if (!ok) return -1;
            return 1;
        }
    }

    bool Seek(REFERENCE_TIME time) override {
        AVStream* s = format_->streams[stream_];
        const int64_t ts =
            start_ + av_rescale_q(std::max<REFERENCE_TIME>(time, 0), kUnits, s->time_base);
        // A file without times cannot be sought by them: it is read again from its first byte,
        // its pictures counted from the start and those before the target dropped.
        if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format_, stream_, start_, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        avcodec_flush_buffers(codec_);
        av_frame_unref(frame_);
        held_ = false;
        ended_ = draining_ = false;
        badPackets_ = 0;
        dropUntil_ = time;
        lastTime_ = -1;
        sentTimes_ = {};
        return true;
    }

  private:
    // The time of the picture in frame_. A file without presentation times (an AVI) stamps its
    // packets in decoding order, and a decoder that reorders (B-frames) hands each picture out
    // with a later packet's stamp, which would put every picture late and the last ones past the
    // end. Pictures come out in presentation order, so the n-th one out takes the n-th smallest
    // stamp sent; a picture is never earlier than one frame after the one before it.
    REFERENCE_TIME TimeOfFrame() {
        int64_t sent = AV_NOPTS_VALUE;
        if (!sentTimes_.empty()) {
            sent = sentTimes_.top();
            sentTimes_.pop();
        }
        REFERENCE_TIME t;
        if (frame_->pts != AV_NOPTS_VALUE || (sent == AV_NOPTS_VALUE && lastTime_ < 0)) {
            const int64_t pts =
                frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
            t = pts == AV_NOPTS_VALUE ? 0 : StreamTime(pts);
        } else {
            t = sent == AV_NOPTS_VALUE ? 0 : StreamTime(sent);
            if (lastTime_ >= 0) t = std::max(t, lastTime_ + frameLength_);
        }
        lastTime_ = t;
        return t;
    }
    REFERENCE_TIME StreamTime(int64_t ts) const {
        return std::max<REFERENCE_TIME>(
            0, av_rescale_q(ts - start_, format_->streams[stream_]->time_base, kUnits));
    }

    // The length as far as the last packet's end, read without decoding; the demuxer is put
    // back to the start afterwards. Without times in the file the pictures are counted: each
    // packet of the stream is one picture (the demuxer's parser cuts them so), lasting the
    // packet's own length or one frame, as the pictures are timed when they are shown.
    void MeasureLength() {
        REFERENCE_TIME end = 0, counted = 0;
        const AVRational base = format_->streams[stream_]->time_base;
        while (av_read_frame(format_, packet_) >= 0) {
            if (packet_->stream_index == stream_ && packet_->size > 0) {
                const int64_t ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
                const int64_t length = packet_->duration > 0
                                           ? packet_->duration
                                           : av_rescale_q(frameLength_, kUnits, base);
                if (ts != AV_NOPTS_VALUE) end = std::max(end, StreamTime(ts + length));
                counted += frameLength_;
            }
            av_packet_unref(packet_);
        }
        if (end == 0) end = counted;
        if (end > 0) duration_ = end;
        if (av_seek_frame(format_, stream_, start_, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE);
    }

    // The next decoded picture into frame_: 1, 0 at the end, -1 when the file is broken.
    int Decode() {
        for (;;) {
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got == 0) {
                badPackets_ = 0;
                return 1;
            }
            if (got == AVERROR_EOF) {
                ended_ = true;
                return 0;
            }
            if (got != AVERROR(EAGAIN)) {
                if (++badPackets_ >= kMaxBadPackets) return -1;
                continue;
            }
            if (draining_) {
                ended_ = true;
                return 0;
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
            const int64_t stamp = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
            const bool picture = packet_->size > 0;
            const int sent = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            if (sent >= 0 && picture && stamp != AV_NOPTS_VALUE) sentTimes_.push(stamp);
            // A damaged packet is skipped, as a player would; many in a row are a broken file.
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++badPackets_ >= kMaxBadPackets) return -1;
        }
    }

    bool ConvertInto(VideoFrame& out, int width, int height) {
        if (width <= 0 || height <= 0) {
            width = frame_->width;
            height = frame_->height;
        }
        if (!sws_ || frame_->width != srcW_ || frame_->height != srcH_ ||
            frame_->format != srcFormat_ || width != dstW_ || height != dstH_) {
            sws_freeContext(sws_);
            const int flags =
                (width == frame_->width && height == frame_->height) ? SWS_POINT : SWS_BILINEAR;
            sws_ = sws_getContext(frame_->width, frame_->height, AVPixelFormat(frame_->format),
                                  width, height, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
            if (!sws_) return false;
            srcW_ = frame_->width;
            srcH_ = frame_->height;
            srcFormat_ = frame_->format;
            dstW_ = width;
            dstH_ = height;
        }
        out.width = width;
        out.height = height;
        out.pixels.resize(size_t(width) * size_t(height));
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr,
                           nullptr};
        int pitch[4] = {width * 4, 0, 0, 0};
        if (sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, pitch) <= 0)
            return false;
        // A picture with its own alpha keeps it through swscale; the window shows it opaque.
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame_->format));
        if (d && (d->flags & AV_PIX_FMT_FLAG_ALPHA))
            for (uint32_t& p : out.pixels) p |= 0xFF000000u;
        return true;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    int srcW_ = 0, srcH_ = 0, srcFormat_ = -1, dstW_ = 0, dstH_ = 0;
    int stream_ = -1;
    int64_t start_ = 0;
    REFERENCE_TIME duration_ = 0, frameLength_ = 0, dropUntil_ = -1, lastTime_ = -1;
    // The stamps of the packets sent and not yet matched with a picture, smallest on top.
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<int64_t>> sentTimes_;
    bool held_ = false, ended_ = false, draining_ = false;
    int badPackets_ = 0;
};

// The movie's sound, then silence to the given length and on to the end of the pictures.
class Padded final : public AudioSource {
  public:
    Padded(std::unique_ptr<AudioSource> inner, REFERENCE_TIME length, PicturesReach pictures)
        : inner_(std::move(inner)),
          length_(std::max<REFERENCE_TIME>(length, inner_ ? inner_->Duration() : 0)),
          pictures_(std::move(pictures)) {}

    REFERENCE_TIME Duration() const override { return length_; }
    bool HasVideo() const override { return true; }
    // Asked again while waiting, it says whether more can be written now.
    bool Waiting() const override {
        bool last = true;
        return (innerEnded_ || !inner_) && at_ >= Total(&last) && !last;
    }

    int32_t Read(float* out, uint32_t frames) override {
        uint32_t done = 0;
        if (inner_ && !innerEnded_) {
            const int32_t n = inner_->Read(out, frames);
            if (n < 0) return n;
            if (n == 0) innerEnded_ = true;
            done = uint32_t(n);
            at_ += done;
        }
        if (done == 0 && (innerEnded_ || !inner_)) {
            bool last = true;
            const uint64_t total = Total(&last);
            const uint64_t left = at_ < total ? total - at_ : 0;
            done = uint32_t(std::min<uint64_t>(frames, left));
            std::memset(out, 0, size_t(done) * 2 * sizeof(float));
            at_ += done;
        }
        return int32_t(done);
    }

    bool Seek(uint64_t frame) override {
        at_ = frame;
        innerEnded_ = false;
        if (inner_ && !inner_->Seek(frame)) innerEnded_ = true;
        return true;
    }

  private:
    // The frames the sound lasts as far as the pictures are known; once the last picture is
    // known, the movie ends with it whatever length the file declares.
    uint64_t Total(bool* last) const {
        const REFERENCE_TIME reach = pictures_ ? pictures_(last) : 0;
        const REFERENCE_TIME t = *last && pictures_ ? reach : std::max(length_, reach);
        return t <= 0 ? 0 : uint64_t((__int128(t) * kRate + 5'000'000) / 10'000'000);
    }

    std::unique_ptr<AudioSource> inner_;
    const REFERENCE_TIME length_;
    const PicturesReach pictures_;
    uint64_t at_ = 0;
    bool innerEnded_ = false;
};

}  // namespace

std::unique_ptr<VideoSource> OpenVideoSource(const MediaInput& input, HRESULT* result,
                                             std::unique_ptr<OpenedInput> opened) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto source = std::make_unique<FfmpegVideo>();
    AVFormatContext* format = nullptr;
    if (auto* o = dynamic_cast<OpenedFormat*>(opened.get()))
        format = std::exchange(o->format, nullptr);
    *result = source->Open(input, format);
    if (Failed(*result)) return nullptr;
    return source;
}

std::unique_ptr<AudioSource> PadWithSilence(std::unique_ptr<AudioSource> inner,
                                            REFERENCE_TIME length, PicturesReach pictures) {
    return std::make_unique<Padded>(std::move(inner), length, std::move(pictures));
}

namespace test {

// The anchor of the movie benchmark: FFmpeg alone, as a player would call it, with the same
// decoder settings and conversion as the graph's, and nothing else.
uint64_t DecodeVideoBare(const char* osPath, int width, int height) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, osPath, nullptr, nullptr) < 0) return 0;
    uint64_t frames = 0;
    const AVCodec* decoder = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1
                           : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = stream >= 0 && decoder ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    if (codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0) {
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) >= 0) {
            auto take = [&] {
                while (avcodec_receive_frame(codec, frame) == 0) {
                    if (!sws) {
                        const int flags = (width == frame->width && height == frame->height)
                                              ? SWS_POINT
                                              : SWS_BILINEAR;
                        sws = sws_getContext(frame->width, frame->height,
                                             AVPixelFormat(frame->format), width, height,
                                             AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
                    }
                    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr,
                                       nullptr};
                    int pitch[4] = {width * 4, 0, 0, 0};
                    if (sws)
                        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, pitch);
                    ++frames;
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
                take();
            }
            avcodec_send_packet(codec, nullptr);
            take();
        }
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

}  // namespace test
}  // namespace dshow
