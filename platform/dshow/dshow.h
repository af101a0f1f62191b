// DirectShow as the media module uses it: a filter graph built for one file, with its control,
// seeking, event, video-window and audio interfaces. Audio is decoded on a thread of the graph's
// own (FFmpeg for wav, mp3, wma and the rest; FluidSynth with a General MIDI sound font for
// MIDI) into a stream of our mixer (platform/dsound). Results, event codes and flags keep
// DirectShow's numeric values, since callers test them.
//
// The graph is built from a source and renderers: an audio renderer, and for a movie a video
// renderer beside it (FFmpeg and libswscale, on a decoder thread of its own) whose pictures
// follow the audio position, the graph's clock. A movie's sound is padded with silence to the
// length of its pictures, and a movie without sound plays silence, so the clock always runs.
#pragma once
#include <cstdint>

#include "platform/win/win.h"

namespace dshow {

using HRESULT = int32_t;
using REFERENCE_TIME = int64_t;  // 100-nanosecond units

// ---- results ----
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002);
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
inline constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x80040241);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265);
inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256);
inline constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227);
inline constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

// ---- events ----
inline constexpr int32_t EC_COMPLETE = 0x01;  // every stream has played to its end
inline constexpr int32_t EC_USERABORT = 0x02;
inline constexpr int32_t EC_ERRORABORT = 0x03;  // decoding failed; parameter 1 is the result

inline constexpr int32_t WS_CHILD = 0x40000000;
inline constexpr int32_t WS_CLIPSIBLINGS = 0x04000000;

// ---- seeking flags ----
inline constexpr uint32_t AM_SEEKING_NoPositioning = 0x0;
inline constexpr uint32_t AM_SEEKING_AbsolutePositioning = 0x1;
inline constexpr uint32_t AM_SEEKING_RelativePositioning = 0x2;
inline constexpr uint32_t AM_SEEKING_PositioningBitsMask = 0x3;

enum FilterState : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// ---- media types ----
// What an asynchronous reader over a block in memory announces, by the names of DirectShow's
// published GUIDs. The graph still looks at the bytes: the type is a hint, as a file's ending is.
enum class MajorType {
    Stream,  // MEDIATYPE_Stream
    Pcm,     // the FOURCC-style GUID of the value 1 (MEDIASUBTYPE_PCM), as a major type
};
enum class SubType {
    WAVE,          // MEDIASUBTYPE_WAVE
    Midi,          // the FOURCC-style GUID of 'mids' (MEDIATYPE_Midi)
    MPEG1Audio,    // MEDIASUBTYPE_MPEG1Audio
    Avi,           // MEDIASUBTYPE_Avi
    MPEG1System,   // MEDIASUBTYPE_MPEG1System
    MPEG1Video,    // MEDIASUBTYPE_MPEG1Video
    MPEG1VideoCD,  // MEDIASUBTYPE_MPEG1VideoCD
    QTMovie,       // MEDIASUBTYPE_QTMovie
};
struct MediaType {
    MajorType major = MajorType::Stream;
    SubType subtype = SubType::WAVE;
};

// The interfaces a graph answers to.
enum class Interface {
    MediaControl,
    MediaSeeking,
    MediaEventEx,
    VideoWindow,
    BasicAudio,
};

