// The filter graph: a source chosen by the file's content, an audio renderer that feeds a
// stream of our mixer, and the decoder thread between them. The thread fills a bounded queue
// (the stream's ring, about a second) and sleeps while it is full; the main thread's calls take
// the graph's lock only for as long as the thread holds it to decode one chunk. End of stream is
// queued as EC_COMPLETE and posted to the notify window once the last frame has been played.
// The thread looks again every few milliseconds only while the mixer moves the stream on (it
// frees room and plays frames without telling anyone); otherwise it sleeps until a call wakes it.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_internal.h"
#include "platform/dshow/dshow_renderer.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_stream.h"
#include "platform/file/failure_cause.h"
#include "platform/win/win_thread.h"

namespace dshow {
namespace {

inline constexpr uint32_t kQueueFrames = kRate;  // one second
inline constexpr uint32_t kChunkFrames = 2048;
inline constexpr auto kIdleWait = std::chrono::milliseconds(5);

std::atomic<uint32_t> liveDecoders{0};

uint64_t FramesOf(REFERENCE_TIME t) {
    if (t <= 0) return 0;
    return uint64_t((__int128(t) * kRate + 5'000'000) / 10'000'000);
}
REFERENCE_TIME TimeOf(uint64_t frames) {
    return REFERENCE_TIME(__int128(frames) * 10'000'000 / kRate);
}

struct Event {
    int32_t code;
    intptr_t param1, param2;
};

class Graph final : public GraphBuilder,
                    public MediaControl,
                    public MediaSeeking,
                    public MediaEventEx,
                    public VideoWindow,
                    public BasicAudio {
  public:
    HRESULT QueryInterface(Interface which, void** out) override {
        if (!out) return E_POINTER;
        switch (which) {
            case Interface::MediaControl:
                *out = static_cast<MediaControl*>(this);
                break;
            case Interface::MediaSeeking:
                *out = static_cast<MediaSeeking*>(this);
                break;
            case Interface::MediaEventEx:
                *out = static_cast<MediaEventEx*>(this);
                break;
            case Interface::VideoWindow:
                *out = static_cast<VideoWindow*>(this);
                break;
            case Interface::BasicAudio:
                *out = static_cast<BasicAudio*>(this);
                break;
            default:
                *out = nullptr;
                return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ---- GraphBuilder ----
    HRESULT RenderFile(const char* path) override {
        if (!path) return E_POINTER;
        MediaInput input;
        input.path = path;
        return Render(input);
    }
    HRESULT RenderMemory(const void* block, uint64_t size, const MediaType& type) override {
        if (!block) return E_POINTER;
        MediaInput input;
        input.block = static_cast<const uint8_t*>(block);
        input.size = size;
        input.ending = EndingOf(type.subtype);
        return Render(input);
    }

    // ---- MediaControl ----
    HRESULT Run() override { return SetState(State_Running); }
    HRESULT Pause() override { return SetState(State_Paused); }
    HRESULT Stop() override { return SetState(State_Stopped); }
    HRESULT GetState(int32_t timeoutMs, FilterState* state) override {
        if (!state) return E_POINTER;
        std::unique_lock<std::mutex> lock(mutex_);
        *state = state_;
        if (!stream_ || state_ == State_Stopped) return S_OK;
        auto cued = [this] {
            return !stream_ || ended_ || failed_ || (waiting_ && source_->Waiting()) ||
                   stream_->Writable() == 0;
        };
        if (timeoutMs < 0)
            cuedSignal_.wait(lock, cued);
        else
            cuedSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), cued);
        *state = state_;
        return cued() ? S_OK : VFW_S_STATE_INTERMEDIATE;
    }

    // ---- MediaSeeking ----
    HRESULT GetDuration(REFERENCE_TIME* duration) override {
        if (!duration) return E_POINTER;
        if (!stream_) return E_FAIL;
        *duration = duration_.load();
        return S_OK;
    }
    HRESULT GetCurrentPosition(REFERENCE_TIME* position) override {
        if (!position) return E_POINTER;
        if (!stream_) return E_FAIL;
        const uint64_t played = stream_->Position();
        uint64_t base;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            base = heardBase_;
            for (uint64_t b : boundaries_)
                if (played >= b) base = b;
        }
        // Right on a seam the next pass has not been heard yet: the one before is at its end.
        const uint64_t into = played - std::min(played, base);
        *position =
            into == 0 && base > 0 ? duration_.load() : std::min(TimeOf(into), duration_.load());
        return S_OK;
    }
    HRESULT GetStopPosition(REFERENCE_TIME* position) override {
        if (!position) return E_POINTER;
        if (!stream_) return E_FAIL;
        std::lock_guard<std::mutex> lock(mutex_);
        *position = stop_;
        return S_OK;
    }
    HRESULT SetPositions(REFERENCE_TIME* current, uint32_t currentFlags, REFERENCE_TIME* stop,
                         uint32_t stopFlags) override {
        if (!stream_) return E_FAIL;
        const uint32_t how = currentFlags & AM_SEEKING_PositioningBitsMask;
        const uint32_t stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
        if ((how != AM_SEEKING_NoPositioning && !current) ||
            (stopHow != AM_SEEKING_NoPositioning && !stop))
            return E_POINTER;
        const REFERENCE_TIME duration = duration_.load();
        if (stopHow != AM_SEEKING_NoPositioning) {
            std::lock_guard<std::mutex> lock(mutex_);
            const REFERENCE_TIME base = stopHow == AM_SEEKING_RelativePositioning ? stop_ : 0;
            stop_ = std::clamp(base + *stop, REFERENCE_TIME(0), duration);
        }
        if (how == AM_SEEKING_NoPositioning) return S_OK;
        REFERENCE_TIME target = *current;
        if (how == AM_SEEKING_RelativePositioning) {
            REFERENCE_TIME now = 0;
            GetCurrentPosition(&now);
            target += now;
        } else if (how != AM_SEEKING_AbsolutePositioning) {
            return E_INVALIDARG;
        }
        target = std::clamp(target, REFERENCE_TIME(0), duration);
        const uint64_t frame = FramesOf(target);
        win::HWND window = nullptr;
        uint32_t message = 0;
        intptr_t instance = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!QueueStartsAt(frame)) {
                // The ends of passes heard up to here are told even if the thread has not yet
                // seen them: a loop counts every pass.
                if (PassesHeard(stream_->Flush(frame), true)) {
                    window = notifyWindow_;
                    message = notifyMessage_;
                    instance = notifyInstance_;
                }
                const bool ok = source_->Seek(frame);
                ended_ = !ok;
                if (!ok) stream_->EndOfData();
                failed_ = waiting_ = false;
                decodedTo_ = queuedFrom_ = frame;
                decodedSinceSeek_ = false;
                passBase_ = heardBase_ = 0;
                boundaries_.clear();
            }
            // The data no longer ends where an end of the stream not yet read was met.
            WithdrawEnds(false);
            completeSent_ = false;
            ++generation_;
            ++calls_;
        }
        wake_.notify_all();
        if (window) win::PostMessage(window, message, 0, instance);
        if (video_) video_->Seek(target);
        return S_OK;
    }
    HRESULT GetAvailable(REFERENCE_TIME* earliest, REFERENCE_TIME* latest) override {
        if (!stream_) return E_FAIL;
        if (earliest) *earliest = 0;
        if (latest) *latest = duration_.load();
        return S_OK;
    }
    HRESULT SetRate(double rate) override {
        if (!stream_) return E_FAIL;
        if (!(rate > 0.0) || !stream_->SetRate(rate)) return E_INVALIDARG;
        rate_ = rate;
        return S_OK;
    }
    HRESULT GetRate(double* rate) override {
        if (!rate) return E_POINTER;
        *rate = rate_;
        return S_OK;
    }
    HRESULT SetFollowingPasses(int32_t passes) override {
        if (!stream_) return E_FAIL;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            following_ = passes;
            ++calls_;
        }
        wake_.notify_all();
        return S_OK;
    }

    // ---- MediaEventEx ----
    HRESULT GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2,
                     int32_t timeoutMs) override {
        if (!code || !param1 || !param2) return E_POINTER;
        std::unique_lock<std::mutex> lock(mutex_);
        auto any = [this] { return !events_.empty(); };
        if (timeoutMs < 0)
            eventSignal_.wait(lock, any);
        else if (timeoutMs > 0)
            eventSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), any);
        if (events_.empty()) return E_ABORT;
        const Event e = events_.front();
        events_.pop_front();
        *code = e.code;
        *param1 = e.param1;
        *param2 = e.param2;
        return S_OK;
    }
    HRESULT FreeEventParams(int32_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT SetNotifyWindow(win::HWND window, uint32_t message, intptr_t instance) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notifyWindow_ = window;
        notifyMessage_ = message;
        notifyInstance_ = instance;
        return S_OK;
    }

    // ---- VideoWindow ----
    HRESULT put_Owner(win::HWND owner) override {
        if (!video_) return E_NOINTERFACE;
        if (!owner) return E_INVALIDARG;
        owner_ = owner;
        video_->SetOwner(owner);
        return S_OK;
    }
    HRESULT put_WindowStyle(int32_t style) override {
        if (!video_) return E_NOINTERFACE;
        if (!owner_) return E_FAIL;
        if (!(style & WS_CHILD)) return E_INVALIDARG;
        style_ = style;
        return S_OK;
    }
    HRESULT SetWindowPosition(int32_t left, int32_t top, int32_t width, int32_t height) override {
        if (!video_) return E_NOINTERFACE;
        if (!owner_) return E_FAIL;
        win::RECT client{};
        if (!win::GetClientRect(owner_, &client)) return E_FAIL;
        // The engine's error can only say that the name may be wrong: the cause says why.
        if (width <= 0 || height <= 0) {
            PlatformFile::SetFailureCause("ムービーの表示範囲の幅 " + std::to_string(width) +
                                          "、高さ " + std::to_string(height) +
                                          " は 1 以上でなければなりません");
            return E_INVALIDARG;
        }
        if (left >= client.right || top >= client.bottom || int64_t(left) + width <= client.left ||
            int64_t(top) + height <= client.top) {
            PlatformFile::SetFailureCause("ムービーの表示範囲がウィンドウの外にあります");
            return E_INVALIDARG;
        }
        video_->SetRect(left, top, width, height);
        return S_OK;
    }
    HRESULT GetWindowPosition(int32_t* left, int32_t* top, int32_t* width,
                              int32_t* height) override {
        if (!video_) return E_NOINTERFACE;
        if (!left || !top || !width || !height) return E_POINTER;
        video_->GetRect(left, top, width, height);
        return S_OK;
    }
    HRESULT SetWindowForeground(int32_t) override {
        if (!video_) return E_NOINTERFACE;
        return owner_ ? S_OK : E_FAIL;
    }
    HRESULT put_Visible(int32_t visible) override {
        if (!video_) return E_NOINTERFACE;
        if (!owner_) return E_FAIL;
        video_->SetVisible(visible != 0);
        return S_OK;
    }

    VideoRenderer* Video() { return video_.get(); }
    uint64_t Turns() const { return turns_.load(); }

    // ---- BasicAudio ----
    HRESULT put_Volume(int32_t volume) override {
        if (!stream_) return E_FAIL;
        if (volume < dsound::DSBVOLUME_MIN || volume > dsound::DSBVOLUME_MAX) return E_INVALIDARG;
        volume_ = volume;
        stream_->SetVolume(volume);
        return S_OK;
    }
    HRESULT get_Volume(int32_t* volume) override {
        if (!volume) return E_POINTER;
        *volume = volume_;
        return S_OK;
    }
    HRESULT put_Balance(int32_t balance) override {
        if (!stream_) return E_FAIL;
        if (balance < dsound::DSBPAN_LEFT || balance > dsound::DSBPAN_RIGHT) return E_INVALIDARG;
        balance_ = balance;
        stream_->SetPan(balance);
        return S_OK;
    }
    HRESULT get_Balance(int32_t* balance) override {
        if (!balance) return E_POINTER;
        *balance = balance_;
        return S_OK;
    }

  private:
    // The file ending a memory reader's subtype stands for, the hint FFmpeg's probe weighs
    // beside the bytes (a file's own ending does the same for files).
    static const char* EndingOf(SubType subtype) {
        switch (subtype) {
            case SubType::WAVE:
                return "wav";
            case SubType::Midi:
                return "mid";
            case SubType::MPEG1Audio:
                return "mp3";
            case SubType::Avi:
                return "avi";
            case SubType::MPEG1System:
                return "mpg";
            case SubType::MPEG1Video:
                return "mpv";
            case SubType::MPEG1VideoCD:
                return "dat";
            case SubType::QTMovie:
                return "mov";
        }
        return "";
    }

    // Builds the graph over the input: its source chosen by the bytes, and renderers.
    HRESULT Render(const MediaInput& input) {
        if (stream_) return VFW_E_WRONG_STATE;
        HRESULT hr = S_OK;
        const bool midi = IsMidiFile(input);
        std::unique_ptr<OpenedInput> unsounded;
        std::unique_ptr<AudioSource> source =
            midi ? OpenMidiSource(input, &hr) : OpenFfmpegSource(input, &hr, &unsounded);
        // A file with pictures also gets a video renderer; its sound, padded with silence to the
        // pictures' end (or silence alone), stays the clock.
        std::unique_ptr<VideoRenderer> video;
        if (!midi && (source ? source->HasVideo() : hr == VFW_E_CANNOT_RENDER)) {
            HRESULT videoResult = S_OK;
            std::unique_ptr<VideoSource> pictures =
                OpenVideoSource(input, &videoResult, std::move(unsounded));
            if (!pictures && !source) return videoResult;
            if (pictures) {
                const REFERENCE_TIME length = pictures->Duration();
                video = std::make_unique<VideoRenderer>(
                    std::move(pictures), [this] { return TimeOf(stream_->Position()); },
                    [this] { PicturesReached(); });
                VideoRenderer* renderer = video.get();
                source = PadWithSilence(std::move(source), length,
                                        [renderer](bool* last) { return renderer->Reach(last); });
            }
        }
        if (!source) return hr;
        dsound::DirectSound* device = nullptr;
        if (dsound::Failed(dsound::CreateDirectSound8(&device))) return E_OUTOFMEMORY;
        if (dsound::Failed(device->Initialize(nullptr))) {
            device->Release();
            return VFW_E_NO_AUDIO_HARDWARE;
        }
        dsound::Stream* stream = dsound::Stream::Create(device, kQueueFrames);
        device->Release();  // the stream keeps the output open
        if (!stream) return E_OUTOFMEMORY;
        source_ = std::move(source);
        stream_ = stream;
        video_ = std::move(video);
        duration_ = source_->Duration();
        stop_ = duration_.load();
        chunk_.resize(size_t(kChunkFrames) * 2);
        ++liveDecoders;
        decoder_ = win::StartThread([this] { DecoderLoop(); });
        return S_OK;
    }

    ~Graph() override {
        if (decoder_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                quit_ = true;
            }
            wake_.notify_all();
            decoder_.join();
            --liveDecoders;
        }
        video_.reset();  // its thread ends and the picture leaves the owner's frames
        if (stream_) stream_->Destroy();
    }

    HRESULT SetState(FilterState next) {
        if (!stream_) return VFW_E_WRONG_STATE;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = next;
            stream_->SetPlaying(next == State_Running);
            if (next == State_Stopped) {
                // A stop ends the passes heard so far and takes back every end not yet read,
                // so that none of them ends what is played after it.
                completeSent_ = false;
                PassesHeard(stream_->Position(), false);
                WithdrawEnds(true);
            }
            ++generation_;
            ++calls_;
        }
        wake_.notify_all();
        return S_OK;
    }

    // Whether the queue already holds what a seek to `frame` would decode into it: it was filled
    // from that frame on in one pass, and none of it has been played. Decoding is the same every
    // time, so the seek would only cost a decode again (for a seek to the start, the file is
    // opened again): a sound that is played as soon as it is made, or played again after its
    // end, seeks to the start first. An end already met decides nothing more unless later
    // passes would now follow it. Under the lock.
    bool QueueStartsAt(uint64_t frame) {
        if (failed_ || frame != queuedFrom_ || !boundaries_.empty() || passBase_ != 0) return false;
        if (ended_ && (following_ != 0 || !decodedSinceSeek_)) return false;
        return stream_->Position() == frame;
    }

    // The movie's pictures reach further: silence that waited for them can be written now.
    void PicturesReached() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!waiting_) return;
            ++calls_;
        }
        wake_.notify_all();
    }

    // Queues an event and says whether the window is to be told; under the lock.
    bool QueueEvent(int32_t code, intptr_t param1, intptr_t param2) {
        events_.push_back(Event{code, param1, param2});
        eventSignal_.notify_all();
        return notifyWindow_ != nullptr;
    }

    // Moves past the passes heard by `played` (the stream's position): each one's end is queued
    // when `tell`, else it is dropped. Whether the window is to be told; under the lock.
    bool PassesHeard(uint64_t played, bool tell) {
        bool notify = false;
        while (!boundaries_.empty() && played >= boundaries_.front()) {
            heardBase_ = boundaries_.front();
            boundaries_.pop_front();
            if (tell) notify = QueueEvent(EC_COMPLETE, S_OK, 1) || notify;
        }
        return notify;
    }

    // Takes back the ends still in the queue: every one (`passes`), or the end of the stream
    // alone. An end is read on the main thread up to a frame after the thread queued it; by then
    // a stop, seek or new play may have left it behind. Under the lock.
    void WithdrawEnds(bool passes) {
        std::erase_if(events_, [passes](const Event& e) {
            return e.code == EC_COMPLETE && (passes || e.param2 == 0);
        });
    }

    // A file's declared length is an estimate for some formats (an MP3 counts its encoder's
    // padding); once the decoder has met the end, the length is what was decoded. Under the lock.
    void LearnLength() {
        if (!decodedSinceSeek_) return;  // a seek past the real end says nothing about it
        const REFERENCE_TIME length = TimeOf(decodedTo_);
        const REFERENCE_TIME old = duration_.exchange(length);
        if (stop_ == old) stop_ = length;
    }

    // A movie whose pictures outlast its declared length is as long as what has been decoded.
    // Under the lock.
    void GrowLength() {
        const REFERENCE_TIME length = TimeOf(decodedTo_);
        if (length <= duration_.load()) return;
        if (stop_ == duration_.load()) stop_ = length;
        duration_ = length;
    }

    // Whether something the thread must act on can change without a call that wakes it: the
    // mixer frees room, plays frames and drains the stream of a running graph, until its end has
    // been told and no later pass is still to be heard. (The pictures a movie's silence waits
    // for are told by the renderer.) Under the lock.
    bool MustPoll() const {
        return state_ == State_Running && !(completeSent_ && boundaries_.empty());
    }

    void DecoderLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            ++turns_;
            // A call made while the lock was let go below is not missed by the wait.
            const uint64_t calls = calls_;
            auto called = [this, calls] { return quit_ || calls_ != calls; };
            bool worked = false;
            bool notify = false;
            if (!ended_ && !failed_) {
                const uint32_t room = std::min(stream_->Writable(), kChunkFrames);
                if (room > 0) {
                    int32_t n = source_->Read(chunk_.data(), room);
                    // A movie's pictures may meet their end between the read and the question,
                    // with more of them than the read saw: their sound is read again at once, or
                    // it would end before them and leave them never due and the movie never over.
                    if (n == 0 && source_->HasVideo() && !source_->Waiting())
                        n = source_->Read(chunk_.data(), room);
                    waiting_ = n == 0 && source_->Waiting();
                    if (n < 0) {
                        failed_ = true;
                        notify = QueueEvent(EC_ERRORABORT, E_FAIL, 0);
                    } else if (waiting_) {
                        // A movie's silence waits for the decoder of its pictures.
                    } else if (n == 0 && following_ != 0 && decodedTo_ > 0 && source_->Seek(0)) {
                        // The next pass is written on after this one's last frame.
                        LearnLength();
                        if (following_ > 0) --following_;
                        passBase_ += decodedTo_;
                        boundaries_.push_back(passBase_);
                        decodedTo_ = 0;
                        decodedSinceSeek_ = false;
                        worked = true;
                    } else if (n == 0) {
                        ended_ = true;
                        stream_->EndOfData();
                        LearnLength();
                    } else {
                        stream_->Write(chunk_.data(), uint32_t(n));
                        decodedTo_ += uint64_t(n);
                        decodedSinceSeek_ = true;
                        worked = true;
                        if (video_) GrowLength();
                    }
                    if (ended_ || failed_ || waiting_ || stream_->Writable() == 0)
                        cuedSignal_.notify_all();
                }
            }
            if (!boundaries_.empty()) notify = PassesHeard(stream_->Position(), true) || notify;
            if (state_ == State_Running) {
                // On the null device nothing else may look at the clock while a title only
                // waits for the end; the drained test moves the stream on.
                const uint64_t seen = generation_;
                lock.unlock();
                const bool drained = stream_->Drained();
                // The pictures the clock has passed make room for the next ones, whether or not
                // anything is presented; a movie is over when its last picture is due too.
                bool shown = true;
                if (video_) {
                    const REFERENCE_TIME clock = TimeOf(stream_->Position());
                    video_->Skip(clock);
                    shown = !drained || video_->Finished(clock);
                }
                lock.lock();
                if (drained && shown && seen == generation_ && ended_ && !completeSent_ && !quit_ &&
                    state_ == State_Running) {
                    completeSent_ = true;
                    notify = QueueEvent(EC_COMPLETE, S_OK, 0) || notify;
                }
            }
            if (notify) {
                const win::HWND window = notifyWindow_;
                const uint32_t message = notifyMessage_;
                const intptr_t instance = notifyInstance_;
                lock.unlock();
                win::PostMessage(window, message, 0, instance);
                lock.lock();
            }
            if (!worked && !quit_) {
                if (MustPoll())
                    wake_.wait_for(lock, kIdleWait, called);
                else
                    wake_.wait(lock, called);
            }
        }
    }

    std::atomic<uint32_t> refs_{1};
    std::unique_ptr<AudioSource> source_;
    dsound::Stream* stream_ = nullptr;
    std::thread decoder_;
    std::vector<float> chunk_;
    std::atomic<REFERENCE_TIME> duration_{0};
    double rate_ = 1.0;
    int32_t volume_ = 0, balance_ = 0;
    win::HWND owner_ = nullptr;
    int32_t style_ = 0;
    std::unique_ptr<VideoRenderer> video_;
    std::atomic<uint64_t> turns_{0};  // of the decoder loop, for tests

    // Shared with the decoder thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_, cuedSignal_, eventSignal_;
    FilterState state_ = State_Stopped;
    bool quit_ = false, ended_ = false, failed_ = false, completeSent_ = false;
    bool waiting_ = false;  // the source has nothing yet (see AudioSource::Waiting)
    uint64_t generation_ = 0;
    uint64_t calls_ = 0;  // the calls that change what the thread does, to wake it
    REFERENCE_TIME stop_ = 0;
    uint64_t decodedTo_ = 0;   // the frame after the last one decoded
    uint64_t queuedFrom_ = 0;  // the frame the last seek (or the opening) left the source at
    bool decodedSinceSeek_ = false;
    // Passes that follow without a gap: how many more to decode, and where in the stream each
    // decoded one starts (the first one not yet heard at the front).
    int32_t following_ = 0;
    uint64_t passBase_ = 0, heardBase_ = 0;
    std::deque<uint64_t> boundaries_;
    std::deque<Event> events_;
    win::HWND notifyWindow_ = nullptr;
    uint32_t notifyMessage_ = 0;
    intptr_t notifyInstance_ = 0;
};

}  // namespace

HRESULT CreateFilterGraph(GraphBuilder** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) Graph;
    return *out ? S_OK : E_OUTOFMEMORY;
}

namespace test {

uint32_t LiveDecoders() {
    return liveDecoders.load();
}

bool VideoCounts(GraphBuilder* graph, uint64_t* shown, uint64_t* dropped) {
    VideoRenderer* v = graph ? static_cast<Graph*>(graph)->Video() : nullptr;
    if (!v) return false;
    if (shown) *shown = v->Shown();
    if (dropped) *dropped = v->Dropped();
    return true;
}

uint64_t DecoderTurns(GraphBuilder* graph) {
    return graph ? static_cast<Graph*>(graph)->Turns() : 0;
}

void WaitVideoCued(GraphBuilder* graph) {
    if (VideoRenderer* v = graph ? static_cast<Graph*>(graph)->Video() : nullptr) v->WaitCued();
}

uint64_t DrainVideo(GraphBuilder* graph) {
    VideoRenderer* v = graph ? static_cast<Graph*>(graph)->Video() : nullptr;
    return v ? v->Drain() : 0;
}

const char* SoundFontPath() {
    return FindSoundFont();
}

}  // namespace test
}  // namespace dshow
