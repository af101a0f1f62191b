// The memory movie pictures are converted into: whole and writable to its last byte at every
// size (below the size mapped on its own, at it, and across a 2 MiB block), apart from any other
// block alive at the same time, and still so when a block given back is handed out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dshow/dshow_internal.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// Fills every byte of each block with its own value, then checks that none was overwritten by
// another block.
void FillAndCheck(const std::vector<std::pair<uint8_t*, size_t>>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].first, int(0x11 * (i + 1)), blocks[i].second);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint8_t want = uint8_t(0x11 * (i + 1));
        const uint8_t* p = blocks[i].first;
        const size_t n = blocks[i].second;
        EXPECT_EQ(p[0], want) << "block " << i << " of " << n << " bytes";
        EXPECT_EQ(p[n / 2], want) << "block " << i << " of " << n << " bytes";
        EXPECT_EQ(p[n - 1], want) << "block " << i << " of " << n << " bytes";
    }
}

TEST(DshowPictureMemory, BlocksAreWholeApartAndReusable) {
    const size_t sizes[] = {
        4,                   // the smallest picture
        640 * 4,             // one row
        kMiB - 4,            // just below the mapped path
        kMiB,                // the first size on it
        640 * 480 * 4,       // a 640x480 picture: part of one block
        2 * kMiB,            // exactly one
        2 * kMiB + 4,        // one and a little
        1280 * 720 * 4 + 4,  // several, the last barely used
    };
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 2; ++round) {  // the second round reuses what the first gave
            std::vector<std::pair<uint8_t*, size_t>> blocks;
            for (int i = 0; i < 3; ++i) {
                auto* p = static_cast<uint8_t*>(dshow::AllocatePicture(size));
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(uint32_t), 0u);
                blocks.emplace_back(p, size);
            }
            FillAndCheck(blocks);
            for (auto& [p, n] : blocks) dshow::FreePicture(p, n);
        }
    }
}

// A picture vector grown and shrunk across the sizes keeps its pixels, as a window resize does
// to the pictures of a queue.
TEST(DshowPictureMemory, PictureVectorKeepsItsPixelsWhenResized) {
    dshow::VideoFrame frame;
    const size_t steps[] = {320 * 240, 640 * 480, 1280 * 720, 800 * 600, 16};
    for (const size_t n : steps) {
        const size_t keep = std::min(frame.pixels.size(), n);
        for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = uint32_t(i);
        frame.pixels.resize(n);
        frame.pixels.shrink_to_fit();
        for (size_t i = 0; i < keep; ++i) ASSERT_EQ(frame.pixels[i], uint32_t(i)) << n;
        frame.pixels.back() = 0xFFFFFFFFu;
    }
}

}  // namespace
