// Ogg Vorbis through libvorbisfile over a byte range: the reader never goes outside the range,
// so an archive member decodes as if it were a file of its own.
#include "platform/dsound/dsound_ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dsound/dsound_test.h"

namespace dsound {
namespace {

// A window onto a file or onto memory: [0, size) of the sound's bytes.
struct Range {
    FILE* file = nullptr;
    const uint8_t* memory = nullptr;
    // Where the range starts in the file. SeekRange adds it to reach a file position; a memory
    // range leaves it at 0.
    uint64_t base = 0;
    uint64_t size = 0;
    // Counted from the start of the range and never above size: ReadRange subtracts it from size
    // unchecked, and a larger value would wrap to a huge count.
    uint64_t pos = 0;
};

// Works like fread for libvorbisfile, but cuts a request to what the range still holds: 4096 bytes
// asked for at pos 9000 of 10000 give 1000. At the end it gives 0, which the library takes as the
// end of the file.
size_t ReadRange(void* into, size_t one, size_t count, void* source) {
    Range& r = *static_cast<Range*>(source);
    if (one == 0) return 0;
    const uint64_t want = std::min<uint64_t>(uint64_t(one) * count, r.size - r.pos);
    size_t got = 0;
    if (r.memory) {
        std::memcpy(into, r.memory + r.pos, want);
        got = want;
    } else {
        // Reads from wherever the file stands, so OpenFile and SeekRange must leave it at base +
        // pos.
        got = std::fread(into, 1, want, r.file);
    }
    r.pos += got;
    return got / one;
}

// A target outside the range gives -1 and leaves pos as it was. Landing exactly on size is
// allowed, because libvorbisfile seeks to the end to learn the length.
int SeekRange(void* source, ogg_int64_t offset, int whence) {
    Range& r = *static_cast<Range*>(source);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += static_cast<int64_t>(r.pos);
    else if (whence == SEEK_END)
        target += static_cast<int64_t>(r.size);
    if (target < 0 || static_cast<uint64_t>(target) > r.size) return -1;
    if (r.file && fseeko(r.file, static_cast<off_t>(r.base + target), SEEK_SET) != 0) return -1;
    r.pos = static_cast<uint64_t>(target);
    return 0;
}

long TellRange(void* source) {
    return static_cast<long>(static_cast<Range*>(source)->pos);
}

class VorbisReader final : public OggReader {
  public:
    ~VorbisReader() override {
        // Must come before the file is closed. Open hands over no close callback, so ov_clear
        // leaves the file to this destructor.
        if (open_) ov_clear(&vf_);
        if (range_.file) std::fclose(range_.file);
    }

    bool Open(std::string* error) {
        const ov_callbacks callbacks{ReadRange, SeekRange, nullptr, TellRange};
        if (ov_open_callbacks(&range_, &vf_, nullptr, 0, callbacks) != 0) {
            *error = "Ogg Vorbisのデータではありません";
            return false;
        }
        // Set before the format checks, so that a refusal below still has the destructor clear
        // vf_.
        open_ = true;
        const vorbis_info* info = ov_info(&vf_, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100 ||
            info->rate > 200000) {
            *error = "対応していないチャンネル数かサンプリングレートです";
            return false;
        }
        channels_ = uint32_t(info->channels);
        rate_ = uint32_t(info->rate);
        // What the headers declare is checked before a sample is decoded; Read holds a stream
        // that goes on past that to the same limit.
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        // Two bytes a sample: 0x0FFFFFFF bytes allow 134217727 mono frames or 67108863 stereo
        // ones.
        limitFrames_ = kMaxDecodedBytes / (2 * channels_);
        // A negative total is an error code, not a length; it passes here and leaves the limit to
        // Read's own count.
        if (total > 0 && uint64_t(total) > limitFrames_) {
            *error = "サウンドが長すぎます";
            return false;
        }
        return true;
    }

    uint32_t Channels() const override { return channels_; }
    uint32_t Rate() const override { return rate_; }

    int32_t Read(int16_t* out, uint32_t frames) override {
        uint32_t done = 0;
        while (done < frames) {
            int section = 0;
            const int bytes =
                int(std::min<uint64_t>(uint64_t(frames - done) * 2 * channels_, 1 << 20));
            // Asks for little-endian (0), 2-byte, signed (1) samples. One call may give fewer
            // frames than asked for, hence the loop around it.
            const long got = ov_read(&vf_, reinterpret_cast<char*>(out + size_t(done) * channels_),
                                     bytes, 0, 2, 1, &section);
            if (got == 0) break;
            if (got < 0) {
                if (got == OV_HOLE) continue;  // a gap in the stream: go on after it
                // Frames already decoded in this call are handed over first; -1 is returned only
                // when there are none.
                return done > 0 ? int32_t(done) : -1;
            }
            // A chained stream may change its format; what does not fit is not ours to play.
            const vorbis_info* info = ov_info(&vf_, section);
            if (!info || uint32_t(info->channels) != channels_ || uint32_t(info->rate) != rate_)
                return done > 0 ? int32_t(done) : -1;
            done += uint32_t(got) / (2 * channels_);
        }
        decoded_ += done;
        if (decoded_ > limitFrames_) return -1;
        return int32_t(done);
    }

    bool Rewind() override {
        // The limit applies to one pass from the start, so a sound played in a loop does not add
        // up to it.
        decoded_ = 0;
        return ov_pcm_seek(&vf_, 0) == 0;
    }

    // Public so that OpenFile and OpenMemory can fill it before Open. libvorbisfile keeps its
    // address as the data source, so the reader must not move once opened.
    Range range_;

  private:
    OggVorbis_File vf_;
    bool open_ = false;
    uint32_t channels_ = 0, rate_ = 0;
    uint64_t limitFrames_ = 0, decoded_ = 0;
};

}  // namespace

std::unique_ptr<OggReader> OggReader::OpenFile(const char* osPath, uint64_t offset, uint64_t size,
                                               std::string* error) {
    auto reader = std::make_unique<VorbisReader>();
    Range& r = reader->range_;
    r.file = std::fopen(osPath, "rb");
    // Puts the file at the range's first byte, matching pos 0. On failure the reader's destructor
    // closes whatever was opened.
    if (!r.file || fseeko(r.file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        *error = "ファイルを開けません";
        return nullptr;
    }
    r.base = offset;
    r.size = size;
    if (!reader->Open(error)) return nullptr;
    return reader;
}

std::unique_ptr<OggReader> OggReader::OpenMemory(const void* data, size_t size,
                                                 std::string* error) {
    if (!data) {
        *error = "データがありません";
        return nullptr;
    }
    auto reader = std::make_unique<VorbisReader>();
    reader->range_.memory = static_cast<const uint8_t*>(data);
    reader->range_.size = size;
    if (!reader->Open(error)) return nullptr;
    return reader;
}

namespace test {

uint64_t DecodeOggBare(const char* osPath) {
    OggVorbis_File vf;
    if (ov_fopen(osPath, &vf) != 0) return 0;
    const vorbis_info* info = ov_info(&vf, -1);
    const long channels = info ? info->channels : 0;
    char chunk[16384];
    int section = 0;
    uint64_t bytes = 0;
    for (;;) {
        const long got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section);
        if (got == 0) break;
        if (got < 0) {
            if (got == OV_HOLE) continue;
            break;
        }
        bytes += uint64_t(got);
    }
    ov_clear(&vf);
    // ov_read counted bytes, so 176400 of them in stereo make 44100 frames.
    return channels > 0 ? bytes / (2 * uint64_t(channels)) : 0;
}

}  // namespace test
}  // namespace dsound
