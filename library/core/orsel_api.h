// The sound library module's interface (libOrsel.so, loaded at run time from the program's
// folder): its five entry points and the instance object they create. Shared by the module and
// its loader so both agree on the layout.
#pragma once
#include <cstdint>

namespace dsound {
class DirectSound;
}

// One sound of the module. The operations are virtual, in this slot order, because the loader
// calls them through the object alone.
class OrselInstance {
  public:
    virtual bool IsPlay() = 0;
    // Plays from the start, with `following` more passes after this one (negative: for ever),
    // each begun on the sample after the last. Once a pass has ended IsPlay answers false, and
    // the Play that follows takes up the pass that is already playing instead of restarting.
    // `reserved` is unused.
    virtual void Play(int32_t following, int32_t reserved) = 0;
    virtual void Reserved() = 0;
    virtual void Stop() = 0;  // and rewinds
    // Pauses a playing sound, or resumes a paused one where it stopped.
    virtual void Pause() = 0;
    virtual void SetVolume(float percent) = 0;  // 0 silent .. 100 full
    virtual void SetPan(float percent) = 0;     // -100 left .. 100 right
    virtual void Release() = 0;                 // destroys the instance
    // Tests only: waits until the sound is decoded as far ahead as it goes, so that what is
    // pulled from the mixer does not depend on the decoder's thread.
    virtual void WaitCued() = 0;
    // Tests only: with `hold`, the sound's decoder thread writes nothing until it is let go, as
    // on a machine too busy to run it in time.
    virtual void HoldDecoder(bool hold) = 0;

  protected:
    virtual ~OrselInstance() = default;
};

// The entry points, looked up by these names.
extern "C" {
using OrselInitializeFn = bool (*)(int32_t, dsound::DirectSound**, int32_t, int32_t);
using OrselUninitializeFn = void (*)();
using OrselCreateInstanceFromFileExFn = OrselInstance* (*)(const char* path, uint32_t offset,
                                                           uint32_t size, int32_t flag);
using OrselCreateInstanceFromMemoryFn = OrselInstance* (*)(const void* block, uint32_t size,
                                                           int32_t flag);
using OrselGetLastErrorFn = void (*)(char* buffer);
}

// The error text's room, terminator included.
inline constexpr uint32_t kOrselErrorSize = 512;
