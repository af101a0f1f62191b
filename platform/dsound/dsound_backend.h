// The contract between the mixer core and an audio output (SDL audio or the null device). The
// core owns buffers and mixing; an output only pulls mixed frames (MixOutput, dsound_internal.h)
// from its own thread, or, for the null device, lets the core advance positions by the clock.
#pragma once

namespace dsound {

class Backend {
  public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // True when nothing pulls frames: the core then advances every position by the
    // high-resolution counter whenever a buffer is asked about.
    virtual bool ClockDriven() const { return false; }
};

// Outputs by preference; each opener returns null when it cannot run here. Closing is deleting.
Backend* OpenSdlBackend();
Backend* OpenHeadlessBackend();

}  // namespace dsound