class Unknown {
  public:
    virtual HRESULT QueryInterface(Interface which, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    virtual ~Unknown() = default;
};

class GraphBuilder : public Unknown {
  public:
    // Builds the graph that plays the file (a path of the operating system): its source and a
    // renderer for each stream it can play. Fails when the file cannot be opened, holds nothing
    // playable, or its first samples cannot be decoded.
    virtual HRESULT RenderFile(const char* osPath) = 0;
    // The same over a file held in memory, as a memory reader announcing `type` hands it on.
    // The graph reads the block from its own threads for as long as it exists, without a copy:
    // the block must stay alive and unchanged until the graph is released.
    virtual HRESULT RenderMemory(const void* block, uint64_t size, const MediaType& type) = 0;
};

class MediaControl : public Unknown {
  public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // The state the graph is in. A graph that has been asked to pause or run is in transition
    // until its renderers hold data (the decoder has filled its queue or reached the end): up to
    // `timeoutMs` is waited for that, and VFW_S_STATE_INTERMEDIATE answers a transition that has
    // not finished. A negative timeout waits as long as it takes.
    virtual HRESULT GetState(int32_t timeoutMs, FilterState* state) = 0;
};

class MediaSeeking : public Unknown {
  public:
    virtual HRESULT GetDuration(REFERENCE_TIME* duration) = 0;
    virtual HRESULT GetCurrentPosition(REFERENCE_TIME* position) = 0;
    virtual HRESULT GetStopPosition(REFERENCE_TIME* position) = 0;
    // Each pointer may be null; the flags say how its value applies (no change, absolute,
    // relative to the current value).
    virtual HRESULT SetPositions(REFERENCE_TIME* current, uint32_t currentFlags,
                                 REFERENCE_TIME* stop, uint32_t stopFlags) = 0;
    virtual HRESULT GetAvailable(REFERENCE_TIME* earliest, REFERENCE_TIME* latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;  // 1.0 as recorded; E_INVALIDARG at or below 0
    virtual HRESULT GetRate(double* rate) = 0;
    // Our addition: the passes that are to follow the one playing (negative: for ever). At the
    // end of the data the decoder goes straight on from the start, so the next pass begins on
    // the sample after the last; when that sample is heard the position starts again from 0 and
    // EC_COMPLETE is queued with parameter 2 set to 1. A seek keeps the count, Stop does not.
    virtual HRESULT SetFollowingPasses(int32_t passes) = 0;
};

class MediaEventEx : public Unknown {
  public:
    // The oldest queued event; E_ABORT when none arrives within `timeoutMs` (0: do not wait).
    // Ends not yet taken are withdrawn by what leaves them behind: a stop withdraws every
    // EC_COMPLETE, a seek the end of the stream (an end of a pass heard before it stays).
    virtual HRESULT GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2,
                             int32_t timeoutMs) = 0;
    virtual HRESULT FreeEventParams(int32_t code, intptr_t param1, intptr_t param2) = 0;
    // From now on each queued event posts `message` (wParam 0, lParam `instance`) to the window;
    // a null window stops the notification.
    virtual HRESULT SetNotifyWindow(win::HWND window, uint32_t message, intptr_t instance) = 0;
};

// The movie's window: a picture kept in front of the owner's frames at a rectangle of its
// client area (the present hook draws it there), as a child window would be.
class VideoWindow : public Unknown {
  public:
    // Each call answers E_NOINTERFACE when the graph renders no video; the others answer
    // E_FAIL before an owner is set.
    virtual HRESULT put_Owner(win::HWND owner) = 0;
    // WS_CHILD | WS_CLIPSIBLINGS (0x44000000) is the style a window inside its owner takes;
    // a style without WS_CHILD is refused (the picture cannot leave the owner's frames).
    virtual HRESULT put_WindowStyle(int32_t style) = 0;
    // In the owner's client pixels; E_INVALIDARG for an empty rectangle or one wholly outside
    // the owner's client area.
    virtual HRESULT SetWindowPosition(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual HRESULT GetWindowPosition(int32_t* left, int32_t* top, int32_t* width,
                                      int32_t* height) = 0;
    virtual HRESULT SetWindowForeground(int32_t focus) = 0;
    virtual HRESULT put_Visible(int32_t visible) = 0;  // nonzero shows it
};

class BasicAudio : public Unknown {
  public:
    virtual HRESULT put_Volume(int32_t volume) = 0;  // hundredths of a decibel, -10000 .. 0
    virtual HRESULT get_Volume(int32_t* volume) = 0;
    virtual HRESULT put_Balance(int32_t balance) = 0;  // -10000 (left) .. 10000 (right)
    virtual HRESULT get_Balance(int32_t* balance) = 0;
};

// The COM creation of an empty graph.
HRESULT CreateFilterGraph(GraphBuilder** out);

}  // namespace dshow
