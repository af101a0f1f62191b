// The demuxer's input: a file by its path, or a block in memory read through an AVIOContext. The
// block is the caller's (a pack entry the engine keeps alive while the graph exists); each
// demuxer has a cursor of its own over it, so a movie's sound and pictures read it apart.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/dshow/dshow_ffmpeg_input.h"

namespace dshow {
namespace {

// The I/O buffer FFmpeg reads through; its probe asks for a few kilobytes at a time.
inline constexpr int kBufferSize = 32 * 1024;

struct Cursor {
    const uint8_t* data;
    uint64_t size;
    uint64_t at;
};

int ReadBlock(void* opaque, uint8_t* out, int wanted) {
    Cursor* c = static_cast<Cursor*>(opaque);
    if (wanted <= 0) return 0;
    if (c->at >= c->size) return AVERROR_EOF;
    const uint64_t n = std::min<uint64_t>(uint64_t(wanted), c->size - c->at);
    std::memcpy(out, c->data + c->at, size_t(n));
    c->at += n;
    return int(n);
}

// Seeks stay within the block: a target before its start or past its end is refused, as a
// file's would be met with nothing to read.
int64_t SeekBlock(void* opaque, int64_t offset, int whence) {
    Cursor* c = static_cast<Cursor*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(c->size);
    int64_t base;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = int64_t(c->at);
            break;
        case SEEK_END:
            base = int64_t(c->size);
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (offset < -base || offset > int64_t(c->size) - base) return AVERROR(EINVAL);
    c->at = uint64_t(base + offset);
    return int64_t(c->at);
}

void FreeIo(AVIOContext** io) {
    if (!*io) return;
    av_free((*io)->opaque);
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}

}  // namespace

std::string MediaInput::Head(size_t n) const {
    if (InMemory())
        return std::string(reinterpret_cast<const char*>(block),
                           size_t(std::min<uint64_t>(n, size)));
    std::ifstream in(path, std::ios::binary);
    std::string head(n, '\0');
    in.read(head.data(), std::streamsize(n));
    head.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

HRESULT CheckInput(const MediaInput& input) {
    if (input.InMemory()) return S_OK;
    struct stat st;
    if (::stat(input.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return E_FILE_NOT_FOUND;
    return S_OK;
}

bool OpenFormat(const MediaInput& input, AVFormatContext** format, int* error) {
    *format = nullptr;
    int unused = 0;
    int& result = error ? *error : unused;
    if (!input.InMemory())
        return (result = avformat_open_input(format, input.path.c_str(), nullptr, nullptr)) >= 0;
    AVIOContext* io = nullptr;
    auto* cursor = static_cast<Cursor*>(av_malloc(sizeof(Cursor)));
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (cursor && buffer) {
        *cursor = Cursor{input.block, input.size, 0};
        io = avio_alloc_context(buffer, kBufferSize, 0, cursor, ReadBlock, nullptr, SeekBlock);
    }
    result = AVERROR(ENOMEM);
    if (!io) {
        av_free(cursor);
        av_free(buffer);
        return false;
    }
    *format = avformat_alloc_context();
    if (!*format) {
        FreeIo(&io);
        return false;
    }
    (*format)->pb = io;
    (*format)->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The probe weighs a file's ending beside its bytes; the media type's ending stands in.
    const std::string name = std::string("memory.") + input.ending;
    if ((result = avformat_open_input(format, name.c_str(), nullptr, nullptr)) < 0) {
        // A failed open frees the context but leaves a caller's I/O context to the caller.
        FreeIo(&io);
        *format = nullptr;
        return false;
    }
    return true;
}

void CloseFormat(AVFormatContext** format) {
    if (!*format) return;
    AVIOContext* io = ((*format)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*format)->pb : nullptr;
    avformat_close_input(format);
    FreeIo(&io);
}

}  // namespace dshow
