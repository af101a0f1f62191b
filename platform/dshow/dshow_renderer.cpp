// The video renderer: decoder thread, bounded picture queue, and the overlay that shows the
// picture due at the graph's clock in the video window's rectangle.
#include "platform/dshow/dshow_renderer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dshow/dshow_test.h"
#include "platform/win/win_thread.h"

namespace dshow {

namespace {
std::atomic<uint32_t> liveVideoDecoders{0};

// Pictures of a megabyte or more are mapped on their own, in whole 2 MiB blocks, so that blocks
// given back fit the next movie's pictures of about the same size.
inline constexpr size_t kBlock = size_t(2) << 20;
inline constexpr size_t kMappedFrom = kBlock / 2;

// Picture memory a movie gave back is kept, up to this much, for the next movie: fresh memory
// from the system is cleared page by page on first touch, which on a virtual machine costs more
// than decoding those pictures. Blocks of the same rounded size are reused as they are.
inline constexpr size_t kReserveBytes = size_t(32) << 20;

size_t BlockSize(size_t bytes) {
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

struct Reserve {
    std::mutex mutex;
    std::vector<std::pair<void*, size_t>> blocks;  // address and mapped size
    size_t bytes = 0;
};

// Never destroyed: pictures may outlive statics. Room for every block it can hold is made at
// once, so giving a block back never allocates.
Reserve& PictureReserve() {
    static Reserve* reserve = [] {
        auto* r = new Reserve;
        r->blocks.reserve(kReserveBytes / kBlock);
        return r;
    }();
    return *reserve;
}

void* Map(size_t size) {
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return map == MAP_FAILED ? nullptr : map;
}

}  // namespace

void* AllocatePicture(size_t bytes) {
    if (bytes < kMappedFrom) return std::malloc(bytes ? bytes : 1);
    if (bytes > size_t(-1) / 2) return nullptr;
    const size_t size = BlockSize(bytes);
    {
        Reserve& r = PictureReserve();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (size_t i = r.blocks.size(); i-- > 0;) {
            if (r.blocks[i].second != size) continue;
            void* p = r.blocks[i].first;
            r.blocks.erase(r.blocks.begin() + ptrdiff_t(i));
            r.bytes -= size;
            return p;
        }
    }
    return Map(size);
}

void FreePicture(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < kMappedFrom) {
        std::free(p);
        return;
    }
    const size_t size = BlockSize(bytes);
    {
        Reserve& r = PictureReserve();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.bytes + size <= kReserveBytes) {
            r.blocks.emplace_back(p, size);
            r.bytes += size;
            return;
        }
    }
    munmap(p, size);
}

namespace test {
uint32_t LiveVideoDecoders() {
    return liveVideoDecoders.load();
}
}  // namespace test

VideoRenderer::VideoRenderer(std::unique_ptr<VideoSource> source,
                             std::function<REFERENCE_TIME()> clock, std::function<void()> reached)
    : source_(std::move(source)),
      clock_(std::move(clock)),
      reached_(std::move(reached)),
      duration_(source_->Duration()),
      frameLength_(source_->FrameLength()) {
    width_ = convertW_ = source_->Width();
    height_ = convertH_ = source_->Height();
    ++liveVideoDecoders;
    decoder_ = win::StartThread([this] { DecoderLoop(); });
}

VideoRenderer::~VideoRenderer() {
    win::DetachOverlay(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    decoder_.join();
    --liveVideoDecoders;
}

VideoFrame* VideoRenderer::Spare() {
    if (!spare_.empty()) {
        VideoFrame* f = spare_.back();
        spare_.pop_back();
        return f;
    }
    frames_.push_back(std::make_unique<VideoFrame>());
    return frames_.back().get();
}

// The thread fills the queue, then rests until it is down to kRefillAt, from the time the size
// pictures are shown at is known (a file's own size may be far larger than any window). A seek
// that happens during a decode makes that picture stale: the generation read under the source
// lock tells.
void VideoRenderer::DecoderLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        resting_ = queue_.size() >= kQueuePictures;
        const size_t below = resting_ ? kRefillAt + 1 : kQueuePictures;
        if (resting_) wake_.notify_all();  // cued
        wake_.wait(lock,
                   [this, below] { return quit_ || (sized_ && !ended_ && queue_.size() < below); });
        resting_ = false;
        if (quit_) return;
        VideoFrame* frame = Spare();
        lock.unlock();
        int got;
        uint64_t generation;
        {
            std::lock_guard<std::mutex> source(sourceMutex_);
            {
                std::lock_guard<std::mutex> g(mutex_);
                generation = generation_;
            }
            got = source_->Next(*frame, convertW_.load(), convertH_.load());
        }
        lock.lock();
        if (generation != generation_) {
            spare_.push_back(frame);
            continue;
        }
        if (got > 0) {
            // Pictures keep their order on screen even when a file's times step back.
            if (frame->time < lastTime_) frame->time = lastTime_;
            lastTime_ = frame->time;
            queue_.push_back(frame);
        } else {
            spare_.push_back(frame);
            ended_ = true;  // the end, or a broken file: what was decoded is shown
        }
        if (ended_ || queue_.size() == kRefillAt) wake_.notify_all();
        if (reached_) {
            lock.unlock();
            reached_();
            lock.lock();
        }
    }
}

void VideoRenderer::Seek(REFERENCE_TIME time) {
    std::lock_guard<std::mutex> source(sourceMutex_);
    const bool ok = source_->Seek(time);
    std::lock_guard<std::mutex> lock(mutex_);
    for (VideoFrame* f : queue_) spare_.push_back(f);
    queue_.clear();
    ended_ = !ok;
    lastTime_ = -1;
    ++generation_;
    wake_.notify_all();
}

