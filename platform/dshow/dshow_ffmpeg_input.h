// How the FFmpeg sources open their demuxer: a file through FFmpeg's own I/O, a block in memory
// through an I/O context of ours that reads and seeks within the block (no temporary file).
#pragma once

#include "platform/dshow/dshow_internal.h"

struct AVFormatContext;

namespace dshow {

// E_FILE_NOT_FOUND for a path that is no regular file, E_POINTER for no block, else S_OK.
HRESULT CheckInput(const MediaInput& input);
// Opens the demuxer over the input; false with *format null when FFmpeg cannot open it (its
// error code in `error` when given).
bool OpenFormat(const MediaInput& input, AVFormatContext** format, int* error = nullptr);
// Closes what OpenFormat opened, its I/O context with it; null afterwards.
void CloseFormat(AVFormatContext** format);

// A demuxer after OpenFormat and avformat_find_stream_info, passed from one source to another.
struct OpenedFormat final : OpenedInput {
    AVFormatContext* format = nullptr;
    ~OpenedFormat() override { CloseFormat(&format); }
};

}  // namespace dshow
