// The contract between the input core and a back end (SDL or headless). The core owns the key
// bytes, the controllers and every DirectInput rule (acquisition, focus, results); a back end
// only brings the outside world's state into the core through its input functions
// (dinput_internal.h). Optional calls succeed and do nothing.
#pragma once

namespace dinput {

class Backend {
  public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // Brings the core's key bytes up to date; called before the keyboard is read.
    virtual void RefreshKeyboard() {}
    // Brings the core's controllers up to date (attached, detached, their state); called before
    // a controller is enumerated, polled or read.
    virtual void RefreshJoysticks() {}
    // How many keys the keyboard reports in its capabilities.
    virtual int KeyboardKeys() const { return 256; }
};

// Back ends by preference; each creator returns null when it cannot run here.
Backend* CreateSdlBackend();
Backend* CreateHeadlessBackend();

}  // namespace dinput
