// DirectSound 8 as the library and the sound module use it: a device object that makes secondary
// buffers of PCM data, and buffers that play once or in a loop with volume, pan and frequency,
// all mixed by our own mixer into one 44.1 kHz stereo float stream (SDL audio, or a null device
// whose positions advance with the high-resolution counter when no audio device exists).
// Results and constants keep DirectSound's numeric values, since callers test them.
#pragma once
#include <cmath>
#include <cstdint>

namespace dsound {

using HRESULT = int32_t;

// The rate everything is mixed at; a buffer at this rate plays its samples as they are.
inline constexpr uint32_t kOutputRate = 44100;

// ---- results ----
inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000A);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001E);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);
inline constexpr HRESULT DSERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88780082);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);
inline constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AA);
inline constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

// ---- buffer description flags ----
inline constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr uint32_t DSBCAPS_STATIC = 0x00000002;
inline constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr uint32_t DSBCAPS_CTRL3D = 0x00000010;
inline constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

// ---- buffer status, play and lock flags ----
inline constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
inline constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
inline constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;
inline constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;
inline constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;

// ---- ranges: volume and pan in hundredths of a decibel ----
inline constexpr int32_t DSBVOLUME_MIN = -10000;  // silence
inline constexpr int32_t DSBVOLUME_MAX = 0;       // the data as recorded
inline constexpr int32_t DSBPAN_LEFT = -10000;    // right channel silent
inline constexpr int32_t DSBPAN_CENTER = 0;
inline constexpr int32_t DSBPAN_RIGHT = 10000;  // left channel silent
inline constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr uint32_t DSBFREQUENCY_MAX = 200000;
inline constexpr uint32_t DSBSIZE_MIN = 4;
inline constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// ---- cooperative levels ----
inline constexpr uint32_t DSSCL_NORMAL = 1;
inline constexpr uint32_t DSSCL_PRIORITY = 2;
inline constexpr uint32_t DSSCL_EXCLUSIVE = 3;
inline constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

// ---- device capability flags ----
inline constexpr uint32_t DSCAPS_PRIMARYMONO = 0x00000001;
inline constexpr uint32_t DSCAPS_PRIMARYSTEREO = 0x00000002;
inline constexpr uint32_t DSCAPS_PRIMARY8BIT = 0x00000004;
inline constexpr uint32_t DSCAPS_PRIMARY16BIT = 0x00000008;
inline constexpr uint32_t DSCAPS_CONTINUOUSRATE = 0x00000010;
inline constexpr uint32_t DSCAPS_EMULDRIVER = 0x00000020;
inline constexpr uint32_t DSCAPS_CERTIFIED = 0x00000040;
inline constexpr uint32_t DSCAPS_SECONDARYMONO = 0x00000100;
inline constexpr uint32_t DSCAPS_SECONDARYSTEREO = 0x00000200;
inline constexpr uint32_t DSCAPS_SECONDARY8BIT = 0x00000400;
inline constexpr uint32_t DSCAPS_SECONDARY16BIT = 0x00000800;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The wave format record, laid out as stored in a WAVE file's "fmt " chunk (18 bytes).
#pragma pack(push, 2)
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// The size field a caller of the 32-bit platform puts into a buffer description; ours is
// accepted as well.
inline constexpr uint32_t kBufferDescSize32 = 36;
struct BufferDesc {
    uint32_t size;
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t reserved;
    const WaveFormat* format;
    const void* algorithm3d;
};

struct DeviceCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t minSecondarySampleRate;
    uint32_t maxSecondarySampleRate;
    uint32_t primaryBuffers;
    uint32_t maxHwMixingAllBuffers;
    uint32_t maxHwMixingStaticBuffers;
    uint32_t maxHwMixingStreamingBuffers;
    uint32_t freeHwMixingAllBuffers;
    uint32_t freeHwMixingStaticBuffers;
    uint32_t freeHwMixingStreamingBuffers;
    uint32_t maxHw3DAllBuffers;
    uint32_t maxHw3DStaticBuffers;
    uint32_t maxHw3DStreamingBuffers;
    uint32_t freeHw3DAllBuffers;
    uint32_t freeHw3DStaticBuffers;
    uint32_t freeHw3DStreamingBuffers;
    uint32_t totalHwMemBytes;
    uint32_t freeHwMemBytes;
    uint32_t maxContigFreeHwMemBytes;
    uint32_t unlockTransferRateHwBuffers;
    uint32_t playCpuOverheadSwBuffers;
    uint32_t reserved1;
    uint32_t reserved2;
};