bool VideoRenderer::Finished(REFERENCE_TIME clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_ && (queue_.empty() || queue_.back()->time <= clock);
}

void VideoRenderer::Skip(REFERENCE_TIME clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool any = false;
    while (queue_.size() >= 2 && queue_[1]->time <= clock) {
        spare_.push_back(queue_.front());
        queue_.pop_front();
        ++dropped_;
        any = true;
    }
    if (any && queue_.size() <= kRefillAt) wake_.notify_all();
}

REFERENCE_TIME VideoRenderer::Reach(bool* last) {
    std::lock_guard<std::mutex> lock(mutex_);
    *last = ended_;
    return lastTime_ < 0 ? 0 : lastTime_ + frameLength_;
}

void VideoRenderer::Pick(REFERENCE_TIME now) {
    VideoFrame* next = nullptr;
    while (!queue_.empty() && queue_.front()->time <= now) {
        if (next) {
            spare_.push_back(next);
            ++dropped_;
        }
        next = queue_.front();
        queue_.pop_front();
    }
    if (!next) return;
    if (current_) spare_.push_back(current_);
    current_ = next;
    ++shown_;
    dirty_ = true;
    if (queue_.size() <= kRefillAt) wake_.notify_all();
}

// On the virtual clock the frames outrun a decoder on a busy machine, and "the latest picture
// ready" would differ from run to run: there the picture is taken only once the decoder has
// passed it (a later one is queued) or the file has ended. The real clock never waits: a late
// picture is dropped instead. A decoder thread that is gone (an allocation failure) would leave
// the wait hanging; the guard ends it.
void VideoRenderer::PickDue(std::unique_lock<std::mutex>& lock, REFERENCE_TIME now) {
    Pick(now);
    if (!win::CounterIsVirtual()) return;
    auto known = [this] { return quit_ || !sized_ || ended_ || !queue_.empty(); };
    while (!known()) {
        if (!wake_.wait_for(lock, std::chrono::seconds(30), known)) return;
        Pick(now);
    }
}

void VideoRenderer::SetOwner(win::HWND owner) {
    owner_ = owner;
    win::AttachOverlay(owner, this);
}

void VideoRenderer::SetVisible(bool visible) {
    visible_ = visible;
    std::lock_guard<std::mutex> lock(mutex_);
    dirty_ = true;
}

// The pictures are converted at the rectangle's size, but never larger than the owner's client
// area: more pixels than the window has would never be seen, and a rectangle far larger than
// any screen would otherwise cost gigabytes (or more than can be allocated) for each picture.
void VideoRenderer::SetRect(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    win::RECT client{};
    if (owner_ && win::GetClientRect(owner_, &client)) {
        width = std::min(width, std::max(client.right - client.left, 1));
        height = std::min(height, std::max(client.bottom - client.top, 1));
    }
    convertW_ = width;
    convertH_ = height;
    std::lock_guard<std::mutex> lock(mutex_);
    dirty_ = true;
    sized_ = true;
    wake_.notify_all();
}

void VideoRenderer::GetRect(int* x, int* y, int* width, int* height) const {
    if (x) *x = x_;
    if (y) *y = y_;
    if (width) *width = width_.load();
    if (height) *height = height_.load();
}

void VideoRenderer::WaitCued() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(10), [this] {
        return !sized_ || ended_ || queue_.size() >= kQueuePictures ||
               (resting_ && queue_.size() > kRefillAt);
    });
}

uint64_t VideoRenderer::Drain() {
    uint64_t count = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    sized_ = true;  // at the file's own size
    wake_.notify_all();
    for (;;) {
        wake_.wait(lock, [this] { return queue_.size() >= kRefillAt || ended_ || quit_; });
        if (queue_.empty()) return count;
        while (!queue_.empty()) {
            spare_.push_back(queue_.front());
            queue_.pop_front();
            ++count;
        }
        wake_.notify_all();
    }
}

bool VideoRenderer::Changed() {
    if (!visible_) return false;
    const REFERENCE_TIME now = clock_();
    std::unique_lock<std::mutex> lock(mutex_);
    if (win::CounterIsVirtual()) PickDue(lock, now);
    return dirty_ || (!queue_.empty() && queue_.front()->time <= now);
}

// Draws the current picture over the frame: as converted when its size is the window's, else
// scaled to it by the nearest pixel (the window was resized after those pictures were made).
// Black until the first picture; the part outside the frame is cut off.
void VideoRenderer::Compose(uint32_t* argb, int width, int height, int pitchBytes) {
    if (!visible_) return;
    const REFERENCE_TIME now = clock_();
    std::unique_lock<std::mutex> lock(mutex_);
    PickDue(lock, now);
    dirty_ = false;
    const int w = width_.load(), h = height_.load();
    const int x0 = std::max(x_, 0), y0 = std::max(y_, 0);
    const int x1 = int(std::min<int64_t>(int64_t(x_) + w, width));
    const int y1 = int(std::min<int64_t>(int64_t(y_) + h, height));
    if (x0 >= x1 || y0 >= y1) return;
    const VideoFrame* f = current_;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) +
                                                    size_t(y) * size_t(pitchBytes));
        if (!f || f->pixels.empty()) {
            std::fill(row + x0, row + x1, 0xFF000000u);
            continue;
        }
        if (f->width == w && f->height == h) {
            std::memcpy(row + x0, f->pixels.data() + size_t(y - y_) * size_t(w) + size_t(x0 - x_),
                        size_t(x1 - x0) * 4);
            continue;
        }
        const int sy = int(int64_t(y - y_) * f->height / h);
        const uint32_t* src = f->pixels.data() + size_t(sy) * size_t(f->width);
        for (int x = x0; x < x1; ++x) row[x] = src[int64_t(x - x_) * f->width / w];
    }
}

}  // namespace dshow
