// Fuzz target: the LZSS decoder over arbitrary bytes: as a file's bytes (wrapped or not, with
// whatever size the wrapper declares), as a wrapped file whose header the target writes, and as a
// bare coded stream of a size taken from the first two bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/vesk_file.h"
#include "library/core/vesk_lzss.h"
#include "library/core/vesk_memory.h"

namespace {

void DecodeAsFile(const uint8_t* head, size_t headSize, const uint8_t* data, size_t size) {
    void* buffer = Vesk::MemAlloc(headSize + size + 1);
    if (buffer == nullptr) return;
    // memcpy takes no null pointer, even for no bytes: the bare form has no head.
    if (headSize) std::memcpy(buffer, head, headSize);
    if (size) std::memcpy(static_cast<uint8_t*>(buffer) + headSize, data, size);
    uint32_t n = static_cast<uint32_t>(headSize + size);
    VeskFile::Decode(&buffer, &n);
    Vesk::MemFree(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeAsFile(nullptr, 0, data, size);
    if (size < 2) return 0;
    // The first two bytes give a size; a size the stream cannot produce must fail cleanly.
    const uint32_t declared = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    const uint8_t head[8] = {'L', 'Z', 'S', 'S', data[0], data[1], 0, 0};
    DecodeAsFile(head, sizeof head, data + 2, size - 2);
    std::vector<uint8_t> out(declared);
    VeskLzss::DecodeStream(data + 2, size - 2, out.data(), out.size());
    return 0;
}
