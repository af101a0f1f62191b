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
    uint64_t base = 0;
    uint64_t size = 0;
    uint64_t pos = 0;
};

size_t ReadRange(void* into, size_t one, size_t count, void* source) {
    Range& r = *static_cast<Range*>(source);
    if (one == 0) return 0;
    const uint64_t want = std::min<uint64_t>(uint64_t(one) * count, r.size - r.pos);
    size_t got = 0;
    if (r.memory) {
        std::memcpy(into, r.memory + r.pos, want);
        got = want;
    } else {
        got = std::fread(into, 1, want, r.file);
    }
    r.pos += got;
    return got / one;
}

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

bool Decode(Range& range, DecodedSound* out, std::string* error) {
    OggVorbis_File vf;
    const ov_callbacks callbacks{ReadRange, SeekRange, nullptr, TellRange};
    if (ov_open_callbacks(&range, &vf, nullptr, 0, callbacks) != 0) {
        *error = "Ogg Vorbisのデータではありません";
        return false;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100 ||
        info->rate > 200000) {
        ov_clear(&vf);
        *error = "対応していないチャンネル数かサンプリングレートです";
        return false;
    }
    out->channels = static_cast<uint32_t>(info->channels);
    out->rate = static_cast<uint32_t>(info->rate);
    out->samples.clear();
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (total > 0 && total < (ogg_int64_t(1) << 28)) out->samples.reserve(total * info->channels);
    char chunk[16384];
    int section = 0;
    bool ok = true;
    for (;;) {
        const long got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section);
        if (got == 0) break;
        if (got < 0) {
            if (got == OV_HOLE) continue;  // a gap in the stream: go on after it
            ok = false;
            break;
        }
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
        out->samples.insert(out->samples.end(), s, s + got / 2);
    }
    ov_clear(&vf);
    if (!ok || out->samples.empty()) {
        *error = "Ogg Vorbisのデータが壊れています";
        return false;
    }
    return true;
}

}  // namespace

bool DecodeOggFile(const char* osPath, uint64_t offset, uint64_t size, DecodedSound* out,
                   std::string* error) {
    FILE* f = std::fopen(osPath, "rb");
    if (!f) {
        *error = "ファイルを開けません";
        return false;
    }
    Range r;
    r.file = f;
    r.base = offset;
    r.size = size;
    bool ok = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
    if (!ok) *error = "ファイルを開けません";
    if (ok) ok = Decode(r, out, error);
    std::fclose(f);
    return ok;
}

bool DecodeOggMemory(const void* data, size_t size, DecodedSound* out, std::string* error) {
    if (!data) {
        *error = "データがありません";
        return false;
    }
    Range r;
    r.memory = static_cast<const uint8_t*>(data);
    r.size = size;
    return Decode(r, out, error);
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
    return channels > 0 ? bytes / (2 * uint64_t(channels)) : 0;
}

}  // namespace test
}  // namespace dsound
