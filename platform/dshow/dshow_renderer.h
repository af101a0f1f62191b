// The video renderer of a movie graph: a decoder thread of its own fills a bounded queue of
// converted pictures; the present hook (a window overlay) shows, in the video window's rectangle,
// the latest picture whose time the graph's clock has reached. Pictures that the clock has passed
// before they could be shown are dropped and counted, so a late picture never makes the ones
// after it late too; the graph drops them as well when nothing is presented, so the movie goes
// on to its end. On the test host's virtual clock, where frames run as fast as they can, the
// frame instead waits for the picture due at its time, so a title shows the same pictures in every
// run. Pictures are converted at no more than the part of the window they can cover
// and scaled to the rectangle while drawing, so a huge rectangle costs no more than the window.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dshow/dshow_internal.h"
#include "platform/win/win.h"

namespace dshow {

class VideoRenderer final : public win::PresentOverlay {
  public:
    static constexpr size_t kQueuePictures = 8;
    // A full queue is topped up again once it is down to this many pictures, and pictures are
    // announced to a waiting consumer this many at a time: each thread wakes once a batch rather
    // than once a picture.
    static constexpr size_t kRefillAt = kQueuePictures / 2;

    // `clock` answers the graph's position; it is asked on the main thread only. `reached` is
    // called on the decoder thread, without the renderer's lock, each time Reach has moved on (a
    // picture queued, or the end known).
    VideoRenderer(std::unique_ptr<VideoSource> source, std::function<REFERENCE_TIME()> clock,
                  std::function<void()> reached = {});
    ~VideoRenderer();  // ends the decoder thread and leaves the window

    REFERENCE_TIME Duration() const { return duration_; }
    // The next picture shown is the one at `time`; the queue is emptied.
    void Seek(REFERENCE_TIME time);
    // Every picture is decoded and the clock has reached the last one. Any thread.
    bool Finished(REFERENCE_TIME clock);
    // Drops the queued pictures that a later due one hides (the front one stays for the next
    // present); the decoder can go on. Any thread.
    void Skip(REFERENCE_TIME clock);
    // The end of the last picture decoded so far; `last` is set once the file has no more.
    REFERENCE_TIME Reach(bool* last);

    // ---- the video window ----
    void SetOwner(win::HWND owner);
    void SetVisible(bool visible);
    void SetRect(int x, int y, int width, int height);
    void GetRect(int* x, int* y, int* width, int* height) const;

    // Pictures shown and dropped since the graph was built.
    uint64_t Shown() const { return shown_.load(); }
    uint64_t Dropped() const { return dropped_.load(); }
    // Tests: waits until the queue is full (or resting until it is down to kRefillAt) or the file
    // has ended (nothing is decoded before the rectangle is set).
    void WaitCued();
    // Benchmarks: takes the pictures as they are announced (kRefillAt at a time), at the file's
    // own size, until the end; the count.
    uint64_t Drain();

    // ---- win::PresentOverlay ----
    void Compose(uint32_t* argb, int width, int height, int pitchBytes) override;
    bool Changed() override;

  private:
    void DecoderLoop();
    // Makes the latest due picture current; under mutex_.
    void Pick(REFERENCE_TIME now);
    // Pick, and on the virtual clock first the wait for the decoder to know that picture.
    void PickDue(std::unique_lock<std::mutex>& lock, REFERENCE_TIME now);
    VideoFrame* Spare();  // under mutex_

    std::unique_ptr<VideoSource> source_;
    std::function<REFERENCE_TIME()> clock_;
    std::function<void()> reached_;
    const REFERENCE_TIME duration_, frameLength_;
    std::thread decoder_;
    std::mutex sourceMutex_;  // held while the source decodes or seeks

    // Under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<VideoFrame*> queue_;
    std::vector<std::unique_ptr<VideoFrame>> frames_;  // every picture buffer
    std::vector<VideoFrame*> spare_;
    VideoFrame* current_ = nullptr;
    bool quit_ = false, ended_ = false, dirty_ = true;
    bool sized_ = false;    // the rectangle is set: pictures may be converted
    bool resting_ = false;  // the queue was full: the decoder waits for it to be down to kRefillAt
    uint64_t generation_ = 0;
    REFERENCE_TIME lastTime_ = -1;                // of the last picture decoded
    std::atomic<int> width_{0}, height_{0};       // the rectangle's size
    std::atomic<int> convertW_{0}, convertH_{0};  // the size pictures are converted to

    // Main thread.
    win::HWND owner_ = nullptr;
    bool visible_ = false;
    int x_ = 0, y_ = 0;

    std::atomic<uint64_t> shown_{0}, dropped_{0};
};

}  // namespace dshow