struct BufferCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t unlockTransferRate;
    uint32_t playCpuOverhead;
};

// A reference-counted object; the last Release destroys it. Every operation is virtual, so a
// module loaded at run time (the sound library) uses the objects it is handed without linking
// against this layer.
class Unknown {
  public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    virtual ~Unknown() = default;
};

// A sound buffer. Positions are byte offsets into the buffer's data.
class SoundBuffer : public Unknown {
  public:
    virtual HRESULT GetCaps(BufferCaps* caps) = 0;
    virtual HRESULT GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) = 0;
    virtual HRESULT GetFormat(WaveFormat* format, uint32_t size, uint32_t* written) = 0;
    virtual HRESULT GetVolume(int32_t* volume) = 0;
    virtual HRESULT GetPan(int32_t* pan) = 0;
    virtual HRESULT GetFrequency(uint32_t* frequency) = 0;
    virtual HRESULT GetStatus(uint32_t* status) = 0;
    // Up to two regions (the second when the range wraps past the end); the data may be written
    // until Unlock.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                         void** second, uint32_t* secondBytes, uint32_t flags) = 0;
    virtual HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual HRESULT SetCurrentPosition(uint32_t position) = 0;
    virtual HRESULT SetFormat(const WaveFormat* format) = 0;
    virtual HRESULT SetVolume(int32_t volume) = 0;
    virtual HRESULT SetPan(int32_t pan) = 0;
    virtual HRESULT SetFrequency(uint32_t frequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* first, uint32_t firstBytes, void* second,
                           uint32_t secondBytes) = 0;
    virtual HRESULT Restore() = 0;
    // Our addition to the buffer: how many times a looping play has gone from the end of the
    // data straight on to its start since the buffer was made, counted by the mixer as it plays,
    // and (when `playCursor` is not null) the play cursor at that same moment. Lets a player tell
    // one pass from the next without a gap between them.
    virtual HRESULT GetPassCount(uint32_t* passes, uint32_t* playCursor = nullptr) = 0;
    // Our addition too, for a looping buffer that a writer fills while it plays: the play goes no
    // further than `passes` wraps and `playCursor` bytes into the next (counted as GetPassCount
    // counts them) until a later call moves that point on. Past it the buffer still holds what
    // was written a pass before, so the mixer plays silence there and the cursor waits: a writer
    // that falls behind is heard as a gap, never as a repeat. A buffer limits nothing until this
    // is called; kNoPlayLimit as the pass count lifts the limit again.
    virtual HRESULT SetPlayLimit(uint32_t passes, uint32_t playCursor) = 0;
};
inline constexpr uint32_t kNoPlayLimit = 0xFFFFFFFFu;

// The device object (DirectSound 8 and the DirectSound interface queried from it are the same
// object here).
class DirectSound : public Unknown {
  public:
    // Opens the output: the audio device, or the null device when none can be opened. A null
    // guid is the default device.
    virtual HRESULT Initialize(const void* deviceGuid) = 0;
    virtual HRESULT SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual HRESULT Compact() = 0;
    virtual HRESULT GetCaps(DeviceCaps* caps) = 0;
    virtual HRESULT CreateSoundBuffer(const BufferDesc* desc, SoundBuffer** buffer,
                                      void* outer) = 0;
    // A buffer that shares the original's data but has its own position, volume, pan,
    // frequency and status.
    virtual HRESULT DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** duplicate) = 0;
};

// The library's percent scales to hundredths of a decibel: the square of the distance from full
// (volume) or from the centre (pan), computed in single precision as 100 raised to its log10 and
// truncated (volume 50 gives -2499, not -2500). A NaN is silence, or the centre.
inline int32_t SquareOfPercent(float magnitude) {
    const float l = std::log10(magnitude);
    const float q = std::pow(100.0f, l);
    return static_cast<int32_t>(q);
}
inline int32_t VolumeFromPercent(float v) {
    if (std::isnan(v)) return DSBVOLUME_MIN;
    if (v > 100.0f) return 0;
    if (v < 0.0f) return DSBVOLUME_MIN;
    return -SquareOfPercent(100.0f - v);
}
inline int32_t PanFromPercent(float p) {
    if (std::isnan(p) || p == 0.0f) return 0;
    if (p > 100.0f) return DSBPAN_RIGHT;
    if (p < -100.0f) return DSBPAN_LEFT;
    return p > 0.0f ? SquareOfPercent(p) : -SquareOfPercent(-p);
}

// The COM creation of the device object (not yet initialized).
HRESULT CreateDirectSound8(DirectSound** out);

}  // namespace dsound
